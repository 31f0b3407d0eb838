// Safe saving of text files (see fisier_sigur.h): a temporary file in the target's folder, fsync, rename,
// then fsync of the folder so the rename itself survives a crash.
#include "fisier_sigur.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string DosarulLui(const std::string &cale)
{
    const std::string::size_type bara = cale.rfind('/');
    if (bara == std::string::npos)
        return ".";
    return bara == 0 ? "/" : cale.substr(0, bara);
}

bool ScrieTot(int fd, const std::string &continut)
{
    const char *date = continut.data();
    std::size_t ramas = continut.size();
    while (ramas > 0) {
        const ssize_t scris = write(fd, date, ramas);
        if (scris < 0 && errno == EINTR)
            continue;
        if (scris <= 0)
            return false;
        date += scris;
        ramas -= static_cast<std::size_t>(scris);
    }
    return true;
}

}  // namespace

int ScrieFisierSigur(const char *cale, const std::string &continut)
{
    if (cale == nullptr || *cale == '\0') {
        errno = ENOENT;
        return -1;
    }
    const std::string tinta = cale;
    std::string model = tinta + ".XXXXXX";
    std::vector<char> nume(model.begin(), model.end());
    nume.push_back('\0');
    const int fd = mkstemp(nume.data());
    if (fd < 0)
        return -1;
    // A file saved over keeps its mode; a new one gets the usual mode for new files.
    struct stat vechi {};
    if (stat(cale, &vechi) == 0) {
        fchmod(fd, vechi.st_mode & 07777);
    } else {
        const mode_t masca = umask(0);
        umask(masca);
        fchmod(fd, 0666 & ~masca);
    }
    const bool scris = ScrieTot(fd, continut) && fsync(fd) == 0;
    const int eroare = errno;
    if (close(fd) != 0 || !scris || rename(nume.data(), cale) != 0) {
        const int motiv = scris ? errno : eroare;
        unlink(nume.data());
        errno = motiv;
        return -1;
    }
    const int dosar = open(DosarulLui(tinta).c_str(), O_RDONLY | O_DIRECTORY);
    if (dosar >= 0) {
        fsync(dosar);
        close(dosar);
    }
    return 0;
}

// Safe saving (see fisier_sigur.h): a temporary file in the target's folder, fsync, rename, then fsync of
// the folder so the rename itself survives a crash.
#include "fisier_sigur.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string DosarulLui(const std::string &cale)
{
    const std::string::size_type bara = cale.rfind('/');
    if (bara == std::string::npos)
        return ".";
    return bara == 0 ? "/" : cale.substr(0, bara);
}

// The file a save replaces: what a chain of symbolic links ends at, also a file not there yet. False, with
// errno set, for a loop or a link that cannot be read.
bool TintaSalvarii(std::string cale, std::string *tinta)
{
    for (int pasi = 0; pasi < 40; pasi++) {
        std::error_code eroare;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(cale, eroare))) {
            *tinta = cale;
            return true;
        }
        const std::filesystem::path urmatoarea = std::filesystem::read_symlink(cale, eroare);
        if (eroare) {
            errno = eroare.value();
            return false;
        }
        cale = urmatoarea.is_absolute() ? urmatoarea.string()
                                        : (std::filesystem::path(cale).parent_path() / urmatoarea).string();
    }
    errno = ELOOP;
    return false;
}

// The temporary's pattern: the target's name and six random characters, the name cut short (at the start of
// a UTF-8 character) where the folder's longest name would not hold them all.
std::string ModelTemporar(const std::string &tinta)
{
    const std::string sufix = ".XXXXXX";
    const std::string::size_type bara = tinta.rfind('/');
    const std::string::size_type inceput = bara == std::string::npos ? 0 : bara + 1;
    const long celMaiLung = pathconf(DosarulLui(tinta).c_str(), _PC_NAME_MAX);
    const std::size_t loc = std::size_t(celMaiLung > 0 ? celMaiLung : NAME_MAX) - sufix.size();
    std::size_t lungime = tinta.size() - inceput;
    if (lungime > loc) {
        lungime = loc;
        while (lungime > 0 && (static_cast<unsigned char>(tinta[inceput + lungime]) & 0xC0) == 0x80)
            lungime--;
    }
    return tinta.substr(0, inceput + lungime) + sufix;
}

// The mode the new file gets: the old file's, or the usual one for new files.
bool ModulNou(const std::string &tinta, mode_t *mod)
{
    struct stat vechi {};
    if (stat(tinta.c_str(), &vechi) != 0) {
        if (errno != ENOENT)
            return false;
        const mode_t masca = umask(0);
        umask(masca);
        *mod = 0666 & ~masca;
        return true;
    }
    if (!S_ISREG(vechi.st_mode)) {
        errno = S_ISDIR(vechi.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (faccessat(AT_FDCWD, tinta.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    *mod = vechi.st_mode & 07777;
    return true;
}

bool ScrieTot(int fd, const std::string &continut)
{
    const char *date = continut.data();
    std::size_t ramas = continut.size();
    while (ramas > 0) {
        const ssize_t scris = write(fd, date, ramas);
        if (scris < 0 && errno == EINTR)
            continue;
        if (scris == 0)
            errno = EIO;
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
    std::string tinta;
    mode_t mod = 0;
    if (!TintaSalvarii(cale, &tinta) || !ModulNou(tinta, &mod))
        return -1;
    std::string temporar = ModelTemporar(tinta);
    const int fd = mkostemp(temporar.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool scris = fchmod(fd, mod) == 0 && ScrieTot(fd, continut) && fsync(fd) == 0;
    const int eroare = errno;
    if (close(fd) != 0 || !scris || rename(temporar.c_str(), tinta.c_str()) != 0) {
        const int motiv = scris ? errno : eroare;
        unlink(temporar.c_str());
        errno = motiv;
        return -1;
    }
    const int dosar = open(DosarulLui(tinta).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dosar >= 0) {
        fsync(dosar);
        close(dosar);
    }
    return 0;
}

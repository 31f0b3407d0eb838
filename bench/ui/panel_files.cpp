// Panel file and user guide search (see panel_files.h).
#include "panel_files.h"
#include "userint.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The search starts from the running executable, read from the /proc/self/exe link, not from the
// working directory: "/opt/bench/bin/demo" gives "/opt/bench/bin". Only when the link cannot be
// read, or has no slash, is the answer ".".
std::string programFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool isRegularFile(const std::string &path)
{
    struct stat info {};
    // stat follows symbolic links: a link to a regular file counts, a folder of that name does
    // not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string chosenPanelFolder;  // set by SetPanelFolder; empty: the folders beside the program

}  // namespace

void SetPanelFolder(const char *folder)
{
    // Null and "" both bring back the folders beside the program.
    chosenPanelFolder = folder ? folder : "";
}

std::vector<std::string> panelFolders()
{
    if (!chosenPanelFolder.empty())
        return {chosenPanelFolder};
    const std::string program = programFolder();
    return {program + "/panels", program + "/../share/bench/panels"};
}

std::vector<std::string> documentationFolders()
{
    const std::string program = programFolder();
    return {program + "/doc", program + "/../share/doc/bench"};
}

std::string findUserGuide()
{
    for (const std::string &folder : documentationFolders()) {
        const std::string path = folder + "/" + userGuideName;
        if (isRegularFile(path))
            return path;
    }
    return "";
}

std::string findPanelFile(const std::string &fileName)
{
    if (fileName.empty())
        return "";
    // An absolute name bypasses the folders, even a chosen one.
    if (fileName[0] == '/')
        return isRegularFile(fileName) ? fileName : "";
    for (const std::string &folder : panelFolders()) {
        const std::string path = folder + "/" + fileName;
        if (isRegularFile(path))
            return path;
    }
    return "";
}

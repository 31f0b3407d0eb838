// Test helper children (see test_child.h).
#include "test_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char **environ;

namespace uitest {

pid_t startTestChild(const std::string &program, const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment, int keptFd)
{
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    std::vector<std::string> words = arguments;
    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char *> envp;
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char *const *childEnvironment = environment.empty() ? environ : envp.data();
    const long maximumFd = sysconf(_SC_OPEN_MAX);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0)
        return child;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)  // the test went before the line above
        _exit(127);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    for (long fd = 3; fd < maximumFd && fd < 65536; ++fd)
        if (fd != keptFd)
            close(static_cast<int>(fd));
    execve(program.c_str(), argv.data(), childEnvironment);
    _exit(127);
}

}  // namespace uitest

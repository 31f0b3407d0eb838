// Test X server (see test_x_server.h).
#include "test_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace uitest {

namespace {

const char xvfb[] = "/usr/bin/Xvfb";

}  // namespace

bool TestXServer::installed()
{
    return access(xvfb, X_OK) == 0;
}

TestXServer::TestXServer(int screenWidth, int screenHeight)
{
    int ready[2];
    if (!installed() || pipe(ready) != 0)
        return;
    const std::string fd = std::to_string(ready[1]);
    const std::string display = ":" + std::to_string(2000 + getpid() % 5000);
    std::vector<std::string> words = {"Xvfb", display, "-displayfd", fd, "-nolisten", "tcp"};
    if (screenWidth > 0 && screenHeight > 0)
        words.insert(words.end(), {"-screen", "0", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"});
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    server_ = fork();
    if (server_ == 0) {
        // The server goes with the test process, even one a sanitizer ends at once, and holds none of its
        // output: ctest waits for the output to close.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        close(ready[0]);
        execve(xvfb, argv.data(), environ);
        _exit(127);
    }
    const bool spawned = server_ > 0;
    close(ready[1]);
    ready_ = ready[0];
    char number[16];
    if (spawned && read(ready_, number, sizeof(number)) > 0)
        display_ = display;
    if (!spawned)
        server_ = -1;
}

TestXServer::~TestXServer()
{
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    if (ready_ >= 0)
        close(ready_);
}

}  // namespace uitest

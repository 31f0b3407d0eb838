// Test X server (see test_x_server.h).
#include "test_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const std::string fd = std::to_string(ready[1]);
    const std::string display = ":" + std::to_string(2000 + getpid() % 5000);
    std::vector<std::string> words = {"Xvfb", display, "-displayfd", fd, "-nolisten", "tcp"};
    if (screenWidth > 0 && screenHeight > 0)
        words.insert(words.end(), {"-screen", "0", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"});
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const bool spawned = posix_spawn(&server_, xvfb, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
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

// Test X server (see test_x_server.h).
#include "test_x_server.h"

#include "test_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace uitest {

namespace {

// Starts Xvfb with the write end of a pipe and waits for it to report there; display_ is set only
// after that report, so an empty name means no server.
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
    // Gives 2000 to 6999: process 12345 gets 2000 + 2345, display ":4345".
    const std::string display = ":" + std::to_string(2000 + getpid() % 5000);
    std::vector<std::string> arguments = {display, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp"};
    if (screenWidth > 0 && screenHeight > 0)
        arguments.insert(arguments.end(),
                         {"-screen", "0", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"});
    server_ = startTestChild(xvfb, arguments, {}, ready[1]);
    // With the parent's copy closed, a server that exits without writing ends the read below with
    // 0 instead of leaving it blocked.
    close(ready[1]);
    ready_ = ready[0];
    char number[16];
    if (server_ > 0 && read(ready_, number, sizeof(number)) > 0)
        display_ = display;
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

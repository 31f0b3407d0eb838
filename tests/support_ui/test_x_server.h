// An X server (Xvfb) of a test's own, on a display number derived from the process, started as xvfb-run
// starts one (it resets itself when its last client leaves) and stopped with the object; its screen is
// Xvfb's default size unless one is given.
#pragma once

#include <string>
#include <sys/types.h>

namespace uitest {

class TestXServer {
public:
    TestXServer() : TestXServer(0, 0) {}
    TestXServer(int screenWidth, int screenHeight);
    ~TestXServer();
    TestXServer(const TestXServer &) = delete;
    TestXServer &operator=(const TestXServer &) = delete;

    static bool installed();
    // The display name (":N") once the server accepts connections; empty if it did not start.
    const std::string &display() const { return display_; }

private:
    pid_t server_ = -1;
    int ready_ = -1;  // kept open: Xvfb writes its number and the newline apart, and a closed pipe kills it
    std::string display_;
};

}  // namespace uitest

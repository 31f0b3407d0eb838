// A window manager (openbox, with its own default configuration) on a test's X server, started as a
// desktop session starts one and stopped with the object. It places, frames and decorates windows as a
// desktop does.
#pragma once

#include <string>
#include <sys/types.h>

namespace uitest {

class TestWindowManager {
public:
    explicit TestWindowManager(const std::string &display);
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager &) = delete;
    TestWindowManager &operator=(const TestWindowManager &) = delete;

    static bool installed();
    // It announced itself on the display (_NET_SUPPORTING_WM_CHECK), so it manages every window mapped
    // from now on.
    bool managing() const { return managing_; }

private:
    pid_t manager_ = -1;
    bool managing_ = false;
};

}  // namespace uitest

// GoogleTest main for window tests on a real X server of the binary's own (Xvfb, SCREEN_WIDTH x
// SCREEN_HEIGHT), with openbox managing its windows when built with WINDOW_MANAGER, without a window
// manager otherwise.
#include "gui_test_run.h"
#include "test_window_manager.h"
#include "test_x_server.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char *argv[])
{
    std::unique_ptr<uitest::TestXServer> server;
    std::unique_ptr<uitest::TestWindowManager> manager;
    const int result = uitest::runGuiTests(argc, argv, [&] {
        server = std::make_unique<uitest::TestXServer>(SCREEN_WIDTH, SCREEN_HEIGHT);
        if (server->display().empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
#ifdef WINDOW_MANAGER
        manager = std::make_unique<uitest::TestWindowManager>(server->display());
        if (!manager->managing()) {
            std::fprintf(stderr, "openbox did not start managing windows\n");
            return false;
        }
#endif
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    });
    manager.reset();  // before its server
    return result;
}

// Test window manager (see test_window_manager.h).
#include "test_window_manager.h"

#include "test_child.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

// Starts openbox on a given display and holds the constructor until the manager has announced
// itself or time runs out. The announcement is read over a short-lived X connection of its own,
// opened anew for each attempt. The destructor ends the process that the constructor started.
extern char **environ;

namespace uitest {

namespace {

const char openbox[] = "/usr/bin/openbox";

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 0 has the server create the atom if nobody has used the name yet, so asking before the
    // manager does is no error.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    // xcb hands over replies allocated with malloc, hence free as the deleter.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                   &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a WINDOW-typed property of `window` names, or none.
xcb_window_t windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    // Offset and length count units of four bytes: 0 and 1 read a single window id.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    // A property that is absent or of another type comes back with no value bytes.
    if (!reply || xcb_get_property_value_length(reply.get()) < static_cast<int>(sizeof(xcb_window_t)))
        return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// A compliant window manager names a window of its own on the root window and on that window itself.
bool managerAnnounced(const std::string &display)
{
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the disconnect below is due in both cases.
    xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
    bool announced = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
        const xcb_window_t child = windowProperty(connection, root, check);
        // The second look rejects an id left on the root window by a manager that has gone, since
        // its window no longer answers with itself.
        announced = child != XCB_WINDOW_NONE && windowProperty(connection, child, check) == child;
    }
    xcb_disconnect(connection);
    return announced;
}

}  // namespace

bool TestWindowManager::installed()
{
    return access(openbox, X_OK) == 0;
}

TestWindowManager::TestWindowManager(const std::string &display)
{
    if (!installed() || display.empty())
        return;
    std::vector<std::string> variables = {"DISPLAY=" + display};
    // The match is tried at position 0 only: the old DISPLAY is dropped in favour of the one
    // above, while a name such as WAYLAND_DISPLAY stays.
    for (char **variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("DISPLAY=", 0) != 0)
            variables.emplace_back(*variable);
    manager_ = startTestChild(openbox, {}, variables);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A failed start (-1) skips the wait; after ten seconds without an announcement managing_
    // stays false.
    while (manager_ > 0 && !managing_ && std::chrono::steady_clock::now() < deadline) {
        managing_ = managerAnnounced(display);
        if (!managing_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TestWindowManager::~TestWindowManager()
{
    if (manager_ > 0) {
        kill(manager_, SIGTERM);
        waitpid(manager_, nullptr, 0);
    }
}

}  // namespace uitest

// Display availability check made before the application object exists (see display_check.h).
#include "display_check.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool connectUnix(const std::string &path, bool abstractName)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstractName ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
    close(fd);
    return connected;
}

bool connectTcp(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool connected = false;
    for (addrinfo *candidate = found; candidate && !connected; candidate = candidate->ai_next) {
        const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
        if (fd < 0)
            continue;
        connected = connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

// An X display name is [host]:number[.screen]; the server listens on /tmp/.X11-unix/X<number> (also
// as an abstract socket) for local names and on TCP port 6000 + number otherwise.
bool xServerReachable(const std::string &display)
{
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    char *end = nullptr;
    const long number = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || number < 0)
        return false;
    if (host.empty() || host == "unix" || host.rfind("/", 0) == 0) {
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        return connectUnix(socketPath, true) || connectUnix(socketPath, false);
    }
    return connectTcp(host, 6000 + static_cast<int>(number));
}

std::string platformFromArguments(const std::vector<std::string> &args)
{
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "-platform" || args[i] == "--platform")
            return args[i + 1];
    return "";
}

}  // namespace

DisplayChoice chooseDisplay(const std::vector<std::string> &args)
{
    DisplayChoice choice;
    std::string platform = platformFromArguments(args);
    if (platform.empty())
        platform = environment("QT_QPA_PLATFORM");
    const std::string display = environment("DISPLAY");
    const std::string wayland = environment("WAYLAND_DISPLAY");

    if (platform.empty() || platform == "xcb") {
        if (!display.empty() && xServerReachable(display)) {
            choice.usable = true;
        } else if (platform.empty() && !wayland.empty()) {
            choice.usable = true;
            choice.platform = "wayland";
        } else if (display.empty()) {
            choice.reason = "no display (DISPLAY is not set)";
        } else {
            choice.reason = "cannot connect to display " + display;
        }
        return choice;
    }
    if (platform.rfind("wayland", 0) == 0 && wayland.empty()) {
        choice.reason = "no Wayland display (WAYLAND_DISPLAY is not set)";
        return choice;
    }
    choice.usable = true;  // offscreen, vnc, eglfs and the like need no display server
    return choice;
}

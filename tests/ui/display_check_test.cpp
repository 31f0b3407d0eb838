// The display check made before Qt starts: which environments can open a display, which cannot, and
// which platform is then asked for.
#include "display_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Environment {
    const char *display;
    const char *wayland;
    const char *platform;
};

void setOrUnset(const char *name, const char *value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

class DisplayCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            if (const char *value = std::getenv(name))
                saved_.emplace_back(name, value);
    }
    void TearDown() override
    {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            unsetenv(name);
        for (const auto &[name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    DisplayChoice check(const Environment &environment, std::vector<std::string> args = {"bench"})
    {
        setOrUnset("DISPLAY", environment.display);
        setOrUnset("WAYLAND_DISPLAY", environment.wayland);
        setOrUnset("QT_QPA_PLATFORM", environment.platform);
        return chooseDisplay(args);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DisplayCheck, NoDisplayAtAllIsRefusedWithAReason)
{
    const DisplayChoice choice = check({nullptr, nullptr, nullptr});
    EXPECT_FALSE(choice.usable);
    EXPECT_NE(choice.reason.find("DISPLAY"), std::string::npos);
}

TEST_F(DisplayCheck, AnXDisplayNobodyServesIsRefused)
{
    const DisplayChoice choice = check({":9713", nullptr, nullptr});
    EXPECT_FALSE(choice.usable);
    EXPECT_NE(choice.reason.find(":9713"), std::string::npos);
    EXPECT_FALSE(check({":9713", nullptr, "xcb"}).usable);
}

TEST_F(DisplayCheck, AListeningXServerSocketIsAccepted)
{
    // An abstract socket where an X server of display :9714 would listen.
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X9714";
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(listen(server, 4), 0);
    const DisplayChoice choice = check({":9714.0", nullptr, nullptr});
    close(server);
    EXPECT_TRUE(choice.usable);
    EXPECT_TRUE(choice.platform.empty());
}

TEST_F(DisplayCheck, PlatformsWithoutADisplayServerAreAccepted)
{
    EXPECT_TRUE(check({nullptr, nullptr, "offscreen"}).usable);
    EXPECT_TRUE(check({nullptr, nullptr, nullptr}, {"bench", "-platform", "offscreen"}).usable);
    EXPECT_TRUE(check({nullptr, nullptr, "minimal"}).usable);
}

TEST_F(DisplayCheck, WaylandIsChosenWhenItIsTheOnlyDisplay)
{
    const DisplayChoice choice = check({nullptr, "wayland-0", nullptr});
    EXPECT_TRUE(choice.usable);
    EXPECT_EQ(choice.platform, "wayland");
    EXPECT_FALSE(check({nullptr, nullptr, "wayland"}).usable);
}

}  // namespace

// The display check made before Qt starts: which environments can open a display, which cannot (no
// such platform plugin, no X server answering, a socket that never answers), and which platform is
// then asked for.
#include "display_check.h"
#include "test_x_server.h"

#include <QLibraryInfo>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs chooseDisplay under made-up values of three environment variables and checks its verdict,
// its reason and the platform it picks. A test describes the variables in an Environment, where
// null means unset, and the fixture's check() applies them before the call; the fixture puts the
// process's own values back afterwards. Servers that stay silent are played by a listening socket
// in the test itself, and one that answers by a real Xvfb.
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
        // Variables that are not set now are left out of saved_, so TearDown can tell them from
        // variables set to an empty value.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            if (const char *value = std::getenv(name))
                saved_.emplace_back(name, value);
    }
    void TearDown() override
    {
        // Everything is cleared before the saved values return, so a variable that was unset
        // before the test does not keep the value check() gave it.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            unsetenv(name);
        for (const auto &[name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    DisplayChoice check(const Environment &environment, std::vector<std::string> args = {"bench"})
    {
        // All three variables are written on each call, so several checks in one test do not
        // inherit values from one another.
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
    // Asking for xcb by name must not get round the check of the X server.
    EXPECT_FALSE(check({":9713", nullptr, "xcb"}).usable);
}

// A socket that accepts connections where the X server of a display would listen, and never answers:
// the local (abstract Unix) socket or the TCP port on 127.0.0.1 of the first free display from 9714.
class SilentServer {
public:
    explicit SilentServer(bool tcp)
    {
        fd_ = socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM, 0);
        // A failed bind leaves the socket unbound, so the same descriptor can try the next number,
        // up to 9813. The kernel completes connections into the listen queue without an accept
        // call, so a client connects and then waits for a reply that does not come.
        for (int number = 9714; number < 9814 && display_.empty(); ++number)
            if ((tcp ? bindTcp(number) : bindLocal(number)) && listen(fd_, 4) == 0)
                display_ = (tcp ? "127.0.0.1:" : ":") + std::to_string(number);
    }
    ~SilentServer() { close(fd_); }
    // The display name, or empty if no number was free.
    const std::string &display() const { return display_; }

private:
    bool bindTcp(int number)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // X displays listen on TCP port 6000 plus their number: display 9714 gives port 15714.
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    bool bindLocal(int number)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // The first byte of sun_path stays zero, which is what puts the name in Linux's abstract
        // namespace rather than in the file system.
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        // The length must end exactly after the name, since trailing zero bytes would count as
        // part of an abstract name. For X9714 the path has 20 characters, so 21 bytes of sun_path
        // are used.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        return bind(fd_, reinterpret_cast<sockaddr *>(&address), length) == 0;
    }

    int fd_ = -1;
    std::string display_;
};

class SilentDisplay : public DisplayCheck, public ::testing::WithParamInterface<bool> {};

// The limit checked is 2.5 seconds, which leaves half a second over the two in the name for a slow
// machine.
TEST_P(SilentDisplay, IsRefusedWithinTwoSeconds)
{
    const SilentServer server(GetParam());
    ASSERT_FALSE(server.display().empty());
    const auto started = std::chrono::steady_clock::now();
    const DisplayChoice choice = check({server.display().c_str(), nullptr, nullptr});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(choice.usable);
    EXPECT_NE(choice.reason.find(server.display()), std::string::npos) << choice.reason;
    EXPECT_LT(seconds, 2.5);
}

// The parameter is SilentServer's tcp flag, so false names the Local case and true the Tcp case.
INSTANTIATE_TEST_SUITE_P(Sockets, SilentDisplay, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return info.param ? std::string("Tcp") : std::string("Local");
});

TEST_F(DisplayCheck, ADisplayWhoseXServerAnswersIsAccepted)
{
    if (!uitest::TestXServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    const uitest::TestXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const DisplayChoice choice = check({server.display().c_str(), nullptr, nullptr});
    // The probe is closed while the server still runs; the server object stops it when the test's
    // scope ends.
    closeDisplayProbe();
    EXPECT_TRUE(choice.usable) << choice.reason;
    EXPECT_TRUE(choice.platform.empty());
}

TEST_F(DisplayCheck, PlatformsWithoutADisplayServerAreAccepted)
{
    EXPECT_TRUE(check({nullptr, nullptr, "offscreen"}).usable);
    EXPECT_TRUE(check({nullptr, nullptr, nullptr}, {"bench", "-platform", "offscreen"}).usable);
    EXPECT_TRUE(check({nullptr, nullptr, "minimal"}).usable);
    EXPECT_TRUE(check({nullptr, nullptr, "Offscreen:fontconfig"}).usable);  // Qt ignores the case and takes options
}

TEST_F(DisplayCheck, PlatformsWithoutAPluginAreRefusedNamingThem)
{
    // The third check sets a platform that would be accepted in the environment and a bad one on
    // the command line, so a refusal shows that the argument wins.
    for (const DisplayChoice &choice : {check({":0", nullptr, "bogus"}), check({":0", nullptr, nullptr}, {"bench", "-platform", "bogus"}),
                                        check({nullptr, nullptr, "offscreen"}, {"bench", "-platform", "bogus"})}) {
        EXPECT_FALSE(choice.usable);
        EXPECT_NE(choice.reason.find("\"bogus\""), std::string::npos) << choice.reason;
    }
}

TEST_F(DisplayCheck, AListTakesTheFirstPlatformThatCanStart)
{
    EXPECT_TRUE(check({nullptr, nullptr, "bogus;offscreen"}).usable);
    // Both entries fail for different reasons, the first for its plugin and the second for its
    // display, and the reason has to tell of both.
    const DisplayChoice choice = check({nullptr, nullptr, "bogus;xcb"});
    EXPECT_FALSE(choice.usable);
    EXPECT_NE(choice.reason.find("bogus"), std::string::npos) << choice.reason;
    EXPECT_NE(choice.reason.find("DISPLAY"), std::string::npos) << choice.reason;
}

// Whether Qt's Wayland platform plugin is installed where Qt looks for platforms.
bool waylandPluginInstalled()
{
    // The byte array from toUtf8() is a temporary that lives until access() has returned, so its
    // pointer is valid for the call.
    return access((QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so").toUtf8(),
                  F_OK) == 0;
}

TEST_F(DisplayCheck, WaylandIsChosenWhenItIsTheOnlyDisplayAndItsPluginIsInstalled)
{
    const DisplayChoice choice = check({nullptr, "wayland-0", nullptr});
    // The expected verdict depends on the machine: without the plugin a Wayland display alone is
    // no use, and the reason then points to DISPLAY.
    EXPECT_EQ(choice.usable, waylandPluginInstalled()) << choice.reason;
    if (choice.usable)
        EXPECT_EQ(choice.platform, "wayland");
    else
        EXPECT_NE(choice.reason.find("DISPLAY"), std::string::npos) << choice.reason;
    // Naming the platform does not replace a display: with WAYLAND_DISPLAY unset this is refused
    // whether the plugin is there or not.
    EXPECT_FALSE(check({nullptr, nullptr, "wayland"}).usable);
}

}  // namespace

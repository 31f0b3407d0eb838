// The bench program as a process: with no display, or a platform that cannot start, it exits with -1
// after one line on stderr; it finds its panels beside itself whatever the working folder; without its
// main panel it exits with -1; a stderr whose reader has gone does not kill it; a headless run prints
// nothing; on an X server it maps no OpenGL driver unless the environment asks for one.
#include "test_x_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

struct Process {
    pid_t pid = -1;
    std::string stderrPath;
};

// The current environment without the variables named, plus the ones given.
std::vector<std::string> environmentWithout(const std::vector<std::string> &removed,
                                            const std::vector<std::string> &added = {})
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool drop = false;
        for (const std::string &name : removed)
            drop = drop || variable.rfind(name + "=", 0) == 0;
        if (!drop)
            result.push_back(variable);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

class BenchProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/bench_process_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        if (child.pid > 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
        fs::remove_all(folder);
    }

    enum class Stderr { toFile, toPipeWithoutReader };

    void start(const std::string &program, const std::vector<std::string> &args, const std::vector<std::string> &env,
               const std::string &workingFolder, Stderr stderrTarget = Stderr::toFile)
    {
        child.stderrPath = folder + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (stderrTarget == Stderr::toFile) {
            posix_spawn_file_actions_addopen(&actions, 2, child.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else {
            ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
            close(pipeEnds[0]);  // no reader: every write gets EPIPE, and SIGPIPE unless ignored
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        }
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (const std::string &variable : env)
            envp.push_back(const_cast<char *>(variable.c_str()));
        envp.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (pipeEnds[1] >= 0)
            close(pipeEnds[1]);
    }

    // The exit code, or -1000 if the program is still running after `seconds`.
    int waitForExit(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
                child.pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }

    std::string stderrText() const
    {
        std::ifstream file(child.stderrPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string folder;
    Process child;
};

const std::vector<std::string> displayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST_F(BenchProcess, WithoutADisplayExitsWithMinusOneAfterOneLine)
{
    start(BENCH_EXECUTABLE, {}, environmentWithout(displayVariables), folder);
    EXPECT_EQ(waitForExit(30), 255);  // main's -1
    const std::string text = stderrText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("display"), std::string::npos) << text;
}

// A platform that cannot start is refused before Qt would abort the process: a platform with no plugin,
// and an X display whose TCP port accepts connections but never answers.
struct UnusablePlatform {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool silentXServer;  // DISPLAY names a TCP port that listens and never answers
};

void PrintTo(const UnusablePlatform &value, std::ostream *out) { *out << value.name; }

class BenchWithUnusablePlatform : public BenchProcess, public ::testing::WithParamInterface<UnusablePlatform> {
protected:
    void TearDown() override
    {
        if (silentServer >= 0)
            close(silentServer);
        BenchProcess::TearDown();
    }

    // Listens on 127.0.0.1 at the port of the first free display number from 9716 and returns its name.
    std::string listenSilently()
    {
        silentServer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 9716; number < 9816; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(silentServer, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
                listen(silentServer, 4) == 0)
                return "127.0.0.1:" + std::to_string(number);
        }
        return "";
    }

    int silentServer = -1;
};

TEST_P(BenchWithUnusablePlatform, ExitsWithMinusOneAfterOneLine)
{
    std::vector<std::string> env = GetParam().env;
    if (GetParam().silentXServer) {
        const std::string display = listenSilently();
        ASSERT_FALSE(display.empty());
        env.push_back("DISPLAY=" + display);
    }
    start(BENCH_EXECUTABLE, GetParam().args, environmentWithout(displayVariables, env), folder);
    EXPECT_EQ(waitForExit(10), 255);
    const std::string text = stderrText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, BenchWithUnusablePlatform,
    ::testing::Values(UnusablePlatform{"UnknownInTheEnvironment", {}, {"QT_QPA_PLATFORM=bogus"}, false},
                      UnusablePlatform{"UnknownOnTheCommandLine", {"-platform", "bogus"}, {}, false},
                      UnusablePlatform{"SilentXServerPort", {}, {}, true}),
    [](const ::testing::TestParamInfo<UnusablePlatform> &info) { return std::string(info.param.name); });

// The environment of a bench on the test's X server and the loopback cable, without the variables
// `removed`, with those `added`.
std::vector<std::string> onXServer(const uitest::TestXServer &server, std::vector<std::string> removed = {},
                                   std::vector<std::string> added = {})
{
    removed.insert(removed.end(), displayVariables.begin(), displayVariables.end());
    added.push_back("DISPLAY=" + server.display());
    added.push_back("WAVORA_DEVICE=loopback");
#ifdef __SANITIZE_THREAD__
    // On an X server Qt runs a D-Bus thread whose hand-offs (atomics inside Qt's libraries, which are not
    // built for ThreadSanitizer) are reported as races: this child, here for its X connection, reports none.
    removed.push_back("TSAN_OPTIONS");
    added.push_back("TSAN_OPTIONS=report_bugs=0");
#endif
    return environmentWithout(removed, added);
}

// The display check's own connection to the X server must not leave Qt's to a server that resets
// itself in between (a fresh Xvfb, as xvfb-run starts it, resets when its last client leaves).
TEST_F(BenchProcess, RunsOnAFreshXServer)
{
    if (!uitest::TestXServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    const uitest::TestXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    start(BENCH_EXECUTABLE, {}, onXServer(server), folder);
    EXPECT_EQ(waitForExit(1.5), -1000) << "bench ended early: " << stderrText();
}

// The OpenGL drivers the running program has mapped (its /proc/PID/maps), by file name: Mesa's GLX
// vendor library, its LLVM and its DRI or Gallium drivers. The vendor-neutral dispatch stubs (libGL,
// libGLX, libGLdispatch) that Qt's own libraries are linked with are small and always there.
std::set<std::string> mappedGlDrivers(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        const std::string file = fs::path(line.substr(line.find_last_of(' ') + 1)).filename();
        for (const char *prefix : {"libGLX_mesa", "libEGL_mesa", "libLLVM", "libgallium"})
            if (file.rfind(prefix, 0) == 0)
                found.insert(file);
        if (file.find("_dri.so") != std::string::npos)
            found.insert(file);
    }
    return found;
}

struct GlChoice {
    const char *name;
    std::vector<std::string> environment;
    bool glMapped;
};

class BenchGlIntegration : public BenchProcess, public ::testing::WithParamInterface<GlChoice> {};

// Nothing is drawn with OpenGL, so on a real X server no GL driver is mapped; a user who asks for Qt's
// GLX integration in the environment gets it.
TEST_P(BenchGlIntegration, MapsOpenGlOnlyWhenTheEnvironmentAsks)
{
    if (!uitest::TestXServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    const uitest::TestXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    start(BENCH_EXECUTABLE, {}, onXServer(server, {"QT_XCB_GL_INTEGRATION"}, GetParam().environment), folder);
    ASSERT_EQ(waitForExit(1.5), -1000) << "bench ended early: " << stderrText();
    const std::set<std::string> libraries = mappedGlDrivers(child.pid);
    std::string names;
    for (const std::string &library : libraries)
        names += library + " ";
    if (GetParam().glMapped)
        EXPECT_TRUE(libraries.count("libGLX_mesa.so.0.0.0")) << names;
    else
        EXPECT_TRUE(libraries.empty()) << names;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, BenchGlIntegration,
    ::testing::Values(GlChoice{"Unset", {}, false}, GlChoice{"GlxAskedFor", {"QT_XCB_GL_INTEGRATION=xcb_glx"}, true}),
    [](const ::testing::TestParamInfo<GlChoice> &info) { return std::string(info.param.name); });

TEST_F(BenchProcess, FindsItsPanelsBesideItselfFromAnyWorkingFolder)
{
    start(BENCH_EXECUTABLE, {"-platform", "offscreen"}, environmentWithout(displayVariables), "/");
    EXPECT_EQ(waitForExit(1.5), -1000) << "bench ended early: " << stderrText();  // still running its loop
}

TEST_F(BenchProcess, WithoutItsMainPanelExitsWithMinusOneNamingTheFile)
{
    const std::string copy = folder + "/bench";
    fs::copy_file(BENCH_EXECUTABLE, copy);  // no panels folder beside this copy
    start(copy, {}, environmentWithout({"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"},
                                                 {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder}), folder);
    EXPECT_EQ(waitForExit(30), 255);
    const std::string text = stderrText();
    EXPECT_NE(text.find("general.uir"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(BenchProcess, WithItsStderrReaderGoneStillExitsWithMinusOne)
{
    start(BENCH_EXECUTABLE, {}, environmentWithout(displayVariables), folder, Stderr::toPipeWithoutReader);
    EXPECT_EQ(waitForExit(30), 255);  // not 128 + SIGPIPE
}

TEST_F(BenchProcess, WithItsStderrReaderGoneKeepsRunning)
{
    // Without XDG_RUNTIME_DIR, Qt warns on stderr as it starts.
    start(BENCH_EXECUTABLE, {"-platform", "offscreen"},
          environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}, {"WAVORA_DEVICE=loopback"}),
          folder, Stderr::toPipeWithoutReader);
    EXPECT_EQ(waitForExit(1.5), -1000);  // still running its loop
}

TEST_F(BenchProcess, HeadlessRunPrintsNothing)
{
    start(BENCH_EXECUTABLE, {"-platform", "offscreen"},
          environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "WAVORA_DEVICE"},
                             {"XDG_RUNTIME_DIR=" + folder, "WAVORA_DEVICE=loopback"}),
          folder);
    EXPECT_EQ(waitForExit(1.5), -1000);
    EXPECT_EQ(stderrText(), "");
}

}  // namespace

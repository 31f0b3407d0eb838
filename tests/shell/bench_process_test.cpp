// The bench program as a process: with no display it exits with -1 after one line on stderr; it finds
// its panels beside itself whatever the working folder; without its main panel it exits with -1; a
// stderr whose reader has gone does not kill it; a headless run prints nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

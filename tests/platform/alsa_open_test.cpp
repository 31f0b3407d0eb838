// ALSA devices that hang in their open: a file PCM writing to a FIFO nobody reads, and an ALSA
// configuration that is itself a FIFO. Each case runs alsa_open_probe in a process of its own, since ALSA
// keeps its configuration per process: the open gives up within its deadline with one line naming the
// device, a repeated open fails at once, other devices still open, and once the FIFO is served the
// abandoned open finishes in the background and the device opens again.
#include "wave_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

struct ProbeRun {
    int exitCode = -1;  // -1 when it had to be killed
    std::map<std::string, std::pair<unsigned, long long>> steps;  // result and milliseconds per step
    std::string err;
};

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProbeRun runProbe(const std::string &folder, const std::string &configPath, const std::vector<std::string> &args)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("ALSA_CONFIG_PATH=", 0) != 0) environment.push_back(*entry);
    environment.push_back("ALSA_CONFIG_PATH=" + configPath);
    std::vector<char *> envp;
    for (std::string &variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{ALSA_OPEN_PROBE};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ProbeRun run;
    int spawned = posix_spawn(&child, ALSA_OPEN_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(readText(folder + "/out.txt"));
    std::string name;
    unsigned result = 0;
    long long ms = 0;
    while (lines >> name >> result >> ms) run.steps[name] = {result, ms};
    run.err = readText(folder + "/err.txt");
    return run;
}

struct HangingCase {
    const char *name;
    const char *direction;
    bool configurationIsTheFifo;
    const char *expectedReason;
};

void PrintTo(const HangingCase &value, std::ostream *out) { *out << value.name; }

class HangingOpen : public ::testing::TestWithParam<HangingCase> {
protected:
    void SetUp() override
    {
        folder = makeTempDir("wavora-alsa-open");
        ASSERT_FALSE(folder.empty());
        fifo = folder + "/nobody-serves.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::ofstream(folder + "/capture.raw", std::ios::binary) << std::string(1 << 16, '\x80');
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A configuration with a null PCM and a file PCM whose file is `file`.
    std::string configuration(const std::string &file) const
    {
        return "pcm.wavora_null { type null }\n"
               "pcm.wavora_hanging { type file slave.pcm \"wavora_null\" file \"" + file + "\" infile \"" + folder +
               "/capture.raw\" format \"raw\" }\n";
    }

    std::string folder, fifo;
};

TEST_P(HangingOpen, GivesUpWithinTheDeadlineAndLeavesTheProcessUsable)
{
    const HangingCase &c = GetParam();
    std::string configPath = folder + "/asound.conf";
    std::string pcm = "wavora_hanging", serving = "reader";
    if (c.configurationIsTheFifo) {
        // The configuration reaches ALSA through the FIFO once the probe serves it; its file PCM then
        // writes to an ordinary file.
        std::ofstream(folder + "/served.conf") << configuration(folder + "/played.raw");
        configPath = fifo;
        serving = "writer:" + folder + "/served.conf";
        pcm = "wavora_null";
    } else {
        std::ofstream(configPath) << configuration(fifo);
    }
    const ProbeRun run = runProbe(folder, configPath, {pcm, c.direction, fifo, serving});

    ASSERT_EQ(run.exitCode, 0) << "the probe hung or failed; it printed: " << run.err;
    ASSERT_EQ(run.steps.count("first"), 1u);
    EXPECT_EQ(run.steps.at("first").first, MMSYSERR_BADDEVICEID);
    EXPECT_LT(run.steps.at("first").second, 6000) << "the open is bounded (2 s)";
    EXPECT_EQ(run.steps.at("again").first, MMSYSERR_BADDEVICEID);
    EXPECT_LT(run.steps.at("again").second, 1000) << "a repeated open fails at once while the first hangs";
    EXPECT_EQ(run.steps.at("loopback").first, MMSYSERR_NOERROR) << "other devices still open";
    EXPECT_EQ(run.steps.at("later").first, MMSYSERR_NOERROR) << "once served, the device opens again";

    const std::string expectedLine =
        "wavora: cannot open sound device \"" + pcm + "\": " + c.expectedReason + " within 2 s\n";
    EXPECT_EQ(run.err, expectedLine) << "one line, once";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, HangingOpen,
    ::testing::Values(HangingCase{"PlaybackToAFifo", "out", false, "it did not open"},
                      HangingCase{"CaptureEchoedToAFifo", "in", false, "it did not open"},
                      HangingCase{"ConfigurationIsAFifo", "out", true, "ALSA's configuration was not read"}),
    [](const ::testing::TestParamInfo<HangingCase> &info) { return std::string(info.param.name); });

}  // namespace

// The real bench program driven as a user drives it (driver preloaded, headless, loopback cable): the
// whole journey through the instruments, and the errors a user can meet on the way (a sound device that
// does not exist, an instrument's panel file that is missing or broken).
#include "bench_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(Journey, EveryInstrumentInTurnOnTheLoopbackCable)
{
    const ProgramRun run = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "journey");
    EXPECT_TRUE(sessionPassed(run));
    EXPECT_EQ(run.err, "") << "a session without faults writes nothing on stderr";
}

// Two runs of the real program on one settings folder: what the first run set is there in the second.
TEST(Journey, SettingsSurviveARestart)
{
    const TempFolder settings;
    const Environment sameSettings = {{"XDG_CONFIG_HOME", settings.path()}};
    const ProgramRun first = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "settings-set", sameSettings);
    EXPECT_TRUE(sessionPassed(first));
    const std::string file = (fs::path(settings.path()) / "bench" / "bench.ini").string();
    EXPECT_EQ(first.err, "bench: no settings kept yet in " + file + "; using the panels' own values\n")
        << "a first run says once that there are no settings yet";
    EXPECT_TRUE(fs::is_regular_file(fs::path(settings.path()) / "bench" / "bench.ini"));
    const ProgramRun second = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "settings-check", sameSettings);
    EXPECT_TRUE(sessionPassed(second));
    EXPECT_EQ(second.err, "") << "the first run saved them";
}

// References stored in one run of the real program are there, and drawn, in the next on the same settings.
TEST(Journey, ReferencesSurviveARestart)
{
    const TempFolder settings;
    const Environment sameSettings = {{"XDG_CONFIG_HOME", settings.path()}};
    const ProgramRun first = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "reference-store", sameSettings);
    EXPECT_TRUE(sessionPassed(first));
    for (const char *kept : {"osciloscop_referinta1.csv", "analizor_referinta1.csv"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(settings.path()) / "bench" / kept)) << kept;
    const ProgramRun second = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "reference-check", sameSettings);
    EXPECT_TRUE(sessionPassed(second));
    EXPECT_EQ(second.err, "") << "the kept references read back without a word";
}

TEST(Journey, UnknownSoundDeviceIsShownOnThePanelsWithOneLineAndACleanQuit)
{
    const ProgramRun run = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "no-signal",
                                           {{"WAVORA_DEVICE", "no_such_sound_card"}});
    EXPECT_TRUE(sessionPassed(run));
    // One line for each device that cannot be opened (output and input), not one per attempt.
    auto lines = linesOf(run.err);
    ASSERT_FALSE(lines.empty());
    const size_t written = lines.size();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(written, lines.size()) << written << " lines, repeating: " << lines[0];
    EXPECT_LE(lines.size(), 2u);
    for (const std::string &line : lines)
        EXPECT_NE(line.find("no_such_sound_card"), std::string::npos) << line;
}

// A sound device whose open hangs: a file PCM writing to a FIFO nobody reads, or an ALSA configuration
// that is itself such a FIFO. Each open gives up within 2 s, the instruments say that their devices are not
// delivering, and quit still ends bench with 0.
class HangingSoundDevice : public ::testing::TestWithParam<bool> {};

TEST_P(HangingSoundDevice, IsShownOnThePanelsWithOneLineAndACleanQuit)
{
    const bool configurationIsTheFifo = GetParam();
    const TempFolder folder;
    const std::string fifo = folder.path() + "/nobody-reads.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string config = folder.path() + "/asound.conf";
    std::ofstream(config) << "pcm.wavora_null { type null }\n"
                          << "pcm.wavora_hanging { type file slave.pcm \"wavora_null\" file \"" << fifo
                          << "\" infile \"/dev/zero\" format \"raw\" }\n";
    if (configurationIsTheFifo)
        config = fifo;
    const ProgramRun run = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "no-signal",
                                           {{"WAVORA_DEVICE", "wavora_hanging"}, {"ALSA_CONFIG_PATH", config}});
    EXPECT_TRUE(sessionPassed(run));
    const auto lines = linesOf(run.err);
    EXPECT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 2u) << run.err;
    for (const std::string &line : lines)
        EXPECT_NE(line.find("\"wavora_hanging\""), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Devices, HangingSoundDevice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "ConfigurationIsAFifo" : "PcmWritesToAFifo");
                         });

// A copy of bench with its panels, one of which is spoilt.
struct SpoiltPanel {
    const char *name;
    std::function<void(const fs::path &file)> spoil;
};

void PrintTo(const SpoiltPanel &panel, std::ostream *out)
{
    *out << panel.name;
}

std::string readText(const fs::path &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeText(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::trunc) << text;
}

class UnloadablePanel : public ::testing::TestWithParam<SpoiltPanel> {};

TEST_P(UnloadablePanel, LeavesTheMainPanelWorkingAfterOneLine)
{
    const TempFolder copy;
    const fs::path program = fs::path(copy.path()) / "bench";
    fs::copy_file(BENCH_EXECUTABLE, program);
    fs::copy(PROJECT_PANELS, fs::path(copy.path()) / "panels");
    GetParam().spoil(fs::path(copy.path()) / "panels" / "MA.uir");

    const ProgramRun run = runBenchSession(program.string(), JOURNEY_DRIVER, "no-panel");
    EXPECT_TRUE(sessionPassed(run));
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("MA.uir"), std::string::npos) << lines[0];
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Journey, UnloadablePanel,
    ::testing::Values(
        SpoiltPanel{"Missing", [](const fs::path &file) { fs::remove(file); }},
        SpoiltPanel{"CutShort",
                    [](const fs::path &file) { writeText(file, readText(file).substr(0, 300)); }},
        SpoiltPanel{"UnknownCallback",
                    [](const fs::path &file) {
                        writeText(file, replaced(readText(file), "StartStopGenMA", "StartStopGenNowhere"));
                    }}),
    [](const ::testing::TestParamInfo<SpoiltPanel> &info) { return info.param.name; });

}  // namespace

// The real bench's command line, run as a child without any display: --help and --version answer and
// exit 0, an option it does not know prints the usage on stderr and exits 2, Qt's own options are let
// through, --input / --output reach the main panel, and --panels chooses the folder the panels are read
// from.
#include "bench_session.h"

#include <gtest/gtest.h>

namespace {

// No display at all: the answers must not need one.
const Environment kNoDisplay = {{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"QT_QPA_PLATFORM", std::nullopt}};

ProgramRun bench(const std::vector<std::string> &args)
{
    return runProgram(BENCH_EXECUTABLE, args, kNoDisplay, "/", 30);
}

TEST(CommandLine, HelpShowsUsageOptionsEnvironmentAndExitStatusWithoutADisplay)
{
    for (const char *option : {"--help", "-h"}) {
        const ProgramRun run = bench({option});
        EXPECT_EQ(run.exitCode, 0) << option << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: bench [--input NAME] [--output NAME] [--panels DIR] [Qt options]\n", 0), 0u)
            << run.out;
        for (const char *part : {"Options:", "--input NAME", "--output NAME", "--panels DIR", "--version",
                                 "Environment:", "WAVORA_DEVICE", "XDG_CONFIG_HOME", "Exit status:", "  2 ", "  255 "})
            EXPECT_NE(run.out.find(part), std::string::npos) << part << " missing from\n" << run.out;
    }
}

TEST(CommandLine, VersionNamesTheProgramAndTheLibrary)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--version"}, {"-v"}, {"-platform", "xcb", "--version"}, {"-style=Fusion", "-v"}}) {
        const ProgramRun run = bench(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "bench " BENCH_VERSION " (Wavora library " BENCH_VERSION ")\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(CommandLine, WhatItDoesNotUnderstandGivesTheUsageOnStderrAndExitStatus2)
{
    const struct {
        std::vector<std::string> args;
        const char *reason;
    } cases[] = {
        {{"--bogus"}, "bench: Unknown option 'bogus'."},
        {{"-x"}, "bench: Unknown option 'x'."},
        {{"--input"}, "bench: Missing value after '--input'."},
        {{"--output", ""}, "bench: --output needs a device name"},
        {{"--panels", ""}, "bench: --panels needs a folder"},
        {{"stray"}, "bench: unexpected argument 'stray'"},
    };
    for (const auto &refused : cases) {
        const ProgramRun run = bench(refused.args);
        EXPECT_EQ(run.exitCode, 2) << refused.reason;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string(refused.reason) + "\nUsage: bench ", 0), 0u) << run.err;
    }
}

TEST(CommandLine, QtOptionsAndTheDeviceOptionsReachTheProgram)
{
    const ProgramRun run =
        runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "quit", {{"WAVORA_DEVICE", std::nullopt}}, "/",
                        {"-style", "Fusion", "--input", "loopback", "-reverse", "--output=loopback"});
    EXPECT_TRUE(sessionPassed(run));
    EXPECT_EQ(run.exitCode, 0);
}

TEST(CommandLine, PanelsComeFromTheFolderGiven)
{
    // The panels beside the program are not read once a folder is given: an empty one has no main panel.
    const Environment loopback = {{"WAVORA_DEVICE", "loopback"}};
    const ProgramRun fromSource = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "quit", loopback, "/",
                                                  {"-platform", "offscreen", "--panels", BENCH_PANELS_DIR});
    EXPECT_TRUE(sessionPassed(fromSource));
    EXPECT_EQ(fromSource.exitCode, 0);

    const ProgramRun fromEmpty =
        runProgram(BENCH_EXECUTABLE, {"-platform", "offscreen", "--panels", "/nonexistent-panels"}, loopback, "/", 30);
    EXPECT_EQ(fromEmpty.exitCode, 255);
    EXPECT_NE(fromEmpty.err.find("general.uir"), std::string::npos) << fromEmpty.err;
}

}  // namespace

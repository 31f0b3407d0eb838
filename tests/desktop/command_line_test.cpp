// The real bench's command line, run as a child without any display: --help and --version answer and
// exit 0, an option it does not know prints the usage on stderr and exits 2, Qt's own options are let
// through, and --input / --output reach the main panel.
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
        EXPECT_EQ(run.out.rfind("Usage: bench [--input NAME] [--output NAME] [Qt options]\n", 0), 0u) << run.out;
        for (const char *part : {"Options:", "--input NAME", "--output NAME", "--version", "Environment:",
                                 "WAVORA_DEVICE", "XDG_CONFIG_HOME", "Exit status:", "  2 ", "  255 "})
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

}  // namespace

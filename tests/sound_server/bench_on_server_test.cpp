// The real bench, headless, on a private PipeWire: with no device named it chooses the server's
// "default" (this machine has no sound card of its own), and the oscilloscope reads the function
// generator through it; the server killed under it and started again, the instruments say so and come
// back by themselves. The driver (tests/journey) plays the session inside bench.
#include "bench_session.h"
#include "pipewire_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The rig's environment for bench, with no device named, so bench makes its own choice.
Environment onTheServer(const PipeWireRig &rig)
{
    Environment changes = {{"WAVORA_DEVICE", std::nullopt}};
    for (const std::string &entry : rig.environment()) {
        const std::size_t equals = entry.find('=');
        changes[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return changes;
}

// A private PipeWire for each test; skipped, saying why, where it cannot run.
class BenchOnSoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = PipeWireRig::missing();
        if (!missing.empty()) GTEST_SKIP() << "no private PipeWire on this machine: " << missing;
        std::string error;
        ASSERT_TRUE(rig.start(&error)) << "the private PipeWire did not start: " << error;
    }
    PipeWireRig rig;
};

TEST_F(BenchOnSoundServer, OscilloscopeReadsTheGeneratorThroughDefault)
{
    const ProgramRun run = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "sound-server", onTheServer(rig));
    EXPECT_TRUE(sessionPassed(run));
    EXPECT_EQ(run.err.find("wavora:"), std::string::npos) << run.err;
}

// Waits until the session has left the signal `step` in `folder`, or bench has ended.
bool signalled(const std::string &folder, const std::string &step, const std::atomic<bool> &ended)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!std::filesystem::exists(folder + "/" + step)) {
        if (ended || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(BenchOnSoundServer, InstrumentsComeBackAfterTheServerRestarts)
{
    const TempFolder signals;
    Environment changes = onTheServer(rig);
    changes["BENCH_SESSION_SIGNALS"] = signals.path();
    ProgramRun run;
    std::atomic<bool> ended{false};
    std::thread bench([&] {
        run = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "server-restart", changes);
        ended = true;
    });
    const bool playing = signalled(signals.path(), "playing", ended);
    if (playing) rig.killServer();
    const bool stopped = playing && signalled(signals.path(), "stopped", ended);
    bool restarted = false;
    std::string error;
    if (stopped) restarted = rig.restartServer(&error);
    bench.join();
    EXPECT_TRUE(playing && stopped) << "the session did not reach the server's kill and restart";
    EXPECT_TRUE(restarted) << error;
    EXPECT_TRUE(sessionPassed(run));
    // One line for each device that stopped; none repeated while the server was away.
    int stoppedLines = 0;
    for (const std::string &line : linesOf(run.err)) stoppedLines += line.find("stopped: ") != std::string::npos;
    EXPECT_EQ(stoppedLines, 2) << run.err;
}

}  // namespace

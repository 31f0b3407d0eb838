// The real bench, headless, on a private PipeWire: with no device named it chooses the server's
// "default" (this machine has no sound card of its own), and the oscilloscope reads the function
// generator through it. The driver (tests/journey) plays the session inside bench.
#include "bench_session.h"
#include "pipewire_rig.h"

#include <gtest/gtest.h>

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

TEST(BenchOnSoundServer, OscilloscopeReadsTheGeneratorThroughDefault)
{
    const std::string missing = PipeWireRig::missing();
    if (!missing.empty()) GTEST_SKIP() << "no private PipeWire on this machine: " << missing;
    PipeWireRig rig;
    std::string error;
    ASSERT_TRUE(rig.start(&error)) << "the private PipeWire did not start: " << error;
    const ProgramRun run = runBenchSession(BENCH_EXECUTABLE, JOURNEY_DRIVER, "sound-server", onTheServer(rig));
    EXPECT_TRUE(sessionPassed(run));
    EXPECT_EQ(run.err.find("wavora:"), std::string::npos) << run.err;
}

}  // namespace

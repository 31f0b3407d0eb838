// The function generator on its real panel, heard through the loopback cable: frequency commits,
// start (sounding at once), changes heard while running, the generation and display ticks, freeze
// switches, the running state shown, stop and close.
#include "generation_fixture.h"

using namespace generation_test;

namespace {

// Drives the function generator through its real panel and checks three outcomes of an action: the
// value the field shows, the contents of the two channel buffers, and the sound recorded back from
// the output. A typed frequency is rounded up to a whole number of periods per buffer, so the
// buffer can loop without a break. A start or a generation tick builds the buffers from the
// current settings, plays them and draws them; a display tick redraws the graphs. Tests share the
// program's global panel handle, buffers and enable flag, so each one begins from a freshly opened
// panel and ends by closing it.
class GeneratorPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenPanel(generator, "generator.uir");
        // A fatal failure inside the helper ends just the helper, so it has to be checked here
        // before controls of a panel that did not open are touched.
        if (HasFatalFailure())
            return;
        // Tests change just the settings they are about and rely on these for the rest: sine on
        // both channels, amplitude 1 and both graphs live. The frequencies are not set here, so a
        // test that depends on one commits it itself.
        PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_SINUS);
        PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_SINUS);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 1.0);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 1.0);
        SetSwitch(generator, GENERATOR_ASC_ECRAN1, false);
        SetSwitch(generator, GENERATOR_ASC_ECRAN2, false);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, hence the check for a valid handle. The close
        // command also stops the generation, so no sound carries over into the recording of the
        // next test.
        if (generator > 0)
            uitest::click(generator, GENERATOR_ON_OFF);
    }

    // These hand the timer callbacks to the tick helper, so a test chooses the exact moment of a
    // tick and can assert on the state before and after it.
    static void GenerationTick() { Tick(CallTimeGen, generator, GENERATOR_TIMER_GEN); }
    static void DisplayTick() { Tick(CallTimerAfisGen, generator, GENERATOR_TIMER_AFIS); }
    static void StartStop() { uitest::click(generator, GENERATOR_START_STOP); }
};

// A frequency as entered, and the one that the field and the program's global must both hold after
// the commit.
struct Entry {
    double typed;
    double shown;
};

TEST_F(GeneratorPanel, FrequencyCommitsWriteBackWholePeriodsPerBuffer)
{
    // Step is one period per buffer, about 21.533 Hz. 1000 / 21.533 = 46.4 goes up to 47 periods,
    // 1 Hz goes up to one period, 0 stays 0, and 22050 is exactly 1024 periods. 1012.06 lies just
    // under 47 periods (1012.0605 Hz), so it must give 47 and not 48.
    const Entry table[] = {{1000.0, Step * 47}, {Step, Step}, {1.0, Step}, {0.0, 0.0}, {22050.0, 22050.0},
                           {1012.06, Step * 47}};
    for (const Entry &e : table) {
        for (int control : {GENERATOR_FRECVENTA_CANAL1, GENERATOR_FRECVENTA_CANAL2}) {
            TypeAndCommit(generator, control, e.typed);
            EXPECT_EQ(Value(generator, control), e.shown) << "typed " << e.typed << " into " << control;
        }
        // Checked after both fields are committed, since each commit has to reach its own
        // channel's global with exactly the value shown.
        EXPECT_EQ(frecventaGenerareCanal1, e.shown);
        EXPECT_EQ(frecventaGenerareCanal2, e.shown);
    }
}

TEST_F(GeneratorPanel, RecommittingAQuantisedFrequencyKeepsIt)
{
    // 440 / 21.533 = 20.4, so the commit gives 21 periods, or 452.197 Hz.
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 440.0);
    const double quantised = Value(generator, GENERATOR_FRECVENTA_CANAL1);
    EXPECT_EQ(quantised, Step * 21);
    // It reads rounded but holds the exact whole-period value, which an unedited Enter keeps.
    EXPECT_EQ(qobject_cast<QDoubleSpinBox *>(uitest::control(generator, GENERATOR_FRECVENTA_CANAL1))->text(),
              "452.20 Hz");
    // The displayed 452.20 is slightly above 21 periods. If Enter took the text as the new value,
    // rounding up would give 22 periods, and each further Enter could climb again; the repeats
    // show that the value does not creep.
    for (int i = 0; i < 3; i++) {
        uitest::pressKey(generator, GENERATOR_FRECVENTA_CANAL1, Qt::Key_Return);
        EXPECT_EQ(Value(generator, GENERATOR_FRECVENTA_CANAL1), quantised);
        EXPECT_EQ(frecventaGenerareCanal1, quantised);
    }
}

TEST_F(GeneratorPanel, ArrowStepMovesOnePeriodPerBuffer)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 1000.0);
    // The field stands at 47 periods after the commit, so one arrow press must land on 48, about
    // 1033.59 Hz, with no rounding left to do.
    uitest::pressKey(generator, GENERATOR_FRECVENTA_CANAL2, Qt::Key_Up);
    EXPECT_EQ(Value(generator, GENERATOR_FRECVENTA_CANAL2), Step * 48);
    EXPECT_EQ(frecventaGenerareCanal2, Step * 48);
}

TEST_F(GeneratorPanel, StartPlaysBothBuffersLoopedAtOnce)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 3000.0);
    // The channels differ in shape, frequency and amplitude, so swapped channels or a setting
    // applied to the wrong one would fail the sample checks below.
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_TRIUNGHI);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 0.5);
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, false);

    // No generation tick: the start itself builds the buffers, plays them and draws them.
    StartStop();
    EXPECT_EQ(generationEnable, 1);
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, true);
    // The expected samples are computed here from the period counts, independently of the
    // generator. The triangle starts at 0, peaks at a quarter period, reaches its minimum at three
    // quarters and returns to 0, all scaled by 0.5.
    for (int i = 0; i < N; i++) {
        ASSERT_NEAR(bufferGenerareCanal1[i], std::sin(2 * M_PI * 47 * i / 2048.0), Tolerance);
        const double u = std::fmod(140.0 * i / 2048.0, 1.0);  // 3000 Hz rounds up to 140 periods
        ASSERT_NEAR(bufferGenerareCanal2[i], 0.5 * (u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4),
                    Tolerance);
    }
    EXPECT_EQ(actualRate, 44100.0);
    EXPECT_NE(IDTaskGenerare, 0);
    EXPECT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2));
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL1), Copy(bufferGenerareCanal1));
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL2), Copy(bufferGenerareCanal2));

    // Every buffer starts at the channel's start phase: a tick builds the same buffers.
    const std::vector<double> first1 = Copy(bufferGenerareCanal1), first2 = Copy(bufferGenerareCanal2);
    GenerationTick();
    EXPECT_EQ(Copy(bufferGenerareCanal1), first1);
    EXPECT_EQ(Copy(bufferGenerareCanal2), first2);
    EXPECT_TRUE(HearsLoop(Record(), first1.data(), first2.data()));

    StartStop();
    EXPECT_EQ(generationEnable, 0);
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, false);
    EXPECT_TRUE(Silent(Record()));
}

TEST_F(GeneratorPanel, ChangesWhileRunningReachTheSoundAndTheGraphsAtTheNextTick)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 2000.0);
    StartStop();
    // Copies are needed because the tick writes new samples into the same global buffers.
    const std::vector<double> first1 = Copy(bufferGenerareCanal1), first2 = Copy(bufferGenerareCanal2);

    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 5000.0);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 0.4);
    // Picking a shape does not by itself update the program's type variable in this test's flow;
    // the tick reads it, which is why the variable is checked after the tick.
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_DREPTUNGHI);
    GenerationTick();
    EXPECT_EQ(tipulSemnalGeneratCanal2, SEMNAL_DREPTUNGHI);
    EXPECT_NE(Copy(bufferGenerareCanal1), first1);
    EXPECT_NE(Copy(bufferGenerareCanal2), first2);
    EXPECT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2)) << "no stop and start needed";
    // The graphs show what plays without waiting for the display tick.
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL1), Copy(bufferGenerareCanal1));
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL2), Copy(bufferGenerareCanal2));
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, true);
}

TEST_F(GeneratorPanel, ARunningChangeLeavesNoGapInTheSound)
{
    // Square waves never pass through 0, so a silent frame on the loopback can only be a gap.
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_DREPTUNGHI);
    // Both channels must be square waves, because the count below treats a zero on either side as
    // a gap.
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_DREPTUNGHI);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 1000.0);
    StartStop();
    // The change comes once a block's worth of the old signal is recorded, well before the end.
    const int frames = 12 * N;
    // Recording has to be under way before the settings change, so that one unbroken take holds
    // the old signal, the switch and the new signal.
    const int task = BeginRecording(frames);
    int recorded = 0;
    short done = 0;
    // Waits for at least N recorded frames, so the first part of the take is certain to hold the
    // old signal. Changing the settings earlier could leave nothing to compare the new signal
    // with.
    ASSERT_TRUE(uitest::waitUntil([&] { return wiCheck(task, &recorded, &done) == 0 && recorded >= N; }));
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 3000.0);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 0.5);
    GenerationTick();
    const Block heard = EndRecording(task, frames);
    int silent = 0;
    for (int i = 0; i < frames; i++)
        silent += heard.left[i] == 0 || heard.right[i] == 0;
    EXPECT_EQ(silent, 0);
    // The old signal at the start of the block, the new one at its end.
    EXPECT_EQ(std::abs(heard.right.front()), 127);
    // Channel 2 changes just in amplitude, which makes its level tell old from new: full scale is
    // heard as 127, and half of that, 63.5, as 63.
    EXPECT_EQ(std::abs(heard.right.back()), 63);
    // The last N frames are cut out as a block of their own, because the whole take mixes both
    // signals and would not match the current buffers.
    const Block last{std::vector<short>(heard.left.end() - N, heard.left.end()),
                     std::vector<short>(heard.right.end() - N, heard.right.end())};
    EXPECT_TRUE(HearsLoop(last, bufferGenerareCanal1, bufferGenerareCanal2));
}

TEST_F(GeneratorPanel, FreezeSwitchKeepsThatGraphWhileTheOtherFollows)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 1000.0);
    StartStop();
    GenerationTick();
    DisplayTick();
    const std::vector<double> held = Shown(generator, GENERATOR_GRAPH_CANAL1);
    EXPECT_EQ(held, Copy(bufferGenerareCanal1));

    // The switch is set before the frequencies change. Both channels then move from 47 to 14
    // periods, but just channel 2's graph may follow.
    SetSwitch(generator, GENERATOR_ASC_ECRAN1, true);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 300.0);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 300.0);
    GenerationTick();
    DisplayTick();
    EXPECT_EQ(ascEcran1, 1);
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL1), held);
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL2), Copy(bufferGenerareCanal2));
    // Both channels played the same signal when the plot was held. This confirms that the new one
    // really differs, so the unchanged graph above is due to the freeze.
    EXPECT_NE(Copy(bufferGenerareCanal2), held);

    SetSwitch(generator, GENERATOR_ASC_ECRAN1, false);
    // No generation tick is needed after releasing the switch: the buffer already holds the 300 Hz
    // signal, and the display tick draws it.
    DisplayTick();
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL1), Copy(bufferGenerareCanal1));
}

TEST_F(GeneratorPanel, WhileOffTicksOnlyReadTheTypesAndTheGraphsKeepTheirPlots)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    StartStop();
    GenerationTick();
    DisplayTick();
    StartStop();
    // Taken after the stop, so these are the last buffer and plot of the finished run, which the
    // ticks below must leave alone.
    const std::vector<double> buffer = Copy(bufferGenerareCanal1);
    const std::vector<double> shown = Shown(generator, GENERATOR_GRAPH_CANAL1);

    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_ZGOMOT);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 4000.0);
    GenerationTick();
    DisplayTick();
    // The type is taken up even while generation is off, whereas the buffer, the plot and the
    // output stay as they were.
    EXPECT_EQ(tipulSemnalGeneratCanal1, SEMNAL_ZGOMOT);
    EXPECT_EQ(Copy(bufferGenerareCanal1), buffer);
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL1), shown);
    EXPECT_TRUE(Silent(Record()));
}

TEST_F(GeneratorPanel, SquareAtHalfTheRateAndTwoNoiseChannelsOnTheOutput)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 22050.0);
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_DREPTUNGHI);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 0.8);
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_ZGOMOT);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 0.5);
    StartStop();
    GenerationTick();
    // 22050 Hz is 1024 periods in 2048 samples, two samples per period. They fall at phase 0 and
    // phase one half, giving +0.8 and then -0.8.
    for (int i = 0; i < N; i++)
        ASSERT_EQ(bufferGenerareCanal1[i], i % 2 == 0 ? 0.8 : -0.8);
    const Block heard = Record();
    EXPECT_TRUE(HearsLoop(heard, bufferGenerareCanal1, bufferGenerareCanal2));
    for (int i = 1; i < N; i++)
        ASSERT_EQ(heard.left[i], -heard.left[i - 1]) << "alternates sample by sample on the output";
    StartStop();

    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_ZGOMOT);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 1.0);
    StartStop();
    GenerationTick();
    // Channel 2 still has amplitude 0.5 from the first half of the test. The exact ratio shows
    // that both channels use the same noise sequence, each scaled by its own amplitude.
    for (int i = 0; i < N; i++)
        ASSERT_EQ(bufferGenerareCanal2[i], bufferGenerareCanal1[i] * 0.5);
}

TEST_F(GeneratorPanel, WaitingLetsThePanelTimersStartTheSoundAndDrawIt)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 1500.0);
    StartStop();
    // The condition never holds, so the wait lasts its full timeout and the panel's own timers get
    // to run, with no tick called by the test.
    uitest::waitUntil([] { return false; }, 700);
    EXPECT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2));
    EXPECT_EQ(Shown(generator, GENERATOR_GRAPH_CANAL2), Copy(bufferGenerareCanal2));
}

TEST_F(GeneratorPanel, CloseSilencesAndHidesThePanelKeepingItsValues)
{
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    StartStop();
    GenerationTick();
    EXPECT_FALSE(Silent(Record()));

    uitest::click(generator, GENERATOR_ON_OFF);
    EXPECT_EQ(generationEnable, 0);
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, false);
    EXPECT_EQ(panelGeneratorIsHided, 1);
    EXPECT_FALSE(uitest::panelWindow(generator)->isVisible());
    EXPECT_TRUE(Silent(Record()));

    // Re-shown, the panel keeps its values and generation stays off.
    DisplayPanel(generator);
    EXPECT_EQ(Value(generator, GENERATOR_FRECVENTA_CANAL1), Step * 47);
    // A tick after the panel is shown again must find generation off and leave the output silent.
    // The panel is left visible, and TearDown closes it again.
    GenerationTick();
    EXPECT_TRUE(Silent(Record()));
}

} // namespace

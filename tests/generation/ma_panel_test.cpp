// The AM generator on its real panel, heard through the loopback cable: quantisation of the modulating
// and carrier frequencies (never above 22050 Hz), the buffers of ordinary and suppressed-carrier AM for
// each shape, the channel-1 source switch, changes heard while running, the ticks, stop and close.
#include "generation_fixture.h"
#include "ma.h"

using namespace generation_test;

namespace {

// Drives the AM generator through its real panel and compares the fields, the global buffers, the
// graphs and the recorded output with values computed in the tests. The modulating frequency is
// rounded up to whole periods per buffer, and the carrier to a whole multiple of it, so both
// signals loop cleanly and stay in step. A generation tick re-reads the panel, rounds the
// frequencies again, rebuilds the buffers and updates the sound and the graphs. Because the
// carrier depends on the modulating frequency, tests set the modulating one first. The buffers and
// the panel handle are globals shared by the tests.
class MAPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenPanel(ma, "MA.uir");
        if (HasFatalFailure())
            return;
        // A known setting: 1000 Hz (47 periods) modulating a 5000 Hz carrier (5 x 47 periods).
        PickItem(ma, MA_FORMA_MODULATOARE, SEMNAL_SINUS);
        // The order matters: the carrier is rounded against the modulating frequency in force.
        // 1000 Hz becomes 47 periods, or 1012.06 Hz; 5000 / 1012.06 = 4.94 goes up to 5, giving
        // 235 periods.
        TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, 1000.0);
        TypeAndCommit(ma, MA_FRECVENTA_PURTATOARE, 5000.0);
        TypeAndCommit(ma, MA_AMPL_PURT, 0.5);
        TypeAndCommit(ma, MA_INDICE_MODULATIE, 0.5);
        TypeAndCommit(ma, MA_FACTOR_UMPLERE, 50.0);
        for (int control : {MA_ASC_CANAL1, MA_ASC_CANAL2, MA_MSAUP, MA_PURTATOARE_SUPRIMATA})
            SetSwitch(ma, control, false);
    }
    void TearDown() override
    {
        // Closing stops the generator as well as hiding the panel, so the next test starts in
        // silence. The check covers a SetUp that failed to open the panel, since TearDown still
        // runs then.
        if (ma > 0)
            uitest::click(ma, MA_ON_OFF);
    }

    static void GenerationTick() { Tick(CallTimeGenMA, ma, MA_TIMER_GEN); }
    static void DisplayTick() { Tick(CallTimerAfisGenMA, ma, MA_TIMER_AFIS); }
    static void StartStop() { uitest::click(ma, MA_START_STOP); }
};

// Sample i of a unit sine with the given whole number of periods in 2048 samples. The phase starts
// at 0.
double Sine(int periods, int i)
{
    return std::sin(2 * M_PI * periods * i / 2048.0);
}

// The unit modulating shapes with `periods` periods per buffer, computed from the sample index.
double Shape(int shape, int periods, int i, double dutyPercent)
{
    // The position within the current period, from 0 up to but not including 1. With 47 periods,
    // sample 11 gives 517 / 2048 = 0.252, just past the first quarter.
    const double u = std::fmod(static_cast<double>(periods) * i / 2048.0, 1.0);
    switch (shape) {
    case SEMNAL_SINUS:
        return Sine(periods, i);
    case SEMNAL_TRIUNGHI:
        return u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4;
    default:
        // The duty cycle matters for the square shape alone: at 25 percent the signal is +1 for
        // the first quarter of each period and -1 for the rest.
        return u < dutyPercent / 100.0 ? 1.0 : -1.0;
    }
}

TEST_F(MAPanel, ModulatingCommitQuantisesUndimsTheCarrierAndLeavesItAlone)
{
    // The carrier is dimmed by hand first, so that finding it enabled afterwards proves the commit
    // did it.
    SetCtrlAttribute(ma, MA_FRECVENTA_PURTATOARE, ATTR_DIMMED, 1);
    TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, 1000.0);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), Step * 47);
    EXPECT_FALSE(Dimmed(ma, MA_FRECVENTA_PURTATOARE));
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * 235) << "the carrier is not touched";

    // The field already holds exactly 47 periods, so rounding up again must not add another.
    uitest::pressKey(ma, MA_FRECVENTA_MODULATOARE, Qt::Key_Return);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), Step * 47) << "re-committed, unchanged";
}

TEST_F(MAPanel, CarrierCommitRoundsUpToAWholeMultipleOfTheModulating)
{
    struct Case {
        double modulating, carrier;
        int carrierPeriods;
    };
    // In periods: a carrier of 1033.59 Hz is just under 48. Against 5 it is 9.6 multiples, which
    // goes up to 10 x 5 = 50. 129 Hz itself goes up to 6 periods, and 48 is then 8 x 6. A carrier
    // below the modulating frequency, 50 Hz against 107.67, is raised to one multiple, 5 periods.
    const Case table[] = {{Step * 5, 1033.59, 50}, {Step * 5, 50.0, 5}, {129.0, 1033.59, 48},
                          {Step * 6, Step * 48, 48}, {Step * 5, Step * 48, 50}};
    for (const Case &c : table) {
        TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, c.modulating);
        TypeAndCommit(ma, MA_FRECVENTA_PURTATOARE, c.carrier);
        EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * c.carrierPeriods)
            << c.carrier << " Hz against " << c.modulating << " Hz";
    }
}

TEST_F(MAPanel, GenerationTickRequantisesThePanelValues)
{
    // Values shown by the program (not committed) are taken up by the next generation tick.
    SetCtrlVal(ma, MA_FRECVENTA_MODULATOARE, 107.67);
    // 107.67 is a hair above 5 periods (107.666 Hz), so the tick takes it up to 6. The carrier is
    // then rounded against those 6 periods and not against the 107.67 first shown, which gives 48.
    SetCtrlVal(ma, MA_FRECVENTA_PURTATOARE, 1033.59);
    StartStop();
    GenerationTick();
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), Step * 6);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * 48);
    for (int i = 0; i < N; i++)
        ASSERT_NEAR(purtatoare[i], 0.5 * Sine(48, i), Tolerance);

    // 500 / 21.533 = 23.2 goes up to 24 periods. The new value is set while the generator runs,
    // and one tick is enough to take it up.
    SetCtrlVal(ma, MA_FRECVENTA_MODULATOARE, 500.0);
    GenerationTick();
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), Step * 24);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * 48) << "48 is already a multiple of 24";
}

TEST_F(MAPanel, OrdinaryAMForEveryShapeIsOnePlusMTimesModulatingTimesCarrier)
{
    // The duty cycle, index and amplitude all differ from the SetUp values, so a generator that
    // ignored one of them would fail the sample checks.
    TypeAndCommit(ma, MA_FACTOR_UMPLERE, 25.0);
    TypeAndCommit(ma, MA_INDICE_MODULATIE, 0.8);
    TypeAndCommit(ma, MA_AMPL_PURT, 0.4);
    StartStop();
    // The shape is switched without stopping; the tick inside the loop rebuilds the three buffers
    // for it.
    for (int shape : {SEMNAL_SINUS, SEMNAL_TRIUNGHI, SEMNAL_DREPTUNGHI}) {
        PickItem(ma, MA_FORMA_MODULATOARE, shape);
        GenerationTick();
        for (int i = 0; i < N; i++) {
            const double m = Shape(shape, 47, i, 25.0), c = 0.4 * Sine(235, i);
            ASSERT_NEAR(modulatoare[i], m, Tolerance) << "shape " << shape << ", sample " << i;
            ASSERT_NEAR(purtatoare[i], c, Tolerance);
            // The modulating signal has unit amplitude, so the index alone sets the depth: at m =
            // 1 the carrier is scaled by 1.8, and at m = -1 by 0.2.
            ASSERT_NEAR(semnal_modulat[i], (1 + 0.8 * m) * c, Tolerance);
        }
    }
}

TEST_F(MAPanel, StartAndOneTickPlayModulatingAndModulatedLooped)
{
    StartStop();
    GenerationTick();
    EXPECT_NE(IDTaskGenerare, 0);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
    DisplayTick();
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(modulatoare));
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL2), Copy(semnal_modulat));

    // Envelope of the default index 0.5: between 0.5 and 1.5 times the carrier amplitude 0.5.
    double peak = 0;
    // The carrier has five periods to each modulating one, so a crest of one meets a crest of the
    // other, and some sample must come close to 1.5 x 0.5 = 0.75. The lower bound of 0.7 allows
    // for samples that miss the exact crest.
    for (int i = 0; i < N; i++)
        peak = std::max(peak, std::fabs(semnal_modulat[i]));
    EXPECT_LE(peak, 0.75 + 1e-12);
    EXPECT_GT(peak, 0.7);

    StartStop();
    EXPECT_EQ(MAEnable, 0);
    EXPECT_TRUE(Silent(Record()));
}

TEST_F(MAPanel, SuppressedCarrierIsThePlainProductAndIgnoresTheIndex)
{
    SetSwitch(ma, MA_PURTATOARE_SUPRIMATA, true);
    StartStop();
    GenerationTick();
    const std::vector<double> first = Copy(semnal_modulat);
    for (int i = 0; i < N; i++) {
        ASSERT_NEAR(semnal_modulat[i], Sine(47, i) * 0.5 * Sine(235, i), Tolerance);
        // Without the added 1 the product of two sines cannot exceed the carrier amplitude, 0.5,
        // whereas ordinary AM reaches 0.75 with the same settings.
        ASSERT_LE(std::fabs(semnal_modulat[i]), 0.5);
    }
    TypeAndCommit(ma, MA_INDICE_MODULATIE, 0.1);
    GenerationTick();
    // The comparison is exact: the index takes no part in the product, so even a last-digit
    // difference would mean that it had leaked in.
    EXPECT_EQ(Copy(semnal_modulat), first);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
}

TEST_F(MAPanel, SourceSwitchPutsTheCarrierOnChannelOneAndItsGraph)
{
    SetSwitch(ma, MA_MSAUP, true);
    StartStop();
    GenerationTick();
    EXPECT_EQ(msaup, 1);
    EXPECT_TRUE(HearsLoop(Record(), purtatoare, semnal_modulat));
    DisplayTick();
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(purtatoare));
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL2), Copy(semnal_modulat));

    // Switched back while running: sound and graph follow together at the next generation tick; until
    // then the graph keeps showing what plays.
    SetSwitch(ma, MA_MSAUP, false);
    // A display tick alone must not adopt the new switch position, or the graph would show the
    // modulating signal while the carrier is still playing.
    DisplayTick();
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(purtatoare));
    GenerationTick();
    EXPECT_EQ(msaup, 0);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(modulatoare));
}

TEST_F(MAPanel, ChangesWhileRunningReachTheSoundAndTheGraphsAtTheNextTick)
{
    StartStop();
    ExpectState(ma, MA_START_STOP, MA_STARE, true);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat)) << "sounding from the start itself";
    const std::vector<double> first1 = Copy(modulatoare), first2 = Copy(semnal_modulat);

    TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, 300.0);
    // The carrier is set without a commit, leaving the rounding to the tick. 300 Hz becomes 14
    // periods, or 301.46 Hz, and 3000 / 301.46 = 9.95 goes up to 10 x 14 = 140 periods.
    SetCtrlVal(ma, MA_FRECVENTA_PURTATOARE, 3000.0);
    TypeAndCommit(ma, MA_INDICE_MODULATIE, 0.9);
    GenerationTick();
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), Step * 14);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * 140);
    EXPECT_NE(Copy(modulatoare), first1);
    EXPECT_NE(Copy(semnal_modulat), first2);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat)) << "no stop and start needed";
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(modulatoare));
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL2), Copy(semnal_modulat));

    // The channel-1 source switch too reaches the output at the next tick.
    SetSwitch(ma, MA_MSAUP, true);
    GenerationTick();
    EXPECT_TRUE(HearsLoop(Record(), purtatoare, semnal_modulat));
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(purtatoare));

    StartStop();
    ExpectState(ma, MA_START_STOP, MA_STARE, false);
}

// Rounding the carrier up to a multiple of the modulating frequency must not pass 22050 Hz: it then
// rounds down to the last multiple that fits, and the field shows the frequency played.
TEST_F(MAPanel, CarrierStaysAtOrBelowHalfTheSampleRate)
{
    struct Case {
        double modulating, carrier;
        int carrierPeriods;
    };
    // The limit of 22050 Hz is 1024 periods. In the third row 22000 Hz is 170.3 multiples of 6
    // periods; 171 x 6 = 1026 would pass the limit, so it falls back to 170 x 6 = 1020.
    const Case table[] = {{Step * 100, 22050.0, 1000},  // 2153.32 Hz: 11 x 100 periods would be 23686.5 Hz
                          {Step * 7, 22050.0, 1022},    // 147 x 7 would pass 1024, 146 x 7 fits
                          {Step * 6, 22000.0, 1020},
                          {Step * 8, 22050.0, 1024}};   // a multiple that lands on 22050 Hz itself
    SetSwitch(ma, MA_MSAUP, true);  // the carrier on channel 1, to hear it alone
    StartStop();
    for (const Case &c : table) {
        SCOPED_TRACE(c.modulating);
        TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, c.modulating);
        TypeAndCommit(ma, MA_FRECVENTA_PURTATOARE, c.carrier);
        // Read before the tick, so that it can be compared with the field after the tick has
        // rounded it again: a value that was rounded down must not move.
        const double shown = Value(ma, MA_FRECVENTA_PURTATOARE);
        EXPECT_EQ(shown, Step * c.carrierPeriods);
        GenerationTick();
        EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), shown) << "the tick keeps it";
        std::vector<double> carrier(N);
        // Built from the frequency shown, in Hz, at 44100 samples per second and amplitude 0.5.
        // This ties the field to the sound: a field showing one multiple while another plays would
        // fail.
        for (int i = 0; i < N; i++)
            carrier[i] = 0.5 * std::sin(2 * M_PI * shown * i / 44100.0);
        for (int i = 0; i < N; i++)
            ASSERT_NEAR(purtatoare[i], carrier[i], 1e-9) << "sample " << i;
        EXPECT_TRUE(HearsLoop(Record(), carrier.data(), semnal_modulat)) << "plays the frequency shown";
    }
}

TEST_F(MAPanel, HoldSwitchesKeepTheirGraphs)
{
    StartStop();
    GenerationTick();
    DisplayTick();
    const std::vector<double> held = Shown(ma, MA_GRAPH_CANAL2);
    SetSwitch(ma, MA_ASC_CANAL2, true);
    // 200 Hz becomes 10 periods. The tick also moves the carrier from 235 to 240 periods, so both
    // buffers change and the held graph would differ if it were redrawn.
    TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, 200.0);
    GenerationTick();
    DisplayTick();
    EXPECT_EQ(ascMA2, 1);
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL2), held);
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL1), Copy(modulatoare));
}

TEST_F(MAPanel, UnknownShapeKeepsTheBuffersButRequantisesTheFrequencies)
{
    StartStop();
    GenerationTick();
    // All three buffers are copied, because the call below is given the live ones and could
    // overwrite them.
    const std::vector<double> mod = Copy(modulatoare), modulat = Copy(semnal_modulat), carrier = Copy(purtatoare);
    SetCtrlVal(ma, MA_FRECVENTA_MODULATOARE, 700.0);
    // Called directly, since the test needs a shape number outside the three that the other tests
    // pick. The frequencies are rounded before the shape matters: 700 Hz still becomes 33 periods.
    PregatireSemnalMAGenerare(3, modulatoare, semnal_modulat, 50.0);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), Step * 33);
    EXPECT_EQ(Copy(modulatoare), mod);
    EXPECT_EQ(Copy(semnal_modulat), modulat);
    EXPECT_EQ(Copy(purtatoare), carrier);
}

TEST_F(MAPanel, TicksWhileOffChangeNothing)
{
    StartStop();
    GenerationTick();
    DisplayTick();
    StartStop();
    const std::vector<double> modulat = Copy(semnal_modulat);
    // 700 Hz is not a whole number of periods, so it serves as a marker: a tick that read the
    // field would replace it with 33 periods, about 710.6 Hz.
    SetCtrlVal(ma, MA_FRECVENTA_MODULATOARE, 700.0);
    GenerationTick();
    DisplayTick();
    EXPECT_EQ(Value(ma, MA_FRECVENTA_MODULATOARE), 700.0) << "not re-read while off";
    EXPECT_EQ(Copy(semnal_modulat), modulat);
    // The plot matches the buffer of the last run, so neither tick redrew the graph with anything
    // else.
    EXPECT_EQ(Shown(ma, MA_GRAPH_CANAL2), modulat);
    EXPECT_TRUE(Silent(Record()));
}

TEST_F(MAPanel, CloseSilencesAndHidesThePanel)
{
    StartStop();
    GenerationTick();
    EXPECT_FALSE(Silent(Record()));
    uitest::click(ma, MA_ON_OFF);
    EXPECT_EQ(MAEnable, 0);
    ExpectState(ma, MA_START_STOP, MA_STARE, false);
    EXPECT_EQ(panelMAIsHided, 1);
    EXPECT_FALSE(uitest::panelWindow(ma)->isVisible());
    EXPECT_TRUE(Silent(Record()));
    // The panel is shown again without pressing start. The tick that follows must find the
    // generator disabled and leave the output silent.
    DisplayPanel(ma);
    GenerationTick();
    EXPECT_TRUE(Silent(Record())) << "re-showing does not restart the generator";
}

} // namespace

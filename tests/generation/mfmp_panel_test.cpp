// The FM/PM generator on its real panel, heard through the loopback cable: quantisation (never above
// 22050 Hz), the modulation index shown in FM and PM, the buffers against Ac cos(2 pi fc t + index *
// modulating) and their seamless loop, changes heard while running, the ticks, stop and close.
#include "generation_fixture.h"
#include "ma.h"
#include "mfmp.h"

using namespace generation_test;

namespace {

constexpr double IndexTolerance = 1e-4;  // the indicator shows four decimals

class MFMPPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenPanel(mfmp, "MF_MP.uir");
        if (HasFatalFailure())
            return;
        for (int control : {MFMP_ASC_CANAL1, MFMP_ASC_CANAL2, MFMP_MF_MP})
            SetSwitch(mfmp, control, false);
        // The panel's own values: 107.67 Hz (6 periods) modulating 1033.59 Hz (48 periods), k = 100.
        TypeAndCommit(mfmp, MFMP_FRECVENTA_MODULATOARE, 107.67);
        TypeAndCommit(mfmp, MFMP_FRECVENTA_PURTATOARE, 1033.59);
        TypeAndCommit(mfmp, MFMP_AMPL_PURT, 1.0);
        TypeAndCommit(mfmp, MFMP_AMPL_MOD, 1.0);
        TypeAndCommit(mfmp, MFMP_KFKPHI, 100.0);
    }
    void TearDown() override
    {
        if (mfmp > 0)
            uitest::click(mfmp, MFMP_ON_OFF);
    }

    static void GenerationTick() { Tick(CallTimeGenMFMP, mfmp, MFMP_TIMER_GEN); }
    static void DisplayTick() { Tick(CallTimerAfisGenMFMP, mfmp, MFMP_TIMER_AFIS); }
    static void StartStop() { uitest::click(mfmp, MFMP_START_STOP); }
};

// The buffers expected for modulating and carrier periods per buffer, amplitudes and index, computed
// sample by sample: the modulating sine starts at 270 degrees in FM, 0 in PM; the carrier's time axis
// steps one sample, 1 / 44100 s, so 2048 intervals span the buffer's length.
void ExpectBuffers(int nm, int nc, double am, double ac, double index, bool phaseModulation)
{
    const double fm = Step * nm, fc = Step * nc;
    for (int i = 0; i < N; i++) {
        const double start = phaseModulation ? 0.0 : 1.5 * M_PI;
        const double mod = am * std::sin(2 * M_PI * fm * i / 44100.0 + start);
        const double t = i * (nm / fm) / 2048.0;
        ASSERT_NEAR(modulatoare[i], mod, Tolerance) << "sample " << i;
        ASSERT_NEAR(semnal_modulat[i], ac * std::cos(DoiPiMFMP * fc * t + index * mod), Tolerance) << "sample " << i;
    }
}

// k Am / (2 pi fm), with the generator's own value of 2 pi.
double FMIndex(double k, double am, int nm)
{
    return k * am / (DoiPiMFMP * Step * nm);
}

TEST_F(MFMPPanel, IndexIsAboutPointTwelveInFMAndHundredInPM)
{
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), FMIndex(100, 1, 6), IndexTolerance);
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), 0.12, 0.005);

    SetSwitch(mfmp, MFMP_MF_MP, true);
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), FMIndex(100, 1, 6), IndexTolerance)
        << "the switch alone changes nothing";
    uitest::pressKey(mfmp, MFMP_KFKPHI, Qt::Key_Return);
    EXPECT_EQ(Value(mfmp, MFMP_INDICE_MODULATIE), 100.0);

    SetSwitch(mfmp, MFMP_MF_MP, false);
    StartStop();
    GenerationTick();
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), FMIndex(100, 1, 6), IndexTolerance) << "a tick recomputes it";
}

TEST_F(MFMPPanel, FrequencyCommitsQuantise)
{
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_MODULATOARE), Step * 6);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 48);
    TypeAndCommit(mfmp, MFMP_FRECVENTA_MODULATOARE, 1000.0);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_MODULATOARE), Step * 47);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 48) << "the carrier is not touched";
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), FMIndex(100, 1, 47), IndexTolerance);
    uitest::pressKey(mfmp, MFMP_FRECVENTA_MODULATOARE, Qt::Key_Return);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_MODULATOARE), Step * 47);
    TypeAndCommit(mfmp, MFMP_FRECVENTA_PURTATOARE, 1033.59);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 94);
    uitest::pressKey(mfmp, MFMP_FRECVENTA_PURTATOARE, Qt::Key_Return);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 94);
}

TEST_F(MFMPPanel, FrequencyModulationBuffersAndSound)
{
    StartStop();
    GenerationTick();
    ExpectBuffers(6, 48, 1.0, 1.0, FMIndex(100, 1, 6), false);
    EXPECT_NEAR(modulatoare[0], -1.0, 1e-12) << "-cos in frequency modulation";
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
    DisplayTick();
    EXPECT_EQ(Shown(mfmp, MFMP_GRAPH_CANAL1), Copy(modulatoare));
    EXPECT_EQ(Shown(mfmp, MFMP_GRAPH_CANAL2), Copy(semnal_modulat));
    StartStop();
    EXPECT_EQ(MFMPEnable, 0);
    EXPECT_TRUE(Silent(Record()));
}

TEST_F(MFMPPanel, PhaseModulationBuffersAndSound)
{
    SetSwitch(mfmp, MFMP_MF_MP, true);
    TypeAndCommit(mfmp, MFMP_AMPL_PURT, 0.6);
    StartStop();
    GenerationTick();
    EXPECT_EQ(Value(mfmp, MFMP_INDICE_MODULATIE), 100.0);
    ExpectBuffers(6, 48, 1.0, 0.6, 100.0, true);
    EXPECT_EQ(modulatoare[0], 0.0) << "sin in phase modulation";
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
}

TEST_F(MFMPPanel, PeakPhaseDeviationIsIndexTimesModulatingAmplitude)
{
    TypeAndCommit(mfmp, MFMP_FRECVENTA_MODULATOARE, Step * 5);
    TypeAndCommit(mfmp, MFMP_AMPL_MOD, 0.5);
    const double index = FMIndex(100, 0.5, 5);
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), index, IndexTolerance);
    StartStop();
    GenerationTick();
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 50);
    ExpectBuffers(5, 50, 0.5, 1.0, index, false);
    // The deviation is index * 0.5 * -cos: its extremes at the modulating period's start and middle.
    const double deviation = index * 0.5;
    for (int i = 0; i < N; i++)
        ASSERT_LE(std::fabs(index * modulatoare[i]), deviation + 1e-12);
    EXPECT_NEAR(std::fabs(index * modulatoare[0]), deviation, 1e-12);
}

TEST_F(MFMPPanel, WithoutModulationTheLastSampleLeadsIntoTheFirst)
{
    TypeAndCommit(mfmp, MFMP_AMPL_MOD, 0.0);
    TypeAndCommit(mfmp, MFMP_AMPL_PURT, 0.9);
    StartStop();
    EXPECT_EQ(semnal_modulat[0], 0.9);
    // 48 carrier periods: the last sample lies one sample before the next pass's first, not on it.
    EXPECT_NEAR(semnal_modulat[N - 1], 0.9 * std::cos(2 * M_PI * 48 * (N - 1) / N), 1e-6);
    EXPECT_LT(semnal_modulat[N - 1], 0.9 - 1e-3);
}

// An unmodulated 11025 Hz carrier plays 0, +-Ac, exact in 8 bits; with a seamless loop the analyser's
// spectrum holds the carrier bin and its two Hann neighbours only.
TEST_F(MFMPPanel, UnmodulatedCarrierIsAloneInTheSpectrum)
{
    TypeAndCommit(mfmp, MFMP_FRECVENTA_MODULATOARE, Step * 8);
    TypeAndCommit(mfmp, MFMP_FRECVENTA_PURTATOARE, 11025.0);
    TypeAndCommit(mfmp, MFMP_AMPL_MOD, 0.0);
    TypeAndCommit(mfmp, MFMP_AMPL_PURT, 0.9);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), 11025.0);
    StartStop();
    const std::vector<double> power = PowerSpectrum(Record().right);
    const int carrier = 512;
    EXPECT_EQ(std::max_element(power.begin(), power.end()) - power.begin(), carrier);
    double worst = 0;
    for (int k = 0; k < static_cast<int>(power.size()); k++)
        if (std::abs(k - carrier) > 1)
            worst = std::max(worst, power[k]);
    EXPECT_LE(10 * std::log10(worst / power[carrier]), -60.0);
}

TEST_F(MFMPPanel, ChangingKWhileRunningReachesIndexGraphsAndSoundAtTheNextTick)
{
    StartStop();
    ExpectState(mfmp, MFMP_START_STOP, MFMP_STARE, true);
    const std::vector<double> first2 = Copy(semnal_modulat);
    TypeAndCommit(mfmp, MFMP_KFKPHI, 2000.0);
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), FMIndex(2000, 1, 6), IndexTolerance);
    GenerationTick();
    ExpectBuffers(6, 48, 1.0, 1.0, FMIndex(2000, 1, 6), false);
    EXPECT_NE(Copy(semnal_modulat), first2);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat)) << "no stop and start needed";
    EXPECT_EQ(Shown(mfmp, MFMP_GRAPH_CANAL2), Copy(semnal_modulat));
}

TEST_F(MFMPPanel, CarrierStaysAtOrBelowHalfTheSampleRate)
{
    TypeAndCommit(mfmp, MFMP_FRECVENTA_MODULATOARE, Step * 100);
    TypeAndCommit(mfmp, MFMP_FRECVENTA_PURTATOARE, 22050.0);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 1000) << "not 11 x 100 periods, 23686.5 Hz";
    TypeAndCommit(mfmp, MFMP_AMPL_MOD, 0.0);
    StartStop();
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 1000);
    ExpectBuffers(100, 1000, 0.0, 1.0, 0.0, false);
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
}

TEST_F(MFMPPanel, HoldSwitchKeepsItsGraph)
{
    StartStop();
    GenerationTick();
    DisplayTick();
    const std::vector<double> held = Shown(mfmp, MFMP_GRAPH_CANAL1);
    SetSwitch(mfmp, MFMP_ASC_CANAL1, true);
    TypeAndCommit(mfmp, MFMP_FRECVENTA_MODULATOARE, 300.0);
    GenerationTick();
    DisplayTick();
    EXPECT_EQ(ascMFMP1, 1);
    EXPECT_EQ(Shown(mfmp, MFMP_GRAPH_CANAL1), held);
    EXPECT_EQ(Shown(mfmp, MFMP_GRAPH_CANAL2), Copy(semnal_modulat));
}

TEST_F(MFMPPanel, CloseSilencesAndHidesThePanel)
{
    StartStop();
    GenerationTick();
    EXPECT_FALSE(Silent(Record()));
    uitest::click(mfmp, MFMP_ON_OFF);
    EXPECT_EQ(MFMPEnable, 0);
    ExpectState(mfmp, MFMP_START_STOP, MFMP_STARE, false);
    EXPECT_EQ(panelMFMPIsHided, 1);
    EXPECT_FALSE(uitest::panelWindow(mfmp)->isVisible());
    EXPECT_TRUE(Silent(Record()));
}

} // namespace

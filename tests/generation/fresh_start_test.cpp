// What each generator does from the program's initial values, before the user has committed anything:
// the working values of the AM and FM/PM generators are in force until their controls are committed.
// Each test touches one instrument only, so they hold in one process as well as one by one.
#include "generation_fixture.h"
#include "ma.h"
#include "mfmp.h"

using namespace generation_test;

namespace {

TEST(FreshStart, FunctionGeneratorPlaysItsInitialUnroundedFrequency)
{
    OpenPanel(generator, "generator.uir");
    uitest::click(generator, GENERATOR_START_STOP);
    Tick(CallTimeGen, generator, GENERATOR_TIMER_GEN);
    // 1012.06 Hz until a frequency is committed: just under 47 periods, so not the rounded 47.
    double gap = 0;
    for (int i = 0; i < N; i++) {
        ASSERT_NEAR(bufferGenerareCanal1[i], std::sin(2 * M_PI * 1012.06 * i / 44100.0), Tolerance);
        ASSERT_NEAR(bufferGenerareCanal2[i], std::sin(2 * M_PI * 1012.06 * i / 44100.0), Tolerance);
        gap = std::max(gap, std::fabs(bufferGenerareCanal1[i] - std::sin(2 * M_PI * 47 * i / 2048.0)));
    }
    EXPECT_GT(gap, 1e-4);
    EXPECT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2));
    uitest::click(generator, GENERATOR_ON_OFF);
    EXPECT_TRUE(Silent(Record()));
}

TEST(FreshStart, AMCarrierCommittedBeforeAnyModulatingFrequencyBecomesZero)
{
    OpenPanel(ma, "MA.uir");
    EXPECT_TRUE(Dimmed(ma, MA_FRECVENTA_PURTATOARE));
    // The control is dimmed, so only the program can commit it now; its callback finds no periods yet.
    SeteazaFrecventaPurtatoareiMA(ma, MA_FRECVENTA_PURTATOARE, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), 0.0);

    // Values shown but not committed are not the ones in force: the working values start as their own.
    SetCtrlVal(ma, MA_AMPL_PURT, 0.2);
    SetCtrlVal(ma, MA_INDICE_MODULATIE, 0.9);
    SetCtrlVal(ma, MA_FACTOR_UMPLERE, 10.0);

    uitest::click(ma, MA_START_STOP);
    Tick(CallTimeGenMA, ma, MA_TIMER_GEN);
    for (int i = 0; i < N; i++) {
        ASSERT_NEAR(modulatoare[i], std::sin(2 * M_PI * 6 * i / 2048.0), Tolerance) << "a sine at first";
        ASSERT_EQ(purtatoare[i], 0.0);
        ASSERT_EQ(semnal_modulat[i], 0.0);
    }
    uitest::click(ma, MA_START_STOP);

    TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, 107.67);
    EXPECT_FALSE(Dimmed(ma, MA_FRECVENTA_PURTATOARE));
    TypeAndCommit(ma, MA_FRECVENTA_PURTATOARE, 1033.59);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * 48);

    // Picking the square commits the shape alone: its duty factor is still the initial 50 %, the carrier
    // amplitude 0.5 and the index 0.5.
    PickItem(ma, MA_FORMA_MODULATOARE, SEMNAL_DREPTUNGHI);
    uitest::click(ma, MA_START_STOP);
    for (int i = 0; i < N; i++) {
        const double m = std::fmod(6.0 * i / 2048.0, 1.0) < 0.5 ? 1.0 : -1.0;
        const double c = 0.5 * std::sin(2 * M_PI * 48 * i / 2048.0);
        ASSERT_EQ(modulatoare[i], m) << "sample " << i;
        ASSERT_NEAR(purtatoare[i], c, Tolerance);
        ASSERT_NEAR(semnal_modulat[i], (1 + 0.5 * m) * c, Tolerance);
    }
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
    uitest::click(ma, MA_ON_OFF);
}

TEST(FreshStart, FMCarrierCommittedBeforeAnyModulatingFrequencyUsesTheInitialPair)
{
    OpenPanel(mfmp, "MF_MP.uir");
    EXPECT_TRUE(Dimmed(mfmp, MFMP_FRECVENTA_PURTATOARE));
    SeteazaFrecventaPurtatoareiMFMP(mfmp, MFMP_FRECVENTA_PURTATOARE, EVENT_COMMIT, nullptr, 0, 0);
    // 1033.59 against the unrounded 107.67 Hz with 6 periods: ceil(9.6) x 6 = 60 periods.
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_PURTATOARE), Step * 60);
    EXPECT_EQ(Value(mfmp, MFMP_FRECVENTA_MODULATOARE), 107.67) << "the modulating frequency is not touched";
    EXPECT_EQ(Value(mfmp, MFMP_INDICE_MODULATIE), 0.148);

    // Values shown but not committed are not the ones in force: Ac = 1, Am = 1 and k = 100 are.
    SetCtrlVal(mfmp, MFMP_AMPL_PURT, 0.3);
    SetCtrlVal(mfmp, MFMP_AMPL_MOD, 0.4);
    SetCtrlVal(mfmp, MFMP_KFKPHI, 500.0);
    uitest::click(mfmp, MFMP_START_STOP);
    // 107.67 Hz now rounds up to 6 periods; the carrier stays at 60; frequency modulation.
    const double fm = Step * 6, fc = Step * 60, index = 100.0 / (DoiPiMFMP * fm);
    EXPECT_NEAR(Value(mfmp, MFMP_INDICE_MODULATIE), index, 1e-4);
    for (int i = 0; i < N; i++) {
        const double mod = -std::cos(2 * M_PI * fm * i / 44100.0);
        ASSERT_NEAR(modulatoare[i], mod, Tolerance) << "sample " << i;
        ASSERT_NEAR(semnal_modulat[i], std::cos(DoiPiMFMP * fc * i / 44100.0 + index * mod), Tolerance);
    }
    EXPECT_TRUE(HearsLoop(Record(), modulatoare, semnal_modulat));
    uitest::click(mfmp, MFMP_ON_OFF);
}

} // namespace

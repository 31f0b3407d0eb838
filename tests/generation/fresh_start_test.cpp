// What each generator does from the program's initial values, before the user has committed anything.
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

    uitest::click(ma, MA_START_STOP);
    Tick(CallTimeGenMA, ma, MA_TIMER_GEN);
    for (int i = 0; i < N; i++) {
        ASSERT_EQ(purtatoare[i], 0.0);
        ASSERT_EQ(semnal_modulat[i], 0.0);
    }
    uitest::click(ma, MA_START_STOP);

    TypeAndCommit(ma, MA_FRECVENTA_MODULATOARE, 107.67);
    EXPECT_FALSE(Dimmed(ma, MA_FRECVENTA_PURTATOARE));
    TypeAndCommit(ma, MA_FRECVENTA_PURTATOARE, 1033.59);
    EXPECT_EQ(Value(ma, MA_FRECVENTA_PURTATOARE), Step * 48);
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
    uitest::click(mfmp, MFMP_ON_OFF);
}

} // namespace

// The generation group as a whole, with the main panel loaded: every close command undims the four
// generation launchers, a re-show through a launcher dims them again, and closing the MIA panel stops
// whatever generation output plays.
#include "generation_fixture.h"
#include "ma.h"
#include "mfmp.h"
#include "mia.h"

using namespace generation_test;

namespace {

constexpr int Launchers[] = {GENERAL_MFMP, GENERAL_MA, GENERAL_GENERATOR, GENERAL_MIA};

struct Instrument {
    const char *file;
    int *handle;
    int *hidden;
    int launcher;  // the main panel's button that re-shows it
    int close;     // its close command
};

const Instrument Instruments[] = {
    {"generator.uir", &generator, &panelGeneratorIsHided, GENERAL_GENERATOR, GENERATOR_ON_OFF},
    {"MA.uir", &ma, &panelMAIsHided, GENERAL_MA, MA_ON_OFF},
    {"MF_MP.uir", &mfmp, &panelMFMPIsHided, GENERAL_MFMP, MFMP_ON_OFF},
    {"MIA.uir", &mia, &panelMIAIsHided, GENERAL_MIA, MIA_ON_OFF},
};

class GenerationGroup : public ::testing::Test {
protected:
    void SetUp() override { OpenPanel(bench, "general.uir"); }

    static void DimLaunchers(int dimmed)
    {
        for (int launcher : Launchers)
            SetCtrlAttribute(bench, launcher, ATTR_DIMMED, dimmed);
    }
    static int DimmedLaunchers()
    {
        int count = 0;
        for (int launcher : Launchers)
            count += Dimmed(bench, launcher);
        return count;
    }
};

TEST_F(GenerationGroup, EveryCloseUndimsAllFourAndAReshowDimsThemAgain)
{
    for (const Instrument &instrument : Instruments) {
        SCOPED_TRACE(instrument.file);
        OpenPanel(*instrument.handle, instrument.file);
        DimLaunchers(1);
        uitest::click(*instrument.handle, instrument.close);
        EXPECT_EQ(DimmedLaunchers(), 0);
        EXPECT_EQ(*instrument.hidden, 1);
        EXPECT_FALSE(uitest::panelWindow(*instrument.handle)->isVisible());

        // Hidden, so the launcher only re-shows it (no panel file read, no event loop).
        const int handle = *instrument.handle;
        ASSERT_EQ(*instrument.hidden, 1);
        uitest::click(bench, instrument.launcher);
        EXPECT_EQ(*instrument.handle, handle);
        EXPECT_EQ(*instrument.hidden, 0);
        EXPECT_TRUE(uitest::panelWindow(handle)->isVisible());
        EXPECT_EQ(DimmedLaunchers(), 4);

        uitest::click(handle, instrument.close);
        EXPECT_EQ(DimmedLaunchers(), 0);
    }
}

TEST_F(GenerationGroup, ClosingTheMIAPanelStopsTheGenerationOutputForGood)
{
    OpenPanel(mia, "MIA.uir");
    OpenPanel(generator, "generator.uir");
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 1.0);
    uitest::click(generator, GENERATOR_START_STOP);
    ASSERT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2));
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, true);
    DimLaunchers(1);

    uitest::click(mia, MIA_ON_OFF);
    EXPECT_TRUE(Silent(Record()));
    EXPECT_EQ(panelMIAIsHided, 1);
    EXPECT_FALSE(uitest::panelWindow(mia)->isVisible());
    EXPECT_EQ(DimmedLaunchers(), 0);

    // The generator's panel is still open: it shows the generator stopped, and its next ticks must not
    // start the output again.
    EXPECT_EQ(generationEnable, 0);
    ExpectState(generator, GENERATOR_START_STOP, GENERATOR_STARE, false);
    Tick(CallTimeGen, generator, GENERATOR_TIMER_GEN);
    EXPECT_TRUE(Silent(Record()));
    uitest::click(generator, GENERATOR_ON_OFF);
}

TEST_F(GenerationGroup, TheWindowCloseBoxRunsEachCloseCommand)
{
    for (const Instrument &instrument : Instruments) {
        SCOPED_TRACE(instrument.file);
        OpenPanel(*instrument.handle, instrument.file);
        *instrument.hidden = 0;
        DimLaunchers(1);
        uitest::closeWindow(*instrument.handle);
        EXPECT_EQ(*instrument.hidden, 1);
        EXPECT_EQ(DimmedLaunchers(), 0);
        EXPECT_FALSE(uitest::panelWindow(*instrument.handle)->isVisible());
    }
}

TEST_F(GenerationGroup, ClosingTheMIAPanelWithNothingPlayingChangesNothing)
{
    OpenPanel(mia, "MIA.uir");
    EXPECT_TRUE(Silent(Record()));
    uitest::click(mia, MIA_ON_OFF);
    EXPECT_TRUE(Silent(Record()));
    EXPECT_EQ(panelMIAIsHided, 1);
}

} // namespace

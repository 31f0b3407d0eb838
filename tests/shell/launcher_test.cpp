// Launch commands of the main panel: first launch with its nested loop and dimming, close and re-show
// of the same panel without reading its file, a missing panel file, the MIA panel's own dimming, and
// the re-load of a sibling generation panel whose hidden flag a re-show cleared.
#include "shell_fixture.h"

#include "ui/userint.h"

#include <QDoubleSpinBox>
#include <QWidget>

namespace {

constexpr int STANDIN_VALUE = 2;  // the numeric of every stand-in instrument panel

TEST_F(Shell, CloseThenLaunchAgainShowsTheSamePanelWithItsValuesAndReadsNoFile)
{
    int handleBefore = 0, relaunch = 99;
    double valueAfter = 0;
    std::vector<int> dimmedAfterClose, dimmedAfterReshow;
    const int result = runBench({
        [&] { uitest::click(bench, GENERAL_GENERATOR); },
        [&] {
            handleBefore = generator;
            uitest::typeAndEnter(generator, STANDIN_VALUE, "123");
            uitest::closeWindow(generator);  // the close box runs OnOffGenerator
        },
        [&] {
            dimmedAfterClose = dimmedLaunchers();
            EXPECT_EQ(panelGeneratorIsHided, 1);
            EXPECT_FALSE(shown(generator));
            removePanelFile("generator.uir");  // a re-show that read the file would now fail
            relaunch = launch(CallGen, "CallGen again");
            GetCtrlVal(generator, STANDIN_VALUE, &valueAfter);
            dimmedAfterReshow = dimmedLaunchers();
        },
        [&] { uitest::click(bench, GENERAL_QUIT); },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(relaunch, 0);
    EXPECT_EQ(launchesReturned.front(), "CallGen again");  // returned at once, before quit
    EXPECT_EQ(generator, handleBefore);
    EXPECT_TRUE(shown(generator));
    EXPECT_DOUBLE_EQ(valueAfter, 123);
    EXPECT_TRUE(dimmedAfterClose.empty());
    EXPECT_EQ(dimmedAfterReshow, allGenerationLaunchers);
    EXPECT_EQ(panelGeneratorIsHided, 0);
}

TEST_F(Shell, MissingPanelFileReturnsMinusOneDimsNothingAndALaterLaunchLoadsIt)
{
    int failed = 0;
    int handleAfterFailure = 0;
    std::vector<int> dimmedAfterFailure{-1};
    std::vector<int> dimmedAfterLoad;
    const int result = runBench({
        [&] {
            removePanelFile("MA.uir");
            failed = launch(CallMA, "CallMA missing");
            handleAfterFailure = ma;
            dimmedAfterFailure = dimmedLaunchers();
            EXPECT_EQ(panelMAIsHided, 0);
        },
        [&] {
            restorePanelFile("MA.uir");
            launch(CallMA, "CallMA");
        },
        [&] {
            dimmedAfterLoad = dimmedLaunchers();
            EXPECT_TRUE(shown(ma));
            uitest::click(bench, GENERAL_QUIT);
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failed, -1);
    EXPECT_LT(handleAfterFailure, 0);
    EXPECT_TRUE(dimmedAfterFailure.empty());
    EXPECT_GT(ma, 0);
    EXPECT_EQ(dimmedAfterLoad, allGenerationLaunchers);
    EXPECT_EQ(launchesReturned, (std::vector<std::string>{"CallMA missing", "CallMA"}));
}

TEST_F(Shell, MiaDimsOnlyItsOwnLauncherAtFirstAndAllFourAtReshow)
{
    std::vector<int> afterFirst, afterGenerator, afterCloses, afterReshow;
    const int result = runBench({
        [&] { launch(CallMIA, "CallMIA"); },
        [&] {
            afterFirst = dimmedLaunchers();
            launch(CallGen, "CallGen");  // still possible while the MIA panel is shown
        },
        [&] {
            afterGenerator = dimmedLaunchers();
            uitest::closeWindow(generator);
            uitest::closeWindow(mia);
            afterCloses = dimmedLaunchers();
            EXPECT_EQ(launch(CallMIA, "CallMIA again"), 0);
            afterReshow = dimmedLaunchers();
        },
        [&] { uitest::click(bench, GENERAL_QUIT); },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(afterFirst, std::vector<int>{GENERAL_MIA});
    EXPECT_EQ(afterGenerator, allGenerationLaunchers);
    EXPECT_TRUE(afterCloses.empty());
    EXPECT_EQ(afterReshow, allGenerationLaunchers);
    EXPECT_TRUE(shown(mia));
    EXPECT_FALSE(shown(generator));
}

TEST_F(Shell, ReshowOfTheGeneratorMakesTheAmLauncherLoadItsFileAgain)
{
    int firstMa = 0;
    const int result = runBench({
        [&] { launch(CallGen, "CallGen"); },
        [&] { uitest::closeWindow(generator); },
        [&] { launch(CallMA, "CallMA"); },
        [&] {
            firstMa = ma;
            uitest::closeWindow(ma);
            EXPECT_EQ(panelMAIsHided, 1);
            launch(CallGen, "CallGen again");  // re-show clears the AM, FM/PM and MIA flags too
            EXPECT_EQ(panelMAIsHided, 0);
            uitest::closeWindow(generator);
        },
        [&] { launch(CallMA, "CallMA again"); },
        [&] { uitest::click(bench, GENERAL_QUIT); },
    });
    EXPECT_EQ(result, 0);
    EXPECT_GT(firstMa, 0);
    EXPECT_GT(ma, firstMa);  // a new panel
    EXPECT_TRUE(shown(ma));
    ASSERT_NE(uitest::panelWindow(firstMa), nullptr);  // the earlier copy stays loaded and hidden
    EXPECT_FALSE(shown(firstMa));
    // Three nested loops were opened by first launches and all ended at quit, innermost first.
    EXPECT_EQ(launchesReturned,
              (std::vector<std::string>{"CallGen again", "CallMA again", "CallMA", "CallGen"}));
}

TEST_F(Shell, LaunchCallbacksIgnoreEventsOtherThanCommit)
{
    InitUIRunTimeEx(nullptr, nullptr, nullptr);
    bench = LoadPanel(0, "general.uir", 1);
    ASSERT_GT(bench, 0);
    for (CtrlCallbackPtr callback : {CallGen, CallSpec, CallOsc, CallMA, CallMFMP, CallMIA, CallQUIT})
        EXPECT_EQ(callback(bench, 0, EVENT_TIMER_TICK, nullptr, 0, 0), 0);
    for (int *handle : {&generator, &analizor, &osciloscop, &ma, &mfmp, &mia})
        EXPECT_EQ(*handle, 0);
    EXPECT_TRUE(dimmedLaunchers().empty());
}

}  // namespace

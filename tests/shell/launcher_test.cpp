// Launch commands of the main panel: first launch with its nested loop and dimming, close and re-show
// of the same panel without reading its file, a missing panel file, the MIA panel's own dimming, and
// a sibling generation panel whose hidden flag a re-show cleared, which is shown again, not loaded again.
#include "shell_fixture.h"

#include "ma.h"
#include "ui/userint.h"

#include <QDoubleSpinBox>
#include <QWidget>
#include <algorithm>
#include <cmath>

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

TEST_F(Shell, OscilloscopeReshowDimsItsLauncherAgain)
{
    int firstHandle = 0;
    std::vector<int> dimmedAtFirst, dimmedAfterClose, dimmedAfterReshow;
    const int result = runBench({
        [&] { uitest::click(bench, GENERAL_OSCILOSCOP); },
        [&] {
            firstHandle = osciloscop;
            dimmedAtFirst = dimmedLaunchers();
            uitest::closeWindow(osciloscop);
            dimmedAfterClose = dimmedLaunchers();
            EXPECT_EQ(panelOsciloscopIsHided, 1);
            EXPECT_EQ(launch(CallOsc, "CallOsc again"), 0);
            dimmedAfterReshow = dimmedLaunchers();
        },
        [&] { uitest::click(bench, GENERAL_QUIT); },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(osciloscop, firstHandle);
    EXPECT_TRUE(shown(osciloscop));
    EXPECT_EQ(panelOsciloscopIsHided, 0);
    EXPECT_EQ(dimmedAtFirst, std::vector<int>{GENERAL_OSCILOSCOP});
    EXPECT_TRUE(dimmedAfterClose.empty());
    EXPECT_EQ(dimmedAfterReshow, std::vector<int>{GENERAL_OSCILOSCOP});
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

// A generation panel that alternates with the function generator: the generator's re-show clears its
// hidden flag while it stays loaded and hidden.
struct Sibling {
    const char *name;
    CtrlCallbackPtr launcher;
    int *handle;
    const char *file;
};

void PrintTo(const Sibling &sibling, std::ostream *out) { *out << sibling.name; }

class Alternation : public Shell, public ::testing::WithParamInterface<Sibling> {};

TEST_P(Alternation, SiblingLaunchedAfterTheGeneratorsReshowShowsItsLoadedPanelAgain)
{
    const Sibling &sibling = GetParam();
    int firstHandle = 0, relaunch = 99, loopsBefore = 0, loopsAfter = 0;
    double valueAfter = 0;
    std::vector<int> dimmedAfterRelaunch;
    const int result = runBench({
        [&] { launch(CallGen, "CallGen"); },
        [&] { uitest::closeWindow(generator); },
        [&] { launch(sibling.launcher, sibling.name); },
        [&] {
            firstHandle = *sibling.handle;
            uitest::typeAndEnter(firstHandle, STANDIN_VALUE, "123");
            uitest::closeWindow(firstHandle);
            launch(CallGen, "CallGen again");  // re-show: clears the AM, FM/PM and MIA flags too
            uitest::closeWindow(generator);
            loopsBefore = uitest::runningLoops();
            removePanelFile(sibling.file);  // a launch that read the file would now fail
            relaunch = launch(sibling.launcher, "again");
            loopsAfter = uitest::runningLoops();
            GetCtrlVal(*sibling.handle, STANDIN_VALUE, &valueAfter);
            dimmedAfterRelaunch = dimmedLaunchers();
        },
        [&] { uitest::click(bench, GENERAL_QUIT); },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(relaunch, 0);
    EXPECT_EQ(*sibling.handle, firstHandle);  // not a new panel
    EXPECT_TRUE(shown(firstHandle));
    EXPECT_DOUBLE_EQ(valueAfter, 123);  // the settings it had
    EXPECT_EQ(loopsBefore, 3);
    EXPECT_EQ(loopsAfter, loopsBefore);
    EXPECT_EQ(dimmedAfterRelaunch, allGenerationLaunchers);
    // Two nested loops were opened by first launches; the re-shows returned at once.
    EXPECT_EQ(launchesReturned,
              (std::vector<std::string>{"CallGen again", "again", sibling.name, "CallGen"}));
}

INSTANTIATE_TEST_SUITE_P(Generation, Alternation,
                         ::testing::Values(Sibling{"CallMA", CallMA, &ma, "MA.uir"},
                                           Sibling{"CallMFMP", CallMFMP, &mfmp, "MF_MP.uir"},
                                           Sibling{"CallMIA", CallMIA, &mia, "MIA.uir"}),
                         [](const ::testing::TestParamInfo<Sibling> &info) { return std::string(info.param.name); });

// Closing the function generator undims the MIA launcher while the MIA panel is still shown: launching
// it then only shows the same panel again.
TEST_F(Shell, MiaLaunchedWhileShownIsNotLoadedTwice)
{
    int firstMia = 0, loopsBefore = 0, loopsAfter = 0;
    std::vector<int> dimmed;
    const int result = runBench({
        [&] { launch(CallMIA, "CallMIA"); },
        [&] { launch(CallGen, "CallGen"); },
        [&] {
            firstMia = mia;
            uitest::closeWindow(generator);
            loopsBefore = uitest::runningLoops();
            EXPECT_TRUE(uitest::control(bench, GENERAL_MIA)->isEnabled());
            EXPECT_EQ(launch(CallMIA, "CallMIA again"), 0);
            loopsAfter = uitest::runningLoops();
            dimmed = dimmedLaunchers();
        },
        [&] { uitest::click(bench, GENERAL_QUIT); },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mia, firstMia);
    EXPECT_TRUE(shown(mia));
    EXPECT_EQ(loopsAfter, loopsBefore);
    EXPECT_EQ(dimmed, allGenerationLaunchers);
}

// With the real AM panel: after an alternation with the function generator the panel shows the carrier
// amplitude the user committed, and the signal it plays (drawn from the buffer it loops) has that amplitude.
TEST_F(Shell, AmPanelAfterAlternationPlaysTheValuesItShows)
{
    usePanelsFrom(PROJECT_PANELS);
    double shownAmplitude = 0, shownIndex = 0, playedPeak = 0;
    const int result = runBench({
        [&] { launch(CallGen, "CallGen"); },
        [&] { uitest::closeWindow(generator); },
        [&] { launch(CallMA, "CallMA"); },
        [&] {
            uitest::typeAndEnter(ma, MA_AMPL_PURT, "0.25");
            uitest::closeWindow(ma);
            launch(CallGen, "CallGen again");
            uitest::closeWindow(generator);
            launch(CallMA, "CallMA again");
            GetCtrlVal(ma, MA_AMPL_PURT, &shownAmplitude);
            GetCtrlVal(ma, MA_INDICE_MODULATIE, &shownIndex);
            uitest::click(ma, MA_START_STOP);
            EXPECT_TRUE(uitest::waitUntil([] { return !uitest::graphPlots(ma, MA_GRAPH_CANAL2).empty(); }));
            for (const auto &plot : uitest::graphPlots(ma, MA_GRAPH_CANAL2))
                for (double y : plot.y)
                    playedPeak = std::max(playedPeak, std::fabs(y));
            uitest::click(ma, MA_START_STOP);
            uitest::click(bench, GENERAL_QUIT);  // in this step: waiting served the steps after it
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_DOUBLE_EQ(shownAmplitude, 0.25);
    EXPECT_NEAR(playedPeak, shownAmplitude * (1 + shownIndex), 0.01);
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

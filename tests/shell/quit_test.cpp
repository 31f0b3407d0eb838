// The quit command: before any launch, through the main window's close box, with all six
// instruments launched (stand-ins and the real panels), and while the real generator plays and the
// oscilloscope acquires; every loop ends, the start-up returns 0 and no tick runs afterwards; the
// sound stops and both devices are closed.
#include "shell_fixture.h"

#include "Wavora.h"
#include "generator.h"
#include "osciloscop.h"

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <QWidget>

namespace {

TEST_F(Shell, QuitBeforeAnyLaunchEndsTheOneLoop)
{
    const int result = runBench({[] { uitest::click(bench, GENERAL_QUIT); }});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shown(bench));  // panels are neither hidden nor unloaded
    for (int *handle : {&generator, &analizor, &osciloscop, &ma, &mfmp, &mia})
        EXPECT_EQ(*handle, 0);
}

TEST_F(Shell, MainPanelNamesTheSoundDevicesInUse)
{
    QString input, output;
    EXPECT_EQ(runBench({[&] {
                  input = qobject_cast<QLabel *>(uitest::control(bench, GENERAL_INPUT_DEVICE))->text();
                  output = qobject_cast<QLabel *>(uitest::control(bench, GENERAL_OUTPUT_DEVICE))->text();
                  uitest::click(bench, GENERAL_QUIT);
              }}),
              0);
    EXPECT_EQ(input, "Loopback cable");  // the tests run on the loopback cable
    EXPECT_EQ(output, "Loopback cable");
}

TEST_F(Shell, MainWindowCloseBoxIsTheQuitCommand)
{
    EXPECT_EQ(runBench({[] { uitest::closeWindow(bench); }}), 0);
    EXPECT_TRUE(shown(bench));
}

// Launches all six instruments: each generation panel is closed before the next one opens, since a
// shown generation panel dims the other generation launchers.
std::vector<std::function<void()>> launchAllSixThenQuit(const std::function<int(CtrlCallbackPtr, const char *)> &launch)
{
    return {
        [=] { launch(CallGen, "CallGen"); },
        [] { uitest::closeWindow(generator); },
        [=] { launch(CallMA, "CallMA"); },
        [] { uitest::closeWindow(ma); },
        [=] { launch(CallMFMP, "CallMFMP"); },
        [] { uitest::closeWindow(mfmp); },
        [=] { launch(CallMIA, "CallMIA"); },
        [=] { launch(CallOsc, "CallOsc"); },
        [=] { launch(CallSpec, "CallSpec"); },
        [] { uitest::click(bench, GENERAL_QUIT); },
    };
}

const std::vector<std::string> sixLoopsUnwound = {"CallSpec", "CallOsc", "CallMIA", "CallMFMP", "CallMA", "CallGen"};

TEST_F(Shell, QuitWithAllSixLaunchedEndsAllSevenLoops)
{
    const int result = runBench(launchAllSixThenQuit([this](CtrlCallbackPtr cb, const char *name) {
        return launch(cb, name);
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(launchesReturned, sixLoopsUnwound);
    for (int *handle : {&generator, &analizor, &osciloscop, &ma, &mfmp, &mia})
        EXPECT_GT(*handle, 0);
}

// The same with the real instrument panels, launched by clicks on the main panel's buttons: the
// start-up returning at all shows that every nested loop ended.
TEST_F(Shell, QuitWithAllSixRealInstrumentPanelsLaunchedByClicks)
{
    usePanelsFrom(PROJECT_PANELS);
    const std::map<CtrlCallbackPtr, int> buttons = {{CallGen, GENERAL_GENERATOR}, {CallMA, GENERAL_MA},
                                                    {CallMFMP, GENERAL_MFMP},    {CallMIA, GENERAL_MIA},
                                                    {CallOsc, GENERAL_OSCILOSCOP}, {CallSpec, GENERAL_ANALIZOR}};
    int clicks = 0;
    const int result = runBench(launchAllSixThenQuit([&](CtrlCallbackPtr callback, const char *) {
        ++clicks;
        uitest::click(bench, buttons.at(callback));
        return 0;
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(clicks, 6);
    for (int *handle : {&generator, &analizor, &osciloscop, &ma, &mfmp, &mia})
        EXPECT_GT(*handle, 0);
    EXPECT_TRUE(shown(analizor) && shown(osciloscop) && shown(mia));
}

std::vector<int> plotHandles(int panel, int graph)
{
    std::vector<int> handles;
    for (const auto &plot : uitest::graphPlots(panel, graph))
        handles.push_back(plot.handle);
    return handles;
}

// The loudest raw sample of one block from the loopback cable's input (0 is silence).
int loudestInputSample()
{
    short left[2048] = {}, right[2048] = {};
    int recorded = 0;
    wiOpen(2, 44100, 8);
    if (wiRecord(2048, &recorded, left, right) != 0 || recorded <= 0)
        return -1;
    int loudest = 0;
    for (int i = 0; i < recorded; ++i)
        loudest = std::max({loudest, std::abs(int(left[i])), std::abs(int(right[i]))});
    return loudest;
}

TEST_F(Shell, QuitStopsTheOutputAndClosesBothDevices)
{
    usePanelsFrom(PROJECT_PANELS);
    int playingBeforeQuit = -1;
    int outputOpenBeforeQuit = 0;
    const int result = runBench({
        [&] { launch(CallGen, "CallGen"); },
        [&] {
            uitest::click(generator, GENERATOR_START_STOP);
            uitest::waitUntil([&] { return (playingBeforeQuit = loudestInputSample()) > 10; });
            outputOpenBeforeQuit = woOpen(2, 44100, 8);  // refused while the generator's output is open
            uitest::click(bench, GENERAL_QUIT);
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(outputOpenBeforeQuit, WaveErrOutputOpen);
    EXPECT_GT(playingBeforeQuit, 10);  // the generator's sine on the cable
    EXPECT_EQ(woOpen(2, 44100, 8), 0);  // quit closed the output: it opens again
    EXPECT_EQ(wiOpen(2, 44100, 8), 0);  // and the input
    EXPECT_EQ(loudestInputSample(), 0);  // nothing plays any more
    woClose();
    wiClose();
}

TEST_F(Shell, QuitWhileGeneratingAndAcquiringStopsEveryTick)
{
    usePanelsFrom(PROJECT_PANELS);
    bool oscilloscopeDrew = false;
    const int result = runBench({
        [&] { launch(CallGen, "CallGen"); },
        [&] { uitest::click(generator, GENERATOR_START_STOP); },
        [&] { launch(CallOsc, "CallOsc"); },
        [&] {
            oscilloscopeDrew = uitest::waitUntil([] { return !uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH).empty(); });
            uitest::click(bench, GENERAL_QUIT);
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(oscilloscopeDrew);
    const std::vector<int> atQuit = plotHandles(osciloscop, OSCILOSCOP_GRAPH);
    const std::vector<int> generatorAtQuit = plotHandles(generator, GENERATOR_GRAPH_CANAL1);
    QTest::qWait(300);  // timers of both shown panels would have ticked several times by now
    EXPECT_EQ(plotHandles(osciloscop, OSCILOSCOP_GRAPH), atQuit);
    EXPECT_EQ(plotHandles(generator, GENERATOR_GRAPH_CANAL1), generatorAtQuit);
}

}  // namespace

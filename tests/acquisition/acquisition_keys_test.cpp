// The acquisition instruments' keys on their real panels, fed through the loopback cable. Oscilloscope: F
// freezes the trace while blocks go on arriving and lets it go, C and X switch the cursors and X-Y mode, the
// focused graph's keys choose and move its cursors, Space re-arms a Single trigger that has stopped, Ctrl+W
// closes. Analyser: F, B, H and L switch both channels' freeze, dBFS, peak hold and log scale together, R
// starts both averages again.
#include "oscilloscope_fixture.h"

#include "analizor.h"
#include "shortcut_rows.h"
#include "ui_driver.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <qwt_scale_div.h>

using namespace acquisition;

namespace {

constexpr int loopFrames = 4410;  // whole periods of 1000 Hz (100)

void press(int panel, const char *key)
{
    uitest::pressWindowKey(panel, QKeySequence(key));
}

QString triggerState()
{
    auto *label = qobject_cast<QLabel *>(uitest::control(osciloscop, OSCILOSCOP_STARE_DECLANSARE));
    return label ? label->text() : QString();
}

TEST_F(Oscilloscope, FFreezesTheTraceWhileBlocksGoOnArrivingAndLetsItGo)
{
    playSignal(sineLoop(loopFrames, 100, 0.8), sineLoop(loopFrames, 100, 0.4));
    ASSERT_TRUE(awaitFreshOscilloscope());
    const auto before = plots();
    ASSERT_EQ(before.size(), 2u);

    press(osciloscop, "F");
    EXPECT_TRUE(switchIsOn(osciloscop, OSCILOSCOP_ASC_ECRAN));
    stopSignal();
    ASSERT_TRUE(awaitBlocks(3));
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));
    const auto frozen = plots();
    ASSERT_EQ(frozen.size(), 2u);
    EXPECT_EQ(frozen[0].y, before[0].y);

    press(osciloscop, "F");
    EXPECT_FALSE(switchIsOn(osciloscop, OSCILOSCOP_ASC_ECRAN));
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    EXPECT_NE(plots()[0].y, before[0].y) << "the silent input is drawn again";
}

TEST_F(Oscilloscope, CAndXSwitchTheCursorsAndXYMode)
{
    for (const auto &[key, control] : {std::pair{"C", OSCILOSCOP_CURSOARE}, std::pair{"X", OSCILOSCOP_MOD_XY}}) {
        press(osciloscop, key);
        EXPECT_TRUE(switchIsOn(osciloscop, control)) << key;
        press(osciloscop, key);
        EXPECT_FALSE(switchIsOn(osciloscop, control)) << key;
    }
}

// The graph's cursor keys are commands of its canvas: pressed on the focused graph they choose and move a
// cursor, and the shortcuts window lists them with the graph's name.
TEST_F(Oscilloscope, CursorKeysAreCommandsOfTheFocusedGraph)
{
    press(osciloscop, "C");
    BenchGraph *graph = uitest::graph(osciloscop, OSCILOSCOP_GRAPH);
    QWidget *canvas = graph->canvas();
    double x1 = 0, y = 0, x2 = 0, y4 = 0, moved = 0;
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 1, &x1, &y);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 2, &x2, &y);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 4, &y, &y4);
    const QwtScaleDiv &time = graph->axisScaleDiv(QwtPlot::xBottom);
    uitest::pressWindowKey(osciloscop, QKeySequence("1"), canvas);
    uitest::pressWindowKey(osciloscop, QKeySequence("Shift+Right"), canvas);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 1, &moved, &y);
    EXPECT_NEAR(moved, x1 + (time.upperBound() - time.lowerBound()) / 20.0, 1e-9);
    uitest::pressWindowKey(osciloscop, QKeySequence("2"), canvas);
    uitest::pressWindowKey(osciloscop, QKeySequence("Left"), canvas);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 2, &moved, &y);
    EXPECT_NEAR(moved, x2 - (time.upperBound() - time.lowerBound()) / 200.0, 1e-9);
    double y4After = 0;
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 4, &y, &y4After);
    EXPECT_EQ(y4After, y4) << "the horizontal cursors stay";

    const QSet<QString> listed = uitest::shortcutWindowRows(uitest::panelWindow(osciloscop));
    const QString where = canvas->accessibleName();
    for (const QString &row : {"1 | Choose cursor 1 (vertical) | " + where,
                               "Shift+Right | Move the chosen vertical cursor right ten times as far | " + where,
                               "Up | Move the chosen horizontal cursor up | " + where})
        EXPECT_TRUE(listed.contains(row)) << row.toStdString();
}

TEST_F(Oscilloscope, SpaceReArmsASingleTriggerThatHasStopped)
{
    playSignal(sineLoop(loopFrames, 100, 0.8), sineLoop(loopFrames, 100, 0.8));
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 3);  // Single
    ASSERT_TRUE(uitest::waitUntil([] { return triggerState() == "Stopped"; }, 4000)) << triggerState().toStdString();
    stopSignal();  // silence never crosses the level: once re-armed, the trigger waits
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));
    ASSERT_EQ(triggerState(), "Stopped") << "a stopped Single trigger holds without a re-arm";
    press(osciloscop, "Space");
    EXPECT_TRUE(uitest::waitUntil([] { return triggerState() == "Armed"; }, 4000)) << triggerState().toStdString();
}

TEST_F(Oscilloscope, CtrlWClosesThePanel)
{
    press(osciloscop, "Ctrl+W");
    EXPECT_FALSE(uitest::panelWindow(osciloscop)->isVisible());
    EXPECT_EQ(panelOsciloscopIsHided, 1);
}

class AnalyserKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() { analyserPanel(); }
    void SetUp() override
    {
        ASSERT_GT(analizor, 0) << "analizor.uir did not load";
        for (const Switches &keyed : switches)
            for (int control : keyed.controls)
                SetCtrlVal(analizor, control, 0);
        DisplayPanel(analizor);
        panelAnalizorIsHided = 0;
    }
    void TearDown() override { endInstrumentTest(analizor); }

    struct Switches {
        const char *key;
        std::vector<int> controls;
    };
    static inline const Switches switches[] = {
        {"F", {ANALIZOR_AFIS_CANAL1, ANALIZOR_AFIS_CANAL2}},
        {"B", {ANALIZOR_DBFS_CANAL1, ANALIZOR_DBFS_CANAL2}},
        {"H", {ANALIZOR_RETINERE_VARF_CANAL1, ANALIZOR_RETINERE_VARF_CANAL2}},
        {"L", {ANALIZOR_LINLOG_CANAL1, ANALIZOR_LINLOG_CANAL2}},
    };
    // Picks both channels' averaging as a user does.
    static void pickAveraging(int index)
    {
        for (int control : {ANALIZOR_MEDIERE_CANAL1, ANALIZOR_MEDIERE_CANAL2})
            qobject_cast<QComboBox *>(uitest::control(analizor, control))->setCurrentIndex(index);
    }
    static double shownValue(int control)
    {
        double value = -1;
        GetCtrlVal(analizor, control, &value);
        return value;
    }
};

TEST_F(AnalyserKeys, EachKeySwitchesBothChannelsTogether)
{
    for (const Switches &keyed : switches) {
        press(analizor, keyed.key);
        for (int control : keyed.controls)
            EXPECT_TRUE(switchIsOn(analizor, control)) << keyed.key << " control " << control;
        press(analizor, keyed.key);
        for (int control : keyed.controls)
            EXPECT_FALSE(switchIsOn(analizor, control)) << keyed.key << " control " << control;
    }
}

TEST_F(AnalyserKeys, RStartsBothAveragesAgain)
{
    playSignal(sineLoop(loopFrames, 100, 0.8), sineLoop(loopFrames, 100, 0.8));
    pickAveraging(1);  // linear
    ASSERT_TRUE(awaitBlocks(6));
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    const double before1 = shownValue(ANALIZOR_BLOCURI_MEDIATE_CANAL1), before2 = shownValue(ANALIZOR_BLOCURI_MEDIATE_CANAL2);
    ASSERT_GE(before1, 5);
    ASSERT_GE(before2, 5);
    press(analizor, "R");
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_LT(shownValue(ANALIZOR_BLOCURI_MEDIATE_CANAL1), before1);
    EXPECT_LT(shownValue(ANALIZOR_BLOCURI_MEDIATE_CANAL2), before2);
    pickAveraging(0);
}

}  // namespace

// Nested event loops: a quit request ends every running loop at once, loops started after it return
// at once, no timer ticks after it, and a timer whose callback runs a nested loop is not re-entered.
#include "runtime_fixture.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace {

int tickDepth = 0;
int deepestTick = 0;
int nestedTicks = 0;

}  // namespace

BENCH_CALLBACK OnNestedTick(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ++nestedTicks;
    deepestTick = std::max(deepestTick, ++tickDepth);
    QEventLoop loop;  // a callback serving events for a while, as a blocking acquisition would not
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    --tickDepth;
    return 0;
}

namespace {

std::vector<int> loopsEnded;

// Runs a loop inside a timer callback, `depth` levels deep; the innermost one quits them all.
void openNestedLoops(int depth, int levels)
{
    uitest::later(5, [depth, levels] {
        if (depth == levels) {
            QuitUserInterface(0);
            return;
        }
        openNestedLoops(depth + 1, levels);
        RunUserInterface();
        loopsEnded.push_back(depth);
    });
}

TEST_F(RuntimePanel, OneQuitEndsEveryNestedLoopAndLaterLoopsReturnAtOnce)
{
    loopsEnded.clear();
    openNestedLoops(1, 10);  // more loops than the quit command's seven requests
    EXPECT_EQ(RunUserInterface(), 0);
    EXPECT_EQ(loopsEnded, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));  // innermost first, each once

    QEventLoop guard;  // RunUserInterface after the quit must not wait
    bool returned = false;
    uitest::later(0, [&] {
        RunUserInterface();
        returned = true;
        guard.quit();
    });
    QTimer::singleShot(2000, &guard, &QEventLoop::quit);
    guard.exec();
    EXPECT_TRUE(returned);
}

TEST_F(RuntimePanel, NoTimerTickAfterQuit)
{
    ASSERT_TRUE(uitest::waitUntil([] { return !eventsOf(RUNTIME_TIMER).empty(); }));
    QuitUserInterface(0);
    recordedEvents.clear();
    QTest::qWait(150);
    EXPECT_TRUE(recordedEvents.empty());
}

TEST(TimerReentry, TickWhoseCallbackRunsANestedLoopIsNotReentered)
{
    InitUIRunTimeEx(nullptr, nullptr, nullptr);
    uitest::setPanelFolder(UI_TEST_PANELS);
    const int panel = LoadPanel(0, "nested_tick.uir", 1);  // 5 ms timer, 30 ms callback
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    ASSERT_TRUE(uitest::waitUntil([] { return nestedTicks >= 4; }));
    HidePanel(panel);
    uitest::waitUntil([] { return tickDepth == 0; });
    EXPECT_EQ(deepestTick, 1);
    uitest::discardPanels();
}

}  // namespace

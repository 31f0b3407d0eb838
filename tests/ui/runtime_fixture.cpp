// The run-time test panel's callbacks and fixture (see runtime_fixture.h).
#include "runtime_fixture.h"

#include <QApplication>
#include <QWidget>

// Both callbacks append to this list, and the fixture empties it before and after each test.
std::vector<RecordedEvent> recordedEvents;

// Returns copies in the order received, or an empty list if the control had no event.
std::vector<RecordedEvent> eventsOf(int control)
{
    std::vector<RecordedEvent> selected;
    for (const RecordedEvent &event : recordedEvents)
        if (event.control == control)
            selected.push_back(event);
    return selected;
}

std::vector<RecordedEvent> eventsBesideTimer()
{
    std::vector<RecordedEvent> selected;
    for (const RecordedEvent &event : recordedEvents)
        if (event.control != RUNTIME_TIMER)
            selected.push_back(event);
    return selected;
}

BENCH_CALLBACK OnRuntimeEvent(int panel, int control, int event, void *, int, int)
{
    recordedEvents.push_back({panel, control, event});
    return 0;
}

// Records every event but hides the panel on a commit only. The panel stays loaded, so a test can
// display it again.
BENCH_CALLBACK OnRuntimeClose(int panel, int control, int event, void *, int, int)
{
    recordedEvents.push_back({panel, control, event});
    if (event == EVENT_COMMIT)
        HidePanel(panel);
    return 0;
}

void RuntimePanel::SetUp()
{
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);  // also clears a quit of an earlier test
    uitest::setPanelFolder(UI_TEST_PANELS);
    // Emptied before the load, so whatever loading and showing trigger is still recorded.
    recordedEvents.clear();
    panel = LoadPanel(0, "runtime.uir", 1);
    ASSERT_GT(panel, 0);
    ASSERT_EQ(DisplayPanel(panel), 0);
    QWidget *window = uitest::panelWindow(panel);
    // Activates the window and handles the pending events, so that tests start with the panel
    // shown.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

void RuntimePanel::TearDown()
{
    // Panels go first, so that an event recorded while they are discarded is cleared as well.
    uitest::discardPanels();
    recordedEvents.clear();
}

// Fixture of the run-time tests: the test panel "runtime.uir" loaded and shown, and every event its
// callbacks receive.
#pragma once

#include "uitest.h"
#include "ui/userint.h"
#include "ui_driver.h"

#include <gtest/gtest.h>
#include <vector>

// Control numbers of tests/ui/panels/runtime.uir.
constexpr int RUNTIME_BUTTON = 1;
constexpr int RUNTIME_NUMERIC = 2;
constexpr int RUNTIME_INDICATOR = 3;
constexpr int RUNTIME_SWITCH = 4;
constexpr int RUNTIME_RING = 5;
constexpr int RUNTIME_GRAPH = 6;
constexpr int RUNTIME_LOG_GRAPH = 7;
constexpr int RUNTIME_TIMER = 8;
constexpr int RUNTIME_ON_OFF = 9;

struct RecordedEvent {
    int panel;
    int control;
    int event;
    bool operator==(const RecordedEvent &other) const
    {
        return panel == other.panel && control == other.control && event == other.event;
    }
};

// Every callback call of the test panels, in order.
extern std::vector<RecordedEvent> recordedEvents;
// Events of one control only.
std::vector<RecordedEvent> eventsOf(int control);
// Events of every control but the panel's timer, whose 20 ms ticks come by themselves while it is shown.
std::vector<RecordedEvent> eventsBesideTimer();

class RuntimePanel : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int panel = 0;
};

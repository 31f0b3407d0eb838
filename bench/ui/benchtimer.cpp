// Timer control of the run-time (see benchtimer.h).
#include "benchtimer.h"

#include "panel_registry.h"
#include "run_state.h"

#include <QVariant>

// Hidden explicitly, so showing the parent panel leaves this child hidden; the timer's own signal
// drives tick(), whatever the widget's visibility.
BenchTimer::BenchTimer(QWidget *parent) : QWidget(parent)
{
    setVisible(false);  // stays hidden when its panel is shown
    connect(&timer_, &QTimer::timeout, this, &BenchTimer::tick);
}

// A property that is absent or doesn't convert to an integer leaves `valid` false and is refused
// like 0 or -5. Panel and control are stored before that check.
bool BenchTimer::bind(int panel, int control)
{
    panel_ = panel;
    control_ = control;
    bool valid = false;
    const int interval = property("interval").toInt(&valid);
    if (!valid || interval <= 0)
        return false;
    timer_.setInterval(interval);
    return true;
}

void BenchTimer::setRunning(bool running)
{
    if (running)
        timer_.start();
    else
        timer_.stop();
}

void BenchTimer::restart()
{
    if (timer_.isActive())
        timer_.start();
}

// Gives 1 when the interval was begun again, 0 when the timer is stopped, otherwise the code of
// the first check that failed.
int ResetTimer(int panel, int control)
{
    if (!findPanel(panel))
        return UIEInvalidPanel;
    QWidget *widget = findControl(panel, control);
    if (!widget)
        return UIEInvalidControl;
    auto *timer = qobject_cast<BenchTimer *>(widget);
    if (!timer)
        return UIEWrongControlKind;
    if (!timer->isRunning())
        return 0;
    timer->restart();
    return 1;
}

void BenchTimer::tick()
{
    // A tick dropped here is not made up later.
    if (inTick_ || quitRequested())
        return;
    inTick_ = true;
    runCallback(panel_, control_, EVENT_TIMER_TICK);
    inTick_ = false;
}

// The timer control: an invisible widget whose ticks call its callback with EVENT_TIMER_TICK. Its
// interval (ms) is the `interval` property of the panel file; it ticks only while its panel is shown.
#pragma once

#include <QTimer>
#include <QWidget>

class BenchTimer : public QWidget {
    Q_OBJECT
public:
    explicit BenchTimer(QWidget *parent = nullptr);

    // Binds the timer to its panel and control number and reads its interval; false if the interval
    // is not a positive number of milliseconds.
    bool bind(int panel, int control);
    // Started when the panel is shown, stopped when it is hidden.
    void setRunning(bool running);
    bool isRunning() const { return timer_.isActive(); }
    // A running timer's interval starts again from now.
    void restart();
    int intervalMs() const { return timer_.interval(); }

private:
    void tick();

    QTimer timer_;
    int panel_ = 0;
    int control_ = 0;
    bool inTick_ = false;  // a tick whose callback is still running (nested loop) is not re-entered
};

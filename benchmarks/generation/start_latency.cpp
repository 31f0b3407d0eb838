// Times the function generator's Start on the loopback cable: from the click on Start / Stop to the first
// non-silent frame the cable records, over a number of starts. Beside it, in the same run, the same figure
// for a start that only raises the enable flag and lets the next generation tick open the output, and the
// generation tick's interval.
#include "Wavora.h"
#include "general.h"
#include "generator.h"
#include "ui/benchtimer.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 44100;
constexpr int BlockFrames = Rate / 2;  // half a second of input per start, longer than any tick interval

double secondsNow()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Serves events for `ms` milliseconds, so the panel's timers tick meanwhile.
void serveEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The instant of frame 0 of the block being recorded, on this process's clock. The cable records in
// steps of a few milliseconds, so the frames counted at any instant lag it by up to one step; the
// smallest lag over many polls pins the block's start.
double blockOrigin(int task)
{
    double origin = INFINITY;
    const double until = secondsNow() + 0.03;
    while (secondsNow() < until) {
        int recorded = 0;
        short done = 0;
        wiCheck(task, &recorded, &done);
        if (recorded > 0)
            origin = std::min(origin, secondsNow() - double(recorded) / Rate);
    }
    return origin;
}

void clickStartStop()
{
    if (auto *button = qobject_cast<QAbstractButton *>(uitest::control(generator, GENERATOR_START_STOP)))
        button->click();
}

// One start: records from the cable, starts the generator with `start` at a moment that moves from start
// to start across the tick interval, and returns the milliseconds from the start to the first frame
// heard (NAN when nothing was heard).
double timeOneStart(void (*start)(), int shift)
{
    wiOpen(2, Rate, 8);
    int task = 0;
    wiStart(BlockFrames, &task);
    const double origin = blockOrigin(task);
    serveEvents(shift);
    const double started = secondsNow();
    start();
    short done = 0;
    int recorded = 0;
    while (wiCheck(task, &recorded, &done) == 0 && !done)
        serveEvents(5);
    std::vector<short> left(BlockFrames), right(BlockFrames);
    wiXfer(task, &recorded, left.data(), right.data());
    wiClear(task);
    wiClose();
    if (generationEnable)
        clickStartStop();
    for (int i = 0; i < recorded; i++)
        if (left[i] != 0 || right[i] != 0)
            return 1000.0 * (origin + double(i) / Rate - started);
    return NAN;
}

// How a start behaved before it sounded at once: the flag alone, the output left to the next tick.
void raiseFlagOnly()
{
    generationEnable = 1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-44s %8.2f ms %8.2f ms %8.2f ms\n", what, median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char *argv[])
{
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("WAVORA_DEVICE", "loopback", 0);
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    generator = LoadPanel(0, "generator.uir", 1);
    if (generator <= 0)
        return 1;
    DisplayPanel(generator);
    auto *tickTimer = qobject_cast<BenchTimer *>(uitest::control(generator, GENERATOR_TIMER_GEN));
    const int tickMs = tickTimer ? tickTimer->intervalMs() : 0;

    std::vector<double> atOnce, atNextTick;
    for (int i = 0; i < starts; i++) {
        const int shift = tickMs > 0 ? (i * 37) % tickMs : 0;
        atOnce.push_back(timeOneStart(clickStartStop, shift));
        atNextTick.push_back(timeOneStart(raiseFlagOnly, shift));
    }
    if (std::count_if(atOnce.begin(), atOnce.end(), [](double ms) { return std::isnan(ms); }) ||
        std::count_if(atNextTick.begin(), atNextTick.end(), [](double ms) { return std::isnan(ms); })) {
        std::fprintf(stderr, "start_latency: a start was never heard on the loopback cable\n");
        return 1;
    }
    std::printf("%d starts of the function generator, headless on the loopback cable\n\n", starts);
    std::printf("%-44s %11s %11s %11s\n", "click to the first non-silent frame", "median", "min", "max");
    report("Start / Stop (sounds at once)", atOnce);
    report("flag only, output at the next tick", atNextTick);
    std::printf("%-44s %8d ms\n", "generation tick interval", tickMs);
    return 0;
}

// Runs the oscilloscope and the spectrum analyser together for a while, headless on the loopback cable with a
// 1 kHz tone playing, and prints the blocks recorded per second, the display ticks' and graph redraws' median
// times, and the CPU the process used.
#include "Wavora.h"
#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "ui/benchtimer.h"
#include "ui/uitest.h"
#include "ui/userint.h"

#include <QApplication>
#include <QWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<double> recordMs;

// Times the handling of the events chosen: timer events of the display timers (by their interval), the
// graphs' queued redraws and the windows' repaints. The filter delivers the event itself, so the time is
// that of the handler alone.
class EventTimer : public QObject {
public:
    std::map<int, std::vector<double>> tickMs;  // by timer interval
    std::vector<double> redrawMs;
    std::map<QString, std::vector<double>> repaintMs;  // by window title
    std::vector<int> watchedIntervals;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            auto *timer = qobject_cast<QTimer *>(receiver);
            if (timer && std::count(watchedIntervals.begin(), watchedIntervals.end(), timer->interval())) {
                const auto start = Clock::now();
                receiver->event(event);
                tickMs[timer->interval()].push_back(msSince(start));
                return true;
            }
        }
        if (event->type() == QEvent::MetaCall && qobject_cast<BenchGraph *>(receiver)) {
            const auto start = Clock::now();
            receiver->event(event);
            redrawMs.push_back(msSince(start));
            return true;
        }
        if (event->type() == QEvent::UpdateRequest && receiver->isWidgetType() &&
            static_cast<QWidget *>(receiver)->isWindow()) {
            const auto start = Clock::now();
            receiver->event(event);
            repaintMs[static_cast<QWidget *>(receiver)->windowTitle()].push_back(msSince(start));
            return true;
        }
        return false;
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double total(const std::vector<double> &values)
{
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return sum;
}

// One line of the report: how often, the median time, and the share of each second it took.
void report(const char *what, const std::vector<double> &ms, double wallS)
{
    std::printf("%-28s %6zu  %8.3f ms  %6.1f ms/s\n", what, ms.size(), median(ms), total(ms) / wallS);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

int timerInterval(int panel, int control)
{
    auto *timer = qobject_cast<BenchTimer *>(uitest::control(panel, control));
    return timer ? timer->intervalMs() : 0;
}

}  // namespace

// Every block the instruments record passes through here on its way to the library.
extern "C" int wiRecord(int frames, int *framesRecorded, short *left, short *right)
{
    using Record = int (*)(int, int *, short *, short *);
    static const auto next = reinterpret_cast<Record>(dlsym(RTLD_NEXT, "wiRecord"));
    const auto start = Clock::now();
    const int status = next(frames, framesRecorded, left, right);
    recordMs.push_back(msSince(start));
    return status;
}

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("WAVORA_DEVICE", "loopback", 0);
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    osciloscop = LoadPanel(0, "osciloscop.uir", 1);
    analizor = LoadPanel(0, "analizor.uir", 1);
    if (osciloscop <= 0 || analizor <= 0)
        return 1;

    std::vector<double> tone(4410);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = 0.8 * std::sin(2.0 * M_PI * 100.0 * static_cast<double>(i) / static_cast<double>(tone.size()));
    double rate = 0.0;
    int task = 0;
    woGenerateWaveform(2, static_cast<int>(tone.size()), 44100.0, 8, -1, &rate, tone.data(), tone.data(), &task);

    EventTimer timing;
    const int oscilloscopeDisplay = timerInterval(osciloscop, OSCILOSCOP_TIMER_AFIS);
    const int analyserDisplay = timerInterval(analizor, ANALIZOR_TIMER_AFIS);
    timing.watchedIntervals = {oscilloscopeDisplay, analyserDisplay};
    qApp->installEventFilter(&timing);

    DisplayPanel(analizor);
    DisplayPanel(osciloscop);
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [] { QuitUserInterface(0); });
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    RunUserInterface();
    const double wallS = msSince(start) / 1000.0;
    const double cpuS = cpuSeconds() - cpuStart;
    qApp->removeEventFilter(&timing);
    woStopWaveform(2, task);
    woClose();
    wiClose();

    std::printf("%.1f s, both panels shown, loopback cable, 1 kHz tone on both inputs\n\n", wallS);
    std::printf("blocks recorded per second   %.2f of %.2f possible (2048 frames at 44100 frames/s)\n",
                recordMs.size() / wallS, 44100.0 / 2048.0);
    std::printf("CPU used                     %.1f %% of one core (%.2f s in %.2f s)\n\n", 100.0 * cpuS / wallS, cpuS,
                wallS);
    std::printf("%-28s %6s  %11s  %11s\n", "", "count", "median", "share");
    report("block recording (wiRecord)", recordMs, wallS);
    report("oscilloscope display tick", timing.tickMs[oscilloscopeDisplay], wallS);
    if (analyserDisplay != oscilloscopeDisplay)
        report("analyser display tick", timing.tickMs[analyserDisplay], wallS);
    report("graph redraw", timing.redrawMs, wallS);
    for (const auto &[title, ms] : timing.repaintMs)
        report(("repaint: " + title).toUtf8().constData(), ms, wallS);
    return 0;
}

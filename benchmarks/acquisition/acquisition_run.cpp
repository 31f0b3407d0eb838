// Runs the oscilloscope and the spectrum analyser together on the loopback cable, hearing a frame counter
// (every frame played is the next count), in three phases of one process: idle (instruments hidden), the
// acquisition as it was before the continuous recording (each acquisition tick records one block with a
// blocking call that polls every 0.5 ms), and the instruments as they are. For each phase it prints the blocks
// taken per second, the frames lost or repeated between and within blocks, the user-interface thread's time
// spent waiting for input, the process's CPU, the median delay before a launcher press is handled, and the
// display ticks' and redraws' medians.
#include "../support/frame_counter.h"
#include "../support/instrument_panels.h"
#include "../support/timing.h"
#include "Wavora.h"
#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "ui/benchgraph.h"
#include "ui/benchtimer.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <thread>
#include <vector>

namespace {

using benchtiming::Clock;
using benchtiming::cpuSeconds;
using benchtiming::msSince;
constexpr double kPossibleBlocks = 44100.0 / LUNGIME_BLOC;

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

// What one phase measured.
struct Phase {
    Phase(const char *phaseName, bool instrumentsShown) : name(phaseName), shown(instrumentsShown) {}
    const char *name;
    bool shown;  // display ticks are timed only while the instruments are shown
    double wallS = 0.0;
    double cpuS = 0.0;
    int blocks = 0;
    long long framesChecked = 0;
    long long framesLost = 0;      // counts skipped
    long long framesRepeated = 0;  // counts seen again
    long long framesReported = 0;  // frames Wavora said it dropped
    std::vector<double> inputWaitMs;
    std::vector<double> pressMs;
    std::map<int, std::vector<double>> tickMs;  // display ticks, by timer interval
    std::vector<double> redrawMs;
};

Phase *current = nullptr;
bool haveLastCount = false;
int lastCount = 0;

// Checks that every recorded frame carries the count after the one before: the left byte is the count's
// low byte, the right byte its high byte.
void checkCounts(const short *left, const short *right, int frames)
{
    if (current == nullptr || left == nullptr || right == nullptr)
        return;
    for (int i = 0; i < frames; i++) {
        const int count = framecounter::countOf(left[i], right[i]);
        if (haveLastCount) {
            constexpr int frames = framecounter::kFrames;
            const int step = ((count - lastCount - 1) % frames + frames) % frames;
            if (step < frames / 2)
                current->framesLost += step;
            else
                current->framesRepeated += frames - step;
        }
        lastCount = count;
        haveLastCount = true;
    }
    current->framesChecked += frames;
    current->blocks++;
}

void recordWait(Clock::time_point start)
{
    if (current != nullptr)
        current->inputWaitMs.push_back(msSince(start));
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Times the handling of display-timer events (by their interval) and of the graphs' queued redraws.
class EventTimer : public QObject {
public:
    std::vector<int> watchedIntervals;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (current == nullptr)
            return false;
        if (event->type() == QEvent::Timer) {
            auto *timer = qobject_cast<QTimer *>(receiver);
            if (timer && current->shown &&
                std::count(watchedIntervals.begin(), watchedIntervals.end(), timer->interval())) {
                const auto start = Clock::now();
                receiver->event(event);
                current->tickMs[timer->interval()].push_back(msSince(start));
                return true;
            }
        }
        if (event->type() == QEvent::MetaCall && qobject_cast<BenchGraph *>(receiver)) {
            const auto start = Clock::now();
            receiver->event(event);
            current->redrawMs.push_back(msSince(start));
            return true;
        }
        return false;
    }
};

BenchTimer *timerOf(int panel, int control)
{
    return qobject_cast<BenchTimer *>(uitest::control(panel, control));
}

// The acquisition tick as it was: one block recorded by polling every 0.5 ms until the device has filled
// it, on the user-interface thread. The analyser's tick did nothing once the oscilloscope had acquired.
void blockingAcquisitionTick()
{
    wiOpen(2, static_cast<int>(RATA_ESANTIONARE), BITI_ESANTION);
    const auto start = Clock::now();
    int task = 0;
    int frames = 0;
    short done = 0;
    int status = wiStart(LUNGIME_BLOC, &task);
    while (status == 0 && done == 0) {
        status = wiCheck(task, &frames, &done);
        if (status == 0 && done == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (status == 0)
        status = wiXfer(task, &frames, bufferAchizBinCanal1, bufferAchizBinCanal2);
    wiClear(task);
    recordWait(start);
    if (status == 0)
        checkCounts(bufferAchizBinCanal1, bufferAchizBinCanal2, frames);
    wiScale(LUNGIME_BLOC, BITI_ESANTION, 1.0, 0.0, bufferAchizBinCanal1, bufferAchizCanal1);
    wiScale(LUNGIME_BLOC, BITI_ESANTION, 1.0, 0.0, bufferAchizBinCanal2, bufferAchizCanal2);
    achizitieEnable = 1;
}

// Presses a launcher of the main panel every 97 ms through posted mouse events, from a thread of its own so
// the presses come at any moment, as a user's do, and times how long each waits before the button handles
// it. The release lands outside the button, so nothing is launched.
class LauncherPresser : public QObject {
public:
    explicit LauncherPresser(QAbstractButton *button) : button_(button)
    {
        connect(button_, &QAbstractButton::pressed, this, [this] {
            const long long posted = postedAtNs_.exchange(0);
            if (current != nullptr && posted != 0)
                current->pressMs.push_back((nowNs() - posted) / 1e6);
        });
        thread_ = std::thread([this] {
            while (!stopping_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(97));
                press();
            }
        });
    }
    ~LauncherPresser() override
    {
        stopping_.store(true);
        thread_.join();
    }

private:
    static long long nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

    void press()
    {
        const QPoint inside(button_->width() / 2, button_->height() / 2);
        const QPoint outside(-10, -10);
        postedAtNs_.store(nowNs());
        QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonPress, inside, inside, inside,
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonRelease, outside, outside, outside,
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    QAbstractButton *button_;
    std::atomic<long long> postedAtNs_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void runPhase(Phase &phase, double seconds)
{
    haveLastCount = false;
    current = &phase;
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    phase.wallS = msSince(start) / 1000.0;
    phase.cpuS = cpuSeconds() - cpuStart;
    current = nullptr;
}

void row(const char *what, const std::vector<Phase> &phases, double (*value)(const Phase &), const char *format)
{
    std::printf("%-44s", what);
    for (const Phase &phase : phases) {
        const double shown = value(phase);
        if (std::isnan(shown))
            std::printf("%14s", "-");
        else
            std::printf(format, shown);
    }
    std::printf("\n");
}

}  // namespace

// Every block the instruments take passes through here on its way from the library.
extern "C" int wiReadContinuous(int *framesRecorded, int *framesDropped, short *left, short *right)
{
    static const auto read = next<int (*)(int *, int *, short *, short *)>("wiReadContinuous");
    const auto start = Clock::now();
    int dropped = 0;
    const int status = read(framesRecorded, &dropped, left, right);
    recordWait(start);
    if (framesDropped != nullptr)
        *framesDropped = dropped;
    if (status == 0 && framesRecorded != nullptr && *framesRecorded > 0) {
        if (current != nullptr)
            current->framesReported += dropped;
        checkCounts(left, right, *framesRecorded);
    }
    return status;
}

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double beforeSeconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    const double idleSeconds = 5.0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!instrumentpanels::load(argv))
        return 1;
    auto *launcher = qobject_cast<QAbstractButton *>(uitest::control(bench, GENERAL_GENERATOR));
    if (launcher == nullptr)
        return 1;

    int task = 0;
    if (framecounter::play(&task) != 0)
        return 1;

    EventTimer timing;
    const int oscilloscopeDisplay = timerOf(osciloscop, OSCILOSCOP_TIMER_AFIS)->intervalMs();
    const int analyserDisplay = timerOf(analizor, ANALIZOR_TIMER_AFIS)->intervalMs();
    timing.watchedIntervals = {oscilloscopeDisplay, analyserDisplay};
    qApp->installEventFilter(&timing);
    DisplayPanel(bench);
    LauncherPresser presser(launcher);

    std::vector<Phase> phases{Phase("idle", false), Phase("before", true), Phase("now", true),
                              Phase("before, alone", false), Phase("now, alone", false)};
    runPhase(phases[0], idleSeconds);

    // Before: the instruments' own acquisition timers stopped, the old blocking tick in their place.
    BenchTimer *oscilloscopeAcquisition = timerOf(osciloscop, OSCILOSCOP_TIMER_ACHIZ);
    BenchTimer *analyserAcquisition = timerOf(analizor, ANALIZOR_TIMER_ACHIZ);
    const int acquisitionMs = oscilloscopeAcquisition->intervalMs();
    QTimer blockingTimer;
    QObject::connect(&blockingTimer, &QTimer::timeout, blockingAcquisitionTick);
    DisplayPanel(analizor);
    DisplayPanel(osciloscop);
    oscilloscopeAcquisition->setRunning(false);
    analyserAcquisition->setRunning(false);
    blockingTimer.start(acquisitionMs);
    runPhase(phases[1], beforeSeconds);
    blockingTimer.stop();
    wiClose();

    oscilloscopeAcquisition->setRunning(true);
    analyserAcquisition->setRunning(true);
    runPhase(phases[2], seconds);
    HidePanel(osciloscop);
    HidePanel(analizor);
    wiClose();

    // The acquisition alone, with nothing drawn: the old tick, then both instruments' ticks as they are.
    blockingTimer.start(acquisitionMs);
    runPhase(phases[3], beforeSeconds);
    blockingTimer.stop();
    wiClose();
    QTimer takingTimer;
    QObject::connect(&takingTimer, &QTimer::timeout, [] {
        AchizitioneazaBloc();
        AchizitioneazaBloc();
    });
    takingTimer.start(acquisitionMs);
    runPhase(phases[4], beforeSeconds);
    takingTimer.stop();
    qApp->removeEventFilter(&timing);
    woClear(task);
    woClose();
    wiClose();

    std::printf("platform %s, loopback cable, frame counter on both inputs; idle %.0f s, before %.0f s, now %.0f s\n",
                qPrintable(QGuiApplication::platformName()), phases[0].wallS, phases[1].wallS, phases[2].wallS);
    std::printf("idle: instruments hidden; before: both instruments shown, each acquisition tick records a block, "
                "polling every 0.5 ms;\nnow: both shown, their ticks take a block only when one is ready; alone: "
                "the same acquisition with the instruments hidden, nothing drawn\n\n");
    std::printf("%-44s", "");
    for (const Phase &phase : phases)
        std::printf("%14s", phase.name);
    std::printf("\n");
    row("blocks per second (21.53 possible)", phases, [](const Phase &p) { return p.blocks / p.wallS; }, "%14.2f");
    row("frames lost between or within blocks", phases,
        [](const Phase &p) { return p.blocks ? double(p.framesLost) : NAN; }, "%14.0f");
    row("frames repeated", phases, [](const Phase &p) { return p.blocks ? double(p.framesRepeated) : NAN; }, "%14.0f");
    row("frames recorded", phases, [](const Phase &p) { return p.blocks ? double(p.framesChecked) : NAN; }, "%14.0f");
    row("frames Wavora reported dropped", phases,
        [](const Phase &p) { return p.blocks ? double(p.framesReported) : NAN; }, "%14.0f");
    row("UI thread waiting for input, % of time", phases,
        [](const Phase &p) { return 100.0 * total(p.inputWaitMs) / 1000.0 / p.wallS; }, "%14.2f");
    row("CPU of the process, % of one core", phases, [](const Phase &p) { return 100.0 * p.cpuS / p.wallS; },
        "%14.2f");
    row("launcher press handled after, median ms", phases, [](const Phase &p) { return median(p.pressMs); },
        "%14.3f");
    row("launcher presses", phases, [](const Phase &p) { return double(p.pressMs.size()); }, "%14.0f");
    static int shownInterval;
    shownInterval = oscilloscopeDisplay;
    row("oscilloscope display tick, median ms", phases,
        [](const Phase &p) { auto it = p.tickMs.find(shownInterval); return it == p.tickMs.end() ? NAN : median(it->second); },
        "%14.3f");
    if (analyserDisplay != oscilloscopeDisplay) {
        shownInterval = analyserDisplay;
        row("analyser display tick, median ms", phases,
            [](const Phase &p) { auto it = p.tickMs.find(shownInterval); return it == p.tickMs.end() ? NAN : median(it->second); },
            "%14.3f");
    }
    row("graph redraw, median ms", phases, [](const Phase &p) { return median(p.redrawMs); }, "%14.3f");
    auto cpuShare = [](const Phase &p) { return p.cpuS / p.wallS; };
    std::printf("\nnow / before: CPU %.2f (alone %.2f), blocks per second %.3f; launcher press now / idle: %.2f\n",
                cpuShare(phases[2]) / cpuShare(phases[1]), cpuShare(phases[4]) / cpuShare(phases[3]),
                (phases[2].blocks / phases[2].wallS) / (phases[1].blocks / phases[1].wallS),
                median(phases[2].pressMs) / median(phases[0].pressMs));
    return 0;
}

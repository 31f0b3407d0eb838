// Start-up time and peak resident memory of bench beside a reference: a Qt Widgets window holding one
// QwtPlot with a 2048-point curve, built here. Each run is a process of its own (this program again, in
// the mode named by its first argument), timed from just before it is spawned to its main window
// shown and painted once. bench's peak is read after every panel has been opened once through its
// launch command and has run for a while (all of them shown at once, and again with each closed by its
// close command before the next is opened); the reference's after the same wait. Then the memory
// resident after a few seconds with only the main panel, the oscilloscope and the analyser shown (their
// display of every block running) beside the reference's after as long. Prints medians and the ratios
// bench / reference.
//   startup_footprint [runs] [seconds shown]
#include "analizor.h"
#include "general.h"
#include "generator.h"
#include "ma.h"
#include "mfmp.h"
#include "mia.h"
#include "osciloscop.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int stepGapMs = 5;   // lets each shown window be painted, as on a desktop
int settleMs = 500;  // the instruments' timers tick and draw before the peak is read

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A figure of /proc/self/status, in kB: "VmHWM" (the peak resident) or "VmRSS" (resident now).
long statusKB(const char *name)
{
    long value = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        const std::string format = std::string(name) + ": %ld kB";
        char line[256];
        while (std::fgets(line, sizeof(line), status))
            if (std::sscanf(line, format.c_str(), &value) == 1)
                break;
        std::fclose(status);
    }
    return value;
}

// What a child run reports on stdout: its start-up time, its peak resident memory and what is resident.
double spawnedAtMs = 0;
double shownAfterMs = 0;

// Runs once the event loop has started after the main window's show: the window is painted whole now.
void noteShown()
{
    QCoreApplication::processEvents();  // the posted show and expose events
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
    shownAfterMs = monotonicMs() - spawnedAtMs;
}

void report()
{
    std::printf("%.3f %ld %ld\n", shownAfterMs, statusKB("VmHWM"), statusKB("VmRSS"));
    std::fflush(stdout);
}

std::vector<std::function<void()>> steps;

// The next step is scheduled before this one runs, because a first launch returns only at quit.
void runStep(size_t step, int delayMs)
{
    QTimer::singleShot(delayMs, [step] {
        if (step + 1 < steps.size())
            runStep(step + 1, step + 2 == steps.size() ? settleMs : stepGapMs);
        steps[step]();
    });
}

// How a bench run opens its panels: every one at once, every one closed by its close command before the
// next one is opened, or only the acquisition instruments.
enum class Opening { every, eachClosed, acquisition };

int runBench(char *argv[], Opening opening)
{
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    steps.push_back(noteShown);
    const std::pair<CtrlCallbackPtr, CtrlCallbackPtr> instruments[] = {
        {CallGen, OnOffGenerator}, {CallSpec, OnOffAnalizor}, {CallOsc, OnOffOsciloscop},
        {CallMA, OnOffMA},         {CallMFMP, OnOffMFMP},     {CallMIA, OnOffMIA}};
    const bool closing = opening == Opening::eachClosed;
    for (const auto &[launcher, closer] : instruments) {
        if (opening == Opening::acquisition && launcher != CallSpec && launcher != CallOsc)
            continue;
        steps.push_back([launcher = launcher] { launcher(bench, 0, EVENT_COMMIT, nullptr, 0, 0); });
        if (closing)
            steps.push_back([closer = closer] { closer(0, 0, EVENT_COMMIT, nullptr, 0, 0); });
    }
    steps.push_back([] {
        report();
        CallQUIT(bench, 0, EVENT_COMMIT, nullptr, 0, 0);
    });
    runStep(0, 0);
    char program[] = "bench";
    char *benchArgv[] = {program, nullptr};
    return benchMain(1, benchArgv) == 0 ? 0 : 1;
}

int runReference(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Reference");
    auto *layout = new QVBoxLayout(&window);
    auto *plot = new QwtPlot(&window);
    layout->addWidget(plot);
    std::vector<double> x(2048), y(2048);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i);
        y[i] = std::sin(2 * M_PI * double(i) / 256.0);
    }
    auto *curve = new QwtPlotCurve("signal");
    curve->setSamples(x.data(), y.data(), int(x.size()));
    curve->attach(plot);
    window.resize(640, 480);
    window.show();
    QTimer::singleShot(0, noteShown);
    QTimer::singleShot(settleMs, [] {
        report();
        QCoreApplication::quit();
    });
    return application.exec();
}

struct Run {
    double shownMs;
    double peakMB;
    double residentMB;
};

// Spawns this program in `mode`, its last step `settle` ms after the one before, and reads what it
// reports; false when it fails.
bool spawnRun(const char *mode, Run &run, int settle = settleMs)
{
    int output[2];
    if (pipe(output) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // Qt's start-up chatter
    char self[] = "/proc/self/exe";
    const std::string spawnedAt = std::to_string(monotonicMs());
    const std::string settleText = std::to_string(settle);
    std::vector<char *> argv{self, const_cast<char *>(mode), const_cast<char *>(spawnedAt.c_str()),
                             const_cast<char *>(settleText.c_str()), nullptr};
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; spawned && (got = read(output[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(got));
    close(output[0]);
    int status = 0;
    if (!spawned || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    long peakKB = 0, residentKB = 0;
    if (std::sscanf(text.c_str(), "%lf %ld %ld", &run.shownMs, &peakKB, &residentKB) != 3)
        return false;
    run.peakMB = double(peakKB) / 1024.0;
    run.residentMB = double(residentKB) / 1024.0;
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char *argv[])
{
    const std::pair<const char *, Opening> benchModes[] = {
        {"bench", Opening::every}, {"bench-closing", Opening::eachClosed}, {"bench-acquisition", Opening::acquisition}};
    if (argc == 4) {
        spawnedAtMs = std::atof(argv[2]);
        settleMs = std::atoi(argv[3]);
        if (std::strcmp(argv[1], "reference") == 0)
            return runReference(argc, argv);
        for (const auto &[mode, opening] : benchModes)
            if (std::strcmp(argv[1], mode) == 0)
                return runBench(argv, opening);
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const double shownSeconds = argc > 2 ? std::atof(argv[2]) : 4.0;
    if (runs <= 0 || !(shownSeconds > 0)) {
        std::fprintf(stderr, "startup_footprint: the number of runs and the seconds shown must be positive\n");
        return 2;
    }
    const int shownMs = static_cast<int>(shownSeconds * 1000);
    std::vector<double> benchShown, benchPeak, referenceShown, referencePeak, closingPeak, acquisitionResident,
        referenceResident;
    for (int i = 0; i < runs; ++i) {
        Run benchRun{}, referenceRun{}, closingRun{}, acquisitionRun{}, referenceLaterRun{};
        if (!spawnRun("reference", referenceRun) || !spawnRun("bench", benchRun) ||
            !spawnRun("bench-closing", closingRun) || !spawnRun("bench-acquisition", acquisitionRun, shownMs) ||
            !spawnRun("reference", referenceLaterRun, shownMs)) {
            std::fprintf(stderr, "startup_footprint: a run failed (run it with a platform, e.g. offscreen)\n");
            return 1;
        }
        referenceShown.push_back(referenceRun.shownMs);
        referencePeak.push_back(referenceRun.peakMB);
        benchShown.push_back(benchRun.shownMs);
        benchPeak.push_back(benchRun.peakMB);
        closingPeak.push_back(closingRun.peakMB);
        acquisitionResident.push_back(acquisitionRun.residentMB);
        referenceResident.push_back(referenceLaterRun.residentMB);
    }
    const double shownRatio = median(benchShown) / median(referenceShown);
    const double peakRatio = median(benchPeak) / median(referencePeak);
    std::printf("start-up footprint, platform %s, medians of %d runs of each\n",
                qEnvironmentVariable("QT_QPA_PLATFORM", "(Qt's default)").toLocal8Bit().constData(), runs);
    std::printf("%-44s %22s %20s\n", "", "start-up to shown (ms)", "peak resident (MB)");
    std::printf("%-44s %22.1f %20.1f\n", "reference: a window with one QwtPlot", median(referenceShown),
                median(referencePeak));
    std::printf("%-44s %22.1f %20.1f\n", "bench: main panel / every panel opened once", median(benchShown),
                median(benchPeak));
    std::printf("%-44s %22.2f %20.2f\n", "ratio bench / reference", shownRatio, peakRatio);
    std::printf("%-44s %22s %20.1f\n", "bench: each panel opened, then closed", "", median(closingPeak));
    std::printf("%-44s %22s %20.2f\n", "ratio bench (each closed) / reference", "",
                median(closingPeak) / median(referencePeak));
    std::printf("resident after %.1f s shown (MB): reference %.1f, bench with the main panel, the oscilloscope and "
                "the analyser %.1f, ratio %.2f\n",
                shownSeconds, median(referenceResident), median(acquisitionResident),
                median(acquisitionResident) / median(referenceResident));
    return 0;
}

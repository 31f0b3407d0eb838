// Input to screen: how long after a step on the loopback cable, from silence to a 1 kHz sine at a random
// phase, the oscilloscope's and the analyser's graphs first paint a picture that shows it (the plotted
// trace above a tenth of full scale, the spectrum a decade above the graph's floor), with the main panel and both
// instruments shown as a user has them. Each step comes at a random moment after a stretch of silence.
// Beside it, the floor for a display of whole 2048-frame blocks measured in the same run: half a block
// (the step waits on average that long for its block to end) plus the median time a graph's canvas took
// to paint. Prints medians and ranges.
//   input_latency [steps]
#include "../support/instrument_panels.h"
#include "../support/timing.h"
#include "Wavora.h"
#include "analizor.h"
#include "osciloscop.h"
#include "ui/benchgraph.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using benchtiming::Clock;

// Paints a graph's canvas itself, so it can note when the picture is done and whether it shows the step.
class PaintWatch : public QObject {
public:
    PaintWatch(BenchGraph *graph, bool spectrum) : graph_(graph), spectrum_(spectrum)
    {
        graph->canvas()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || painting_)
            return false;
        painting_ = true;
        const Clock::time_point start = Clock::now();
        watched->event(event);
        const Clock::time_point end = Clock::now();
        painting_ = false;
        paintMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (armed && showsTheStep()) {
            armed = false;
            latencyMs.push_back(std::chrono::duration<double, std::milli>(end - step).count());
        }
        return true;
    }

    bool armed = false;
    Clock::time_point step;
    std::vector<double> latencyMs, paintMs;

private:
    bool showsTheStep() const
    {
        for (const BenchGraph::DrawnPlot &plot : graph_->drawnPlots())
            for (double y : plot.y)
                if (spectrum_ ? y > 1e-9 : std::fabs(y) > 0.1)
                    return true;
        return false;
    }

    BenchGraph *graph_;
    bool spectrum_;
    bool painting_ = false;
};

void report(const char *name, const std::vector<double> &values)
{
    if (values.empty()) {
        std::printf("%-34s no step seen\n", name);
        return;
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-34s median %6.1f ms (%.1f - %.1f), %zu steps\n", name, benchtiming::median(values), *low, *high,
                values.size());
}

}  // namespace

int main(int argc, char *argv[])
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    if (!instrumentpanels::load(argv))
        return 1;
    DisplayPanel(bench);
    DisplayPanel(analizor);
    DisplayPanel(osciloscop);
    panelAnalizorIsHided = 0;
    panelOsciloscopIsHided = 0;
    PaintWatch scope(uitest::graph(osciloscop, OSCILOSCOP_GRAPH), false);
    PaintWatch analyser(uitest::graph(analizor, ANALIZOR_GRAPH_CANAL1), true);
    if (woOpen(2, 44100, 8) != 0)
        return 1;
    std::mt19937 random(2027);
    std::uniform_real_distribution<double> phase(0.0, 1.0);
    std::uniform_int_distribution<int> pause(400, 600);
    constexpr int loopFrames = 441;  // 10 periods of 1 kHz
    const std::vector<short> silence(loopFrames, 0);
    int task = 0;
    instrumentpanels::runFor(1500);
    for (int s = 0; s < steps; s++) {
        woStart(loopFrames, -1, silence.data(), silence.data(), &task);
        instrumentpanels::runFor(pause(random));
        std::vector<short> sine(loopFrames);
        const double start = phase(random);
        for (int i = 0; i < loopFrames; i++)
            sine[static_cast<size_t>(i)] =
                static_cast<short>(std::lround(63.0 * std::sin(2 * M_PI * (start + 10.0 * i / loopFrames))));
        woClear(task);
        scope.armed = analyser.armed = true;
        scope.step = analyser.step = Clock::now();
        woStart(loopFrames, -1, sine.data(), sine.data(), &task);
        instrumentpanels::runFor(400);
        woClear(task);
        scope.armed = analyser.armed = false;
    }
    woClose();
    wiClose();
    std::vector<double> paints = scope.paintMs;
    paints.insert(paints.end(), analyser.paintMs.begin(), analyser.paintMs.end());
    const double floorMs = 1000.0 * 1024 / 44100 + benchtiming::median(paints);
    std::printf("Input to screen, a step from silence to a sine (platform %s)\n", qPrintable(qgetenv("QT_QPA_PLATFORM")));
    report("oscilloscope", scope.latencyMs);
    report("analyser", analyser.latencyMs);
    std::printf("%-34s %6.1f ms (half a block %.1f ms + median canvas paint %.2f ms)\n", "floor, whole blocks",
                floorMs, 1000.0 * 1024 / 44100, benchtiming::median(paints));
    if (!scope.latencyMs.empty())
        std::printf("ratio to the floor: oscilloscope %.2f, analyser %.2f\n", benchtiming::median(scope.latencyMs) / floorMs,
                    analyser.latencyMs.empty() ? 0.0 : benchtiming::median(analyser.latencyMs) / floorMs);
    return 0;
}

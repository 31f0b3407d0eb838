// Times the oscilloscope's and the analyser's display ticks, both panels shown with their default settings,
// headless, with a fresh pair of blocks (a distorted tone with noise, and a square wave) before every tick,
// against a reference computed in the same rounds: a fixed arithmetic workload on the same block (Goertzel
// power at 32 frequencies) that nothing in the program changes. The ratios of the ticks' medians to the
// reference's are what two builds can be compared by on a shared, noisy machine.
#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "synthesis.h"
#include "ui/benchtimer.h"
#include "uitest.h"
#include "ui/userint.h"
#include "../support/timing.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using benchtiming::Clock;
using benchtiming::median;
using benchtiming::msSince;

// The next contiguous pair of blocks: the latest becomes the previous one, as the acquisition leaves them.
void NewBlocks()
{
    static double phaseTone = 0;
    static double phaseSquare = 0;
    static int seed = 1;  // the same blocks in every run
    std::memcpy(bufferAchizAnteriorCanal1, bufferAchizCanal1, sizeof bufferAchizCanal1);
    std::memcpy(bufferAchizAnteriorCanal2, bufferAchizCanal2, sizeof bufferAchizCanal2);
    std::vector<double> noise(LUNGIME_BLOC);
    SineWave(LUNGIME_BLOC, 0.7, 997.0 / RATA_ESANTIONARE, &phaseTone, bufferAchizCanal1);
    WhiteNoise(LUNGIME_BLOC, 0.01, seed++, noise.data());
    for (int t = 0; t < LUNGIME_BLOC; t++)
        bufferAchizCanal1[t] += 0.01 * bufferAchizCanal1[t] * bufferAchizCanal1[t] + noise[t];
    SquareWave(LUNGIME_BLOC, 0.5, 441.0 / RATA_ESANTIONARE, &phaseSquare, 30.0, bufferAchizCanal2);
    blocAchizContiguu = 1;
    numarBlocuriAchizitionate++;
}

// The reference workload: the power of the block at 32 frequencies, by Goertzel's recurrence.
double Reference()
{
    double total = 0.0;
    for (int k = 1; k <= 32; k++) {
        const double coefficient = 2.0 * std::cos(2.0 * 3.141592653589793 * 31.0 * k / LUNGIME_BLOC);
        double s1 = 0.0;
        double s2 = 0.0;
        for (int t = 0; t < LUNGIME_BLOC; t++) {
            const double s0 = bufferAchizCanal1[t] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        total += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }
    return total;
}

void StopTimers(int panel)
{
    for (BenchTimer *timer : uitest::panelWindow(panel)->findChildren<BenchTimer *>())
        timer->setRunning(false);
}

}  // namespace

int main(int argc, char *argv[])
{
    const int ticks = argc > 1 ? std::max(20, std::atoi(argv[1])) : 600;
    char *runtimeArgs[] = {argv[0], nullptr};
    if (InitUIRunTimeEx(nullptr, runtimeArgs, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    osciloscop = LoadPanel(0, "osciloscop.uir", 1);
    analizor = LoadPanel(0, "analizor.uir", 1);
    if (osciloscop <= 0 || analizor <= 0)
        return 1;
    DisplayPanel(osciloscop);
    DisplayPanel(analizor);
    // The ticks are called here, one by one; the panels' own timers stay still.
    StopTimers(osciloscop);
    StopTimers(analizor);
    QApplication::processEvents();

    std::vector<double> oscilloscopeMs, analyserMs, referenceMs;
    volatile double sink = 0.0;
    for (int i = -10; i < ticks; i++) {  // the first ten settle the axes and the readouts' room
        NewBlocks();
        auto start = Clock::now();
        CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
        const double oscilloscope = msSince(start);
        start = Clock::now();
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
        const double analyser = msSince(start);
        start = Clock::now();
        sink = sink + Reference();
        const double reference = msSince(start);
        QApplication::processEvents();  // the queued redraws and repaints, untimed
        if (i < 0)
            continue;
        oscilloscopeMs.push_back(oscilloscope);
        analyserMs.push_back(analyser);
        referenceMs.push_back(reference);
    }
    const double reference = median(referenceMs);
    std::printf("display ticks, %d of each, default settings, headless (medians)\n", ticks);
    std::printf("%-28s %10s %14s\n", "", "ms", "/ reference");
    std::printf("%-28s %10.4f %14.2f\n", "oscilloscope display tick", median(oscilloscopeMs),
                median(oscilloscopeMs) / reference);
    std::printf("%-28s %10.4f %14.2f\n", "analyser display tick", median(analyserMs), median(analyserMs) / reference);
    std::printf("%-28s %10.4f %14.2f\n", "reference (Goertzel x 32)", reference, 1.0);
    return 0;
}

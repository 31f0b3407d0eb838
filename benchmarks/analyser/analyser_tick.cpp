// Times the analyser's display tick with every measurement on (Blackman-Harris window, linear averaging over
// 256 blocks, peak hold, dBFS, logarithmic frequency axis, peak and distortion readouts) against the plain
// display tick (Hann-windowed power spectrum and cursor readout, written out here step by step), on the
// real panel, headless, with a fresh block of tone and noise before every tick. The two kinds alternate
// in rounds, so both see the same machine; medians and their ratio are printed.
#include "analizor.h"
#include "arrays.h"
#include "general.h"
#include "spectral_averaging.h"
#include "spectral_windows.h"
#include "spectrum.h"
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
#include <vector>

namespace {

using benchtiming::Clock;
using benchtiming::median;
using benchtiming::msSince;

// The plain display tick: windows, transforms and draws each channel and reads its cursor.
void PlainTick()
{
    GetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, &afisCanal1);
    GetCtrlVal(analizor, ANALIZOR_AFIS_CANAL2, &afisCanal2);
    Copy1D(bufferAchizCanal1, LUNGIME_BLOC, bufferAchizSpectruCanal1);
    Copy1D(bufferAchizCanal2, LUNGIME_BLOC, bufferAchizSpectruCanal2);
    HanWin(bufferAchizSpectruCanal1, LUNGIME_BLOC);
    HanWin(bufferAchizSpectruCanal2, LUNGIME_BLOC);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL1, ATTR_LIN_LOG, 1);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL2, ATTR_LIN_LOG, 1);
    const struct {
        double *spectru;
        int graph, *handle, controlY, controlHz;
    } canale[] = {{bufferAchizSpectruCanal1, ANALIZOR_GRAPH_CANAL1, &handleGraphAnalizorCanal1, ANALIZOR_CURSOR_Y_CANAL1,
                   ANALIZOR_CURSOR_FRECVENTA_CANAL1},
                  {bufferAchizSpectruCanal2, ANALIZOR_GRAPH_CANAL2, &handleGraphAnalizorCanal2, ANALIZOR_CURSOR_Y_CANAL2,
                   ANALIZOR_CURSOR_FRECVENTA_CANAL2}};
    for (const auto &canal : canale) {
        Spectrum(canal.spectru, LUNGIME_BLOC);
        DeleteGraphPlot(analizor, canal.graph, *canal.handle, 1);
        *canal.handle = PlotY(analizor, canal.graph, canal.spectru, NUMAR_BINURI_AFISATE, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);
        double x = 0, y = 0;
        GetGraphCursor(analizor, canal.graph, 1, &x, &y);
        SetCtrlVal(analizor, canal.controlY, y);
        SetCtrlVal(analizor, canal.controlHz, x * RATA_ESANTIONARE / LUNGIME_BLOC);
    }
}

void MeasuringTick()
{
    CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
}

// The plain tick shows the defaults; the measuring one every setting on.
void Configure(bool measuring)
{
    const int on = measuring ? 1 : 0;
    SetCtrlVal(analizor, ANALIZOR_FEREASTRA, measuring ? WINDOW_BLACKMAN_HARRIS : WINDOW_HANN);
    SetCtrlVal(analizor, ANALIZOR_AXA_FRECVENTA, on);
    for (int control : {ANALIZOR_DBFS_CANAL1, ANALIZOR_DBFS_CANAL2, ANALIZOR_RETINERE_VARF_CANAL1, ANALIZOR_RETINERE_VARF_CANAL2})
        SetCtrlVal(analizor, control, on);
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, measuring ? AVERAGE_LINEAR : AVERAGE_OFF);
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL2, measuring ? AVERAGE_LINEAR : AVERAGE_OFF);
    SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 256);
    SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL2, 256);
    // The measuring tick sets the axes it needs; the plain one needs the linear Hz axis and the log power axis.
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL1, ATTR_X_LOG, on);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL2, ATTR_X_LOG, on);
    if (!measuring) {
        SetAxisScalingMode(analizor, ANALIZOR_GRAPH_CANAL1, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0);
        SetAxisScalingMode(analizor, ANALIZOR_GRAPH_CANAL2, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0);
        for (int graph : {ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2})
            DeleteGraphPlot(analizor, graph, -1, 1);
        handleGraphAnalizorCanal1 = handleGraphAnalizorCanal2 = -1;
    }
}

// A 1 kHz tone with a little distortion and noise: every tick gets a block it has not seen.
void NewBlock()
{
    static double phase = 0;
    std::vector<double> noise(LUNGIME_BLOC);
    SineWave(LUNGIME_BLOC, 0.7, 1000.0 / RATA_ESANTIONARE, &phase, bufferAchizCanal1);
    WhiteNoise(LUNGIME_BLOC, 0.001, -1, noise.data());
    for (int t = 0; t < LUNGIME_BLOC; t++) {
        bufferAchizCanal1[t] += 0.01 * bufferAchizCanal1[t] * bufferAchizCanal1[t] + noise[t];
        bufferAchizCanal2[t] = -bufferAchizCanal1[t];
    }
    numarBlocuriAchizitionate++;
}

}  // namespace

int main(int argc, char *argv[])
{
    const int ticks = argc > 1 ? std::max(20, std::atoi(argv[1])) : 400;
    char *runtimeArgs[] = {argv[0], nullptr};
    if (InitUIRunTimeEx(nullptr, runtimeArgs, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    analizor = LoadPanel(0, "analizor.uir", 1);
    if (analizor <= 0)
        return 1;
    DisplayPanel(analizor);
    // The ticks are called here, one by one; the panel's own timers stay still.
    for (BenchTimer *timer : uitest::panelWindow(analizor)->findChildren<BenchTimer *>())
        timer->setRunning(false);
    QApplication::processEvents();

    std::vector<double> tickMs[2], redrawnMs[2];
    constexpr int round = 20;
    for (int done = 0; done < ticks; done += round) {
        for (int kind = 0; kind < 2; kind++) {
            Configure(kind == 1);
            NewBlock();
            MeasuringTick();  // one tick to settle the axes, not timed
            QApplication::processEvents();
            for (int i = 0; i < round; i++) {
                NewBlock();
                const auto start = Clock::now();
                kind == 1 ? MeasuringTick() : PlainTick();
                tickMs[kind].push_back(msSince(start));
                QApplication::processEvents();  // the queued redraw and the repaint
                redrawnMs[kind].push_back(msSince(start));
            }
        }
    }
    std::printf("analyser display tick, %d ticks of each kind (medians)\n", static_cast<int>(tickMs[0].size()));
    std::printf("%-34s %10s %16s\n", "", "tick (ms)", "with redraw (ms)");
    std::printf("%-34s %10.3f %16.3f\n", "plain spectrum (defaults)", median(tickMs[0]), median(redrawnMs[0]));
    std::printf("%-34s %10.3f %16.3f\n", "every measurement and readout on", median(tickMs[1]), median(redrawnMs[1]));
    std::printf("%-34s %10.2f %16.2f\n", "ratio", median(tickMs[1]) / median(tickMs[0]),
                median(redrawnMs[1]) / median(redrawnMs[0]));
    return 0;
}

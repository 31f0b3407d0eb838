// The spectrum analyser: acquires blocks itself until the oscilloscope acquires, and draws the Hann-windowed
// power spectrum of each channel's latest block with a cursor readout of frequency and power.
#include "analizor.h"

#include "arrays.h"
#include "general.h"
#include "spectrum.h"

double bufferAchizSpectruCanal1[LUNGIME_BLOC];
double bufferAchizSpectruCanal2[LUNGIME_BLOC];
int afisCanal1 = 0;
int afisCanal2 = 0;
int linLogCanal1 = 0;
int linLogCanal2 = 0;
int handleGraphAnalizorCanal1 = -1;
int handleGraphAnalizorCanal2 = -1;

namespace {

// Redraws a channel's spectrum unless it is frozen; its cursor readout follows the cursor either way.
void AfiseazaSpectru(double *spectru, int afis, int graph, int *handleGraph, int controlY, int controlFrecventa)
{
    if (afis == 0) {
        Spectrum(spectru, LUNGIME_BLOC);
        DeleteGraphPlot(analizor, graph, *handleGraph, 1);
        *handleGraph = PlotY(analizor, graph, spectru, NUMAR_BINURI_AFISATE, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);
    }
    double x = 0.0;
    double y = 0.0;
    GetGraphCursor(analizor, graph, 1, &x, &y);
    SetCtrlVal(analizor, controlY, y);
    SetCtrlVal(analizor, controlFrecventa, x * RATA_ESANTIONARE / LUNGIME_BLOC);
}

} // namespace

BENCH_CALLBACK CallTimerAchizAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    if (achizitieEnable == 0)
        AchizitioneazaBloc();
    return 0;
}

BENCH_CALLBACK CallTimerAfisAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    GetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, &afisCanal1);
    GetCtrlVal(analizor, ANALIZOR_AFIS_CANAL2, &afisCanal2);
    Copy1D(bufferAchizCanal1, LUNGIME_BLOC, bufferAchizSpectruCanal1);
    Copy1D(bufferAchizCanal2, LUNGIME_BLOC, bufferAchizSpectruCanal2);
    HanWin(bufferAchizSpectruCanal1, LUNGIME_BLOC);
    HanWin(bufferAchizSpectruCanal2, LUNGIME_BLOC);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL1, ATTR_LIN_LOG, linLogCanal1 == 0 ? 1 : 0);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL2, ATTR_LIN_LOG, linLogCanal2 == 0 ? 1 : 0);
    AfiseazaSpectru(bufferAchizSpectruCanal1, afisCanal1, ANALIZOR_GRAPH_CANAL1, &handleGraphAnalizorCanal1,
                    ANALIZOR_CURSOR_Y_CANAL1, ANALIZOR_CURSOR_FRECVENTA_CANAL1);
    AfiseazaSpectru(bufferAchizSpectruCanal2, afisCanal2, ANALIZOR_GRAPH_CANAL2, &handleGraphAnalizorCanal2,
                    ANALIZOR_CURSOR_Y_CANAL2, ANALIZOR_CURSOR_FRECVENTA_CANAL2);
    return 0;
}

BENCH_CALLBACK SetLinLog1(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    linLogCanal1 = linLogCanal1 == 0 ? 1 : 0;
    return 0;
}

BENCH_CALLBACK SetLinLog2(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    linLogCanal2 = linLogCanal2 == 0 ? 1 : 0;
    return 0;
}

BENCH_CALLBACK OnOffAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchideInstrumentAchizitie(analizor, GENERAL_ANALIZOR, &panelAnalizorIsHided);
    return 0;
}

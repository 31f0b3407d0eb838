// The oscilloscope: block acquisition into the shared buffers, frequency measurement from crossings of each
// channel's DC level, and the Y-T or X-Y drawing of the latest block.
#include "osciloscop.h"

#include "Wavora.h"
#include "general.h"
#include "statistics.h"

short bufferAchizBinCanal1[LUNGIME_BLOC];
short bufferAchizBinCanal2[LUNGIME_BLOC];
double bufferAchizCanal1[LUNGIME_BLOC];
double bufferAchizCanal2[LUNGIME_BLOC];
double frecventaAchizCanal1;
double frecventaAchizCanal2;
int achizitieEnable = 0;

namespace {

constexpr int DIVIZIUNI_ORIZONTALE = 10;
// Block length times 1000 ms per second: the block's span in ms is this over the sample rate.
constexpr double LUNGIME_BLOC_MS = 2048000.0;

// What the display tick last read from the panel, and the period counts it last measured.
int modXY = 0;
int ascundeEcran = 0;
double zoomCanal1 = 1.0;
double zoomCanal2 = 1.0;
int numarPerioadeCanal1 = 0;
int numarPerioadeCanal2 = 0;

// The zoom a trace is drawn with. Below 1 (0 and NaN included) the whole block is drawn, as at zoom 1, and
// above the block length a single sample: the drawing never reaches past the buffer, and the time per
// division always describes what is drawn.
double ZoomAplicat(double zoom)
{
    if (!(zoom >= 1.0))
        return 1.0;
    if (zoom > LUNGIME_BLOC)
        return LUNGIME_BLOC;
    return zoom;
}

int NumarTreceriNivel(const double *x)
{
    double ac = 0.0;
    double dc = 0.0;
    ACDCEstimator(x, LUNGIME_BLOC, &ac, &dc);
    int treceri = 0;
    for (int i = 0; i < LUNGIME_BLOC - 1; i++)
        if ((x[i] - dc) * (x[i + 1] - dc) < 0.0)
            treceri++;
    return treceri;
}

// Draws the first 2048 / zoom samples of one channel and shows its frequency and time per division.
void AfiseazaCanalYT(const double *buffer, double zoom, int culoare, double frecventa, int controlFrecventa,
                     int controlTimpDiv)
{
    const double zoomAplicat = ZoomAplicat(zoom);
    PlotY(osciloscop, OSCILOSCOP_GRAPH, buffer, static_cast<int>(LUNGIME_BLOC / zoomAplicat), VAL_DOUBLE, 0, 0, 0,
          1, culoare);
    SetCtrlVal(osciloscop, controlFrecventa, frecventa);
    SetCtrlVal(osciloscop, controlTimpDiv,
               LUNGIME_BLOC_MS / (RATA_ESANTIONARE * (DIVIZIUNI_ORIZONTALE * zoomAplicat)));
}

} // namespace

void AchizitioneazaBloc(void)
{
    int cadreInregistrate = 0;
    wiOpen(2, static_cast<int>(RATA_ESANTIONARE), BITI_ESANTION);
    wiRecord(LUNGIME_BLOC, &cadreInregistrate, bufferAchizBinCanal1, bufferAchizBinCanal2);
    wiScale(LUNGIME_BLOC, BITI_ESANTION, 1.0, 0.0, bufferAchizBinCanal1, bufferAchizCanal1);
    wiScale(LUNGIME_BLOC, BITI_ESANTION, 1.0, 0.0, bufferAchizBinCanal2, bufferAchizCanal2);
}

void InchideInstrumentAchizitie(int panel, int launcher, int *panelIsHided)
{
    wiStopRecord(IDTaskAchizitie);
    wiClose();
    SetCtrlAttribute(bench, launcher, ATTR_DIMMED, 0);
    HidePanel(panel);
    *panelIsHided = 1;
}

void CalculNumarPerioadeAchizitionate(const double *canal1, const double *canal2, int *numarPerioadeCanal1,
                                      int *numarPerioadeCanal2)
{
    *numarPerioadeCanal1 = NumarTreceriNivel(canal1) / 2 + 1;
    *numarPerioadeCanal2 = NumarTreceriNivel(canal2) / 2 + 1;
}

BENCH_CALLBACK CallTimerAchizOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    AchizitioneazaBloc();
    achizitieEnable = 1;
    return 0;
}

BENCH_CALLBACK CallTimerAfisOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, &ascundeEcran);
    GetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, &modXY);

    // Measured on every tick, frozen or not, so the globals always describe the latest block.
    CalculNumarPerioadeAchizitionate(bufferAchizCanal1, bufferAchizCanal2, &numarPerioadeCanal1,
                                     &numarPerioadeCanal2);
    frecventaAchizCanal1 = RATA_ESANTIONARE * numarPerioadeCanal1 / LUNGIME_BLOC;
    frecventaAchizCanal2 = RATA_ESANTIONARE * numarPerioadeCanal2 / LUNGIME_BLOC;

    if (ascundeEcran != 0)
        return 0;
    if (modXY == 0) {
        GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, &zoomCanal1);
        GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, &zoomCanal2);
        DeleteGraphPlot(osciloscop, OSCILOSCOP_GRAPH, -1, 1);
        AfiseazaCanalYT(bufferAchizCanal1, zoomCanal1, VAL_GREEN, frecventaAchizCanal1, OSCILOSCOP_FRECVENTA_CANAL1,
                        OSCILOSCOP_TIMP_DIV_CANAL1);
        AfiseazaCanalYT(bufferAchizCanal2, zoomCanal2, VAL_YELLOW, frecventaAchizCanal2, OSCILOSCOP_FRECVENTA_CANAL2,
                        OSCILOSCOP_TIMP_DIV_CANAL2);
    } else {
        DeleteGraphPlot(osciloscop, OSCILOSCOP_GRAPH, -1, 1);
        PlotXY(osciloscop, OSCILOSCOP_GRAPH, bufferAchizCanal1, bufferAchizCanal2, LUNGIME_BLOC, VAL_DOUBLE,
               VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    }
    return 0;
}

BENCH_CALLBACK OnOffOsciloscop(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchideInstrumentAchizitie(osciloscop, GENERAL_OSCILOSCOP, &panelOsciloscopIsHided);
    return 0;
}

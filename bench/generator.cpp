// The two-channel function generator: sine, triangle, square, noise or a WAV file's waveform per channel,
// looped on the sound card's stereo output, and the pieces of the generation cycle the AM and FM/PM
// generators reuse.
#include "generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Wavora.h"
#include "calibrare.h"
#include "forma_wav.h"
#include "general.h"
#include "measurements.h"
#include "rezolutie.h"
#include "stare_dispozitive.h"
#include "synthesis.h"

namespace {

constexpr double FactorUmplereDreptunghi = 50.0;  // duty cycle of the square wave, percent
constexpr int SamantaZgomot = 0;                  // restarts the noise sequence at every buffer

// The buffers the output plays, as last handed to it, and the samples a rewrite of its block is made of.
double canal1Redat[NumarEsantioaneGenerare];
double canal2Redat[NumarEsantioaneGenerare];
short esantioaneCanal1[NumarEsantioaneGenerare];
short esantioaneCanal2[NumarEsantioaneGenerare];

void RetineBuffereleRedate(const double *canal1, const double *canal2)
{
    std::copy(canal1, canal1 + NumarEsantioaneGenerare, canal1Redat);
    std::copy(canal2, canal2 + NumarEsantioaneGenerare, canal2Redat);
}

// The display tick's work: the freeze switches are read, and each graph not frozen shows its buffer
// while generation runs.
void AfiseazaGenerator()
{
    GetCtrlVal(generator, GENERATOR_ASC_ECRAN1, &ascEcran1);
    GetCtrlVal(generator, GENERATOR_ASC_ECRAN2, &ascEcran2);
    if (generationEnable && ascEcran1 == 0)
        DeseneazaBufferGenerare(generator, GENERATOR_GRAPH_CANAL1, bufferGenerareCanal1, &handleGraphCanal1);
    if (generationEnable && ascEcran2 == 0)
        DeseneazaBufferGenerare(generator, GENERATOR_GRAPH_CANAL2, bufferGenerareCanal2, &handleGraphCanal2);
}

// One channel's buffer: a synthesised shape, or the channel's WAV-file waveform.
void PregatesteCanal(int canal, int tip, double amplitudine, double frecventa, double faza, double *buffer)
{
    if (tip == SEMNAL_FISIER)
        PregatesteFormaWav(canal, amplitudine,
                           static_cast<int>(std::lround(frecventa * NumarEsantioaneGenerare / RataEsantionareGenerare)),
                           buffer);
    else
        PregatireSemnalGenerare(tip, amplitudine, frecventa, faza, buffer);
}

void CitesteTipurileSemnalelor()
{
    GetCtrlVal(generator, GENERATOR_TIP_SEMNAL_CANAL1, &tipulSemnalGeneratCanal1);
    GetCtrlVal(generator, GENERATOR_TIP_SEMNAL_CANAL2, &tipulSemnalGeneratCanal2);
}

// The generation tick's work while on, also done by a start: the types are read, both buffers rebuilt
// and handed to the output; a change of sound shows on the graphs at once.
void GenereazaSemnaleGenerator()
{
    CitesteTipurileSemnalelor();
    PregatesteCanal(1, tipulSemnalGeneratCanal1, amplitudineGenerareCanal1, frecventaGenerareCanal1,
                    fazaGenerareCanal1, bufferGenerareCanal1);
    PregatesteCanal(2, tipulSemnalGeneratCanal2, amplitudineGenerareCanal2, frecventaGenerareCanal2,
                    fazaGenerareCanal2, bufferGenerareCanal2);
    if (RedaBuffereleGenerare(numarIteratiiGenerare, bufferGenerareCanal1, bufferGenerareCanal2))
        AfiseazaGenerator();
}

} // namespace

double updateRate = 44100.0;
double actualRate = 0.0;

int generationEnable = 0;
int tipulSemnalGeneratCanal1 = SEMNAL_SINUS;
int tipulSemnalGeneratCanal2 = SEMNAL_SINUS;
double amplitudineGenerareCanal1 = 1.0;
double amplitudineGenerareCanal2 = 1.0;
double frecventaGenerareCanal1 = 1012.06;
double frecventaGenerareCanal2 = 1012.06;
double fazaGenerareCanal1 = 0.0;
double fazaGenerareCanal2 = 0.0;
double bufferGenerareCanal1[NumarEsantioaneGenerare];
double bufferGenerareCanal2[NumarEsantioaneGenerare];
int numarIteratiiGenerare = -1;
int handleGraphCanal1 = -1;
int handleGraphCanal2 = -1;
int ascEcran1 = 0;
int ascEcran2 = 0;

int CuantificaFrecventa(double *frecventa)
{
    const int perioade = std::min(
        static_cast<int>(std::ceil(NumarEsantioaneGenerare * *frecventa / RataEsantionareGenerare)),
        PerioadeMaximeGenerare);
    *frecventa = RataEsantionareGenerare * perioade / NumarEsantioaneGenerare;
    return perioade;
}

int CuantificaPurtatoare(double *purtatoare, double modulatoare, int perioadeModulatoare)
{
    int perioade = static_cast<int>(std::ceil(*purtatoare / modulatoare) * perioadeModulatoare);
    if (perioade > PerioadeMaximeGenerare)
        perioade = PerioadeMaximeGenerare / perioadeModulatoare * perioadeModulatoare;
    *purtatoare = RataEsantionareGenerare * perioade / NumarEsantioaneGenerare;
    return perioade;
}

int CitesteFrecventaCuantificata(int panel, int control, double *frecventa)
{
    GetCtrlVal(panel, control, frecventa);
    const int perioade = CuantificaFrecventa(frecventa);
    SetCtrlVal(panel, control, *frecventa);
    return perioade;
}

int CitestePurtatoareCuantificata(int panel, int control, double *purtatoare, double modulatoare,
                                  int perioadeModulatoare)
{
    GetCtrlVal(panel, control, purtatoare);
    const int perioade = CuantificaPurtatoare(purtatoare, modulatoare, perioadeModulatoare);
    SetCtrlVal(panel, control, *purtatoare);
    return perioade;
}

void PregatireSemnalGenerare(int tip, double amplitudine, double frecventa, double faza, double *buffer)
{
    const double ciclePeEsantion = frecventa / RataEsantionareGenerare;
    switch (tip) {
    case SEMNAL_SINUS:
        SineWave(NumarEsantioaneGenerare, amplitudine, ciclePeEsantion, &faza, buffer);
        break;
    case SEMNAL_TRIUNGHI:
        TriangleWave(NumarEsantioaneGenerare, amplitudine, ciclePeEsantion, &faza, buffer);
        break;
    case SEMNAL_DREPTUNGHI:
        SquareWave(NumarEsantioaneGenerare, amplitudine, ciclePeEsantion, &faza, FactorUmplereDreptunghi, buffer);
        break;
    case SEMNAL_ZGOMOT:
        WhiteNoise(NumarEsantioaneGenerare, amplitudine, SamantaZgomot, buffer);
        break;
    default:
        break;
    }
}

void DeseneazaBufferGenerare(int panel, int graph, const double *buffer, int *handle)
{
    DeleteGraphPlot(panel, graph, *handle, 1);
    *handle = PlotY(panel, graph, buffer, NumarEsantioaneGenerare, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    // Screen readers hear what the graph shows: the buffer's frequency (where it has one) and levels.
    WaveformMeasurements m{};
    MeasureWaveform(buffer, NumarEsantioaneGenerare, RataEsantionareGenerare, &m);
    char frecventa[32] = "no frequency";
    if (m.hasPeriod)
        std::snprintf(frecventa, sizeof frecventa, "%.2f Hz", m.frequency);
    char descriere[128];
    std::snprintf(descriere, sizeof descriere, "One buffer (46.4 ms): %s, %.3f FS peak to peak, RMS %.3f FS",
                  frecventa, m.peakToPeak, m.rmsTotal);
    SetCtrlAttribute(panel, graph, ATTR_ACCESSIBLE_DESCRIPTION, descriere);
}

int RedaBuffereleGenerare(int numarIteratii, const double *canal1, const double *canal2)
{
    if (!PregatesteIesirea())
        return 0;
    // A change of resolution closes the output at once, so a running output plays in the resolution chosen.
    const int biti = RezolutieAleasa().biti;
    const int status = woGenerateWaveform(2, NumarEsantioaneGenerare, updateRate, biti, numarIteratii, &actualRate,
                                          canal1, canal2, &IDTaskGenerare);
    NoteazaGenerarea(status);
    if (status == 0) {
        RetineBuffereleRedate(canal1, canal2);
        return 1;
    }
    if (status != WaveErrOutputOpen)
        return 0;
    if (std::equal(canal1, canal1 + NumarEsantioaneGenerare, canal1Redat) &&
        std::equal(canal2, canal2 + NumarEsantioaneGenerare, canal2Redat))
        return 0;
    woScale(NumarEsantioaneGenerare, biti, canal1, esantioaneCanal1);
    woScale(NumarEsantioaneGenerare, biti, canal2, esantioaneCanal2);
    if (woXfer(IDTaskGenerare, NumarEsantioaneGenerare, esantioaneCanal1, esantioaneCanal2) != 0)
        return 0;
    RetineBuffereleRedate(canal1, canal2);
    return 1;
}

void OpresteIesireaGenerare()
{
    woStopWaveform(2, IDTaskGenerare);
    woClose();
}

void ArataStareaGenerarii(int panel, int butonStartStop, int indicatorStare, int indicatorIesire, int enable)
{
    if (panel <= 0)
        return;
    const bool livreaza = ArataLivrarea(panel, indicatorIesire, "Output", enable ? MotivIesire() : "", nullptr, 0);
    const char *stare = !enable ? "Stopped" : livreaza ? "Running" : "No output";
    SetCtrlVal(panel, butonStartStop, enable ? 1 : 0);
    SetCtrlVal(panel, indicatorStare, stare);
    // Screen readers read the state with the button's and the indicator's names.
    SetCtrlAttribute(panel, butonStartStop, ATTR_ACCESSIBLE_DESCRIPTION, stare);
    SetCtrlAttribute(panel, indicatorStare, ATTR_ACCESSIBLE_DESCRIPTION, stare);
}

void ComutaGenerarea(int *enable, int panel, int butonStartStop, int indicatorStare, int indicatorIesire,
                     void (*genereaza)())
{
    *enable = !*enable;
    if (*enable)
        genereaza();
    else
        OpresteIesireaGenerare();
    ArataStareaGenerarii(panel, butonStartStop, indicatorStare, indicatorIesire, *enable);
}

void ArataStareaGenerator()
{
    ArataStareaGenerarii(generator, GENERATOR_START_STOP, GENERATOR_STARE, GENERATOR_STARE_IESIRE, generationEnable);
}

void InchidePanouGenerare(int panel, int *enable, int *panelIsHided)
{
    OpresteIesireaGenerare();
    if (enable)
        *enable = 0;
    for (int lansator : GENERATION_LAUNCHERS)
        SetCtrlAttribute(bench, lansator, ATTR_DIMMED, 0);
    HidePanel(panel);
    *panelIsHided = 1;
}

BENCH_CALLBACK StartStopGen(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ComutaGenerarea(&generationEnable, generator, GENERATOR_START_STOP, GENERATOR_STARE,
                        GENERATOR_STARE_IESIRE, GenereazaSemnaleGenerator);
    return 0;
}

BENCH_CALLBACK SeteazaAmplitudineGenCanal1(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) {
        GetCtrlVal(generator, GENERATOR_AMPLITUDINE_CANAL1, &amplitudineGenerareCanal1);
        ArataVoltiGenerator();
    }
    return 0;
}

BENCH_CALLBACK SeteazaAmplitudineGenCanal2(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) {
        GetCtrlVal(generator, GENERATOR_AMPLITUDINE_CANAL2, &amplitudineGenerareCanal2);
        ArataVoltiGenerator();
    }
    return 0;
}

BENCH_CALLBACK SeteazaFrecventaGenCanal1(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        CitesteFrecventaCuantificata(generator, GENERATOR_FRECVENTA_CANAL1, &frecventaGenerareCanal1);
    return 0;
}

BENCH_CALLBACK SeteazaFrecventaGenCanal2(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        CitesteFrecventaCuantificata(generator, GENERATOR_FRECVENTA_CANAL2, &frecventaGenerareCanal2);
    return 0;
}

// Generation tick: the types are read also while off; while on, both buffers are rebuilt and handed to
// the output, which starts them looping when it is closed and plays any change at once while it runs.
BENCH_CALLBACK CallTimeGen(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    if (generationEnable)
        GenereazaSemnaleGenerator();
    else
        CitesteTipurileSemnalelor();
    return 0;
}

BENCH_CALLBACK CallTimerAfisGen(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK) {
        AfiseazaGenerator();
        ArataStareaGenerator();
        ArataRezolutia(generator, GENERATOR_REZOLUTIE, RezolutieAleasa());
        // Calibration may have changed on another panel since the amplitudes were last shown.
        ArataVoltiGenerator();
    }
    return 0;
}

BENCH_CALLBACK OnOffGenerator(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchidePanouGenerare(generator, &generationEnable, &panelGeneratorIsHided);
    ArataStareaGenerator();
    return 0;
}

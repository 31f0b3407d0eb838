// The spectrum analyser: acquires blocks itself until the oscilloscope acquires, and draws the windowed
// power spectrum of each channel's latest block (Hann at start) with a cursor readout of frequency and power.
// Beyond that: a Hz axis (linear or logarithmic, zoomable), a dBFS scale, a choice of windows, averaging and
// peak hold per channel, and the strongest tone's interpolated frequency, level and distortion figures.
#include "analizor.h"

#include "arrays.h"
#include "distortion.h"
#include "general.h"
#include "harmonic_fit.h"
#include "spectral_averaging.h"
#include "spectral_peak.h"
#include "spectral_windows.h"
#include "spectrum.h"
#include "stare_dispozitive.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

double bufferAchizSpectruCanal1[LUNGIME_BLOC];
double bufferAchizSpectruCanal2[LUNGIME_BLOC];
int afisCanal1 = 0;
int afisCanal2 = 0;
int linLogCanal1 = 0;
int linLogCanal2 = 0;
int handleGraphAnalizorCanal1 = -1;
int handleGraphAnalizorCanal2 = -1;

namespace {

// Given to a readout, a value below its range: it shows "---".
constexpr double FARA_VALOARE = -1e300;
// The powers of the tone and its harmonics, by harmonic number (0 unused), as the average keeps them.
constexpr int PUTERI_ARMONICI = HighestHarmonic + 1;

// A channel's controls, Part globals and measuring state.
struct CanalAnalizor {
    int graph, controlY, controlFrecventa, controlLinLog, controlDbfs, controlMediere, controlNumarMedieri,
        controlBlocuriMediate, controlRetinereVarf, controlFrecventaVarf, controlNivelVarf, controlThd,
        controlThdDb, controlThdn, controlSnr, controlSinad, controlEnob;
    const double *bloc;  // the channel's latest block
    double *spectru;
    int *afis;
    int *linLog;
    int *handleGraph;

    int handleVarf = -1;         // the peak-hold trace's plot, -1 when none is drawn
    int fereastra = WINDOW_HANN; // the window, averaging and length the average was built with
    int mediere = AVERAGE_OFF;
    int numarMedieri = 0;
    bool dbfsDesenat = false;    // the units of the plots drawn
    AverageState stareMediere{0, 0};
    int blocuriVarf = 0;         // blocks in the peak hold; 0 restarts it
    bool retinereVarfPornita = false;  // the peak-hold switch at the last tick
    int ultimulBloc = -1;        // numarBlocuriAchizitionate when a block was last taken in: each once
    bool blocNou = false;        // this tick took a block in
    // The tone's and its harmonics' powers fitted on each block taken in, averaged as the spectrum is.
    bool armoniciMasurate = false;
    bool armoniciValide = false;
    AverageState stareArmonici{0, 0};
    double istorieArmonici[MaximumAveragedBlocks * PUTERI_ARMONICI] = {};
    double sumeArmonici[2 * PUTERI_ARMONICI] = {};  // the running sums of the linear average
    double puteriArmonici[PUTERI_ARMONICI] = {};
    double istorie[MaximumAveragedBlocks * NUMAR_BINURI_AFISATE] = {};
    double sume[2 * NUMAR_BINURI_AFISATE] = {};
    double medie[NUMAR_BINURI_AFISATE] = {};
    double varf[NUMAR_BINURI_AFISATE] = {};
    double putere[NUMAR_BINURI_AFISATE] = {};  // the power spectrum drawn last
    double afisat[NUMAR_BINURI_AFISATE] = {};  // the plots in dBFS
    double afisatVarf[NUMAR_BINURI_AFISATE] = {};
};

CanalAnalizor canal1{ANALIZOR_GRAPH_CANAL1, ANALIZOR_CURSOR_Y_CANAL1, ANALIZOR_CURSOR_FRECVENTA_CANAL1,
                     ANALIZOR_LINLOG_CANAL1, ANALIZOR_DBFS_CANAL1, ANALIZOR_MEDIERE_CANAL1,
                     ANALIZOR_NUMAR_MEDIERI_CANAL1, ANALIZOR_BLOCURI_MEDIATE_CANAL1, ANALIZOR_RETINERE_VARF_CANAL1,
                     ANALIZOR_FRECVENTA_VARF_CANAL1, ANALIZOR_NIVEL_VARF_CANAL1, ANALIZOR_THD_CANAL1,
                     ANALIZOR_THD_DB_CANAL1, ANALIZOR_THDN_CANAL1, ANALIZOR_SNR_CANAL1, ANALIZOR_SINAD_CANAL1,
                     ANALIZOR_ENOB_CANAL1, bufferAchizCanal1, bufferAchizSpectruCanal1, &afisCanal1,
                     &linLogCanal1, &handleGraphAnalizorCanal1};
CanalAnalizor canal2{ANALIZOR_GRAPH_CANAL2, ANALIZOR_CURSOR_Y_CANAL2, ANALIZOR_CURSOR_FRECVENTA_CANAL2,
                     ANALIZOR_LINLOG_CANAL2, ANALIZOR_DBFS_CANAL2, ANALIZOR_MEDIERE_CANAL2,
                     ANALIZOR_NUMAR_MEDIERI_CANAL2, ANALIZOR_BLOCURI_MEDIATE_CANAL2, ANALIZOR_RETINERE_VARF_CANAL2,
                     ANALIZOR_FRECVENTA_VARF_CANAL2, ANALIZOR_NIVEL_VARF_CANAL2, ANALIZOR_THD_CANAL2,
                     ANALIZOR_THD_DB_CANAL2, ANALIZOR_THDN_CANAL2, ANALIZOR_SNR_CANAL2, ANALIZOR_SINAD_CANAL2,
                     ANALIZOR_ENOB_CANAL2, bufferAchizCanal2, bufferAchizSpectruCanal2, &afisCanal2,
                     &linLogCanal2, &handleGraphAnalizorCanal2};

int CitesteInt(int control)
{
    int valoare = 0;
    GetCtrlVal(analizor, control, &valoare);
    return valoare;
}

void ReseteazaMediere(CanalAnalizor &canal)
{
    canal.stareMediere = AverageState{0, 0};
    canal.stareArmonici = AverageState{0, 0};
    canal.armoniciMasurate = false;
    canal.blocuriVarf = 0;
}

// The power axis: dBFS on a linear axis, or the Lin/Log scale of full scale² (every tick, as the graph
// ignores a setting it already has). The scale command shows its state, which dBFS keeps for later.
void SeteazaScala(const CanalAnalizor &canal, bool dbfs)
{
    SetCtrlVal(analizor, canal.controlLinLog, *canal.linLog == 0 ? 1 : 0);
    SetCtrlAttribute(analizor, canal.graph, ATTR_LIN_LOG, !dbfs && *canal.linLog == 0 ? 1 : 0);
    if (dbfs)
        SetGraphAxis(analizor, canal.graph, VAL_LEFT_YAXIS, PODEA_DBFS, PLAFON_AXA_DBFS, "Power (dBFS)");
    else
        SetAxisScalingMode(analizor, canal.graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0);
}

// Averages and holds the new spectrum (each block once) and gives the power spectrum to draw.
const double *SpectruMasurat(CanalAnalizor &canal, int fereastra)
{
    const int mediere = CitesteInt(canal.controlMediere);
    const int numarMedieri = CitesteInt(canal.controlNumarMedieri);
    if (fereastra != canal.fereastra || mediere != canal.mediere || numarMedieri != canal.numarMedieri) {
        canal.fereastra = fereastra;
        canal.mediere = mediere;
        canal.numarMedieri = numarMedieri;
        ReseteazaMediere(canal);
    }
    // A block is new when the recording delivered it, whatever it holds: a steady whole-period tone gives
    // blocks alike sample for sample, and each of them counts.
    const bool blocNou = canal.ultimulBloc != numarBlocuriAchizitionate;
    canal.ultimulBloc = numarBlocuriAchizitionate;
    canal.blocNou = blocNou;

    const double *putere = canal.spectru;
    if (mediere == AVERAGE_LINEAR || mediere == AVERAGE_EXPONENTIAL) {
        if (blocNou || canal.stareMediere.count == 0) {
            if (mediere == AVERAGE_LINEAR)
                AverageLinear(canal.spectru, NUMAR_BINURI_AFISATE, numarMedieri, canal.istorie, canal.sume, &canal.stareMediere,
                              canal.medie);
            else
                AverageExponential(canal.spectru, NUMAR_BINURI_AFISATE, numarMedieri, &canal.stareMediere, canal.medie);
        }
        putere = canal.medie;
    }
    SetCtrlVal(analizor, canal.controlBlocuriMediate, mediere == AVERAGE_OFF ? 0 : canal.stareMediere.count);
    const bool retinereVarf = CitesteInt(canal.controlRetinereVarf) != 0;
    if (retinereVarf && !canal.retinereVarfPornita)
        canal.blocuriVarf = 0;  // switched on: the hold starts afresh
    canal.retinereVarfPornita = retinereVarf;
    if (retinereVarf && (blocNou || canal.blocuriVarf == 0))
        HoldPeaks(putere, NUMAR_BINURI_AFISATE, &canal.blocuriVarf, canal.varf);
    return putere;
}

// The tone's and its harmonics' powers from a least-squares fit of the block taken in (the tone found in the
// spectrum drawn), averaged over the blocks as the spectrum is; fitted once per block.
void MasoaraArmonici(CanalAnalizor &canal, double binTon)
{
    if (canal.armoniciMasurate && !canal.blocNou)
        return;
    canal.armoniciMasurate = true;
    HarmonicFit armonici{};
    // A tone with no harmonic in the band (above a third of the rate, less a bin) has no THD to show.
    canal.armoniciValide = FitHarmonics(canal.bloc, LUNGIME_BLOC, binTon, &armonici) == 0 && armonici.harmonics >= 2;
    if (!canal.armoniciValide)
        return;
    if (canal.mediere == AVERAGE_LINEAR)
        AverageLinear(armonici.power, PUTERI_ARMONICI, canal.numarMedieri, canal.istorieArmonici, canal.sumeArmonici,
                      &canal.stareArmonici,
                      canal.puteriArmonici);
    else if (canal.mediere == AVERAGE_EXPONENTIAL)
        AverageExponential(armonici.power, PUTERI_ARMONICI, canal.numarMedieri, &canal.stareArmonici,
                           canal.puteriArmonici);
    else
        std::memcpy(canal.puteriArmonici, armonici.power, sizeof canal.puteriArmonici);
}

// The strongest tone's frequency and level and its distortion figures, from the power spectrum drawn (THD
// from the harmonics fitted on the blocks); "---" in each where no tone stands above the noise.
void AfiseazaMasuratori(CanalAnalizor &canal, const double *putere, int fereastra)
{
    WindowFigures figuri{};
    GetWindowFigures(fereastra, &figuri);
    // The peak readouts show the distortion figures' own tone: the strongest past DC's main lobe.
    DistortionFigures distorsiuni{};
    if (MeasureDistortion(putere, NUMAR_BINURI_AFISATE, fereastra, LUNGIME_BLOC, &distorsiuni) != 0)
        return;
    const double referinta = figuri.coherentGain * figuri.coherentGain / 4;
    double nivel = PODEA_DBFS;
    PowerToDecibels(&distorsiuni.fundamentalCentredPower, 1, referinta, PODEA_DBFS, &nivel);
    const int citiri[] = {canal.controlFrecventaVarf, canal.controlNivelVarf, canal.controlThd, canal.controlThdDb,
                          canal.controlThdn, canal.controlSnr, canal.controlSinad, canal.controlEnob};
    if (!distorsiuni.toneAboveNoise || !(nivel > PODEA_DBFS)) {
        for (int control : citiri)
            SetCtrlVal(analizor, control, FARA_VALOARE);
        SetCtrlAttribute(analizor, canal.graph, ATTR_ACCESSIBLE_DESCRIPTION, "No tone above the noise");
        return;
    }
    MasoaraArmonici(canal, distorsiuni.fundamentalBin);
    double armonici = 0;
    for (int h = 2; h < PUTERI_ARMONICI; h++)
        armonici += canal.puteriArmonici[h];
    const bool thdCunoscut = canal.armoniciValide && canal.puteriArmonici[1] > 0;
    const double thd = thdCunoscut ? std::sqrt(armonici / canal.puteriArmonici[1]) : 0;
    SetCtrlVal(analizor, canal.controlFrecventaVarf, distorsiuni.fundamentalBin * RATA_ESANTIONARE / LUNGIME_BLOC);
    SetCtrlVal(analizor, canal.controlNivelVarf, nivel);
    SetCtrlVal(analizor, canal.controlThd, thdCunoscut ? 100 * thd : FARA_VALOARE);
    SetCtrlVal(analizor, canal.controlThdDb, thdCunoscut ? std::max(-300.0, 20 * std::log10(thd)) : FARA_VALOARE);
    SetCtrlVal(analizor, canal.controlThdn, distorsiuni.thdPlusNDb);
    SetCtrlVal(analizor, canal.controlSnr, distorsiuni.snrDb);
    SetCtrlVal(analizor, canal.controlSinad, distorsiuni.sinadDb);
    SetCtrlVal(analizor, canal.controlEnob, distorsiuni.enob);
    char descriere[96];
    // Screen readers hear what the graph shows: the strongest tone's frequency and power.
    std::snprintf(descriere, sizeof descriere, "Peak %.2f Hz, %.2f dBFS (power %.4g full scale²)",
                  distorsiuni.fundamentalBin * RATA_ESANTIONARE / LUNGIME_BLOC, nivel, distorsiuni.fundamentalCentredPower);
    SetCtrlAttribute(analizor, canal.graph, ATTR_ACCESSIBLE_DESCRIPTION, descriere);
}

// Draws the spectrum (and the peak hold) in the units the power axis shows.
void Deseneaza(CanalAnalizor &canal, const double *putere, bool dbfs, int fereastra)
{
    const bool retinereVarf = CitesteInt(canal.controlRetinereVarf) != 0 && canal.blocuriVarf > 0;
    if (putere != canal.putere)
        std::memcpy(canal.putere, putere, sizeof canal.putere);
    const double *desen = putere;
    const double *desenVarf = canal.varf;
    if (dbfs) {
        WindowFigures figuri{};
        GetWindowFigures(fereastra, &figuri);
        const double referinta = figuri.coherentGain * figuri.coherentGain / 4;
        PowerToDecibels(putere, NUMAR_BINURI_AFISATE, referinta, PODEA_DBFS, canal.afisat);
        PowerToDecibels(canal.varf, NUMAR_BINURI_AFISATE, referinta, PODEA_DBFS, canal.afisatVarf);
        desen = canal.afisat;
        desenVarf = canal.afisatVarf;
    }
    DeleteGraphPlot(analizor, canal.graph, *canal.handleGraph, 1);
    if (canal.handleVarf > 0)
        DeleteGraphPlot(analizor, canal.graph, canal.handleVarf, 1);
    canal.handleVarf = -1;
    *canal.handleGraph = PlotY(analizor, canal.graph, desen, NUMAR_BINURI_AFISATE, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);
    if (retinereVarf)
        canal.handleVarf = PlotY(analizor, canal.graph, desenVarf, NUMAR_BINURI_AFISATE, VAL_DOUBLE, 0, 0, 0, 1,
                                 CULOARE_RETINERE_VARF);
    canal.dbfsDesenat = dbfs;
}

// Redraws a channel's spectrum unless it is frozen; its cursor readout follows the cursor either way. A
// frozen channel keeps what it shows, redrawn only when the power axis changes units.
void AfiseazaSpectru(CanalAnalizor &canal, int fereastra)
{
    const bool dbfs = CitesteInt(canal.controlDbfs) != 0;
    SeteazaScala(canal, dbfs);
    if (*canal.afis == 0) {
        Spectrum(canal.spectru, LUNGIME_BLOC);
        const double *putere = SpectruMasurat(canal, fereastra);
        Deseneaza(canal, putere, dbfs, fereastra);
        AfiseazaMasuratori(canal, putere, fereastra);
    } else if (dbfs != canal.dbfsDesenat) {
        Deseneaza(canal, canal.putere, dbfs, canal.fereastra);
    }
    double x = 0.0;
    double y = 0.0;
    GetGraphCursor(analizor, canal.graph, 1, &x, &y);
    // The cursor's power in the graph's units, to 3 significant digits; in dBFS to 0.01 dB at most, as the
    // other levels (so -0.001234 dBFS reads 0.00 dBFS).
    SetCtrlAttribute(analizor, canal.controlY, ATTR_UNIT, canal.dbfsDesenat ? " dBFS" : " FS²");
    SetCtrlVal(analizor, canal.controlY, canal.dbfsDesenat ? std::round(y * 100) / 100 + 0.0 : y);
    SetCtrlVal(analizor, canal.controlFrecventa, x * RATA_ESANTIONARE / LUNGIME_BLOC);
}

} // namespace

const double *SpectruAfisat(int numarCanal, int *dbfs)
{
    const CanalAnalizor &canal = numarCanal == 2 ? canal2 : canal1;
    *dbfs = canal.dbfsDesenat ? 1 : 0;
    if (*canal.handleGraph <= 0)
        return nullptr;
    return canal.dbfsDesenat ? canal.afisat : canal.putere;
}

BENCH_CALLBACK CallTimerAchizAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    // Taking a block never waits, and both instruments take from the one recording into the same buffers:
    // while the oscilloscope acquires this finds its blocks already taken, and once it is closed (or never
    // opened) the analyser goes on acquiring by itself. What it takes is drawn at once.
    if (AchizitioneazaBloc())
        AfiseazaBloculNou();
    return 0;
}

BENCH_CALLBACK CallTimerAfisAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    // An input that is not delivering leaves the last spectra up, their readouts dimmed and the reason shown.
    static const int citiri[] = {
        ANALIZOR_CURSOR_Y_CANAL1,  ANALIZOR_CURSOR_FRECVENTA_CANAL1, ANALIZOR_BLOCURI_MEDIATE_CANAL1,
        ANALIZOR_FRECVENTA_VARF_CANAL1, ANALIZOR_NIVEL_VARF_CANAL1, ANALIZOR_THD_CANAL1, ANALIZOR_THD_DB_CANAL1,
        ANALIZOR_THDN_CANAL1, ANALIZOR_SNR_CANAL1, ANALIZOR_SINAD_CANAL1, ANALIZOR_ENOB_CANAL1,
        ANALIZOR_CURSOR_Y_CANAL2,  ANALIZOR_CURSOR_FRECVENTA_CANAL2, ANALIZOR_BLOCURI_MEDIATE_CANAL2,
        ANALIZOR_FRECVENTA_VARF_CANAL2, ANALIZOR_NIVEL_VARF_CANAL2, ANALIZOR_THD_CANAL2, ANALIZOR_THD_DB_CANAL2,
        ANALIZOR_THDN_CANAL2, ANALIZOR_SNR_CANAL2, ANALIZOR_SINAD_CANAL2, ANALIZOR_ENOB_CANAL2};
    if (!ArataLivrarea(analizor, ANALIZOR_STARE_INTRARE, "Input", MotivIntrare(), citiri, std::size(citiri)))
        return 0;
    GetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, &afisCanal1);
    GetCtrlVal(analizor, ANALIZOR_AFIS_CANAL2, &afisCanal2);
    const int fereastra = CitesteInt(ANALIZOR_FEREASTRA);
    const int axaLogaritmica = CitesteInt(ANALIZOR_AXA_FRECVENTA);
    Copy1D(bufferAchizCanal1, LUNGIME_BLOC, bufferAchizSpectruCanal1);
    Copy1D(bufferAchizCanal2, LUNGIME_BLOC, bufferAchizSpectruCanal2);
    ApplyWindow(bufferAchizSpectruCanal1, LUNGIME_BLOC, fereastra);
    ApplyWindow(bufferAchizSpectruCanal2, LUNGIME_BLOC, fereastra);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL1, ATTR_X_LOG, axaLogaritmica);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL2, ATTR_X_LOG, axaLogaritmica);
    AfiseazaSpectru(canal1, fereastra);
    AfiseazaSpectru(canal2, fereastra);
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

BENCH_CALLBACK ReseteazaMediereCanal1(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    ReseteazaMediere(canal1);
    return 0;
}

BENCH_CALLBACK ReseteazaMediereCanal2(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    ReseteazaMediere(canal2);
    return 0;
}

BENCH_CALLBACK SpanCompletAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    SetAxisScalingMode(analizor, ANALIZOR_GRAPH_CANAL1, VAL_BOTTOM_XAXIS, VAL_AUTOSCALE, 0, 0);
    SetAxisScalingMode(analizor, ANALIZOR_GRAPH_CANAL2, VAL_BOTTOM_XAXIS, VAL_AUTOSCALE, 0, 0);
    return 0;
}

BENCH_CALLBACK OnOffAnalizor(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchideInstrumentAchizitie(analizor, GENERAL_ANALIZOR, &panelAnalizorIsHided);
    return 0;
}

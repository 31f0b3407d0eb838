// The spectrum analyser: acquires blocks itself until the oscilloscope acquires, and draws the windowed
// power spectrum of each channel's latest block (Hann at start) with a cursor readout of frequency and power.
// Beyond that: a Hz axis (linear or logarithmic, zoomable), a dBFS scale, a choice of windows, averaging and
// peak hold per channel, the strongest tone's interpolated frequency, level and distortion figures, markers
// (analizor_markere.h); and FFT lengths beyond one block, taken from consecutive frames of the recording.
#include "analizor.h"
#include "analizor_markere.h"

#include "analizor_referinte.h"
#include "arrays.h"
#include "analizor_spectrograma.h"
#include "distortion.h"
#include "flux_achizitie.h"
#include "general.h"
#include "harmonic_fit.h"
#include "spectral_averaging.h"
#include "spectral_peak.h"
#include "spectral_windows.h"
#include "spectrum.h"
#include "stare_dispozitive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

double bufferAchizSpectruCanal1[LUNGIME_FFT_MAXIMA];
double bufferAchizSpectruCanal2[LUNGIME_FFT_MAXIMA];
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
    int numar;           // 1 or 2

    int handleVarf = -1;         // the peak-hold trace's plot, -1 when none is drawn
    int fereastra = WINDOW_HANN; // the window, averaging, blocks averaged and FFT length the average was
    int mediere = AVERAGE_OFF;   // built with
    int numarMedieri = 0;
    int lungime = LUNGIME_BLOC;
    bool dbfsDesenat = false;    // the units of the plots drawn
    int lungimeDesenata = LUNGIME_BLOC;  // the FFT length, and first frame, of the spectrum drawn
    long long primulCadruDesenat = -1;
    // The frames of the latest spectrum, unwindowed (the latest block itself at one block's length).
    const double *cadre = nullptr;
    std::vector<double> cadreLungi = {};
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
    // Per bin, sized for the FFT length the average was built with (the history for the blocks averaged).
    std::vector<double> istorie = {};
    std::vector<double> sume = {};
    std::vector<double> medie = {};
    std::vector<double> varf = std::vector<double>(NUMAR_BINURI_AFISATE);
    std::vector<double> putere = std::vector<double>(NUMAR_BINURI_AFISATE);  // the power spectrum drawn last
    std::vector<double> afisat = std::vector<double>(NUMAR_BINURI_AFISATE);  // the plots in dBFS
    std::vector<double> afisatVarf = std::vector<double>(NUMAR_BINURI_AFISATE);
};

CanalAnalizor canal1{ANALIZOR_GRAPH_CANAL1, ANALIZOR_CURSOR_Y_CANAL1, ANALIZOR_CURSOR_FRECVENTA_CANAL1,
                     ANALIZOR_LINLOG_CANAL1, ANALIZOR_DBFS_CANAL1, ANALIZOR_MEDIERE_CANAL1,
                     ANALIZOR_NUMAR_MEDIERI_CANAL1, ANALIZOR_BLOCURI_MEDIATE_CANAL1, ANALIZOR_RETINERE_VARF_CANAL1,
                     ANALIZOR_FRECVENTA_VARF_CANAL1, ANALIZOR_NIVEL_VARF_CANAL1, ANALIZOR_THD_CANAL1,
                     ANALIZOR_THD_DB_CANAL1, ANALIZOR_THDN_CANAL1, ANALIZOR_SNR_CANAL1, ANALIZOR_SINAD_CANAL1,
                     ANALIZOR_ENOB_CANAL1, bufferAchizCanal1, bufferAchizSpectruCanal1, &afisCanal1,
                     &linLogCanal1, &handleGraphAnalizorCanal1, 1};
CanalAnalizor canal2{ANALIZOR_GRAPH_CANAL2, ANALIZOR_CURSOR_Y_CANAL2, ANALIZOR_CURSOR_FRECVENTA_CANAL2,
                     ANALIZOR_LINLOG_CANAL2, ANALIZOR_DBFS_CANAL2, ANALIZOR_MEDIERE_CANAL2,
                     ANALIZOR_NUMAR_MEDIERI_CANAL2, ANALIZOR_BLOCURI_MEDIATE_CANAL2, ANALIZOR_RETINERE_VARF_CANAL2,
                     ANALIZOR_FRECVENTA_VARF_CANAL2, ANALIZOR_NIVEL_VARF_CANAL2, ANALIZOR_THD_CANAL2,
                     ANALIZOR_THD_DB_CANAL2, ANALIZOR_THDN_CANAL2, ANALIZOR_SNR_CANAL2, ANALIZOR_SINAD_CANAL2,
                     ANALIZOR_ENOB_CANAL2, bufferAchizCanal2, bufferAchizSpectruCanal2, &afisCanal2,
                     &linLogCanal2, &handleGraphAnalizorCanal2, 2};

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
    SetCtrlAttribute(analizor, canal.graph, ATTR_LOG_FLOOR, RezolutieBlocAchizitionat().podeaFS2);
    if (dbfs)
        SetGraphAxis(analizor, canal.graph, VAL_LEFT_YAXIS, RezolutieBlocAchizitionat().podeaDbfs, PLAFON_AXA_DBFS,
                     "Power (dBFS)");
    else
        SetAxisScalingMode(analizor, canal.graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0);
}

void Dimensioneaza(std::vector<double> &valori, size_t numar)
{
    if (valori.size() != numar)
        valori.assign(numar, 0.0);
}

// The averages' and the peak hold's room for `binuri` bins (and the linear average's history), made when
// they start afresh; false when there is no memory for the history.
bool DimensioneazaMediere(CanalAnalizor &canal, int binuri)
{
    const size_t numar = static_cast<size_t>(binuri);
    try {
        for (std::vector<double> *valori : {&canal.medie, &canal.varf, &canal.putere, &canal.afisat, &canal.afisatVarf})
            Dimensioneaza(*valori, numar);
        Dimensioneaza(canal.sume, 2 * numar);
        if (canal.mediere == AVERAGE_LINEAR)
            Dimensioneaza(canal.istorie, numar * static_cast<size_t>(canal.numarMedieri));
    } catch (const std::bad_alloc &) {
        canal.istorie = std::vector<double>();
        return false;
    }
    return true;
}

// Averages and holds the new spectrum of `lungime` points (each block, or each longer spectrum, once) and
// gives the power spectrum to draw.
const double *SpectruMasurat(CanalAnalizor &canal, int fereastra, int lungime)
{
    const int binuri = lungime / 2;
    const int mediere = CitesteInt(canal.controlMediere);
    const int numarMedieri = CitesteInt(canal.controlNumarMedieri);
    if (fereastra != canal.fereastra || mediere != canal.mediere || numarMedieri != canal.numarMedieri ||
        lungime != canal.lungime) {
        canal.fereastra = fereastra;
        canal.mediere = mediere;
        canal.numarMedieri = numarMedieri;
        canal.lungime = lungime;
        ReseteazaMediere(canal);
    }
    const bool incape = DimensioneazaMediere(canal, binuri);
    // A block is new when the recording delivered it, whatever it holds: a steady whole-period tone gives
    // blocks alike sample for sample, and each of them counts. A longer spectrum is new each time it is made.
    const bool blocNou = lungime != LUNGIME_BLOC || canal.ultimulBloc != numarBlocuriAchizitionate;
    canal.ultimulBloc = numarBlocuriAchizitionate;
    canal.blocNou = blocNou;

    const double *putere = canal.spectru;
    const bool mediat = incape && (mediere == AVERAGE_LINEAR || mediere == AVERAGE_EXPONENTIAL);
    if (mediat) {
        if (blocNou || canal.stareMediere.count == 0) {
            if (mediere == AVERAGE_LINEAR)
                AverageLinear(canal.spectru, binuri, numarMedieri, canal.istorie.data(), canal.sume.data(),
                              &canal.stareMediere, canal.medie.data());
            else
                AverageExponential(canal.spectru, binuri, numarMedieri, &canal.stareMediere, canal.medie.data());
        }
        putere = canal.medie.data();
    }
    SetCtrlVal(analizor, canal.controlBlocuriMediate, mediat ? canal.stareMediere.count : 0);
    const bool retinereVarf = CitesteInt(canal.controlRetinereVarf) != 0;
    if (retinereVarf && !canal.retinereVarfPornita)
        canal.blocuriVarf = 0;  // switched on: the hold starts afresh
    canal.retinereVarfPornita = retinereVarf;
    if (retinereVarf && (blocNou || canal.blocuriVarf == 0))
        HoldPeaks(putere, binuri, &canal.blocuriVarf, canal.varf.data());
    return putere;
}

// The tone's and its harmonics' powers from a least-squares fit of the frames of the spectrum (the tone found
// in the spectrum drawn), averaged over the spectra as the spectrum is; fitted once per block or spectrum.
void MasoaraArmonici(CanalAnalizor &canal, double binTon)
{
    if (canal.armoniciMasurate && !canal.blocNou)
        return;
    canal.armoniciMasurate = true;
    HarmonicFit armonici{};
    // A tone with no harmonic in the band (above a third of the rate, less a bin) has no THD to show.
    canal.armoniciValide = FitHarmonics(canal.cadre, canal.lungime, binTon, &armonici) == 0 && armonici.harmonics >= 2;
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

// The power of a full-scale sine's peak bin under a window: 0 dBFS.
double ReferintaFereastra(int fereastra)
{
    WindowFigures figuri{};
    GetWindowFigures(fereastra, &figuri);
    return figuri.coherentGain * figuri.coherentGain / 4;
}

// The strongest tone's frequency and level and its distortion figures, from the power spectrum drawn (THD
// from the harmonics fitted on the blocks); "---" in each where no tone stands above the noise.
void AfiseazaMasuratori(CanalAnalizor &canal, const double *putere, int fereastra)
{
    // The peak readouts show the distortion figures' own tone: the strongest past DC's main lobe.
    DistortionFigures distorsiuni{};
    if (MeasureDistortion(putere, canal.lungime / 2, fereastra, canal.lungime, &distorsiuni) != 0)
        return;
    const double referinta = ReferintaFereastra(fereastra);
    const double podea = RezolutieBlocAchizitionat().podeaDbfs;
    double nivel = podea;
    PowerToDecibels(&distorsiuni.fundamentalCentredPower, 1, referinta, podea, &nivel);
    const int citiri[] = {canal.controlFrecventaVarf, canal.controlNivelVarf, canal.controlThd, canal.controlThdDb,
                          canal.controlThdn, canal.controlSnr, canal.controlSinad, canal.controlEnob};
    if (!distorsiuni.toneAboveNoise || !(nivel > podea)) {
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
    const double frecventa = distorsiuni.fundamentalBin * RATA_ESANTIONARE / canal.lungime;
    SetCtrlVal(analizor, canal.controlFrecventaVarf, frecventa);
    SetCtrlVal(analizor, canal.controlNivelVarf, nivel);
    // The distortion a finer step lets the samples hold shows with as many more decimals.
    SetCtrlAttribute(analizor, canal.controlThd, ATTR_PRECISION, RezolutieBlocAchizitionat().zecimaleProcent);
    SetCtrlVal(analizor, canal.controlThd, thdCunoscut ? 100 * thd : FARA_VALOARE);
    SetCtrlVal(analizor, canal.controlThdDb, thdCunoscut ? std::max(-300.0, 20 * std::log10(thd)) : FARA_VALOARE);
    SetCtrlVal(analizor, canal.controlThdn, distorsiuni.thdPlusNDb);
    SetCtrlVal(analizor, canal.controlSnr, distorsiuni.snrDb);
    SetCtrlVal(analizor, canal.controlSinad, distorsiuni.sinadDb);
    SetCtrlVal(analizor, canal.controlEnob, distorsiuni.enob);
    char descriere[96];
    // Screen readers hear what the graph shows: the strongest tone's frequency and power.
    std::snprintf(descriere, sizeof descriere, "Peak %.2f Hz, %.2f dBFS (power %.4g full scale²)", frecventa, nivel,
                  distorsiuni.fundamentalCentredPower);
    SetCtrlAttribute(analizor, canal.graph, ATTR_ACCESSIBLE_DESCRIPTION, descriere);
}

// Where the graphs plot each bin of a spectrum longer than a block: bin k at k x 2048 / length, in the graphs'
// unit of a 2048-point bin. Kept for the length plotted last.
const double *AbscisaBinuri(int lungime)
{
    static std::vector<double> abscise;
    const size_t binuri = static_cast<size_t>(lungime / 2);
    if (abscise.size() != binuri) {
        abscise.resize(binuri);
        for (size_t k = 0; k < binuri; k++)
            abscise[k] = static_cast<double>(k) * LUNGIME_BLOC / lungime;
    }
    return abscise.data();
}

int DeseneazaPlot(const CanalAnalizor &canal, const double *y, int culoare)
{
    const int binuri = canal.lungimeDesenata / 2;
    if (canal.lungimeDesenata == LUNGIME_BLOC)
        return PlotY(analizor, canal.graph, y, binuri, VAL_DOUBLE, 0, 0, 0, 1, culoare);
    return PlotXY(analizor, canal.graph, AbscisaBinuri(canal.lungimeDesenata), y, binuri, VAL_DOUBLE, VAL_DOUBLE, 0, 0,
                  0, 1, culoare);
}

// Draws the spectrum (and the peak hold) in the units the power axis shows: `putere` holds the bins of a
// spectrum of lungimeDesenata points.
void Deseneaza(CanalAnalizor &canal, const double *putere, bool dbfs, int fereastra)
{
    const int binuri = canal.lungimeDesenata / 2;
    const bool retinereVarf = CitesteInt(canal.controlRetinereVarf) != 0 && canal.blocuriVarf > 0;
    if (putere != canal.putere.data())
        std::memcpy(canal.putere.data(), putere, sizeof(double) * static_cast<size_t>(binuri));
    const double *desen = putere;
    const double *desenVarf = canal.varf.data();
    if (dbfs) {
        const double referinta = ReferintaFereastra(fereastra);
        const double podea = RezolutieBlocAchizitionat().podeaDbfs;
        PowerToDecibels(putere, binuri, referinta, podea, canal.afisat.data());
        PowerToDecibels(canal.varf.data(), binuri, referinta, podea, canal.afisatVarf.data());
        desen = canal.afisat.data();
        desenVarf = canal.afisatVarf.data();
    }
    DeleteGraphPlot(analizor, canal.graph, *canal.handleGraph, 1);
    if (canal.handleVarf > 0)
        DeleteGraphPlot(analizor, canal.graph, canal.handleVarf, 1);
    canal.handleVarf = -1;
    *canal.handleGraph = DeseneazaPlot(canal, desen, VAL_YELLOW);
    if (retinereVarf)
        canal.handleVarf = DeseneazaPlot(canal, desenVarf, CULOARE_RETINERE_VARF);
    canal.dbfsDesenat = dbfs;
}

// Redraws a channel's spectrum from its work buffer when it holds a new one (`nou`: always, at one block's
// length, where the latest block is transformed at every tick) unless the channel is frozen; its cursor
// readout follows the cursor either way. A frozen channel keeps what it shows, as does one whose next longer
// spectrum is not due yet; either is redrawn only when the power axis changes units.
void AfiseazaSpectru(CanalAnalizor &canal, int fereastra, int lungime, bool nou, long long primulCadru)
{
    const bool dbfs = CitesteInt(canal.controlDbfs) != 0;
    SeteazaScala(canal, dbfs);
    if (*canal.afis == 0 && nou) {
        Spectrum(canal.spectru, lungime);
        const double *putere = SpectruMasurat(canal, fereastra, lungime);
        canal.lungimeDesenata = lungime;
        canal.primulCadruDesenat = primulCadru;
        Deseneaza(canal, putere, dbfs, fereastra);
        AfiseazaMasuratori(canal, putere, fereastra);
        if (canal.blocNou)
            AdaugaLaSpectrograma(canal.numar, putere, lungime / 2, lungime,
                                 primulCadru < 0 ? PozitieFlux() : primulCadru + lungime);
    } else if (dbfs != canal.dbfsDesenat) {
        Deseneaza(canal, canal.putere.data(), dbfs, canal.fereastra);
    }
    double x = 0.0;
    double y = 0.0;
    GetGraphCursor(analizor, canal.graph, 1, &x, &y);
    // The cursor's power in the graph's units, to 3 significant digits; in dBFS to 0.01 dB at most, as the
    // other levels (so -0.001234 dBFS reads 0.00 dBFS).
    SetCtrlAttribute(analizor, canal.controlY, ATTR_UNIT, canal.dbfsDesenat ? " dBFS" : " FS²");
    SetCtrlVal(analizor, canal.controlY, canal.dbfsDesenat ? std::round(y * 100) / 100 + 0.0 : y);
    SetCtrlVal(analizor, canal.controlFrecventa, x * RATA_ESANTIONARE / LUNGIME_BLOC);
    AfiseazaMarkere(canal.graph == ANALIZOR_GRAPH_CANAL2 ? 2 : 1,
                    SpectruMarkere{canal.putere.data(), canal.lungimeDesenata / 2, canal.lungimeDesenata,
                                   RATA_ESANTIONARE / canal.lungimeDesenata,
                                   static_cast<double>(LUNGIME_BLOC) / canal.lungimeDesenata, canal.fereastra,
                                   canal.dbfsDesenat});
}

// The first frame of the next spectrum longer than a block when the recording holds all its frames now,
// else -1. Successive spectra start half a length apart; after a change of length, or frames lost, the next
// one takes the latest frames of the run held (or waits for the run to grow long enough). A display that
// fell behind by more than a spectrum goes on from the latest one due.
long long UrmatorulSpectruLung(int lungime)
{
    static long long urmatorulInceput = -1;
    static int lungimeUrmarita = 0;
    if (RezervaFlux() != 0)
        return -1;
    const long long capat = PozitieFlux();
    const long long primul = InceputContiguuFlux();
    const int pas = lungime / 2;
    if (lungime != lungimeUrmarita || urmatorulInceput < primul) {
        lungimeUrmarita = lungime;
        urmatorulInceput = std::max(primul, capat - lungime);
    }
    if (urmatorulInceput + lungime > capat)
        return -1;
    urmatorulInceput += (capat - lungime - urmatorulInceput) / pas * pas;
    const long long inceput = urmatorulInceput;
    urmatorulInceput += pas;
    return inceput;
}

// A channel's work buffer gets the frames of its next spectrum, windowed; false when the recording does not
// hold them.
bool PregatesteCadre(CanalAnalizor &canal, long long inceput, int lungime, int fereastra)
{
    if (inceput < 0 || *canal.afis != 0)
        return false;
    try {
        Dimensioneaza(canal.cadreLungi, static_cast<size_t>(lungime));
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (CitesteFlux(canal.numar, inceput, lungime, canal.cadreLungi.data()) != 0)
        return false;
    canal.cadre = canal.cadreLungi.data();
    Copy1D(canal.cadre, lungime, canal.spectru);
    ApplyWindow(canal.spectru, lungime, fereastra);
    return true;
}

} // namespace

double ReferintaDbfs(void) { return ReferintaFereastra(CitesteInt(ANALIZOR_FEREASTRA)); }

const double *SpectruAfisat(int numarCanal, int *dbfs)
{
    const CanalAnalizor &canal = numarCanal == 2 ? canal2 : canal1;
    *dbfs = canal.dbfsDesenat ? 1 : 0;
    if (*canal.handleGraph <= 0)
        return nullptr;
    return canal.dbfsDesenat ? canal.afisat.data() : canal.putere.data();
}

int LungimeFftAnalizor(void)
{
    int index = 0;
    if (analizor > 0)
        GetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, &index);
    return LUNGIME_BLOC << std::clamp(index, 0, NUMAR_LUNGIMI_FFT - 1);
}

int LungimeSpectruAfisat(int numarCanal)
{
    return (numarCanal == 2 ? canal2 : canal1).lungimeDesenata;
}

int BinuriAfisate(int numarCanal)
{
    return LungimeSpectruAfisat(numarCanal) / 2;
}

double HzPeBinAfisat(int numarCanal)
{
    return RATA_ESANTIONARE / LungimeSpectruAfisat(numarCanal);
}

long long PrimulCadruAfisat(int numarCanal)
{
    return (numarCanal == 2 ? canal2 : canal1).primulCadruDesenat;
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
    ArataRezolutia(analizor, ANALIZOR_REZOLUTIE, RezolutieAleasa());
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
    const int lungime = LungimeFftAnalizor();
    PregatesteSpectrograme();
    bool nou1 = true;
    bool nou2 = true;
    long long primulCadru = -1;
    if (lungime == LUNGIME_BLOC) {
        Copy1D(bufferAchizCanal1, LUNGIME_BLOC, bufferAchizSpectruCanal1);
        Copy1D(bufferAchizCanal2, LUNGIME_BLOC, bufferAchizSpectruCanal2);
        ApplyWindow(bufferAchizSpectruCanal1, LUNGIME_BLOC, fereastra);
        ApplyWindow(bufferAchizSpectruCanal2, LUNGIME_BLOC, fereastra);
        canal1.cadre = canal1.bloc;
        canal2.cadre = canal2.bloc;
    } else {
        primulCadru = UrmatorulSpectruLung(lungime);
        nou1 = PregatesteCadre(canal1, primulCadru, lungime, fereastra);
        nou2 = PregatesteCadre(canal2, primulCadru, lungime, fereastra);
    }
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL1, ATTR_X_LOG, axaLogaritmica);
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL2, ATTR_X_LOG, axaLogaritmica);
    AfiseazaSpectru(canal1, fereastra, lungime, nou1, primulCadru);
    AfiseazaSpectru(canal2, fereastra, lungime, nou2, primulCadru);
    AfiseazaReferinteSpectre();
    AfiseazaSpectrograme();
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

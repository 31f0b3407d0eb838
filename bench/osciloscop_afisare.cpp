// The oscilloscope's screen (see osciloscop_afisare.h). Each channel is drawn against time in ms (µs below
// 0.1 ms per division) over the 2048 / zoom samples its zoom asks for, so every trace spans the graph's
// 10 divisions; where the two channels differ in span or vertical scale, channel 2 has its own axis at the
// top or right, so the grid and both readouts agree. With every new control at its default (trigger Off,
// 0.3 FS per division, position 0, both channels on) the picture is the block from its first sample.
#include "osciloscop_afisare.h"

#include "calibrare.h"
#include "general.h"
#include "flux_achizitie.h"
#include "measurements.h"
#include "min_max_envelope.h"
#include "osciloscop.h"
#include "osciloscop_baza_timp.h"
#include "osciloscop_export.h"
#include "osciloscop_math.h"
#include "osciloscop_referinte.h"
#include "rezolutie.h"
#include "trace_math.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int DIVIZIUNI_ORIZONTALE = 10;
constexpr int DIVIZIUNI_VERTICALE = 8;
// Block length times 1000 ms per second: the block's span in ms is this over the sample rate.
constexpr double LUNGIME_BLOC_MS = 2048000.0;
// Full scale per vertical division, by ring item: the whole input (±1.2 FS), then 1-2-5 steps.
constexpr double SCALE_VERTICALE[] = {0.3, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};
constexpr int NUMAR_SCALE = sizeof(SCALE_VERTICALE) / sizeof(SCALE_VERTICALE[0]);
// Auto draws an untriggered trace once no trigger has come for this long.
constexpr std::chrono::milliseconds ASTEPTARE_AUTO{100};
// The trigger point 10 % into the screen, when that position is chosen.
constexpr double FRACTIUNE_PRE_DECLANSARE = 0.1;
constexpr int MARCAJ_NIVEL = 1;
// A screen of more samples than twice this is drawn as the lowest and highest sample of each of this many
// columns (peak detect): more columns than a graph is pixels wide, so each pixel column still shows the
// extremes of the samples it covers, and a spike one sample wide stays in sight.
constexpr int COLOANE_DETECTIE_VARFURI = 2048;

enum ModDeclansare { DECLANSARE_OFF, DECLANSARE_AUTO, DECLANSARE_NORMAL, DECLANSARE_SINGLE };

struct SetariCanal {
    double zoom;
    double scala;    // FS per division
    double pozitie;  // divisions the trace is raised by
    int pornit;
};

// The trigger's state between display ticks.
int modDeclansareAnterior = DECLANSARE_OFF;
int declansareArmata = 0;
std::chrono::steady_clock::time_point ultimaDeclansare;

// A level in full scale as it is shown, never "-0.000".
double NivelAratat(double fs)
{
    return std::fabs(fs) < 0.5 * std::pow(10.0, -RezolutieBlocAchizitionat().zecimaleFS) ? 0.0 : fs;
}

std::string TextFS(double fs, const char *unitate = "FS")
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f %s", RezolutieBlocAchizitionat().zecimaleFS, NivelAratat(fs), unitate);
    return text;
}

// A cursor readout's level: FS, and volts beside it when the channel's input is calibrated.
std::string TextNivel(double fs, int canal) { return TextFS(fs) + TextVolti(DIRECTIE_INTRARE, canal, NivelAratat(fs)); }

// A measured level: volts in place of FS when the channel's input is calibrated, so the measurements keep
// the width their room is made for (both units side by side would widen them and narrow the graph).
std::string TextNivelMasurat(double fs, int canal)
{
    const double volti = VoltiPeFS(DIRECTIE_INTRARE, canal);
    return volti > 0.0 ? TextSemnificativ(NivelAratat(fs) * volti, "V") : TextFS(fs);
}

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

SetariCanal CitesteSetari(int controlZoom, int controlScala, int controlPozitie, int controlPornit)
{
    SetariCanal setari{1.0, SCALE_VERTICALE[0], 0.0, 1};
    int scala = 0;
    GetCtrlVal(osciloscop, controlZoom, &setari.zoom);
    GetCtrlVal(osciloscop, controlScala, &scala);
    GetCtrlVal(osciloscop, controlPozitie, &setari.pozitie);
    GetCtrlVal(osciloscop, controlPornit, &setari.pornit);
    // A step of the time base sets both channels' zoom; else each channel's own control does.
    const double zoomBaza = ZoomBazaTimp();
    setari.zoom = zoomBaza > 0.0 ? zoomBaza : ZoomAplicat(setari.zoom);
    setari.scala = ScalaVerticala(scala);
    return setari;
}

SetariCanal SetariCanal1()
{
    return CitesteSetari(OSCILOSCOP_ZOOM_CANAL1, OSCILOSCOP_SCALA_CANAL1, OSCILOSCOP_POZITIE_CANAL1,
                         OSCILOSCOP_PORNIT_CANAL1);
}

SetariCanal SetariCanal2()
{
    return CitesteSetari(OSCILOSCOP_ZOOM_CANAL2, OSCILOSCOP_SCALA_CANAL2, OSCILOSCOP_POZITIE_CANAL2,
                         OSCILOSCOP_PORNIT_CANAL2);
}

double EsantioaneEcran(const SetariCanal &setari) { return EsantioaneLaZoom(setari.zoom); }

// Milliseconds per division, as the time-per-division readout shows it.
double MsPeDiviziune(const SetariCanal &setari)
{
    return LUNGIME_BLOC_MS / (RATA_ESANTIONARE * (DIVIZIUNI_ORIZONTALE * setari.zoom));
}

// An axis in µs when a division is under 0.1 ms, in s from 100 ms, else in ms: the factor from seconds and
// the unit's name.
double FactorTimp(const SetariCanal &setari, const char *&unitate)
{
    const double ms = MsPeDiviziune(setari);
    unitate = ms < 0.1 ? "µs" : ms < 100.0 ? "ms" : "s";
    return ms < 0.1 ? 1e6 : ms < 100.0 ? 1e3 : 1.0;
}

void AxaTimp(int axa, const SetariCanal &setari, const char *nume)
{
    const char *unitate = nullptr;
    const double factor = FactorTimp(setari, unitate);
    const std::string titlu = std::string(nume) + " (" + unitate + ")";
    SetGraphAxis(osciloscop, OSCILOSCOP_GRAPH, axa, 0.0, EsantioaneEcran(setari) / RATA_ESANTIONARE * factor,
                 titlu.c_str());
}

void AxaVerticala(int axa, const SetariCanal &setari, const char *nume)
{
    const double jumatate = DIVIZIUNI_VERTICALE / 2.0;
    SetGraphAxis(osciloscop, OSCILOSCOP_GRAPH, axa, (-jumatate - setari.pozitie) * setari.scala,
                 (jumatate - setari.pozitie) * setari.scala, nume);
}

// A channel's samples as the trigger and the drawing see them: the blocks held that follow one another
// without a gap up to the latest (one to three, or for a screen longer than a block as many as the
// recording's ring holds), the latest starting at `inceputBloc`. `primulNumar` numbers
// the first of them among every sample recorded, so a crossing keeps its number from tick to tick.
struct EsantioaneCanal {
    const double *x;
    int numar;
    int inceputBloc;
    double primulNumar;
};

// Where each channel's contiguous blocks are put side by side, the crossings found in them, and the points
// of a trace: kept from tick to tick, so a tick allocates nothing.
constexpr int BLOCURI_ALATURATE = 3;
double alaturateCanal1[BLOCURI_ALATURATE * LUNGIME_BLOC];
double alaturateCanal2[BLOCURI_ALATURATE * LUNGIME_BLOC];
std::vector<double> treceri;
std::vector<double> timpTrasat;
std::vector<double> valoriTrasate;

EsantioaneCanal Esantioane(const double *antepenultim, const double *anterior, const double *ultimul,
                           double *alaturate)
{
    const int blocuri = !blocAchizContiguu ? 1 : blocAnteriorContiguu ? 3 : 2;
    const double primul = (static_cast<double>(numarBlocuriAchizitionate) - blocuri) * LUNGIME_BLOC;
    if (blocuri == 1)
        return {ultimul, LUNGIME_BLOC, 0, primul};
    double *capat = alaturate;
    if (blocuri == 3)
        capat = std::copy(antepenultim, antepenultim + LUNGIME_BLOC, capat);
    capat = std::copy(anterior, anterior + LUNGIME_BLOC, capat);
    std::copy(ultimul, ultimul + LUNGIME_BLOC, capat);
    return {alaturate, blocuri * LUNGIME_BLOC, (blocuri - 1) * LUNGIME_BLOC, primul};
}

// Both channels' samples from the recording's frames kept in the ring, enough for a screen of `ecran`
// samples whose crossing may lie as far back as the blocks a busy display takes at once, copied in one
// piece each (the ring wraps).
std::vector<double> istoricCanal1;
std::vector<double> istoricCanal2;

void EsantioaneDinIstoric(double ecran, EsantioaneCanal &canal1, EsantioaneCanal &canal2)
{
    const int cadre = static_cast<int>(std::ceil(ecran)) + (BLOCURI_IN_COADA + 1) * LUNGIME_BLOC;
    PastreazaFlux(cadre);
    const long long capat = PozitieFlux();
    const long long inceput = std::max(InceputContiguuFlux(), capat - cadre);
    int n = static_cast<int>(capat - inceput);
    istoricCanal1.resize(static_cast<size_t>(std::max(n, 1)));
    istoricCanal2.resize(static_cast<size_t>(std::max(n, 1)));
    if (CitesteFlux(1, inceput, n, istoricCanal1.data()) != 0 || CitesteFlux(2, inceput, n, istoricCanal2.data()) != 0)
        n = 0;
    // Numbered as the blocks are counted, so a crossing's number matches the trigger's arming.
    const double primul = static_cast<double>(numarBlocuriAchizitionate) * LUNGIME_BLOC - n;
    canal1 = {istoricCanal1.data(), n, n - LUNGIME_BLOC, primul};
    canal2 = {istoricCanal2.data(), n, n - LUNGIME_BLOC, primul};
}

// The number of the last trigger point drawn, or the one before which an armed Single trigger does not
// look: crossings up to it have had their trace.
double ultimaDeclansareDesenata = -HUGE_VAL;

double InceputulBloculuiUltim() { return (numarBlocuriAchizitionate - 1.0) * LUNGIME_BLOC; }

enum RezultatCautare { FARA_DECLANSARE, DECLANSARE_GASITA, DECLANSARE_ASTEAPTA };

// Looks for a trigger point among the source's crossings not drawn yet: the first one (`prima`, a Single
// trigger's), else the latest whose screen is whole within the samples held. A screen of `esantioane` puts
// the point 10 % in when that position is asked for and the samples before it exist, else at the left edge.
// A crossing whose screen reaches past the samples held waits for the blocks that follow it:
// DECLANSARE_ASTEAPTA, when no crossing has its whole screen.
int CautaDeclansare(const EsantioaneCanal &sursa, double nivel, int panta, double esantioane, int preDeclansare,
                    int prima, double *punct, double *fractiune)
{
    const int n = sursa.numar;
    const double *x = sursa.x;
    if (n < 2)
        return FARA_DECLANSARE;
    if (treceri.size() < static_cast<size_t>(n))
        treceri.resize(static_cast<size_t>(n));
    double minim = 0.0;
    double maxim = 0.0;
    BlockExtremes(x, n, &minim, &maxim);
    // A tenth of the swing, and at least half a step of the samples, keeps noise from re-triggering.
    const double histerezis = std::fmax((maxim - minim) / 10.0, 0.5 / RezolutieBlocAchizitionat().capatScala);
    int numar = 0;
    LevelCrossings(x, n, nivel, panta, histerezis, treceri.data(), n, &numar);
    const double inainte = preDeclansare ? FRACTIUNE_PRE_DECLANSARE * esantioane : 0.0;
    int rezultat = FARA_DECLANSARE;
    for (int k = 0; k < numar; k++) {
        const double p = treceri[k];
        // Half a sample: the same crossing, numbered again from other blocks, is never taken for a new one.
        if (sursa.primulNumar + p <= ultimaDeclansareDesenata + 0.5)
            continue;
        const double f = p >= inainte && preDeclansare ? FRACTIUNE_PRE_DECLANSARE : 0.0;
        if (p + (1.0 - f) * esantioane > n - 1.0) {
            if (rezultat == FARA_DECLANSARE)
                rezultat = DECLANSARE_ASTEAPTA;
            if (prima)
                break;
            continue;
        }
        *punct = p;
        *fractiune = f;
        rezultat = DECLANSARE_GASITA;
        if (prima)
            break;
    }
    return rezultat;
}

// The measurements readout of `n` samples of a channel (`canal` 1 or 2: in its calibrated units), or of the
// math trace (`unitateMath`), and its frequency alone for the graph's description. A channel's levels in
// more decimals than 8 bits give (16-bit FS) put the duty cycle on a line of its own, so the readout keeps
// the width of the column beside the screen.
std::string TextMasuratori(const double *buffer, int n, int canal, const char *unitateMath,
                           std::string &frecventaMasurata)
{
    const auto nivel = [&](double valoare) {
        return unitateMath ? TextFS(valoare, unitateMath) : TextNivelMasurat(valoare, canal);
    };
    WaveformMeasurements m{};
    MeasureWaveformWithStep(buffer, n, RATA_ESANTIONARE, 1.0 / RezolutieBlocAchizitionat().capatScala, &m);
    char hz[32] = "no frequency";
    if (m.hasPeriod)
        std::snprintf(hz, sizeof hz, "%.2f Hz", m.frequency);
    frecventaMasurata = hz;
    char frecventa[64] = "f ---  T ---";
    if (m.hasPeriod)
        std::snprintf(frecventa, sizeof frecventa, "f %.2f Hz  T %.4f ms", m.frequency, m.period * 1e3);
    char durata[32] = "duty ---";
    if (m.hasDuty)
        std::snprintf(durata, sizeof durata, "duty %.1f %%", m.duty);
    const bool dutyPeLinieProprie =
        !unitateMath && RezolutieBlocAchizitionat().zecimaleFS > RezolutieDe(8).zecimaleFS;
    return std::string(frecventa) + "\nVpp " + nivel(m.peakToPeak) + "  mean " + nivel(m.mean) + "\nRMS " +
           nivel(m.rmsTotal) + "  AC " + nivel(m.rmsAC) + (dutyPeLinieProprie ? "\n" : "  ") + durata;
}

// What the trigger decides for this tick: whether to draw, where the trigger point is (in samples, and as
// the fraction of the screen before it) and the state to show; in roll mode there is no trigger and the
// screen ends at the latest sample.
struct Declansare {
    int deseneaza;
    int declansat;
    double punct;
    double fractiune;
    const char *stare;
    int rulare;
};

// The samples a screen shows, from `primul` to `capat` (within those held), with the screen's left edge at
// sample `inceput` (a fraction of a sample before `primul` when triggered), and the samples its
// measurements are taken from: the block holding the trigger point (the latest, untriggered), or every
// sample of a screen longer than a block.
struct Ecran {
    double inceput;
    int primul;
    int capat;
    int masuratPrimul;
    int masuratNumar;
};

// Untriggered up to a block, the first trunc(2048 / zoom) samples of the latest block; rolling, the latest
// samples, the newest at the right edge; untriggered and longer, the latest whole screen of the recording,
// screens following one another from its first frame, each shown until the next is whole (until one is,
// the one being recorded, from its place). Triggered, the samples within the screen that puts the trigger
// point the trigger's fraction in.
Ecran EcranCanal(const EsantioaneCanal &canal, const SetariCanal &setari, const Declansare &declansare)
{
    const double esantioane = EsantioaneEcran(setari);
    const double lungime = std::trunc(esantioane);
    Ecran ecran{static_cast<double>(canal.inceputBloc), 0, 0, canal.inceputBloc, LUNGIME_BLOC};
    if (declansare.declansat) {
        ecran.inceput = declansare.punct - declansare.fractiune * esantioane;
        ecran.primul = std::max(0, static_cast<int>(std::ceil(ecran.inceput)));
        ecran.capat = static_cast<int>(std::floor(ecran.inceput + esantioane));
        ecran.masuratPrimul =
            std::min(canal.inceputBloc, static_cast<int>(declansare.punct) / LUNGIME_BLOC * LUNGIME_BLOC);
    } else {
        if (declansare.rulare) {
            ecran.inceput = canal.numar - lungime;
        } else if (esantioane > LUNGIME_BLOC) {
            const double sfarsit = std::floor((canal.primulNumar + canal.numar) / lungime) * lungime;
            ecran.inceput = (sfarsit - lungime >= canal.primulNumar ? sfarsit - lungime : sfarsit) - canal.primulNumar;
        }
        ecran.primul = std::max(0, static_cast<int>(ecran.inceput));
        ecran.capat = static_cast<int>(ecran.inceput + lungime) - 1;
    }
    ecran.capat = std::min(ecran.capat, canal.numar - 1);
    if (esantioane > LUNGIME_BLOC || declansare.rulare) {
        ecran.masuratPrimul = ecran.primul;
        ecran.masuratNumar = ecran.capat - ecran.primul + 1;
    }
    return ecran;
}

// Plots the screen's samples of `x` against time on the given axes, each value v drawn at a * v + b of the
// y axis, and keeps what is drawn as the screen's trace `traseu` (a reference may store it). A screen of
// many samples is drawn as its peak-detect envelope, which ends at the screen's last sample (the newest
// one, rolling) whatever the last column's extremes.
void Traseaza(int traseu, const double *x, const Ecran &ecran, const SetariCanal &setari, double a, double b,
              int axaX, int axaY, int culoare)
{
    const char *unitate = nullptr;
    const double pas = FactorTimp(setari, unitate) / RATA_ESANTIONARE;
    Curba &afisat = TraseuAfisat(traseu);
    afisat.x.clear();
    afisat.y.clear();
    timpTrasat.clear();
    valoriTrasate.clear();
    // The samples drawn, by their index among those held.
    const int numar = ecran.capat - ecran.primul + 1;
    if (numar > 2 * COLOANE_DETECTIE_VARFURI) {
        afisat.x.resize(2 * COLOANE_DETECTIE_VARFURI);
        afisat.y.resize(2 * COLOANE_DETECTIE_VARFURI);
        int puncte = 0;
        MinMaxEnvelope(x + ecran.primul, numar, COLOANE_DETECTIE_VARFURI, afisat.x.data(), afisat.y.data(),
                       &puncte);
        afisat.x.resize(static_cast<size_t>(puncte));
        afisat.y.resize(static_cast<size_t>(puncte));
        if (afisat.x.back() != numar - 1) {
            afisat.x.push_back(numar - 1);
            afisat.y.push_back(x[ecran.capat]);
        }
        for (double &t : afisat.x)
            t += ecran.primul;
    } else {
        afisat.x.resize(static_cast<size_t>(std::max(numar, 0)));
        afisat.y.resize(afisat.x.size());
        for (int k = 0; k < numar; k++) {
            afisat.x[k] = ecran.primul + k;
            afisat.y[k] = x[ecran.primul + k];
        }
    }
    // Filled by index, not appended to: the loop runs over every sample of every block drawn.
    const size_t trasate = afisat.x.size();
    timpTrasat.resize(trasate);
    valoriTrasate.resize(trasate);
    for (size_t k = 0; k < trasate; k++) {
        const double esantion = afisat.x[k] - ecran.inceput;
        afisat.x[k] = esantion / RATA_ESANTIONARE;
        timpTrasat[k] = esantion * pas;
        valoriTrasate[k] = a * afisat.y[k] + b;
    }
    const int plot = PlotXY(osciloscop, OSCILOSCOP_GRAPH, timpTrasat.data(), valoriTrasate.data(),
                            static_cast<int>(timpTrasat.size()), VAL_DOUBLE, VAL_DOUBLE, 0, 0, 0, 1, culoare);
    if (plot > 0)
        SetPlotAxes(osciloscop, OSCILOSCOP_GRAPH, plot, axaX, axaY);
}

// Draws one channel's screen against time from its left edge, on the given axes, and shows its readouts.
// Returns what the graph's description says of the channel.
std::string AfiseazaCanal(const char *nume, const EsantioaneCanal &canal, const SetariCanal &setari,
                          const Declansare &declansare, int axaX, int axaY, int culoare, double frecventa,
                          int controlFrecventa, int controlTimpDiv, int controlMasuratori)
{
    SetCtrlVal(osciloscop, controlFrecventa, frecventa);
    SetCtrlVal(osciloscop, controlTimpDiv, MsPeDiviziune(setari));
    if (!setari.pornit) {
        SetCtrlVal(osciloscop, controlMasuratori, "Channel off");
        return std::string(nume) + " off";
    }
    const Ecran ecran = EcranCanal(canal, setari, declansare);
    Traseaza(controlMasuratori == OSCILOSCOP_MASURATORI_CANAL1 ? TRASEU_CANAL1 : TRASEU_CANAL2, canal.x, ecran,
             setari, 1.0, 0.0, axaX, axaY, culoare);
    std::string frecventaMasurata;
    const int numarCanal = controlMasuratori == OSCILOSCOP_MASURATORI_CANAL1 ? 1 : 2;
    SetCtrlVal(osciloscop, controlMasuratori,
               TextMasuratori(canal.x + ecran.masuratPrimul, ecran.masuratNumar, numarCanal, nullptr,
                              frecventaMasurata)
                   .c_str());
    return std::string(nume) + " " + frecventaMasurata;
}

// Where the math trace is drawn: over channel 1's time axis, a value v, at math.pozitie + v / math.scala
// divisions, at (divisions - pozitie1) * scala1 on channel 1's vertical axis.
AxeTraseu AxeMath(const SetariCanal &setari1, const SetariMath &math)
{
    const char *unitate = nullptr;
    return {VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS, FactorTimp(setari1, unitate), setari1.scala / math.scala,
            (math.pozitie - setari1.pozitie) * setari1.scala};
}

// The math trace of the samples held, kept from tick to tick as the channels' are, and its measurements.
std::vector<double> mathAlaturate;
std::string masuratoriMath = "Math off";

// The math trace's readout: its measurements, then what the cursors read on it.
void AfiseazaTextMath(const std::string &cursoare)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MASURATORI_MATH, (masuratoriMath + cursoare).c_str());
}

// The math trace of both channels' samples held, over channel 1's screen and time axis, each value drawn
// where its own scale and position put it on channel 1's vertical axis; its measurements from the block
// channel 1's are taken from. Returns what the graph's description says of it ("" when it is off).
std::string AfiseazaMath(const EsantioaneCanal &canal1, const EsantioaneCanal &canal2, const SetariCanal &setari1,
                         const Declansare &declansare)
{
    const SetariMath math = CitesteSetariMath();
    if (!math.pornit) {
        masuratoriMath = "Math off";
        AfiseazaTextMath("");
        return "";
    }
    // Both channels hold the same blocks, so their samples pair up index for index.
    mathAlaturate.resize(static_cast<size_t>(std::max(canal1.numar, 1)));
    CalculeazaMath(math, canal1.x, canal2.x, canal1.numar, mathAlaturate.data());
    const EsantioaneCanal esantioane{mathAlaturate.data(), canal1.numar, canal1.inceputBloc, canal1.primulNumar};
    const Ecran ecran = EcranCanal(esantioane, setari1, declansare);
    const AxeTraseu axe = AxeMath(setari1, math);
    Traseaza(TRASEU_MATH, esantioane.x, ecran, setari1, axe.a, axe.b, VAL_BOTTOM_XAXIS,
             VAL_LEFT_YAXIS, CULOARE_MATH);
    std::string frecventaMasurata;
    masuratoriMath = TextMasuratori(esantioane.x + ecran.masuratPrimul, ecran.masuratNumar, 0, UnitateMath(math),
                                    frecventaMasurata);
    AfiseazaTextMath("");
    return std::string(", math ") + NumeMath(math) + " " + frecventaMasurata;
}

// `esantioane`: the longest screen drawn, so every trace drawn from the trigger point is whole.
Declansare Declanseaza(double esantioane, const EsantioaneCanal &sursa)
{
    int mod = DECLANSARE_OFF;
    GetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, &mod);
    const auto acum = std::chrono::steady_clock::now();
    if (mod != modDeclansareAnterior) {
        declansareArmata = mod == DECLANSARE_SINGLE;
        // Single catches a crossing from the latest block on; the other modes take any not drawn yet.
        ultimaDeclansareDesenata = mod == DECLANSARE_SINGLE ? InceputulBloculuiUltim() - 1.0 : -HUGE_VAL;
        ultimaDeclansare = acum;
        modDeclansareAnterior = mod;
    }
    if (mod == DECLANSARE_OFF)
        return {1, 0, 0.0, 0.0, "", 0};
    if (mod == DECLANSARE_SINGLE && !declansareArmata)
        return {0, 0, 0.0, 0.0, "Stopped", 0};

    int panta = SLOPE_RISING;
    int preDeclansare = 0;
    double nivel = 0.0;
    GetCtrlVal(osciloscop, OSCILOSCOP_PANTA_DECLANSARE, &panta);
    GetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, &nivel);
    GetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, &preDeclansare);
    Declansare gasita{1, 1, 0.0, 0.0, "Trig'd", 0};
    const int rezultat = CautaDeclansare(sursa, nivel, panta == 1 ? SLOPE_FALLING : SLOPE_RISING, esantioane,
                                         preDeclansare, mod == DECLANSARE_SINGLE, &gasita.punct, &gasita.fractiune);
    if (rezultat == DECLANSARE_GASITA) {
        ultimaDeclansare = acum;
        ultimaDeclansareDesenata = sursa.primulNumar + gasita.punct;
        if (mod == DECLANSARE_SINGLE) {
            declansareArmata = 0;
            gasita.stare = "Stopped";
        }
        return gasita;
    }
    if (rezultat == DECLANSARE_ASTEAPTA) {
        // A crossing came; its screen is drawn once the blocks after it are in.
        ultimaDeclansare = acum;
        return {0, 0, 0.0, 0.0, mod == DECLANSARE_SINGLE ? "Armed" : "Trig'd", 0};
    }
    if (mod == DECLANSARE_AUTO && acum - ultimaDeclansare >= ASTEPTARE_AUTO)
        return {1, 0, 0.0, 0.0, "Auto", 0};
    return {0, 0, 0.0, 0.0, mod == DECLANSARE_SINGLE ? "Armed" : "Waiting", 0};
}

// The time between the vertical cursors and its inverse; `canal` names the channel ("" when both share it).
std::string TextInterval(double secunde, const char *canal)
{
    char text[80];
    if (secunde <= 0.0)
        std::snprintf(text, sizeof text, "Δt%s 0.000 ms\n1/Δt%s ---", canal, canal);
    else if (secunde < 1e-3)
        std::snprintf(text, sizeof text, "Δt%s %.1f µs\n1/Δt%s %.1f Hz", canal, secunde * 1e6, canal, 1.0 / secunde);
    else
        std::snprintf(text, sizeof text, "Δt%s %.3f ms\n1/Δt%s %.2f Hz", canal, secunde * 1e3, canal, 1.0 / secunde);
    return text;
}

}  // namespace

double ScalaVerticala(int item) { return SCALE_VERTICALE[item >= 0 && item < NUMAR_SCALE ? item : 0]; }

void AfiseazaCitireCursoare(void)
{
    int vizibile = 0;
    int modXY = 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_CURSOARE, &vizibile);
    GetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, &modXY);
    SetCtrlAttribute(osciloscop, OSCILOSCOP_GRAPH, ATTR_MEASURE_CURSORS, vizibile);
    if (!vizibile) {
        SetCtrlVal(osciloscop, OSCILOSCOP_CITIRE_CURSOARE, "");
        AfiseazaTextMath("");
        return;
    }
    const SetariCanal canal1 = SetariCanal1();
    const SetariCanal canal2 = SetariCanal2();
    double x[GraphCursorsCount + 1] = {};
    double y[GraphCursorsCount + 1] = {};
    for (int cursor = 1; cursor <= GraphCursorsCount; cursor++)
        GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, cursor, &x[cursor], &y[cursor]);
    const double orizontal = std::fabs(x[2] - x[1]);
    const double vertical = std::fabs(y[4] - y[3]);
    std::string text;
    if (modXY) {
        // Both cursor pairs measure levels: channel 1 across, channel 2 up.
        text = "ΔV1 " + TextNivel(orizontal, 1) + "\nΔV2 " + TextNivel(vertical, 2);
    } else {
        const char *unitate = nullptr;
        const double secunde = orizontal / FactorTimp(canal1, unitate);
        const bool timpComun = canal1.zoom == canal2.zoom;
        text = TextInterval(secunde, timpComun ? "" : "1");
        if (!timpComun)
            text += "\n" + TextInterval(secunde * canal1.zoom / canal2.zoom, "2");
        text += "\nΔV1 " + TextNivel(vertical, 1) + "\nΔV2 " + TextNivel(vertical * canal2.scala / canal1.scala, 2);
        // The math trace is drawn at its own scale on channel 1's axis.
        const SetariMath math = CitesteSetariMath();
        if (math.pornit)
            AfiseazaTextMath("\nCursors ΔV " + TextFS(vertical * math.scala / canal1.scala, UnitateMath(math)));
    }
    SetCtrlVal(osciloscop, OSCILOSCOP_CITIRE_CURSOARE, text.c_str());
}

void AfiseazaBlocYT(double frecventaCanal1, double frecventaCanal2)
{
    const SetariCanal canal1 = SetariCanal1();
    const SetariCanal canal2 = SetariCanal2();
    int sursa = 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_SURSA_DECLANSARE, &sursa);
    const bool sursaCanal2 = sursa == 1;
    double ecran = 0.0;
    for (const SetariCanal *canal : {&canal1, &canal2})
        if (canal->pornit)
            ecran = std::max(ecran, EsantioaneEcran(*canal));
    if (ecran == 0.0)
        ecran = EsantioaneEcran(sursaCanal2 ? canal2 : canal1);
    // Both channels hold the same blocks, so a trigger point is the same sample of each.
    const int rulare = RulareActiva();
    EsantioaneCanal esantioane1{};
    EsantioaneCanal esantioane2{};
    if (ecran > LUNGIME_BLOC || rulare) {
        EsantioaneDinIstoric(ecran, esantioane1, esantioane2);
    } else {
        esantioane1 =
            Esantioane(bufferAchizAntepenultimCanal1, bufferAchizAnteriorCanal1, bufferAchizCanal1, alaturateCanal1);
        esantioane2 =
            Esantioane(bufferAchizAntepenultimCanal2, bufferAchizAnteriorCanal2, bufferAchizCanal2, alaturateCanal2);
    }
    const Declansare declansare =
        rulare ? Declansare{1, 0, 0.0, 0.0, "Roll", 1} : Declanseaza(ecran, sursaCanal2 ? esantioane2 : esantioane1);
    SetCtrlVal(osciloscop, OSCILOSCOP_STARE_DECLANSARE, declansare.stare);
    if (!declansare.deseneaza)
        return;
    if (ecran > LUNGIME_BLOC || rulare) {
        // Both channels share the time base, so one screen's samples are saved for both.
        const Ecran salvat = EcranCanal(esantioane1, canal1, declansare);
        RetineEcranAfisat(esantioane1.x + salvat.primul, esantioane2.x + salvat.primul,
                          salvat.capat - salvat.primul + 1, esantioane1.primulNumar + salvat.primul,
                          (salvat.primul - salvat.inceput) / RATA_ESANTIONARE);
    } else {
        RetineBlocAfisat();
    }
    SetCtrlAttribute(osciloscop, OSCILOSCOP_GRAPH, ATTR_SQUARE_DIVISIONS, 0);

    // Channel 2 shares channel 1's axes where their settings agree, and has its own where they differ.
    const bool timpComun = canal1.zoom == canal2.zoom;
    const bool verticalaComuna = canal1.scala == canal2.scala && canal1.pozitie == canal2.pozitie;
    AxaTimp(VAL_BOTTOM_XAXIS, canal1, timpComun ? "Time" : "Channel 1 time");
    AxaVerticala(VAL_LEFT_YAXIS, canal1, verticalaComuna ? "Input (full scale)" : "Channel 1 (full scale)");
    if (timpComun)
        HideGraphAxis(osciloscop, OSCILOSCOP_GRAPH, VAL_TOP_XAXIS);
    else
        AxaTimp(VAL_TOP_XAXIS, canal2, "Channel 2 time");
    if (verticalaComuna)
        HideGraphAxis(osciloscop, OSCILOSCOP_GRAPH, VAL_RIGHT_YAXIS);
    else
        AxaVerticala(VAL_RIGHT_YAXIS, canal2, "Channel 2 (full scale)");
    const int axaX2 = timpComun ? VAL_BOTTOM_XAXIS : VAL_TOP_XAXIS;
    const int axaY2 = verticalaComuna ? VAL_LEFT_YAXIS : VAL_RIGHT_YAXIS;

    // The references shown lie under the live traces, each trace against its kind's axes as they are now.
    DeleteGraphPlot(osciloscop, OSCILOSCOP_GRAPH, -1, 1);
    const SetariMath math = CitesteSetariMath();
    const char *unitate = nullptr;
    const AxeTraseu axe[TRASEE_ECRAN] = {{VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS, FactorTimp(canal1, unitate), 1.0, 0.0},
                                         {axaX2, axaY2, FactorTimp(canal2, unitate), 1.0, 0.0},
                                         AxeMath(canal1, math)};
    AfiseazaReferinteOsc(axe);
    IncepeEcranAfisat(math.pornit && math.operatie == MATH_PRODUCT, 1);
    // Both screens put the trigger point the same fraction in, each at its own zoom.
    const std::string descriere1 = AfiseazaCanal(
        "channel 1", esantioane1, canal1, declansare, VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS, VAL_GREEN, frecventaCanal1,
        OSCILOSCOP_FRECVENTA_CANAL1, OSCILOSCOP_TIMP_DIV_CANAL1, OSCILOSCOP_MASURATORI_CANAL1);
    const std::string descriere2 =
        AfiseazaCanal("channel 2", esantioane2, canal2, declansare, axaX2, axaY2, VAL_YELLOW, frecventaCanal2,
                      OSCILOSCOP_FRECVENTA_CANAL2, OSCILOSCOP_TIMP_DIV_CANAL2, OSCILOSCOP_MASURATORI_CANAL2);
    const std::string descriereMath = AfiseazaMath(esantioane1, esantioane2, canal1, declansare);
    SetCtrlAttribute(osciloscop, OSCILOSCOP_GRAPH, ATTR_ACCESSIBLE_DESCRIPTION,
                     (descriere1 + ", " + descriere2 + descriereMath).c_str());

    int mod = DECLANSARE_OFF;
    GetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, &mod);
    if (mod == DECLANSARE_OFF || rulare) {
        DeleteGraphMarker(osciloscop, OSCILOSCOP_GRAPH, MARCAJ_NIVEL);
    } else {
        double nivel = 0.0;
        GetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, &nivel);
        SetGraphMarker(osciloscop, OSCILOSCOP_GRAPH, MARCAJ_NIVEL, sursaCanal2 ? axaY2 : VAL_LEFT_YAXIS, nivel,
                       sursaCanal2 ? VAL_YELLOW : VAL_GREEN, "T");
    }
    AfiseazaCitireCursoare();
}

void AfiseazaBlocXY(void)
{
    RetineBlocAfisat();
    IncepeEcranAfisat(0, 0);
    DeleteGraphPlot(osciloscop, OSCILOSCOP_GRAPH, -1, 1);
    DeleteGraphMarker(osciloscop, OSCILOSCOP_GRAPH, MARCAJ_NIVEL);
    const SetariCanal canal1 = SetariCanal1();
    const SetariCanal canal2 = SetariCanal2();
    HideGraphAxis(osciloscop, OSCILOSCOP_GRAPH, VAL_TOP_XAXIS);
    HideGraphAxis(osciloscop, OSCILOSCOP_GRAPH, VAL_RIGHT_YAXIS);
    // Each channel's scale and position hold along its own direction, channel 1 across the 10 divisions and
    // channel 2 up the 8, on divisions as wide as they are high: equal sines 90 degrees apart draw a circle.
    SetCtrlAttribute(osciloscop, OSCILOSCOP_GRAPH, ATTR_SQUARE_DIVISIONS, 1);
    AxaVerticala(VAL_LEFT_YAXIS, canal2, "Channel 2 (full scale)");
    const double jumatate = DIVIZIUNI_ORIZONTALE / 2.0;
    SetGraphAxis(osciloscop, OSCILOSCOP_GRAPH, VAL_BOTTOM_XAXIS, (-jumatate - canal1.pozitie) * canal1.scala,
                 (jumatate - canal1.pozitie) * canal1.scala, "Channel 1 (full scale)");
    PlotXY(osciloscop, OSCILOSCOP_GRAPH, bufferAchizCanal1, bufferAchizCanal2, LUNGIME_BLOC, VAL_DOUBLE, VAL_DOUBLE, 0,
           0, 0, 1, VAL_GREEN);
    AfiseazaCitireCursoare();
}

BENCH_CALLBACK RearmeazaDeclansareOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    declansareArmata = 1;
    ultimaDeclansareDesenata = InceputulBloculuiUltim() - 1.0;
    return 0;
}

BENCH_CALLBACK CitesteCursoareOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    AfiseazaCitireCursoare();
    return 0;
}

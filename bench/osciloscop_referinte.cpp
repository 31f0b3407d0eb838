// The oscilloscope's reference traces (see osciloscop_referinte.h). A memory's CSV file has a pair of
// columns per trace, time (s) and value, one row per point; a trace shorter than the longest, or absent,
// leaves its cells empty.
#include "osciloscop_referinte.h"

#include "general.h"
#include "osciloscop.h"
#include "ui/panel_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char *const ANTET = "channel 1 time (s),channel 1 (FS),channel 2 time (s),channel 2 (FS),math time (s),math (";
constexpr int COLOANE = 2 * TRASEE_ECRAN;
// Values beyond this are no trace the bench draws (sums of two full-scale inputs reach 2 FS).
constexpr double VALOARE_MAXIMA = 1e3;

struct ReferintaOsc {
    TraseuReferinta trasee[TRASEE_ECRAN];
    int produsMath = 0;
    int afisata = 0;
};

ReferintaOsc referinte[NUMAR_REFERINTE];
ReferintaOsc ecranAfisat;

bool Goala(const ReferintaOsc &referinta)
{
    for (const TraseuReferinta &traseu : referinta.trasee)
        if (!traseu.timp.empty())
            return false;
    return true;
}

ReferintaOsc &Memorie(int memorie) { return referinte[memorie == 2 ? 1 : 0]; }

std::string TextCsv(int memorie)
{
    const ReferintaOsc &referinta = Memorie(memorie);
    if (Goala(referinta))
        return "";
    size_t randuri = 0;
    for (const TraseuReferinta &traseu : referinta.trasee)
        randuri = std::max(randuri, traseu.timp.size());
    std::string text = std::string(ANTET) + (referinta.produsMath ? "FS²" : "FS") + ")\n";
    for (size_t i = 0; i < randuri; i++) {
        for (int t = 0; t < TRASEE_ECRAN; t++) {
            const TraseuReferinta &traseu = referinta.trasee[t];
            const bool are = i < traseu.timp.size();
            text += (t ? "," : "") + CelulaCsv(are ? traseu.timp[i] : NAN) + "," + CelulaCsv(are ? traseu.valori[i] : NAN);
        }
        text += '\n';
    }
    return text;
}

int CitesteCsv(int memorie, const std::string &text, std::string &motiv)
{
    TabelCsv tabel;
    if (CitesteTabelCsv(text, COLOANE, tabel, motiv) != 0)
        return -1;
    const std::string antet = ANTET;
    ReferintaOsc citita;
    if (tabel.antet == antet + "FS²)")
        citita.produsMath = 1;
    else if (tabel.antet != antet + "FS)") {
        motiv = "its first line is not \"" + antet + "FS)\"";
        return -1;
    }
    for (size_t r = 0; r < tabel.randuri.size(); r++) {
        const std::string linie = "line " + std::to_string(r + 2);
        for (int t = 0; t < TRASEE_ECRAN; t++) {
            TraseuReferinta &traseu = citita.trasee[t];
            const double timp = tabel.randuri[r][2 * t];
            const double valoare = tabel.randuri[r][2 * t + 1];
            if (std::isnan(timp) && std::isnan(valoare))
                continue;
            if (std::isnan(timp) || std::isnan(valoare)) {
                motiv = linie + " has a time without its value or a value without its time";
                return -1;
            }
            if (traseu.timp.size() != r) {
                motiv = linie + (traseu.timp.empty() ? " starts a trace below the first row"
                                                     : " goes on a trace that ended before it");
                return -1;
            }
            if (!traseu.timp.empty() && !(timp > traseu.timp.back())) {
                motiv = linie + ": the times do not increase";
                return -1;
            }
            if (std::fabs(valoare) > VALOARE_MAXIMA) {
                motiv = linie + " holds a value beyond ±1000";
                return -1;
            }
            traseu.timp.push_back(timp);
            traseu.valori.push_back(valoare);
        }
    }
    ReferintaOsc &referinta = Memorie(memorie);
    citita.afisata = referinta.afisata;
    referinta = citita;
    return 0;
}

// A store from the menu that finds nothing to store says so on the panel too.
void StocheazaDinMeniu(int memorie)
{
    if (StocheazaReferintaOsc(memorie) != 0)
        ShowFileFailure(osciloscop, "Nothing to store: the reference keeps traces drawn against time, and none is shown.");
}

void Goleste(int memorie)
{
    const int afisata = Memorie(memorie).afisata;
    Memorie(memorie) = ReferintaOsc();
    Memorie(memorie).afisata = afisata;
}

}  // namespace

MemoriiReferinta memoriiOsciloscop{"oscilloscope reference", "osciloscop_referinta", TextCsv, CitesteCsv, Goleste, 0};

void IncepeEcranAfisat(int produsMath)
{
    for (TraseuReferinta &traseu : ecranAfisat.trasee) {
        traseu.timp.clear();
        traseu.valori.clear();
    }
    ecranAfisat.produsMath = produsMath;
}

TraseuReferinta &TraseuAfisat(int traseu) { return ecranAfisat.trasee[traseu]; }

void AfiseazaReferinteOsc(const AxeTraseu axe[TRASEE_ECRAN])
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    std::vector<double> x, y;
    for (int m = 0; m < NUMAR_REFERINTE; m++) {
        if (!referinte[m].afisata)
            continue;
        for (int t = 0; t < TRASEE_ECRAN; t++) {
            const TraseuReferinta &traseu = referinte[m].trasee[t];
            if (traseu.timp.empty())
                continue;
            x.resize(traseu.timp.size());
            y.resize(traseu.timp.size());
            for (size_t i = 0; i < traseu.timp.size(); i++) {
                x[i] = traseu.timp[i] * axe[t].factorTimp;
                y[i] = axe[t].a * traseu.valori[i] + axe[t].b;
            }
            const int plot = PlotXY(osciloscop, OSCILOSCOP_GRAPH, x.data(), y.data(), static_cast<int>(x.size()),
                                    VAL_DOUBLE, VAL_DOUBLE, 0, 0, 0, 1, CULORI_REFERINTE_OSC[m]);
            if (plot > 0)
                SetPlotAxes(osciloscop, OSCILOSCOP_GRAPH, plot, axe[t].axaX, axe[t].axaY);
        }
    }
}

int StocheazaReferintaOsc(int memorie)
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    if (Goala(ecranAfisat)) {
        std::fprintf(stderr, "bench: nothing to store in oscilloscope reference %d: no trace against time is shown\n",
                     memorie);
        return -1;
    }
    const int afisata = Memorie(memorie).afisata;
    Memorie(memorie) = ecranAfisat;
    Memorie(memorie).afisata = afisata;
    PastreazaReferinta(memoriiOsciloscop, memorie);
    return 0;
}

void StergeReferintaOsc(int memorie)
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    Goleste(memorie);
    PastreazaReferinta(memoriiOsciloscop, memorie);
}

void ArataReferintaOsc(int memorie, int afisata)
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    Memorie(memorie).afisata = afisata ? 1 : 0;
}

int ReferintaOscAfisata(int memorie) { return Memorie(memorie).afisata; }

const TraseuReferinta *ReferintaOsc(int memorie, int *produsMath)
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    *produsMath = Memorie(memorie).produsMath;
    return Memorie(memorie).trasee;
}

BENCH_CALLBACK StocheazaReferinta1Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StocheazaDinMeniu(1);
    return 0;
}

BENCH_CALLBACK StocheazaReferinta2Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StocheazaDinMeniu(2);
    return 0;
}

BENCH_CALLBACK ArataReferinta1Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ArataReferintaOsc(1, !ReferintaOscAfisata(1));
    return 0;
}

BENCH_CALLBACK ArataReferinta2Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ArataReferintaOsc(2, !ReferintaOscAfisata(2));
    return 0;
}

BENCH_CALLBACK StergeReferinta1Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StergeReferintaOsc(1);
    return 0;
}

BENCH_CALLBACK StergeReferinta2Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StergeReferintaOsc(2);
    return 0;
}

BENCH_CALLBACK SalveazaReferinta1Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SalveazaReferintaCuDialog(memoriiOsciloscop, osciloscop, 1);
    return 0;
}

BENCH_CALLBACK SalveazaReferinta2Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SalveazaReferintaCuDialog(memoriiOsciloscop, osciloscop, 2);
    return 0;
}

BENCH_CALLBACK IncarcaReferinta1Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        IncarcaReferintaCuDialog(memoriiOsciloscop, osciloscop, 1);
    return 0;
}

BENCH_CALLBACK IncarcaReferinta2Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        IncarcaReferintaCuDialog(memoriiOsciloscop, osciloscop, 2);
    return 0;
}

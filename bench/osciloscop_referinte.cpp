// The oscilloscope's reference traces (see osciloscop_referinte.h). A memory's CSV file has a pair of
// columns per trace, time (s) and value (referinte.h's curves).
#include "osciloscop_referinte.h"

#include "general.h"
#include "osciloscop.h"
#include "ui/panel_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const std::string ANTET = "channel 1 time (s),channel 1 (FS),channel 2 time (s),channel 2 (FS),math time (s),math (";
// Values beyond these are no trace the bench draws (sums of two full-scale inputs reach 2 FS).
constexpr double VALOARE_MAXIMA = 1e3;

struct ReferintaOsc {
    Curba trasee[TRASEE_ECRAN];
    int produsMath = 0;
    int afisata = 0;
};

ReferintaOsc referinte[NUMAR_REFERINTE];
ReferintaOsc ecranAfisat;
// The axes of the screen drawn last, whether it was drawn against time, and the references' plots on it.
AxeTraseu axeDesenate[TRASEE_ECRAN];
bool ecranInTimp = false;
std::vector<int> plotReferinte;

// Draws the shown memories on the axes of the screen drawn last (the memories read already).
void DeseneazaReferinte()
{
    std::vector<double> x, y;
    for (int m = 0; m < NUMAR_REFERINTE; m++) {
        if (!referinte[m].afisata)
            continue;
        for (int t = 0; t < TRASEE_ECRAN; t++) {
            const Curba &traseu = referinte[m].trasee[t];
            const AxeTraseu &axe = axeDesenate[t];
            if (traseu.x.empty())
                continue;
            x.resize(traseu.x.size());
            y.resize(traseu.x.size());
            for (size_t i = 0; i < traseu.x.size(); i++) {
                x[i] = traseu.x[i] * axe.factorTimp;
                y[i] = axe.a * traseu.y[i] + axe.b;
            }
            const int plot = PlotXY(osciloscop, OSCILOSCOP_GRAPH, x.data(), y.data(), static_cast<int>(x.size()),
                                    VAL_DOUBLE, VAL_DOUBLE, 0, 0, 0, 1, CULORI_REFERINTE[m]);
            if (plot > 0) {
                SetPlotAxes(osciloscop, OSCILOSCOP_GRAPH, plot, axe.axaX, axe.axaY);
                plotReferinte.push_back(plot);
            }
        }
    }
}

// A memory stored, shown, hidden, cleared or loaded: on a screen against time the references change at once
// (a frozen screen keeps its live traces); the next drawing draws them anyway.
void ReafiseazaReferinte()
{
    if (!ecranInTimp || osciloscop <= 0)
        return;
    for (int plot : plotReferinte)
        DeleteGraphPlot(osciloscop, OSCILOSCOP_GRAPH, plot, 1);
    plotReferinte.clear();
    DeseneazaReferinte();
}

bool Goala(const ReferintaOsc &referinta)
{
    for (const Curba &traseu : referinta.trasee)
        if (!traseu.x.empty())
            return false;
    return true;
}

ReferintaOsc &Memorie(int memorie) { return referinte[memorie == 2 ? 1 : 0]; }

std::string TextCsv(int memorie)
{
    const ReferintaOsc &referinta = Memorie(memorie);
    return TextCurbeCsv(ANTET + (referinta.produsMath ? "FS²)" : "FS)"), referinta.trasee, TRASEE_ECRAN);
}

int CitesteCsv(int memorie, const std::string &text, std::string &motiv)
{
    ReferintaOsc &referinta = Memorie(memorie);
    int antet = 0;
    if (CitesteCurbeCsv(text, {ANTET + "FS)", ANTET + "FS²)"}, TRASEE_ECRAN, {"time", "times", -HUGE_VAL},
                        -VALOARE_MAXIMA, VALOARE_MAXIMA, referinta.trasee, &antet, motiv) != 0)
        return -1;
    referinta.produsMath = antet;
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

void IncepeEcranAfisat(int produsMath, int inTimp)
{
    ecranInTimp = inTimp != 0;
    for (Curba &traseu : ecranAfisat.trasee) {
        traseu.x.clear();
        traseu.y.clear();
    }
    ecranAfisat.produsMath = produsMath;
}

Curba &TraseuAfisat(int traseu) { return ecranAfisat.trasee[traseu]; }

void AfiseazaReferinteOsc(const AxeTraseu axe[TRASEE_ECRAN])
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    // The drawing that calls this has deleted every plot, the references' too.
    plotReferinte.clear();
    std::copy(axe, axe + TRASEE_ECRAN, axeDesenate);
    DeseneazaReferinte();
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
    ReafiseazaReferinte();
    return 0;
}

void StergeReferintaOsc(int memorie)
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    Goleste(memorie);
    PastreazaReferinta(memoriiOsciloscop, memorie);
    ReafiseazaReferinte();
}

void ArataReferintaOsc(int memorie, int afisata)
{
    CitesteReferintelePastrate(memoriiOsciloscop);
    Memorie(memorie).afisata = afisata ? 1 : 0;
    ReafiseazaReferinte();
}

int ReferintaOscAfisata(int memorie) { return Memorie(memorie).afisata; }

const Curba *ReferintaOsc(int memorie, int *produsMath)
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
    if (event == EVENT_COMMIT) {
        IncarcaReferintaCuDialog(memoriiOsciloscop, osciloscop, 1);
        ReafiseazaReferinte();
    }
    return 0;
}

BENCH_CALLBACK IncarcaReferinta2Osc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) {
        IncarcaReferintaCuDialog(memoriiOsciloscop, osciloscop, 2);
        ReafiseazaReferinte();
    }
    return 0;
}

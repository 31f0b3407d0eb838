// The analyser's reference spectra (see analizor_referinte.h). A memory's CSV file has a pair of columns
// per channel, frequency (Hz) and level (dBFS), one row per bin (referinte.h's curves).
#include "analizor_referinte.h"

#include "analizor.h"
#include "general.h"
#include "spectral_peak.h"
#include "ui/panel_export.h"

#include <cmath>
#include <cstdio>

namespace {

// Holds two memories of both channels' spectra as curves of frequency and dBFS, and draws the
// shown ones over the live graphs. Storing turns the displayed power into dBFS, and drawing turns
// it back into the unit the graph shows at that moment. Functions that touch the curves call
// CitesteReferintelePastrate first, and storing or clearing ends with PastreazaReferinta. Showing
// and clearing only change the memory's state: the graphs follow at the next
// AfiseazaReferinteSpectre.
const std::string ANTET = "channel 1 frequency (Hz),channel 1 (dBFS),channel 2 frequency (Hz),channel 2 (dBFS)";
// Levels beyond these are no spectrum the bench draws (its floor is -140 dBFS).
constexpr double NIVEL_MAXIM = 1000.0;
// The graphs' x unit: a 2048-point bin, at every FFT length.
constexpr double HZ_PE_UNITATE_X = RATA_ESANTIONARE / LUNGIME_BLOC;

// The curves, the shown flag and the plot numbers change independently: a memory may be marked
// shown while it is empty, and then nothing is drawn for it until it is filled.
struct Memorie {
    Curba spectre[2];
    int afisata = 0;
    int plot[2] = {-1, -1};  // the plots drawn on each channel's graph, -1 when none
};

Memorie memorii[NUMAR_REFERINTE];
const int graphs[2] = {ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2};

// Any number other than 2 selects memory 1, so the index stays inside the array, but a wrong
// number is not reported.
Memorie &MemoriaNr(int memorie) { return memorii[memorie == 2 ? 1 : 0]; }

std::string TextCsv(int memorie) { return TextCurbeCsv(ANTET, MemoriaNr(memorie).spectre, 2); }

// Reads straight into the memory's own curves, with levels limited to -1000 to 1000 dBFS. Only one
// heading is offered, so the value that comes back in antet is not used.
int CitesteCsv(int memorie, const std::string &text, std::string &motiv)
{
    int antet = 0;
    return CitesteCurbeCsv(text, {ANTET}, 2, {"frequency", "frequencies", 0.0}, -NIVEL_MAXIM, NIVEL_MAXIM,
                           MemoriaNr(memorie).spectre, &antet, motiv);
}

// Empties the curves only. The plot numbers must stay, because the next AfiseazaReferinteSpectre
// needs them to delete what is still on the graphs.
void Goleste(int memorie)
{
    for (Curba &spectru : MemoriaNr(memorie).spectre)
        spectru = Curba();
}

void StocheazaDinMeniu(int memorie)
{
    if (StocheazaReferintaAnalizor(memorie) != 0)
        ShowFileFailure(analizor, "Nothing to store: both channels' spectra must have been drawn.");
}

}  // namespace

// Hands the shared reference code this file's way of writing, reading and emptying a memory, so a
// change of CSV layout must be made in TextCsv and CitesteCsv together.
MemoriiReferinta memoriiAnalizor{"analyser reference", "analizor_referinta", TextCsv, CitesteCsv, Goleste, 0};

// Redraws from nothing at each call: for each memory and channel the old plot is deleted, then a
// new one is made if the memory is shown, holds bins and the channel has a spectrum.
void AfiseazaReferinteSpectre(void)
{
    CitesteReferintelePastrate(memoriiAnalizor);
    const double referinta = ReferintaDbfs();
    const double podea = RezolutieBlocAchizitionat().podeaDbfs;
    std::vector<double> x, y;
    for (int m = 0; m < NUMAR_REFERINTE; m++) {
        Memorie &memorie = memorii[m];
        for (int c = 0; c < 2; c++) {
            if (memorie.plot[c] > 0)
                DeleteGraphPlot(analizor, graphs[c], memorie.plot[c], 1);
            // Reset before the checks below, so a memory that is now hidden or empty does not keep
            // the number of a deleted plot and delete it again next time.
            memorie.plot[c] = -1;
            const Curba &spectru = memorie.spectre[c];
            int dbfs = 0;
            // SpectruAfisat also fills dbfs, so it must have been called before the conversion
            // below; its null result means the channel has drawn nothing.
            if (!memorie.afisata || spectru.x.empty() || !SpectruAfisat(c + 1, &dbfs))
                continue;
            const size_t n = spectru.x.size();
            x.resize(n);
            y.resize(n);
            for (size_t k = 0; k < n; k++) {
                // A bin stored at 3 * HZ_PE_UNITATE_X Hz lands at x = 3 whatever FFT length it
                // came from. On a power graph, a level of -20 dBFS becomes referinta * 0.01.
                x[k] = spectru.x[k] / HZ_PE_UNITATE_X;
                // A level at the floor stands for no power at all, as the live spectrum's floor does.
                y[k] = dbfs ? spectru.y[k] : spectru.y[k] <= podea ? 0.0 : referinta * std::pow(10.0, spectru.y[k] / 10.0);
            }
            memorie.plot[c] = PlotXY(analizor, graphs[c], x.data(), y.data(), static_cast<int>(n), VAL_DOUBLE,
                                     VAL_DOUBLE, 0, 0, 0, 1, CULORI_REFERINTE[m]);
        }
    }
}

// Builds both curves in a local pair and copies them into the memory only at the end, so a refusal
// leaves the old contents as they were. One undrawn channel is enough to refuse both.
int StocheazaReferintaAnalizor(int memorie)
{
    CitesteReferintelePastrate(memoriiAnalizor);
    int dbfs[2] = {0, 0};
    const double *spectru[2] = {SpectruAfisat(1, &dbfs[0]), SpectruAfisat(2, &dbfs[1])};
    if (!spectru[0] || !spectru[1]) {
        std::fprintf(stderr, "bench: nothing to store in analyser reference %d: no spectrum has been drawn yet\n",
                     memorie);
        return -1;
    }
    const double referinta = ReferintaDbfs();
    Curba spectre[2];
    for (int c = 0; c < 2; c++) {
        const int binuri = BinuriAfisate(c + 1);
        const double hzPeBin = HzPeBinAfisat(c + 1);
        spectre[c].x.resize(static_cast<size_t>(binuri));
        for (int k = 0; k < binuri; k++)
            spectre[c].x[static_cast<size_t>(k)] = k * hzPeBin;
        // A spectrum already shown in dBFS is copied as it is. A power spectrum is converted with
        // the same reference and floor that AfiseazaReferinteSpectre uses, so levels above the
        // floor come back as the same power.
        if (dbfs[c])
            spectre[c].y.assign(spectru[c], spectru[c] + binuri);
        else {
            spectre[c].y.resize(static_cast<size_t>(binuri));
            PowerToDecibels(spectru[c], binuri, referinta, RezolutieBlocAchizitionat().podeaDbfs,
                            spectre[c].y.data());
        }
    }
    for (int c = 0; c < 2; c++)
        MemoriaNr(memorie).spectre[c] = spectre[c];
    PastreazaReferinta(memoriiAnalizor, memorie);
    return 0;
}

void StergeReferintaAnalizor(int memorie)
{
    CitesteReferintelePastrate(memoriiAnalizor);
    Goleste(memorie);
    PastreazaReferinta(memoriiAnalizor, memorie);
}

// Only sets the flag, taking any non-zero value as 1; it neither draws nor calls
// PastreazaReferinta.
void ArataReferintaAnalizor(int memorie, int afisata)
{
    CitesteReferintelePastrate(memoriiAnalizor);
    MemoriaNr(memorie).afisata = afisata ? 1 : 0;
}

int ReferintaAnalizorAfisata(int memorie) { return MemoriaNr(memorie).afisata; }

// Points at the memory itself, an array of two curves with channel 1 first, so what it shows
// changes with the next store, clear or load.
const Curba *ReferintaAnalizor(int memorie)
{
    CitesteReferintelePastrate(memoriiAnalizor);
    return MemoriaNr(memorie).spectre;
}

BENCH_CALLBACK StocheazaReferinta1Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StocheazaDinMeniu(1);
    return 0;
}

BENCH_CALLBACK StocheazaReferinta2Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StocheazaDinMeniu(2);
    return 0;
}

BENCH_CALLBACK ArataReferinta1Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ArataReferintaAnalizor(1, !ReferintaAnalizorAfisata(1));
    return 0;
}

BENCH_CALLBACK ArataReferinta2Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ArataReferintaAnalizor(2, !ReferintaAnalizorAfisata(2));
    return 0;
}

BENCH_CALLBACK StergeReferinta1Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StergeReferintaAnalizor(1);
    return 0;
}

BENCH_CALLBACK StergeReferinta2Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        StergeReferintaAnalizor(2);
    return 0;
}

BENCH_CALLBACK SalveazaReferinta1Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SalveazaReferintaCuDialog(memoriiAnalizor, analizor, 1);
    return 0;
}

BENCH_CALLBACK SalveazaReferinta2Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SalveazaReferintaCuDialog(memoriiAnalizor, analizor, 2);
    return 0;
}

BENCH_CALLBACK IncarcaReferinta1Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        IncarcaReferintaCuDialog(memoriiAnalizor, analizor, 1);
    return 0;
}

BENCH_CALLBACK IncarcaReferinta2Analizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        IncarcaReferintaCuDialog(memoriiAnalizor, analizor, 2);
    return 0;
}

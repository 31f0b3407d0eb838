// The analyser's markers (see analizor_markere.h).
#include "analizor_markere.h"

#include "analizor.h"
#include "general.h"
#include "spectral_markers.h"
#include "spectral_peak.h"
#include "spectral_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int markereCanal1 = 0;
int markereCanal2 = 0;
int markerActivCanal1 = 1;
int markerActivCanal2 = 1;
int canalMarkere = 1;

namespace {

// A peak falls 6 dB on each side before anything higher, and stands 20 dB above the median bin (the noise
// floor most bins hold), so the noise's own ripples are not taken for tones.
const double EXCURSIE_VARF = std::pow(10.0, 6.0 / 10);
const double PRAG_VARF_PESTE_MEDIANA = std::pow(10.0, 20.0 / 10);
// The noise density is the mean of the bins this far either side of the active marker.
constexpr int BINURI_BANDA_ZGOMOT = 10;

struct MarkereCanal {
    int graph;
    int *markere;
    int *activ;
    SpectruMarkere spectru{nullptr, 0, 0, 0, 1, 0, false};
};

MarkereCanal markere1{ANALIZOR_GRAPH_CANAL1, &markereCanal1, &markerActivCanal1};
MarkereCanal markere2{ANALIZOR_GRAPH_CANAL2, &markereCanal2, &markerActivCanal2};

MarkereCanal &Canal(int canal) { return canal == 2 ? markere2 : markere1; }

// The channel of the graph that has the focus, else the one used last.
MarkereCanal &CanalComenzii()
{
    const int activ = GetActiveCtrl(analizor);
    if (activ == ANALIZOR_GRAPH_CANAL1 || activ == ANALIZOR_GRAPH_CANAL2)
        canalMarkere = activ == ANALIZOR_GRAPH_CANAL2 ? 2 : 1;
    return Canal(canalMarkere);
}

PeakCriteria Criterii(const SpectruMarkere &spectru)
{
    std::vector<double> lucru(static_cast<size_t>(spectru.numarBinuri));
    double mediana = 0;
    MedianPower(spectru.putere, spectru.numarBinuri, lucru.data(), &mediana);
    return PeakCriteria{EXCURSIE_VARF, mediana * PRAG_VARF_PESTE_MEDIANA};
}

// The bin of the spectrum a marker stands on; MutaMarker puts it on one.
int BinMarker(const MarkereCanal &canal, int marker)
{
    double x = 0, y = 0;
    GetGraphMarkerPosition(analizor, canal.graph, marker, &x, &y);
    const long bin = std::lround(x / canal.spectru.xPeBin);
    return static_cast<int>(std::clamp(bin, 0L, static_cast<long>(canal.spectru.numarBinuri) - 1));
}

void MutaMarker(const MarkereCanal &canal, int marker, int bin)
{
    SetGraphMarkerPosition(analizor, canal.graph, marker, bin * canal.spectru.xPeBin);
}

// The level the analyser's scale gives a power: 0 dB is the peak bin of a full-scale sine centred on a bin.
double Referinta(int fereastra)
{
    WindowFigures figuri{};
    GetWindowFigures(fereastra, &figuri);
    return figuri.coherentGain * figuri.coherentGain / 4;
}

double Decibeli(double putere, int fereastra)
{
    const double podea = RezolutieBlocAchizitionat().podeaDbfs;
    double db = podea;
    PowerToDecibels(&putere, 1, Referinta(fereastra), podea, &db);
    return db;
}

// A marker's frequency and power: on a peak, the tone's own (between bins, its level corrected for the
// window's scalloping), elsewhere the bin's.
void CitesteMarker(const MarkereCanal &canal, int marker, const PeakCriteria &criterii, double &hz, double &putere)
{
    const SpectruMarkere &s = canal.spectru;
    const int bin = BinMarker(canal, marker);
    SpectralPeak varf{bin, static_cast<double>(bin), s.putere[bin]};
    if (IsSpectralPeak(s.putere, s.numarBinuri, bin, &criterii))
        InterpolatePeak(s.putere, s.numarBinuri, bin, s.fereastra, s.lungimeBloc, &varf);
    hz = varf.bin * s.hzPeBin;
    putere = varf.centredPower;
}

std::string Nivel(double putere, const SpectruMarkere &spectru)
{
    char text[40];
    if (spectru.dbfs)
        std::snprintf(text, sizeof text, "%.2f dBFS", Decibeli(putere, spectru.fereastra));
    else
        std::snprintf(text, sizeof text, "%.3g FS²", putere);
    return text;
}

void ScrieCitirea(const MarkereCanal &canal)
{
    const SpectruMarkere &s = canal.spectru;
    if (*canal.markere == 0 || !s.putere)
        return;
    const PeakCriteria criterii = Criterii(s);
    double hz[2] = {}, putere[2] = {};
    std::string citire;
    char rand[96];
    for (int marker = 1; marker <= *canal.markere; marker++) {
        CitesteMarker(canal, marker, criterii, hz[marker - 1], putere[marker - 1]);
        std::snprintf(rand, sizeof rand, "M%d  %.2f Hz  %s\n", marker, hz[marker - 1],
                      Nivel(putere[marker - 1], s).c_str());
        citire += rand;
    }
    if (*canal.markere == 2) {
        const bool ambele = putere[0] > 0 && putere[1] > 0;
        std::snprintf(rand, sizeof rand, ambele ? "Δ  %+.2f Hz  %+.2f dB\n" : "Δ  %+.2f Hz  --- dB\n",
                      hz[1] - hz[0], ambele ? 10 * std::log10(putere[1] / putere[0]) : 0.0);
        citire += rand;
    }
    const int bin = BinMarker(canal, *canal.activ);
    const int prim = std::max(0, bin - BINURI_BANDA_ZGOMOT);
    const int ultim = std::min(s.numarBinuri - 1, bin + BINURI_BANDA_ZGOMOT);
    double densitate = 0;
    NoiseDensity(s.putere, s.numarBinuri, prim, ultim, s.fereastra, s.hzPeBin, &densitate);
    std::snprintf(rand, sizeof rand, "Noise at M%d  %.1f dBFS/√Hz", *canal.activ, Decibeli(densitate, s.fereastra));
    citire += rand;
    SetCtrlAttribute(analizor, canal.graph, ATTR_MARKER_READOUT, citire.c_str());
}

// Moves the active marker to the peak `cauta` finds from its bin; where there is none it stays.
template <typename Cautare>
void MutaLaVarf(MarkereCanal &canal, int marker, Cautare cauta)
{
    if (!canal.spectru.putere)
        return;
    const PeakCriteria criterii = Criterii(canal.spectru);
    int varf = 0;
    if (cauta(criterii, BinMarker(canal, marker), varf) == 0)
        MutaMarker(canal, marker, varf);
    ScrieCitirea(canal);
}

// Past DC's main lobe: a highest peak is a tone's.
int PrimulBinCautat(int fereastra)
{
    WindowFigures figuri{};
    GetWindowFigures(fereastra, &figuri);
    return figuri.mainLobeBins + 1;
}

void LaVarfMaxim(MarkereCanal &canal, int marker)
{
    const SpectruMarkere &s = canal.spectru;
    MutaLaVarf(canal, marker, [&s](const PeakCriteria &criterii, int, int &varf) {
        return HighestSpectralPeak(s.putere, s.numarBinuri, std::min(PrimulBinCautat(s.fereastra), s.numarBinuri - 1),
                                   &criterii, &varf);
    });
}

void LaVarfulUrmator(MarkereCanal &canal, int marker, int directie)
{
    const SpectruMarkere &s = canal.spectru;
    MutaLaVarf(canal, marker, [&s, directie](const PeakCriteria &criterii, int bin, int &varf) {
        return NextSpectralPeak(s.putere, s.numarBinuri, bin, directie, &criterii, &varf);
    });
}

void Arata(MarkereCanal &canal, int markere, int activ)
{
    *canal.markere = markere;
    *canal.activ = activ;
    SetCtrlAttribute(analizor, canal.graph, ATTR_GRAPH_MARKERS, markere);
    SetCtrlAttribute(analizor, canal.graph, ATTR_ACTIVE_MARKER, activ);
}

// Marker 1 comes on at the highest peak.
void PornesteMarkere(MarkereCanal &canal)
{
    Arata(canal, 1, 1);
    LaVarfMaxim(canal, 1);
}

// Marker 2 comes on at the next peak right of marker 1 (else left of it, else on it), and is the active one.
void PornesteMarkerDoi(MarkereCanal &canal)
{
    if (*canal.markere == 0)
        PornesteMarkere(canal);
    double x = 0, y = 0;
    GetGraphMarkerPosition(analizor, canal.graph, 1, &x, &y);
    SetGraphMarkerPosition(analizor, canal.graph, 2, x);
    Arata(canal, 2, 2);
    if (!canal.spectru.putere)
        return;
    const PeakCriteria criterii = Criterii(canal.spectru);
    int varf = 0;
    const int bin = BinMarker(canal, 1);
    if (NextSpectralPeak(canal.spectru.putere, canal.spectru.numarBinuri, bin, 1, &criterii, &varf) == 0 ||
        NextSpectralPeak(canal.spectru.putere, canal.spectru.numarBinuri, bin, -1, &criterii, &varf) == 0)
        MutaMarker(canal, 2, varf);
    ScrieCitirea(canal);
}

// Marker `marker` becomes the active one; where it is off it comes on first (marker 2 with marker 1).
void FaActiv(MarkereCanal &canal, int marker)
{
    if (*canal.markere < marker) {
        if (marker == 1)
            PornesteMarkere(canal);
        else
            PornesteMarkerDoi(canal);
        return;
    }
    Arata(canal, *canal.markere, marker);
    ScrieCitirea(canal);
}

// A command's commit acts on the channel of the graph focused, else on the one used last.
int Comanda(int event, void (*fa)(MarkereCanal &))
{
    if (event == EVENT_COMMIT)
        fa(CanalComenzii());
    return 0;
}

}  // namespace

void AfiseazaMarkere(int numarCanal, const SpectruMarkere &spectru)
{
    MarkereCanal &canal = Canal(numarCanal);
    canal.spectru = spectru;
    ScrieCitirea(canal);
}

BENCH_CALLBACK ComutaMarkereAnalizor(int, int, int event, void *, int, int)
{
    return Comanda(event, [](MarkereCanal &canal) {
        if (*canal.markere == 0)
            FaActiv(canal, 1);
        else
            Arata(canal, 0, 1);
    });
}

BENCH_CALLBACK ComutaMarkerDoiAnalizor(int, int, int event, void *, int, int)
{
    return Comanda(event, [](MarkereCanal &canal) {
        if (*canal.markere < 2) {
            FaActiv(canal, 2);
        } else {
            Arata(canal, 1, 1);
            ScrieCitirea(canal);
        }
    });
}

BENCH_CALLBACK SchimbaMarkerActivAnalizor(int, int, int event, void *, int, int)
{
    return Comanda(event, [](MarkereCanal &canal) { FaActiv(canal, *canal.markere == 2 ? 3 - *canal.activ : 2); });
}

BENCH_CALLBACK VarfMaximAnalizor(int, int, int event, void *, int, int)
{
    return Comanda(event, [](MarkereCanal &canal) {
        if (*canal.markere == 0)
            FaActiv(canal, 1);
        else
            LaVarfMaxim(canal, *canal.activ);
    });
}

BENCH_CALLBACK VarfStangaAnalizor(int, int, int event, void *, int, int)
{
    return Comanda(event, [](MarkereCanal &canal) {
        if (*canal.markere > 0)
            LaVarfulUrmator(canal, *canal.activ, -1);
    });
}

BENCH_CALLBACK VarfDreaptaAnalizor(int, int, int event, void *, int, int)
{
    return Comanda(event, [](MarkereCanal &canal) {
        if (*canal.markere > 0)
            LaVarfulUrmator(canal, *canal.activ, 1);
    });
}

BENCH_CALLBACK MarkerPlasatAnalizor(int, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || (control != ANALIZOR_GRAPH_CANAL1 && control != ANALIZOR_GRAPH_CANAL2))
        return 0;
    canalMarkere = control == ANALIZOR_GRAPH_CANAL2 ? 2 : 1;
    MarkereCanal &canal = Canal(canalMarkere);
    if (*canal.markere == 0 || !canal.spectru.putere)
        return 0;
    const SpectruMarkere &s = canal.spectru;
    MutaLaVarf(canal, *canal.activ, [&s](const PeakCriteria &criterii, int bin, int &varf) {
        return NearestSpectralPeak(s.putere, s.numarBinuri, bin, &criterii, &varf);
    });
    return 0;
}

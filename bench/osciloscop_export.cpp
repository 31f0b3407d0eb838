// The oscilloscope's trace saved as WAV or CSV (see osciloscop_export.h).
#include "osciloscop_export.h"

#include "Wavora.h"
#include "general.h"
#include "osciloscop.h"
#include "osciloscop_math.h"
#include "rezolutie.h"
#include "ui/fisier_sigur.h"
#include "ui/panel_export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The screen last drawn: each channel's samples as the screen shows them (an 8-bit raw sample less 128 over
// 127, a 16-bit one over 32767), the bits they were recorded in, the first sample's time on the screen and,
// for a screen longer than a block, the recording's number of its first frame (so an unchanged screen is
// not copied again).
std::vector<double> afisatCanal1;
std::vector<double> afisatCanal2;
int afisatBiti = BITI_ESANTION;
double afisatPrimulTimp = 0.0;
double afisatPrimulCadru = -1.0;
int afisatExista = 0;
// The math trace's settings when it was drawn.
SetariMath mathAfisata{};

int Refuza(const char *cale, const char *motiv)
{
    ReportSaveFailure("the oscilloscope trace", cale ? cale : "", motiv);
    return -1;
}

// Why Wavora refused a save: the system's reason when the file itself failed, else the status's text.
const char *MotivWavora(int stare, int eroare)
{
    switch (stare) {
    case WaveErrFileCreate:
    case WaveErrChunkCreate:
    case WaveErrFileWrite:
    case WaveErrChunk:
    case WaveErrFileClose:
        return std::strerror(eroare);
    default:
        return wvStatusText(stare);
    }
}

// Appends a raw sample as a WAV file holds it: 8 bits unsigned (the raw value plus 128), 16-bit
// ones signed, little-endian.
void AdaugaEsantionWav(std::vector<unsigned char> &cadre, double valoare, int biti)
{
    const auto brut = static_cast<int>(std::lround(valoare * RezolutieDe(biti).capatScala));
    if (biti == 8) {
        cadre.push_back(static_cast<unsigned char>(std::clamp(brut + 128, 0, 255)));
        return;
    }
    const auto cuvant = static_cast<unsigned short>(std::clamp(brut, -32768, 32767));
    cadre.push_back(static_cast<unsigned char>(cuvant & 0xFF));
    cadre.push_back(static_cast<unsigned char>(cuvant >> 8));
}

std::string TextCsv()
{
    std::string text = "time (s),channel 1 (FS),channel 2 (FS)";
    if (mathAfisata.pornit)
        text = text + ",math " + NumeMath(mathAfisata) + " (" + UnitateMath(mathAfisata) + ")";
    text += "\n";
    const int numar = static_cast<int>(afisatCanal1.size());
    std::vector<double> math;
    if (mathAfisata.pornit) {
        math.resize(afisatCanal1.size());
        CalculeazaMath(mathAfisata, afisatCanal1.data(), afisatCanal2.data(), numar, math.data());
    }
    char rand[128];
    for (int i = 0; i < numar; i++) {
        int lungime = std::snprintf(rand, sizeof rand, "%.9g,%.9g,%.9g", afisatPrimulTimp + i / RATA_ESANTIONARE,
                                    afisatCanal1[i], afisatCanal2[i]);
        if (mathAfisata.pornit)
            lungime += std::snprintf(rand + lungime, sizeof rand - lungime, ",%.9g", math[i]);
        text.append(rand, lungime).push_back('\n');
    }
    return text;
}

// What every screen kept shares: its resolution and the math trace drawn with it.
void RetineSetari()
{
    afisatBiti = RezolutieBlocAchizitionat().biti;
    mathAfisata = CitesteSetariMath();
    afisatExista = 1;
}

}  // namespace

void RetineBlocAfisat(void)
{
    afisatCanal1.assign(bufferAchizCanal1, bufferAchizCanal1 + LUNGIME_BLOC);
    afisatCanal2.assign(bufferAchizCanal2, bufferAchizCanal2 + LUNGIME_BLOC);
    afisatPrimulTimp = 0.0;
    afisatPrimulCadru = -1.0;
    RetineSetari();
}

void RetineEcranAfisat(const double *canal1, const double *canal2, int cadre, double primulCadru, double primulTimp)
{
    if (cadre <= 0)
        return;
    if (primulCadru != afisatPrimulCadru || cadre != static_cast<int>(afisatCanal1.size()) ||
        primulTimp != afisatPrimulTimp) {
        afisatCanal1.assign(canal1, canal1 + cadre);
        afisatCanal2.assign(canal2, canal2 + cadre);
        afisatPrimulTimp = primulTimp;
        afisatPrimulCadru = primulCadru;
    }
    RetineSetari();
}

int SalveazaBlocAfisatWav(const char *cale)
{
    if (!afisatExista)
        return Refuza(cale, "no trace has been shown yet");
    std::vector<unsigned char> cadre;
    cadre.reserve(2 * afisatCanal1.size() * static_cast<size_t>(afisatBiti / 8));
    for (size_t i = 0; i < afisatCanal1.size(); i++) {
        AdaugaEsantionWav(cadre, afisatCanal1[i], afisatBiti);
        AdaugaEsantionWav(cadre, afisatCanal2[i], afisatBiti);
    }
    const int stare = wfSaveFrames(cale, 2, static_cast<int>(RATA_ESANTIONARE), afisatBiti, cadre.data(),
                                   static_cast<unsigned int>(cadre.size()));
    if (stare != 0)
        return Refuza(cale, MotivWavora(stare, errno));
    return 0;
}

int SalveazaBlocAfisatCsv(const char *cale)
{
    if (!afisatExista)
        return Refuza(cale, "no trace has been shown yet");
    if (ScrieFisierSigur(cale, TextCsv()) != 0)
        return Refuza(cale, std::strerror(errno));
    return 0;
}

BENCH_CALLBACK SalveazaWavOsc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SaveWithDialog(osciloscop, "Save trace as WAV", "WAV files (*.wav)", SalveazaBlocAfisatWav);
    return 0;
}

BENCH_CALLBACK SalveazaCsvOsc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SaveWithDialog(osciloscop, "Save trace as CSV", "CSV files (*.csv)", SalveazaBlocAfisatCsv);
    return 0;
}

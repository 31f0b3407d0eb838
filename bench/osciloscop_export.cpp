// The oscilloscope's trace saved as WAV or CSV (see osciloscop_export.h).
#include "osciloscop_export.h"

#include "Wavora.h"
#include "general.h"
#include "osciloscop.h"
#include "osciloscop_math.h"
#include "ui/fisier_sigur.h"
#include "ui/panel_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The block last drawn: raw samples (an 8-bit sample less 128, or a 16-bit sample), the bits they have and
// the values the screen shows (raw / 127 or raw / 32767).
short blocAfisatBinCanal1[LUNGIME_BLOC];
short blocAfisatBinCanal2[LUNGIME_BLOC];
int blocAfisatBiti = BITI_ESANTION;
double blocAfisatCanal1[LUNGIME_BLOC];
double blocAfisatCanal2[LUNGIME_BLOC];
int blocAfisatExista = 0;
// The math trace shown with it, when it was on.
SetariMath mathAfisata{};
double blocAfisatMath[LUNGIME_BLOC];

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
void AdaugaEsantionWav(std::vector<unsigned char> &cadre, short brut, int biti)
{
    if (biti == 8) {
        cadre.push_back(static_cast<unsigned char>(std::clamp(brut + 128, 0, 255)));
        return;
    }
    const auto cuvant = static_cast<unsigned short>(brut);
    cadre.push_back(static_cast<unsigned char>(cuvant & 0xFF));
    cadre.push_back(static_cast<unsigned char>(cuvant >> 8));
}

std::string TextCsv()
{
    std::string text = "time (s),channel 1 (FS),channel 2 (FS)";
    if (mathAfisata.pornit)
        text = text + ",math " + NumeMath(mathAfisata) + " (" + UnitateMath(mathAfisata) + ")";
    text += "\n";
    char rand[128];
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        int lungime = std::snprintf(rand, sizeof rand, "%.9g,%.9g,%.9g", i / RATA_ESANTIONARE, blocAfisatCanal1[i],
                                    blocAfisatCanal2[i]);
        if (mathAfisata.pornit)
            lungime += std::snprintf(rand + lungime, sizeof rand - lungime, ",%.9g", blocAfisatMath[i]);
        text.append(rand, lungime).push_back('\n');
    }
    return text;
}

}  // namespace

void RetineBlocAfisat(void)
{
    std::copy(bufferAchizBinCanal1, bufferAchizBinCanal1 + LUNGIME_BLOC, blocAfisatBinCanal1);
    std::copy(bufferAchizBinCanal2, bufferAchizBinCanal2 + LUNGIME_BLOC, blocAfisatBinCanal2);
    blocAfisatBiti = RezolutieBlocAchizitionat().biti;
    std::copy(bufferAchizCanal1, bufferAchizCanal1 + LUNGIME_BLOC, blocAfisatCanal1);
    std::copy(bufferAchizCanal2, bufferAchizCanal2 + LUNGIME_BLOC, blocAfisatCanal2);
    mathAfisata = CitesteSetariMath();
    if (mathAfisata.pornit)
        CalculeazaMath(mathAfisata, blocAfisatCanal1, blocAfisatCanal2, LUNGIME_BLOC, blocAfisatMath);
    blocAfisatExista = 1;
}

int SalveazaBlocAfisatWav(const char *cale)
{
    if (!blocAfisatExista)
        return Refuza(cale, "no trace has been shown yet");
    std::vector<unsigned char> cadre;
    cadre.reserve(2 * LUNGIME_BLOC * (blocAfisatBiti / 8));
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        AdaugaEsantionWav(cadre, blocAfisatBinCanal1[i], blocAfisatBiti);
        AdaugaEsantionWav(cadre, blocAfisatBinCanal2[i], blocAfisatBiti);
    }
    const int stare = wfSaveFrames(cale, 2, static_cast<int>(RATA_ESANTIONARE), blocAfisatBiti, cadre.data(),
                                   static_cast<unsigned int>(cadre.size()));
    if (stare != 0)
        return Refuza(cale, MotivWavora(stare, errno));
    return 0;
}

int SalveazaBlocAfisatCsv(const char *cale)
{
    if (!blocAfisatExista)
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

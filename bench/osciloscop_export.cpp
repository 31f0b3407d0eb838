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

namespace {

// The block last drawn: raw samples (8-bit sample less 128) and the values the screen shows (raw / 127).
short blocAfisatBinCanal1[LUNGIME_BLOC];
short blocAfisatBinCanal2[LUNGIME_BLOC];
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

// 8-bit WAV samples are unsigned: the raw value plus 128.
unsigned char OctetWav(short brut)
{
    return static_cast<unsigned char>(std::clamp(brut + 128, 0, 255));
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
    unsigned char cadre[2 * LUNGIME_BLOC];
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        cadre[2 * i] = OctetWav(blocAfisatBinCanal1[i]);
        cadre[2 * i + 1] = OctetWav(blocAfisatBinCanal2[i]);
    }
    const int stare = wfSaveFrames(cale, 2, static_cast<int>(RATA_ESANTIONARE), BITI_ESANTION, cadre, sizeof cadre);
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

// The function generator's WAV-file waveforms (see forma_wav.h).
#include "forma_wav.h"

#include "Wavora.h"
#include "general.h"
#include "generator.h"
#include "ui/panel_export.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FormaWav {
    std::vector<double> perioada;  // one period, in full scale
};

// Indexed by channel minus 1. An empty period means that channel has no file yet, and a successful
// load replaces the whole vector.
FormaWav forme[2];

// The name of a compressed coding, for the reason a file is refused.
std::string NumeCodare(int eticheta)
{
    switch (eticheta) {
    case 0x0002: return "Microsoft ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0055: return "MP3";
    default: break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "format tag 0x%04X", unsigned(eticheta) & 0xFFFFu);
    return text;
}

// Why Wavora refused a file, as a user reads it; the format is the one the file declares, when it was read.
std::string MotivWavora(int stare, const WavoraFileFormat &format)
{
    switch (stare) {
    case WaveErrFileOpen:
        return "the file cannot be opened";
    case WaveErrNotPcm:
        if (format.sampleTag == 1)
            return std::to_string(format.bits) + "-bit integer samples (1 to 32 bits only)";
        if (format.sampleTag == 3)
            return std::to_string(format.bits) + "-bit floating-point samples (32 or 64 bits only)";
        if (format.formatTag == 0xFFFE)
            return format.sampleTag == 0 ? "compressed samples (an unknown sub-format)"
                                         : "compressed samples (" + NumeCodare(format.sampleTag) + ")";
        return "compressed samples (" + NumeCodare(format.formatTag) + ")";
    case WaveErrBadParam:
        return "no channels";
    case WaveErrFileRead:
        return "the file is cut short";
    default:
        return "not a WAV file";
    }
}

std::string NumeScurt(const std::string &cale)
{
    const std::string::size_type bara = cale.rfind('/');
    return bara == std::string::npos ? cale : cale.substr(bara + 1);
}

// Every value but 1 maps to channel 2's text, so callers pass 1 or 2; IncarcaFormaWav checks that
// before its first refusal.
int ControlFisier(int canal) { return canal == 1 ? GENERATOR_FISIER_CANAL1 : GENERATOR_FISIER_CANAL2; }

// Returns -1 so a failed check can report and leave in one statement. It doesn't touch `forme`, so
// the earlier waveform stays playable.
int Refuza(int canal, const std::string &cale, const std::string &motiv)
{
    std::fprintf(stderr, "bench: cannot use %s as the channel %d waveform: %s\n", cale.c_str(), canal,
                 motiv.c_str());
    SetCtrlVal(generator, ControlFisier(canal), ("Refused " + NumeScurt(cale) + ": " + motiv).c_str());
    return -1;
}

void IncarcaCuDialog(int canal)
{
    std::string cale;
    if (PromptForFile(generator, 0, canal == 1 ? "Channel 1 waveform" : "Channel 2 waveform",
                      "WAV files (*.wav);;All files (*)", &cale))
        IncarcaFormaWav(canal, cale.c_str());
}

}  // namespace

int IncarcaFormaWav(int canal, const char *cale)
{
    const std::string nume = cale ? cale : "";
    if (canal != 1 && canal != 2)
        return -1;
    // One read gives the frame count and the samples together, so a file replaced meanwhile cannot mix
    // one version's count with another's samples. The room for the longest period is only reserved: the
    // pages a short file does not fill are never touched.
    std::unique_ptr<double[]> citite(new double[CadreMaximeFormaWav]);
    WavoraFileFormat format{};
    int cadre = 0;
    const int stare = wfReadChannel(cale, 0, citite.get(), CadreMaximeFormaWav, &cadre, &format);
    if (stare != 0)
        return Refuza(canal, nume, MotivWavora(stare, format));
    if (cadre < 1)
        return Refuza(canal, nume, "no samples");
    if (cadre > CadreMaximeFormaWav)
        return Refuza(canal, nume, std::to_string(cadre) + " frames, more than " +
                                       std::to_string(CadreMaximeFormaWav) + " (the file is one period)");

    forme[canal - 1].perioada.assign(citite.get(), citite.get() + cadre);
    char descriere[64];
    std::snprintf(descriere, sizeof descriere, ": %d frames as one period", cadre);
    SetCtrlVal(generator, ControlFisier(canal), (NumeScurt(nume) + descriere).c_str());
    SetCtrlVal(generator, canal == 1 ? GENERATOR_TIP_SEMNAL_CANAL1 : GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_FISIER);
    return 0;
}

void PregatesteFormaWav(int canal, double amplitudine, int perioade, double *buffer)
{
    const std::vector<double> &perioada = forme[canal == 2 ? 1 : 0].perioada;
    // Reached when "WAV file" is picked on the ring before any file has loaded.
    if (perioada.empty()) {
        std::fill(buffer, buffer + NumarEsantioaneGenerare, 0.0);
        return;
    }
    const double lungime = static_cast<double>(perioada.size());
    // With a 100-sample period and 47 periods, i = 1 lands at 4700 / 2048 = 2.295, between samples
    // 2 and 3; i = 44 gives 100.977, which fmod wraps to 0.977. Multiplying as doubles matters,
    // since a long file's product exceeds an int.
    for (int i = 0; i < NumarEsantioaneGenerare; i++) {
        // Position in the period; computed from i each time, so the buffer holds exactly `perioade` periods.
        const double pozitie =
            std::fmod(static_cast<double>(i) * perioade * lungime / NumarEsantioaneGenerare, lungime);
        const size_t inainte = static_cast<size_t>(pozitie);
        const double fractiune = pozitie - static_cast<double>(inainte);
        // The modulo joins the last sample to the first, so the period closes on itself; a
        // one-sample file gives a constant level.
        const double urmator = perioada[(inainte + 1) % perioada.size()];
        buffer[i] = amplitudine * (perioada[inainte] + fractiune * (urmator - perioada[inainte]));
    }
}

BENCH_CALLBACK IncarcaFormaWavCanal1(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        IncarcaCuDialog(1);
    return 0;
}

BENCH_CALLBACK IncarcaFormaWavCanal2(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        IncarcaCuDialog(2);
    return 0;
}

// The function generator's WAV-file waveforms (see forma_wav.h).
#include "forma_wav.h"

#include "Wavora.h"
#include "general.h"
#include "generator.h"
#include "ui/panel_export.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct FormaWav {
    std::vector<double> perioada;  // one period, in full scale
};

// Indexed by channel minus 1. An empty period means that channel has no file yet, and a successful
// load replaces the whole vector.
FormaWav forme[2];

// Why Wavora refused a file, as a user reads it.
const char *MotivWavora(int stare)
{
    // Any status without its own case, not just one code, reads as "not a WAV file".
    switch (stare) {
    case WaveErrFileOpen:
        return "the file cannot be opened";
    case WaveErrNotPcm:
        return "not a PCM WAV file (compressed or floating-point samples)";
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

// The file's first channel in full scale: 8-bit samples are unsigned (128 is 0), 16-bit ones signed; both
// scaled as the input scales them, so a file saved by the oscilloscope plays back at the level it showed.
std::vector<double> PrimulCanal(const std::vector<unsigned char> &octeti, int canale, int biti, int cadre)
{
    std::vector<double> valori(static_cast<size_t>(cadre));
    // Bytes from one frame to the next: 4 for 16-bit stereo, so reading at the frame's start skips
    // the second channel.
    const size_t pas = static_cast<size_t>(canale) * static_cast<size_t>(biti / 8);
    for (size_t i = 0; i < valori.size(); i++) {
        const unsigned char *cadru = octeti.data() + i * pas;
        // 8-bit 255 gives 1.0 and 0 gives about -1.008. 16-bit samples are joined low byte first,
        // and the cast to short restores the sign: bytes 00 80 make 32768, which becomes -32768.
        if (biti == 8)
            valori[i] = (cadru[0] - 128) / 127.0;
        else
            valori[i] = static_cast<short>(cadru[0] | cadru[1] << 8) / 32767.0;
    }
    return valori;
}

void IncarcaCuDialog(int canal)
{
    std::string cale;
    if (PromptForFile(generator, 0, canal == 1 ? "Channel 1 waveform" : "Channel 2 waveform",
                      "WAV files (*.wav);;All files (*)", &cale))
        IncarcaFormaWav(canal, cale.c_str());
}

}  // namespace

// Reads the file twice, first for its format and then for its samples, and changes the channel
// only once every check has passed.
int IncarcaFormaWav(int canal, const char *cale)
{
    const std::string nume = cale ? cale : "";
    if (canal != 1 && canal != 2)
        return -1;
    int canale = 0, rata = 0, biti = 0, cadre = 0;
    // With no buffer this call only fetches the format and frame count, which the checks below
    // need before memory is allocated.
    int stare = wfReadFrames(cale, &canale, &rata, &biti, &cadre, nullptr, 0, nullptr);
    if (stare != 0)
        return Refuza(canal, nume, MotivWavora(stare));
    if (biti != 8 && biti != 16)
        return Refuza(canal, nume, std::to_string(biti) + "-bit samples (8 or 16 bits only)");
    if (canale < 1)
        return Refuza(canal, nume, "no channels");
    if (cadre < 1)
        return Refuza(canal, nume, "no samples");
    if (cadre > CadreMaximeFormaWav)
        return Refuza(canal, nume, std::to_string(cadre) + " frames, more than " +
                                       std::to_string(CadreMaximeFormaWav) + " (the file is one period)");
    const unsigned int octetiCadru = static_cast<unsigned int>(canale) * static_cast<unsigned int>(biti / 8);
    std::vector<unsigned char> octeti(static_cast<size_t>(cadre) * octetiCadru);
    unsigned int cititi = 0;
    stare = wfReadFrames(cale, &canale, &rata, &biti, &cadre, octeti.data(), static_cast<unsigned int>(octeti.size()),
                         &cititi);
    if (stare != 0)
        return Refuza(canal, nume, MotivWavora(stare));
    // PrimulCanal steps by channels times sample bytes, so the data must fill exactly that many
    // bytes; with padded frames it would drift out of step.
    if (cititi != octeti.size())
        return Refuza(canal, nume, "frames padded beyond their samples (an unusual block align)");

    forme[canal - 1].perioada = PrimulCanal(octeti, canale, biti, cadre);
    char descriere[64];
    std::snprintf(descriere, sizeof descriere, ": %d frames as one period", cadre);
    SetCtrlVal(generator, ControlFisier(canal), (NumeScurt(nume) + descriere).c_str());
    // The generation tick reads this ring, so the file is picked up there without a direct call;
    // the waveform is already stored by then.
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

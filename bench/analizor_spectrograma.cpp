// The analyser's spectrograms (see analizor_spectrograma.h).
#include "analizor_spectrograma.h"

#include "analizor.h"
#include "general.h"
#include "spectral_peak.h"
#include "ui/fisier_sigur.h"
#include "ui/panel_export.h"
#include "ui/spectrogram_rows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects each channel's spectra as rows of dBFS and shows them in two waterfall controls. A tick
// calls PregatesteSpectrograme first, then AdaugaLaSpectrograma for each new spectrum, then
// AfiseazaSpectrograme. The last two go by pornita, the switch as the first one read it, so a
// change of the control has no effect on them until PregatesteSpectrograme runs again. Saving does
// not look at the switch, only at whether there are rows.
SpectrogramRows randuri1(ISTORIE_SPECTROGRAMA);
SpectrogramRows randuri2(ISTORIE_SPECTROGRAMA);
// The switch as the tick read it, and the rows each spectrogram drew last.
bool pornita = false;
unsigned long desenat1 = 0;
unsigned long desenat2 = 0;
// A row in dBFS.
std::vector<double> randDbfs;

SpectrogramRows &Randuri(int canal)
{
    return canal == 2 ? randuri2 : randuri1;
}

int CitesteInt(int control)
{
    int valoare = 0;
    GetCtrlVal(analizor, control, &valoare);
    return valoare;
}

double CitesteDouble(int control)
{
    double valoare = 0;
    GetCtrlVal(analizor, control, &valoare);
    return valoare;
}

// Refreshes only when the rows' generation differs from the one drawn last, which spares the work
// for a channel that got no new row. The reference lets each channel keep its own last generation.
void Deseneaza(int control, const SpectrogramRows &randuri, unsigned long &desenat)
{
    if (randuri.generation() == desenat)
        return;
    desenat = randuri.generation();
    RefreshSpectrogram(analizor, control);
}

// Accepts a null path, reported as empty text, and returns -1 so that the caller can refuse in one
// statement.
int Refuza(const char *cale, const char *motiv)
{
    ReportSaveFailure("the analyser's spectrogram", cale ? cale : "", motiv);
    return -1;
}

// Appends nothing for a channel without rows, not even its heading, so the file may hold one
// channel only.
void AdaugaCanal(std::string &text, int canal)
{
    const SpectrogramRows &randuri = Randuri(canal);
    if (randuri.rowCount() == 0)
        return;
    char valoare[40];
    text += "channel " + std::to_string(canal) + " time (s)";
    // A row's bin k is drawn at x = k * xStep in units of a 2048-point bin.
    for (int k = 0; k < randuri.columns(); k++) {
        // For a 4096-point spectrum xStep is 0.5, so bin 3 is at x = 1.5, which gives 3 *
        // RATA_ESANTIONARE / 4096 Hz.
        std::snprintf(valoare, sizeof valoare, ",%.15g", k * randuri.xStep() * RATA_ESANTIONARE / LUNGIME_BLOC);
        text += valoare;
    }
    text += '\n';
    for (int r = 0; r < randuri.rowCount(); r++) {
        std::snprintf(valoare, sizeof valoare, "%.15g", randuri.rowTime(r));
        text += valoare;
        for (float v : randuri.row(r)) {
            // Nine significant digits are enough to read the same float back.
            std::snprintf(valoare, sizeof valoare, ",%.9g", v);
            text += valoare;
        }
        text += '\n';
    }
}

}  // namespace

// Compares the control with pornita to catch the moment of switching, so rows are cleared once per
// change and not at every tick.
void PregatesteSpectrograme(void)
{
    const bool cerut = CitesteInt(ANALIZOR_SPECTROGRAMA) != 0;
    // Switched on or off, the rows start afresh (and switched off, they give their memory back).
    if (cerut != pornita) {
        randuri1.clear();
        randuri2.clear();
        SetSpectrogramRows(analizor, ANALIZOR_SPECTROGRAMA_CANAL1, &randuri1);
        SetSpectrogramRows(analizor, ANALIZOR_SPECTROGRAMA_CANAL2, &randuri2);
    }
    pornita = cerut;
    SetCtrlAttribute(analizor, ANALIZOR_VEDERE_SPECTROGRAMA_CANAL1, ATTR_VISIBLE, pornita ? 1 : 0);
    SetCtrlAttribute(analizor, ANALIZOR_VEDERE_SPECTROGRAMA_CANAL2, ATTR_VISIBLE, pornita ? 1 : 0);
    if (!pornita)
        return;
    // A floor at or above the ceiling keeps the colours as they were.
    SetSpectrogramRange(analizor, ANALIZOR_SPECTROGRAMA_CANAL1, CitesteDouble(ANALIZOR_PODEA_SPECTROGRAMA_CANAL1),
                        CitesteDouble(ANALIZOR_PLAFON_SPECTROGRAMA_CANAL1));
    SetSpectrogramRange(analizor, ANALIZOR_SPECTROGRAMA_CANAL2, CitesteDouble(ANALIZOR_PODEA_SPECTROGRAMA_CANAL2),
                        CitesteDouble(ANALIZOR_PLAFON_SPECTROGRAMA_CANAL2));
}

// Both channels share the buffer randDbfs, so its contents last only until the next call.
void AdaugaLaSpectrograma(int canal, const double *putere, int binuri, int lungime, long long cadruDupa)
{
    if (!pornita)
        return;
    randDbfs.resize(static_cast<size_t>(binuri));
    PowerToDecibels(putere, binuri, ReferintaDbfs(), RezolutieBlocAchizitionat().podeaDbfs, randDbfs.data());
    // The cast keeps the bin step fractional: 2048 over 4096 must give 0.5, where whole-number
    // division would give 0.
    Randuri(canal).add(randDbfs.data(), binuri, static_cast<double>(LUNGIME_BLOC) / lungime, cadruDupa / RATA_ESANTIONARE);
}

void AfiseazaSpectrograme(void)
{
    if (!pornita)
        return;
    Deseneaza(ANALIZOR_SPECTROGRAMA_CANAL1, randuri1, desenat1);
    Deseneaza(ANALIZOR_SPECTROGRAMA_CANAL2, randuri2, desenat2);
}

const SpectrogramRows *RanduriSpectrograma(int canal)
{
    return &Randuri(canal);
}

// Builds the whole text in memory before anything is written, and refuses only when both channels
// are empty. The reason for a failed write comes from errno, so no other call may come between the
// write and reading it.
int SalveazaSpectrogramaCsv(const char *cale)
{
    if (randuri1.rowCount() == 0 && randuri2.rowCount() == 0)
        return Refuza(cale, "the spectrogram holds no spectrum yet");
    std::string text;
    AdaugaCanal(text, 1);
    AdaugaCanal(text, 2);
    if (ScrieFisierSigur(cale, text) != 0)
        return Refuza(cale, std::strerror(errno));
    return 0;
}

BENCH_CALLBACK SalveazaCsvSpectrograma(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SaveWithDialog(analizor, "Save spectrogram as CSV", "CSV files (*.csv)", SalveazaSpectrogramaCsv);
    return 0;
}

// Changes the control and then runs the start of a tick at once, so the views appear or vanish
// without waiting for the next one.
BENCH_CALLBACK ComutaSpectrograma(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, CitesteInt(ANALIZOR_SPECTROGRAMA) == 0 ? 1 : 0);
    PregatesteSpectrograme();
    return 0;
}

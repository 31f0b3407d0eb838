// The analyser's spectra saved as CSV (see analizor_export.h).
#include "analizor_export.h"

#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "ui/fisier_sigur.h"
#include "ui/panel_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Refuza(const char *cale, const char *motiv)
{
    ReportSaveFailure("the analyser's spectra", cale ? cale : "", motiv);
    return -1;
}

const char *Unitate(int dbfs) { return dbfs ? "dBFS" : "FS^2"; }

}  // namespace

int SalveazaSpectreCsv(const char *cale)
{
    int dbfs1 = 0;
    int dbfs2 = 0;
    const double *spectru1 = SpectruAfisat(1, &dbfs1);
    const double *spectru2 = SpectruAfisat(2, &dbfs2);
    if (!spectru1 || !spectru2)
        return Refuza(cale, "no spectrum has been shown yet");
    std::string text = std::string("frequency (Hz),channel 1 (") + Unitate(dbfs1) + "),channel 2 (" + Unitate(dbfs2) +
                       ")\n";
    // One row per bin of the longer spectrum; a channel drawn at a shorter length (frozen before the length
    // changed) gives each row the bin that holds its frequency.
    const int lungime = std::max(LungimeSpectruAfisat(1), LungimeSpectruAfisat(2));
    const int pas1 = lungime / LungimeSpectruAfisat(1);
    const int pas2 = lungime / LungimeSpectruAfisat(2);
    char rand[96];
    for (int k = 0; k < lungime / 2; k++) {
        std::snprintf(rand, sizeof rand, "%.15g,%.9g,%.9g\n", k * RATA_ESANTIONARE / lungime, spectru1[k / pas1],
                      spectru2[k / pas2]);
        text += rand;
    }
    if (ScrieFisierSigur(cale, text) != 0)
        return Refuza(cale, std::strerror(errno));
    return 0;
}

BENCH_CALLBACK SalveazaCsvAnalizor(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        SaveWithDialog(analizor, "Save spectra as CSV", "CSV files (*.csv)", SalveazaSpectreCsv);
    return 0;
}

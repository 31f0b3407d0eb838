// The acquisition instruments' reference memories and their CSV files (see referinte.h).
#include "referinte.h"

#include "ui/fisier_sigur.h"
#include "ui/panel_export.h"
#include "ui/userint.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest CSV file read: a memory of the longest screens is a few megabytes.
constexpr off_t LIMITA_FISIER = 64L * 1024 * 1024;
// Data rows alone count towards this limit: the header line is not among them, and a text of
// exactly 1000000 rows is still read.
constexpr size_t LIMITA_RANDURI = 1000000;

std::string NumeMemorie(const MemoriiReferinta &memorii, int memorie)
{
    return std::string(memorii.nume) + " " + std::to_string(memorie);
}

// Gives "" when the settings folder cannot be had, so a caller has to test for that before using
// the path. With `fisier` "osciloscop_referinta", memory 2 is kept as "osciloscop_referinta2.csv"
// in that folder.
std::string CaleaPastrata(const MemoriiReferinta &memorii, int memorie)
{
    char folder[4096];
    if (GetSettingsFolder(folder, sizeof folder) != 1)
        return "";
    return std::string(folder) + "/" + memorii.fisier + std::to_string(memorie) + ".csv";
}

// Reads a whole regular file (a FIFO or a device is refused before it can block): 0, or -1 and why.
int CitesteFisier(const char *cale, std::string &text, std::string &motiv)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before the file's
    // type can be looked at. The checks below use fstat on this descriptor, so they judge the very
    // file that is then read.
    const int fd = open(cale, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        motiv = std::strerror(errno);
        return -1;
    }
    struct stat stare {};
    int rezultat = -1;
    if (fstat(fd, &stare) != 0) {
        motiv = std::strerror(errno);
    } else if (!S_ISREG(stare.st_mode)) {
        motiv = "not a regular file";
    } else if (stare.st_size > LIMITA_FISIER) {
        motiv = "larger than 64 MB";
    } else {
        text.assign(static_cast<size_t>(stare.st_size), '\0');
        size_t citit = 0;
        ssize_t n = 0;
        // read may return fewer bytes than asked for, so it is repeated until the size fstat gave
        // is reached. A file that got shorter meanwhile ends the loop with n = 0, which is no
        // error; the text is then cut to the bytes that came.
        while (citit < text.size() && (n = read(fd, &text[citit], text.size() - citit)) > 0)
            citit += static_cast<size_t>(n);
        if (n < 0)
            motiv = std::strerror(errno);
        text.resize(citit);
        rezultat = n < 0 ? -1 : 0;
    }
    close(fd);
    return rezultat;
}

// A cell: empty (NaN) or the whole of it a finite number.
bool CitesteCelula(const std::string &celula, double &valoare)
{
    size_t inceput = celula.find_first_not_of(" \t");
    if (inceput == std::string::npos) {
        valoare = NAN;
        return true;
    }
    const size_t capat = celula.find_last_not_of(" \t\r");
    const std::string numar = celula.substr(inceput, capat - inceput + 1);
    char *sfarsit = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    valoare = std::strtod(numar.c_str(), &sfarsit);
    // The end pointer must reach the end of the cell: "1.5x" stops at the x and is refused. "inf"
    // and "nan" are words strtod accepts, so isfinite has to turn them away; 1e999 fails through
    // ERANGE.
    return sfarsit == numar.c_str() + numar.size() && errno != ERANGE && std::isfinite(valoare);
}

void Raporteaza(const std::string &linie)
{
    std::fprintf(stderr, "bench: %s\n", linie.c_str());
}

// Loads a CSV file into a memory and keeps it: 0, or -1 and the line that says why ("cannot load ...").
int Incarca(MemoriiReferinta &memorii, int memorie, const char *cale, std::string &linie)
{
    // The kept files are read before the memory is filled; a first read coming later could put an
    // older kept file over what was just loaded.
    CitesteReferintelePastrate(memorii);
    std::string text, motiv;
    // The steps run left to right and stop at the first that fails, so `motiv` holds the reason of
    // that step. The memory changes only in the last one.
    if (cale && CitesteFisier(cale, text, motiv) == 0 && memorii.CitesteCsv(memorie, text, motiv) == 0) {
        // The result is not looked at: a failed keep prints its own line, and the load still
        // counts as done.
        PastreazaReferinta(memorii, memorie);
        return 0;
    }
    linie = "cannot load " + NumeMemorie(memorii, memorie) + " from " + (cale ? cale : "") + ": " + motiv;
    return -1;
}

}  // namespace

int CitesteTabelCsv(const std::string &text, int coloane, TabelCsv &tabel, std::string &motiv)
{
    tabel = TabelCsv();
    if (text.find('\0') != std::string::npos) {
        motiv = "it is not text";
        return -1;
    }
    size_t pozitie = 0;
    int numarLinie = 0;
    while (pozitie < text.size()) {
        size_t capat = text.find('\n', pozitie);
        if (capat == std::string::npos)
            capat = text.size();
        std::string linie = text.substr(pozitie, capat - pozitie);
        // For a last line without a line end this goes one past the text's size, which the loop's
        // condition allows for.
        pozitie = capat + 1;
        numarLinie++;
        if (!linie.empty() && linie.back() == '\r')
            linie.pop_back();
        if (numarLinie == 1) {
            tabel.antet = linie;
            continue;
        }
        // A text ending in one line end leaves the loop by its condition; with a second one, the
        // blank last line arrives here and is dropped. A blank line further up is taken as a row
        // of one empty cell, so it fails the column count unless one column is asked for.
        if (linie.empty() && pozitie >= text.size())
            break;  // the line end of the last row
        if (tabel.randuri.size() == LIMITA_RANDURI) {
            motiv = "it has more than a million rows";
            return -1;
        }
        std::vector<double> rand;
        size_t inceput = 0;
        // Splits at every comma, quotes having no special meaning: "1,,3" gives 1, NaN, 3, and a
        // comma at the end of the line adds one more empty cell.
        while (true) {
            const size_t virgula = linie.find(',', inceput);
            double valoare = 0.0;
            const std::string celula = linie.substr(inceput, virgula == std::string::npos ? virgula : virgula - inceput);
            if (!CitesteCelula(celula, valoare)) {
                motiv = "line " + std::to_string(numarLinie) + " holds \"" + celula.substr(0, 40) +
                        "\", which is not a number";
                return -1;
            }
            rand.push_back(valoare);
            if (virgula == std::string::npos)
                break;
            inceput = virgula + 1;
        }
        if (static_cast<int>(rand.size()) != coloane) {
            motiv = "line " + std::to_string(numarLinie) + " has " + std::to_string(rand.size()) + " values, not " +
                    std::to_string(coloane);
            return -1;
        }
        tabel.randuri.push_back(std::move(rand));
    }
    if (tabel.randuri.empty()) {
        motiv = numarLinie == 0 ? "it is empty" : "it has no row of values";
        return -1;
    }
    return 0;
}

std::string CelulaCsv(double valoare)
{
    if (std::isnan(valoare))
        return "";
    // Nine significant digits are kept, so a double may come back rounded: 1/3 is written as
    // 0.333333333.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", valoare);
    return text;
}

// The row count comes from the x vectors alone, so each curve's y must be as long as its x. Curves
// (0, 5), (1, 6) and (0, 7) give the rows "0,5,0,7" and "1,6,,".
std::string TextCurbeCsv(const std::string &antet, const Curba *curbe, int numar)
{
    size_t randuri = 0;
    for (int c = 0; c < numar; c++)
        randuri = std::max(randuri, curbe[c].x.size());
    if (randuri == 0)
        return "";
    std::string text = antet + "\n";
    for (size_t i = 0; i < randuri; i++) {
        for (int c = 0; c < numar; c++) {
            const bool are = i < curbe[c].x.size();
            text += (c ? "," : "") + CelulaCsv(are ? curbe[c].x[i] : NAN) + "," + CelulaCsv(are ? curbe[c].y[i] : NAN);
        }
        text += '\n';
    }
    return text;
}

int CitesteCurbeCsv(const std::string &text, const std::vector<std::string> &antete, int numar, const Abscise &abscise,
                    double minimY, double maximY, Curba *curbe, int *antetGasit, std::string &motiv)
{
    TabelCsv tabel;
    if (CitesteTabelCsv(text, 2 * numar, tabel, motiv) != 0)
        return -1;
    // The header must match exactly. Its index in `antete` is handed back as the result, so the
    // order of that list matters to the caller: the oscilloscope stores the index as its product
    // flag, 0 for FS and 1 for FS².
    const auto antet = std::find(antete.begin(), antete.end(), tabel.antet);
    if (antet == antete.end()) {
        motiv = "its first line is not \"" + antete.front() + "\"";
        return -1;
    }
    // Points are gathered here and copied to `curbe` only after the last check, which is what
    // leaves the caller's curves untouched on a refusal.
    std::vector<Curba> citite(static_cast<size_t>(numar));
    bool arePuncte = false;
    std::string problema;
    for (size_t r = 0; r < tabel.randuri.size(); r++) {
        const std::string linie = "line " + std::to_string(r + 2);
        for (int c = 0; c < numar; c++) {
            Curba &curba = citite[static_cast<size_t>(c)];
            const double x = tabel.randuri[r][2 * c];
            const double y = tabel.randuri[r][2 * c + 1];
            // An empty pair is how a shorter curve ends; whether the curve wrongly resumes later
            // is found by the size check below.
            if (std::isnan(x) && std::isnan(y))
                continue;
            // A curve without a gap has exactly r points when row r is reached. With points on
            // rows 0 and 1, none on row 2 and one on row 3, its size is 2, not 3, and it is
            // refused. An abscissa equal to the one before is refused too, while minimY and maximY
            // themselves are allowed. An infinite least abscissa is left out of the message.
            if (std::isnan(x) || std::isnan(y))
                problema = linie + " has a " + abscise.nume + " without its value or a value without its " + abscise.nume;
            else if (curba.x.size() != r)
                problema = linie + (curba.x.empty() ? " starts a curve below the first row"
                                                 : " goes on a curve that ended before it");
            else if (x < abscise.minim || (!curba.x.empty() && !(x > curba.x.back())))
                problema = linie + ": the " + abscise.numePlural + " do not increase" +
                           (std::isfinite(abscise.minim) ? " from " + CelulaCsv(abscise.minim) + " or above" : "");
            else if (y < minimY || y > maximY)
                problema = linie + " holds a value beyond " + CelulaCsv(minimY) + " to " + CelulaCsv(maximY);
            if (!problema.empty()) {
                motiv = problema;
                return -1;
            }
            curba.x.push_back(x);
            curba.y.push_back(y);
            arePuncte = true;
        }
    }
    // Rows made of empty cells pass the table reader, so a file without a single point is caught
    // here.
    if (!arePuncte) {
        motiv = "it holds no point";
        return -1;
    }
    std::copy(citite.begin(), citite.end(), curbe);
    *antetGasit = static_cast<int>(antet - antete.begin());
    return 0;
}

void CitesteReferintelePastrate(MemoriiReferinta &memorii)
{
    if (memorii.citite)
        return;
    // Set before the reading, so a bad file is tried and reported once, not at each call.
    memorii.citite = 1;
    for (int memorie = 1; memorie <= NUMAR_REFERINTE; memorie++) {
        const std::string cale = CaleaPastrata(memorii, memorie);
        struct stat stare {};
        // lstat does not follow a link, so a link to a missing file is not passed over as never
        // stored: opening it fails and gets reported.
        if (cale.empty() || lstat(cale.c_str(), &stare) != 0)
            continue;  // never stored
        std::string text, motiv;
        if (CitesteFisier(cale.c_str(), text, motiv) != 0 || memorii.CitesteCsv(memorie, text, motiv) != 0)
            Raporteaza(NumeMemorie(memorii, memorie) + " kept in " + cale + " cannot be read (" + motiv +
                       "); it starts empty");
    }
}

int PastreazaReferinta(MemoriiReferinta &memorii, int memorie)
{
    const std::string cale = CaleaPastrata(memorii, memorie);
    const std::string text = memorii.TextCsv(memorie);
    if (cale.empty()) {
        Raporteaza("cannot keep " + NumeMemorie(memorii, memorie) + ": the settings folder cannot be made");
        return -1;
    }
    if (text.empty()) {
        // ENOENT is no failure: an empty memory that was never kept has no file to remove.
        if (unlink(cale.c_str()) != 0 && errno != ENOENT) {
            Raporteaza("cannot remove " + cale + " (" + std::strerror(errno) + ")");
            return -1;
        }
        return 0;
    }
    if (ScrieFisierSigur(cale.c_str(), text) != 0) {
        Raporteaza("cannot keep " + NumeMemorie(memorii, memorie) + " in " + cale + " (" + std::strerror(errno) + ")");
        return -1;
    }
    return 0;
}

int SalveazaReferintaCsv(MemoriiReferinta &memorii, int memorie, const char *cale)
{
    const std::string numeMemorie = NumeMemorie(memorii, memorie);
    const std::string text = memorii.TextCsv(memorie);
    // Refused before anything is written, so a file already at `cale` is not replaced by an empty
    // one.
    if (text.empty()) {
        ReportSaveFailure(numeMemorie.c_str(), cale ? cale : "", "the memory is empty");
        return -1;
    }
    if (ScrieFisierSigur(cale, text) != 0) {
        ReportSaveFailure(numeMemorie.c_str(), cale ? cale : "", std::strerror(errno));
        return -1;
    }
    return 0;
}

int IncarcaReferintaCsv(MemoriiReferinta &memorii, int memorie, const char *cale)
{
    std::string linie;
    if (Incarca(memorii, memorie, cale, linie) == 0)
        return 0;
    Raporteaza(linie);
    return -1;
}

void SalveazaReferintaCuDialog(MemoriiReferinta &memorii, int panel, int memorie)
{
    const std::string titlu = "Save " + NumeMemorie(memorii, memorie) + " as CSV";
    // The lambda refers to `memorii` itself, which must therefore live until SaveWithDialog is
    // done with it.
    SaveWithDialog(panel, titlu.c_str(), "CSV files (*.csv)",
                   [&memorii, memorie](const char *cale) { return SalveazaReferintaCsv(memorii, memorie, cale); });
}

void IncarcaReferintaCuDialog(MemoriiReferinta &memorii, int panel, int memorie)
{
    const std::string titlu = "Load " + NumeMemorie(memorii, memorie) + " from CSV";
    std::string cale, linie;
    // Without a chosen file the load is not tried and nothing is reported.
    if (!PromptForFile(panel, 0, titlu.c_str(), "CSV files (*.csv)", &cale) ||
        Incarca(memorii, memorie, cale.c_str(), linie) == 0)
        return;
    Raporteaza(linie);
    // Incarca's line starts with a small "cannot" to follow "bench: " on stderr; the message box
    // shows it as a sentence, with a capital and a full stop. This relies on the line's first
    // letter being that c.
    linie[0] = 'C';
    linie += '.';
    ShowFileFailure(panel, linie.c_str());
}

// Reference memories of the acquisition instruments (oscilloscope traces, analyser spectra): each memory
// kept whole in a CSV file of its own beside the settings, so it survives a restart, and saved to or
// loaded from a CSV file the user names; a file that is not such a CSV is refused with its reason. What a
// memory holds and how it is drawn belong to its instrument (osciloscop_referinte, analizor_referinte).
#pragma once

#include <string>
#include <vector>

constexpr int NUMAR_REFERINTE = 2;
// The dimmed colours memory 1 and memory 2 are drawn in: steel blue and tan, apart from the live traces.
constexpr int CULORI_REFERINTE[NUMAR_REFERINTE] = {0x6F8FAF, 0xAF8F6F};

// A CSV text's header line and its rows, each cell a finite number or NaN where it is empty.
struct TabelCsv {
    std::string antet;
    std::vector<std::vector<double>> randuri;
};

// Reads a CSV text of `coloane` columns after one header line: 0, or -1 and why ("line 4 has 2 values,
// not 3"). Refuses a text with no row, with more than a million rows or with a cell that is not a finite
// number.
int CitesteTabelCsv(const std::string &text, int coloane, TabelCsv &tabel, std::string &motiv);
// A number as the CSV files hold it, "" for NaN (an empty cell).
std::string CelulaCsv(double valoare);

// A curve a memory keeps: its abscissas (time in s, frequency in Hz), increasing, and its values.
struct Curba {
    std::vector<double> x, y;
};
// Curves side by side as CSV: the header line `antet`, a pair of columns (abscissa, value) per curve, one
// row per point, empty cells where a curve is shorter or has no point; "" when every curve is empty.
std::string TextCurbeCsv(const std::string &antet, const Curba *curbe, int numar);
// What the abscissas are, for the reasons a file is refused ("time", "times"), and the least one allowed.
struct Abscise {
    const char *nume, *numePlural;
    double minim;
};
// Reads such a text into `curbe` (`numar` of them): its header must be one of `antete` (which one goes to
// *antetGasit), each curve's points must start on the first row and follow without a gap, abscissas
// increasing from abscise.minim on, values within [minimY, maximY], and one curve at least must have a
// point. 0, or -1 and why ("line 5: the times do not increase"), `curbe` then untouched.
int CitesteCurbeCsv(const std::string &text, const std::vector<std::string> &antete, int numar, const Abscise &abscise,
                    double minimY, double maximY, Curba *curbe, int *antetGasit, std::string &motiv);

// One instrument's memories: how to write each as CSV text and read it back.
struct MemoriiReferinta {
    const char *nume;     // "oscilloscope reference": messages say "oscilloscope reference 1"
    const char *fisier;   // kept as "<settings folder>/<fisier><memory>.csv"
    std::string (*TextCsv)(int memorie);  // "" for an empty memory
    // Fills the memory from a CSV text, or leaves it as it was and gives why: 0 or -1.
    int (*CitesteCsv)(int memorie, const std::string &text, std::string &motiv);
    void (*Goleste)(int memorie);
    int citite;  // 1 once the kept files were read
};

// Reads the kept memories once (a missing file leaves its memory empty; a bad one is reported on stderr,
// once, and left alone).
void CitesteReferintelePastrate(MemoriiReferinta &memorii);
// Keeps memory `memorie` (1 or 2) as it now is: writes its file, or removes it when the memory is empty.
// 0, or -1 after one line on stderr.
int PastreazaReferinta(MemoriiReferinta &memorii, int memorie);
// Saves memory `memorie` as CSV at `cale`: 0, or -1 after one line on stderr (an empty memory too).
int SalveazaReferintaCsv(MemoriiReferinta &memorii, int memorie, const char *cale);
// Loads a CSV file into memory `memorie` and keeps it: 0, or -1 after one line on stderr naming the file
// and why it was refused (the memory then stays as it was).
int IncarcaReferintaCsv(MemoriiReferinta &memorii, int memorie, const char *cale);

// The menu commands: ask for a file (on `panel`), then save or load; a failure is also shown in a message box.
void SalveazaReferintaCuDialog(MemoriiReferinta &memorii, int panel, int memorie);
void IncarcaReferintaCuDialog(MemoriiReferinta &memorii, int panel, int memorie);

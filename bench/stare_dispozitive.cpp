// The sound devices as the instruments use them (see stare_dispozitive.h).
#include "stare_dispozitive.h"

#include "general.h"
#include "generator.h"
#include "osciloscop.h"
#include "rezolutie.h"

#include "Wavora.h"

#include <chrono>

namespace {

using Ceas = std::chrono::steady_clock;

// A direction that failed is tried again after this long: opening a device whose sound server is gone
// can take a while, and an instrument ticks many times a second.
constexpr std::chrono::seconds PauzaIntreIncercari{1};

struct Directie {
    int (*stare)(char *, int);   // wiDeviceState / woDeviceState
    int (*eroare)(char *, int);  // wiOpenError / woOpenError
    int (*deschide)();           // an open in the instruments' format
    void (*inchide)();           // stops what runs on the direction and closes it
    std::string motivOprire;     // why its device stopped, kept once it is closed, until the next open
    bool asteapta = false;       // the last open failed or the device stopped, at ultimaIncercare
    Ceas::time_point ultimaIncercare;
};

int deschideIntrarea() { return wiOpen(2, static_cast<int>(RATA_ESANTIONARE), RezolutieAleasa().biti); }
int deschideIesirea() { return woOpen(2, static_cast<int>(RataEsantionareGenerare), RezolutieAleasa().biti); }

void inchideIntrarea()
{
    wiStopRecord(IDTaskAchizitie);
    wiClose();
}

Directie intrare{wiDeviceState, wiOpenError, deschideIntrarea, inchideIntrarea, {}, false, {}};
Directie iesire{woDeviceState, woOpenError, deschideIesirea, OpresteIesireaGenerare, {}, false, {}};

void asteapta(Directie &directie)
{
    directie.asteapta = true;
    directie.ultimaIncercare = Ceas::now();
}

bool poateIncerca(const Directie &directie)
{
    return !directie.asteapta || Ceas::now() - directie.ultimaIncercare >= PauzaIntreIncercari;
}

// The outcome of an open: a success forgets every failure; a failure says why through the open error.
void noteazaDeschiderea(Directie &directie, bool reusita)
{
    directie.motivOprire.clear();
    if (reusita)
        directie.asteapta = false;
    else
        asteapta(directie);
}

// A device that stopped for good is closed, its reason kept, and tried again a second later. Returns 1
// while the direction is open and working.
int verifica(Directie &directie)
{
    char motiv[WAVORA_ERROR_TEXT_SIZE];
    const int stare = directie.stare(motiv, sizeof motiv);
    if (stare == WaveErrDeviceStopped) {
        directie.inchide();
        directie.motivOprire = motiv;
        asteapta(directie);
    }
    return stare == 1;
}

std::string motiv(const Directie &directie)
{
    char text[WAVORA_ERROR_TEXT_SIZE];
    if (directie.stare(text, sizeof text) == WaveErrDeviceStopped)
        return text;
    if (!directie.motivOprire.empty())
        return directie.motivOprire;
    return directie.eroare(text, sizeof text) == 0 ? text : "";
}

void reconecteaza(Directie &directie)
{
    directie.inchide();
    directie.motivOprire.clear();
    directie.asteapta = false;
}

void reconecteazaSiIncearca(Directie &directie)
{
    const bool eraDeschisa = directie.stare(nullptr, 0) != 0;
    reconecteaza(directie);
    if (eraDeschisa)
        return;
    const bool deschisa = directie.deschide() == 0;
    noteazaDeschiderea(directie, deschisa);
    if (deschisa)
        directie.inchide();
}

}  // namespace

int PregatesteIntrarea()
{
    if (verifica(intrare))
        return 1;
    if (!poateIncerca(intrare))
        return 0;
    const bool deschisa = intrare.deschide() == 0;
    noteazaDeschiderea(intrare, deschisa);
    return deschisa ? 1 : 0;
}

int PregatesteIesirea()
{
    if (verifica(iesire))
        return 1;
    return poateIncerca(iesire) ? 1 : 0;
}

void NoteazaGenerarea(int status)
{
    if (status == WaveErrOutputOpen)
        return;
    if (status == WaveErrDeviceStopped)
        verifica(iesire);
    else
        noteazaDeschiderea(iesire, status == 0);
}

std::string MotivIntrare() { return motiv(intrare); }
std::string MotivIesire() { return motiv(iesire); }

void ReconecteazaIntrarea() { reconecteaza(intrare); }
void ReconecteazaIesirea() { reconecteaza(iesire); }

void ReconecteazaDispozitivele()
{
    reconecteazaSiIncearca(intrare);
    reconecteazaSiIncearca(iesire);
}

int ArataLivrarea(int panel, int indicator, const char *ce, const std::string &motiv, const int *citiri,
                  int numarCitiri)
{
    if (panel <= 0)
        return motiv.empty() ? 1 : 0;
    const std::string text = motiv.empty() ? "" : std::string(ce) + " not delivering: " + motiv;
    SetCtrlVal(panel, indicator, text.c_str());
    for (int i = 0; i < numarCitiri; ++i)
        SetCtrlAttribute(panel, citiri[i], ATTR_DIMMED, motiv.empty() ? 0 : 1);
    return motiv.empty() ? 1 : 0;
}

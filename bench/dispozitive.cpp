// The main panel's sound devices (see dispozitive.h). An instrument opens its device at its next tick,
// so reopening a direction is closing it: whatever runs there goes on, on the new device.
#include "dispozitive.h"

#include "general.h"
#include "rezolutie.h"
#include "stare_dispozitive.h"

#include "Wavora.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Articol = std::pair<std::string, std::string>;  // what the list shows and the device's name

struct Directie {
    const char *cheieSetare;  // where the choice is remembered
    const char *optiune;      // the command-line option that overrides it
    int lista, eticheta;      // the ring and the text that says what is in use
    int (*seteaza)(const char *);
    int (*numeste)(char *, int);
    int (*listeaza)(WavoraDevice *, int, int *);
    std::string (*motiv)();  // why the direction is not delivering, or ""
    int (*descrie)(char *);
    void (*reconecteaza)();
    std::string alesPentruRulare;  // what chose the device for this run ("--input", "WAVORA_DEVICE"), or ""
    std::string textAfisat;
    std::vector<Articol> articole;  // what the list holds
};

int descrieIntrarea(char *name)
{
    short driverVersion = 0;
    int formats = 0, channels = 0;
    return wiInfo(name, &driverVersion, &formats, &channels);
}

int descrieIesirea(char *name)
{
    short driverVersion = 0;
    int formats = 0, channels = 0, support = 0;
    return woInfo(name, &driverVersion, &formats, &channels, &support);
}

Directie intrare = {"devices/input", "--input", GENERAL_INPUT_LIST, GENERAL_INPUT_DEVICE,
                    wiSetDevice, wiGetDevice, wiListDevices, MotivIntrare, descrieIntrarea, ReconecteazaIntrarea,
                    {}, {}, {}};
Directie iesire = {"devices/output", "--output", GENERAL_OUTPUT_LIST, GENERAL_OUTPUT_DEVICE,
                   woSetDevice, woGetDevice, woListDevices, MotivIesire, descrieIesirea, ReconecteazaIesirea,
                   {}, {}, {}};

std::string dispozitivAles(const Directie &directie)
{
    char name[WAVORA_DEVICE_NAME_SIZE];
    return directie.numeste(name, sizeof name) == 0 ? name : "";
}

// The device in use, or why it is not delivering (it stopped, or cannot be opened); written only when it
// changed.
void arataStarea(Directie &directie)
{
    char text[WAVORA_ERROR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s", directie.motiv().c_str());
    if (text[0] == '\0') {
        char name[WAVORA_INFO_NAME_SIZE];
        if (const int stare = directie.descrie(name))
            std::snprintf(text, sizeof text, "%s: %s", dispozitivAles(directie).c_str(), wvStatusText(stare));
        else
            std::snprintf(text, sizeof text, "%s", name);
    }
    if (directie.textAfisat == text)
        return;
    directie.textAfisat = text;
    SetCtrlVal(bench, directie.eticheta, text);
}

// "Both set by WAVORA_DEVICE for this run.", "Input set by --input, output by WAVORA_DEVICE, for this
// run.", "Output set by --output for this run.", or nothing.
void arataNota()
{
    const std::string &deLaIntrare = intrare.alesPentruRulare, &deLaIesire = iesire.alesPentruRulare;
    std::string nota;
    if (!deLaIntrare.empty() && deLaIntrare == deLaIesire)
        nota = "Both set by " + deLaIntrare + " for this run.";
    else if (!deLaIntrare.empty() && !deLaIesire.empty())
        nota = "Input set by " + deLaIntrare + ", output by " + deLaIesire + ", for this run.";
    else if (!deLaIntrare.empty())
        nota = "Input set by " + deLaIntrare + " for this run.";
    else if (!deLaIesire.empty())
        nota = "Output set by " + deLaIesire + " for this run.";
    SetCtrlVal(bench, GENERAL_DEVICE_NOTE, nota.c_str());
}

// Fills the ring with `articole` and chooses `ales`.
void arataLista(Directie &directie, const std::vector<Articol> &articole, const std::string &ales)
{
    directie.articole = articole;
    ClearListCtrl(bench, directie.lista);
    for (const auto &[eticheta, nume] : articole)
        InsertListItem(bench, directie.lista, -1, eticheta.c_str(), nume.c_str());
    SetCtrlVal(bench, directie.lista, ales.c_str());
}

std::string citesteSetarea(const std::string &cheie)
{
    char valoare[WAVORA_DEVICE_NAME_SIZE + WAVORA_DEVICE_DESCRIPTION_SIZE + 8];
    return ReadSetting(cheie.c_str(), valoare, sizeof valoare) == 1 ? valoare : "";
}

// What the list showed for `ales` when it was last read, or "" (kept so that a start-up can show the
// chosen device without reading the list: ALSA's device hints take milliseconds for each direction).
std::string etichetaPastrata(const Directie &directie, const std::string &ales)
{
    const std::string cheie = directie.cheieSetare;
    return citesteSetarea(cheie + "LabelFor") == ales ? citesteSetarea(cheie + "Label") : "";
}

void pastreazaEticheta(const Directie &directie, const std::string &ales, const std::string &eticheta)
{
    if (ales.empty() || etichetaPastrata(directie, ales) == eticheta)
        return;
    const std::string cheie = directie.cheieSetare;
    WriteSetting((cheie + "LabelFor").c_str(), ales.c_str());
    WriteSetting((cheie + "Label").c_str(), eticheta.c_str());
}

// The direction's devices as the library lists them now, the current one chosen (added when the list
// lacks it, as a name given on the command line may be).
void umpleLista(Directie &directie)
{
    int count = 0;
    std::vector<WavoraDevice> devices;
    if (directie.listeaza(nullptr, 0, &count) == 0 && count > 0) {
        devices.resize(std::size_t(count));
        if (directie.listeaza(devices.data(), count, &count) != 0)
            devices.clear();
        devices.resize(std::min(devices.size(), std::size_t(count)));
    }
    const std::string ales = dispozitivAles(directie);
    std::vector<Articol> articole;
    std::string etichetaAleasa = ales;
    bool listat = false;
    for (const WavoraDevice &device : devices) {
        std::string label = device.description;
        if (std::string(device.name) != "loopback")
            label = label.empty() ? device.name : std::string(device.name) + " \xE2\x80\x94 " + label;
        articole.emplace_back(label, device.name);
        if (ales == device.name) {
            listat = true;
            etichetaAleasa = label;
        }
    }
    if (!listat)
        articole.emplace_back(ales, ales);
    arataLista(directie, articole, ales);
    pastreazaEticheta(directie, ales, etichetaAleasa);
}

// At start-up the list holds only the chosen device, as the list last showed it; the whole list is read
// when it opens. With nothing kept for that device, it is read now.
void umpleListaLaPornire(Directie &directie)
{
    const std::string ales = dispozitivAles(directie);
    const std::string eticheta = etichetaPastrata(directie, ales);
    if (eticheta.empty())
        umpleLista(directie);
    else
        arataLista(directie, {{eticheta, ales}}, ales);
}

int alege(Directie &directie, int event)
{
    if (event == EVENT_LIST_OPENING) {
        umpleLista(directie);
        return 0;
    }
    if (event != EVENT_COMMIT)
        return 0;
    char name[WAVORA_DEVICE_NAME_SIZE];
    if (GetCtrlVal(bench, directie.lista, name, sizeof name) != 0 || dispozitivAles(directie) == name)
        return 0;
    directie.reconecteaza();
    directie.seteaza(name);
    WriteSetting(directie.cheieSetare, name);
    for (const auto &[eticheta, nume] : directie.articole) {
        if (nume == name)
            pastreazaEticheta(directie, nume, eticheta);
    }
    directie.alesPentruRulare.clear();
    arataNota();
    arataStarea(directie);
    return 0;
}

void pregateste(Directie &directie, const std::string &dinLinie)
{
    const char *mediu = std::getenv("WAVORA_DEVICE");
    char amintit[WAVORA_DEVICE_NAME_SIZE];
    directie.textAfisat.clear();
    if (!dinLinie.empty()) {
        directie.seteaza(dinLinie.c_str());
        directie.alesPentruRulare = directie.optiune;
    } else if (mediu && *mediu) {
        directie.seteaza(nullptr);
        directie.alesPentruRulare = "WAVORA_DEVICE";
    } else {
        directie.seteaza(ReadSetting(directie.cheieSetare, amintit, sizeof amintit) == 1 ? amintit : nullptr);
        directie.alesPentruRulare.clear();
    }
    umpleListaLaPornire(directie);
    arataStarea(directie);
}

}  // namespace

void PregatesteDispozitivele(const LinieComanda &linie)
{
    pregateste(intrare, linie.intrare);
    pregateste(iesire, linie.iesire);
    arataNota();
}

BENCH_CALLBACK AlegeIntrarea(int, int, int event, void *, int, int) { return alege(intrare, event); }

BENCH_CALLBACK AlegeIesirea(int, int, int event, void *, int, int) { return alege(iesire, event); }

BENCH_CALLBACK CallTimerDispozitive(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    arataStarea(intrare);
    arataStarea(iesire);
    return 0;
}

BENCH_CALLBACK AlegeRezolutia(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    int element = 0;
    GetCtrlVal(bench, GENERAL_REZOLUTIE, &element);
    if (!AlegeBitii(element == 1 ? 16 : 8))
        return 0;
    // What runs on either direction goes on at its next tick, opened in the new resolution.
    ReconecteazaIntrarea();
    ReconecteazaIesirea();
    arataStarea(intrare);
    arataStarea(iesire);
    return 0;
}

BENCH_CALLBACK Reconecteaza(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    ReconecteazaDispozitivele();
    arataStarea(intrare);
    arataStarea(iesire);
    return 0;
}

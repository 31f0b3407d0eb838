// The instrument shell: the shared panel and task globals, the start-up, the six launch commands of the
// main panel with their dimming and hidden-flag tables, and the quit command.
#include "general.h"

#include "command_line.h"
#include "dispozitive.h"

#include "Wavora.h"

#include <iterator>
#include <string>
#include <vector>

int bench = 0;
int generator = 0;
int analizor = 0;
int osciloscop = 0;
int ma = 0;
int mfmp = 0;
int mia = 0;

int panelGeneratorIsHided = 0;
int panelAnalizorIsHided = 0;
int panelOsciloscopIsHided = 0;
int panelMAIsHided = 0;
int panelMFMPIsHided = 0;
int panelMIAIsHided = 0;

int IDTaskGenerare = 0;
int IDTaskAchizitie = 0;

namespace {

// The licence the program and the Wavora library are given under (LICENSE holds its text).
constexpr const char *LICENTA = "MIT";

// What a launch command does for its instrument.
struct Instrument {
    const char *panelFile;
    int *handle;
    int *hiddenFlag;
    std::vector<int *> flagsClearedAtReshow;
    std::vector<int> dimmedAtFirstLaunch;
    std::vector<int> dimmedAtReshow;
};

const std::vector<int> generationLaunchers(std::begin(GENERATION_LAUNCHERS), std::end(GENERATION_LAUNCHERS));

const Instrument functionGenerator = {"generator.uir", &generator, &panelGeneratorIsHided,
                                      {&panelGeneratorIsHided, &panelMAIsHided, &panelMFMPIsHided, &panelMIAIsHided},
                                      generationLaunchers, generationLaunchers};
const Instrument spectrumAnalyser = {"analizor.uir", &analizor, &panelAnalizorIsHided,
                                     {&panelAnalizorIsHided}, {GENERAL_ANALIZOR}, {GENERAL_ANALIZOR}};
const Instrument oscilloscope = {"osciloscop.uir", &osciloscop, &panelOsciloscopIsHided,
                                 {&panelOsciloscopIsHided}, {GENERAL_OSCILOSCOP}, {GENERAL_OSCILOSCOP}};
const Instrument amGenerator = {"MA.uir", &ma, &panelMAIsHided,
                                {&panelMAIsHided, &panelMFMPIsHided, &panelMIAIsHided},
                                generationLaunchers, generationLaunchers};
const Instrument fmpmGenerator = {"MF_MP.uir", &mfmp, &panelMFMPIsHided,
                                  {&panelMAIsHided, &panelMFMPIsHided, &panelMIAIsHided},
                                  generationLaunchers, generationLaunchers};
const Instrument miaPanel = {"MIA.uir", &mia, &panelMIAIsHided,
                             {&panelMAIsHided, &panelMFMPIsHided, &panelMIAIsHided},
                             {GENERAL_MIA}, generationLaunchers};

void dimLaunchers(const std::vector<int> &launchers)
{
    for (int launcher : launchers)
        SetCtrlAttribute(bench, launcher, ATTR_DIMMED, 1);
}

// A loaded panel is only shown again, with the settings it had; otherwise its file is loaded and a
// nested event loop runs until the quit command. The handle decides, not the hidden flag alone: a
// sibling's re-show clears the flags of generation panels that are still loaded and hidden, and
// loading those again would show the file's defaults while the committed values drive the output,
// and add a panel and an event loop at every alternation.
int launch(const Instrument &instrument)
{
    if (*instrument.hiddenFlag || *instrument.handle > 0) {
        DisplayPanel(*instrument.handle);
        for (int *flag : instrument.flagsClearedAtReshow)
            *flag = 0;
        dimLaunchers(instrument.dimmedAtReshow);
        return 0;
    }
    *instrument.handle = LoadPanel(0, instrument.panelFile, 1);
    if (*instrument.handle < 0)
        return -1;
    dimLaunchers(instrument.dimmedAtFirstLaunch);
    DisplayPanel(*instrument.handle);
    RunUserInterface();
    return 0;
}

}  // namespace

int benchMain(int argc, char *argv[])
{
    const LinieComanda linie = CitesteLiniaDeComanda(argc, argv);
    if (!linie.porneste)
        return linie.codIesire;
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return -1;
    if (!linie.panouri.empty())
        SetPanelFolder(linie.panouri.c_str());
    SetAboutText((TextVersiune() + "\nA PC sound card as oscilloscope, spectrum analyser and generators.\n"
                  "Licence: " + LICENTA + " (the LICENSE file beside the user guide).").c_str());
    bench = LoadPanel(0, "general.uir", 1);
    if (bench < 0)
        return -1;
    PregatesteDispozitivele(linie);
    DisplayPanel(bench);
    RunUserInterface();
    return 0;
}

BENCH_CALLBACK CallGen(int, int, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? launch(functionGenerator) : 0;
}

BENCH_CALLBACK CallSpec(int, int, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? launch(spectrumAnalyser) : 0;
}

BENCH_CALLBACK CallOsc(int, int, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? launch(oscilloscope) : 0;
}

BENCH_CALLBACK CallMA(int, int, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? launch(amGenerator) : 0;
}

BENCH_CALLBACK CallMFMP(int, int, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? launch(fmpmGenerator) : 0;
}

BENCH_CALLBACK CallMIA(int, int, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? launch(miaPanel) : 0;
}

// Stops the sound card's output and input, closes both devices and ends every running event loop.
BENCH_CALLBACK CallQUIT(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    woStopWaveform(2, IDTaskGenerare);
    woClose();
    wiStopRecord(IDTaskAchizitie);
    wiClose();
    QuitUserInterface(generator);
    QuitUserInterface(osciloscop);
    QuitUserInterface(analizor);
    QuitUserInterface(ma);
    QuitUserInterface(mfmp);
    QuitUserInterface(mia);
    QuitUserInterface(0);
    return 0;
}

// The CPU of the process in one resolution: the main panel, the oscilloscope and the analyser shown and
// acquiring on the loopback cable while the function generator, also shown, plays its full-scale sine on
// both channels, all of it in BITS (8 or 16) bits. run_resolution_cpu.sh runs the two resolutions at once.
//   resolution_cpu BITS [seconds]
#include "../support/instrument_panels.h"
#include "../support/timing.h"
#include "Wavora.h"
#include "general.h"
#include "generator.h"
#include "osciloscop.h"
#include "ui/userint.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSettleMs = 2000;  // panels laid out, the sound running, before the measurement

}  // namespace

int main(int argc, char *argv[])
{
    const int bits = argc > 1 ? std::atoi(argv[1]) : 8;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    if ((bits != 8 && bits != 16) || !instrumentpanels::load(argv))
        return 1;
    generator = LoadPanel(0, "generator.uir", 1);
    if (generator <= 0)
        return 1;
    AlegeBitii(bits);
    DisplayPanel(bench);
    DisplayPanel(analizor);
    DisplayPanel(osciloscop);
    DisplayPanel(generator);
    StartStopGen(generator, GENERATOR_START_STOP, EVENT_COMMIT, nullptr, 0, 0);
    instrumentpanels::runFor(kSettleMs);
    const double cpuStart = benchtiming::cpuSeconds();
    const int blocksStart = numarBlocuriAchizitionate;
    instrumentpanels::runFor(static_cast<int>(seconds * 1000));
    const double cpu = benchtiming::cpuSeconds() - cpuStart;
    std::printf("%d bits: blocks acquired %d, each in %d bits\n", bits, numarBlocuriAchizitionate - blocksStart,
                RezolutieBlocAchizitionat().biti);
    std::printf("CPU of the process at %d bits, %% of one core: %.2f\n", bits, 100.0 * cpu / seconds);
    std::fflush(stdout);
    OpresteIesireaGenerare();
    wiClose();
    return 0;
}

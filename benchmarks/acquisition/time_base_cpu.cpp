// The CPU and resident memory of the process with the main panel and the oscilloscope shown on the loopback
// cable, hearing the frame counter (support/frame_counter.h), at one time base, and the analyser shown
// beside it when asked, at one FFT length with or without its spectrograms: run_time_base_cpu.sh runs it at
// the default (each channel's zoom: one block per screen) and at slower time bases at once.
//   time_base_cpu [seconds] [time base item, 0 = by zoom] [roll 0/1]
//                 [analyser FFT length item, -1 = analyser not shown] [spectrograms 0/1]
#include "../support/frame_counter.h"
#include "../support/instrument_panels.h"
#include "../support/resident_memory.h"
#include "../support/timing.h"
#include "Wavora.h"
#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "osciloscop_baza_timp.h"
#include "ui/userint.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Panels laid out, the acquisition running and, at 1 s/div, the history filled before the measurement.
constexpr int kSettleMs = 12000;

}  // namespace

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const int item = argc > 2 ? std::atoi(argv[2]) : 0;
    const int roll = argc > 3 ? std::atoi(argv[3]) : 0;
    const int analyserLength = argc > 4 ? std::atoi(argv[4]) : -1;
    const int spectrograms = argc > 5 ? std::atoi(argv[5]) : 0;
    if (!instrumentpanels::load(argv))
        return 1;
    int task = 0;
    if (framecounter::play(&task) != 0)
        return 1;
    SetCtrlVal(osciloscop, OSCILOSCOP_BAZA_TIMP, item);
    SeteazaBazaTimpOsc(osciloscop, OSCILOSCOP_BAZA_TIMP, EVENT_COMMIT, nullptr, 0, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_RULARE, roll);
    DisplayPanel(bench);
    DisplayPanel(osciloscop);
    if (analyserLength >= 0) {
        SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, analyserLength);
        SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, spectrograms);
        DisplayPanel(analizor);
    }
    instrumentpanels::runFor(kSettleMs);
    const double cpuStart = benchtiming::cpuSeconds();
    const int blocksStart = numarBlocuriAchizitionate;
    instrumentpanels::runFor(static_cast<int>(seconds * 1000));
    const double cpu = benchtiming::cpuSeconds() - cpuStart;
    std::printf("blocks taken per second: %.2f\n", (numarBlocuriAchizitionate - blocksStart) / seconds);
    std::printf("resident memory, MB: %.1f\n", benchmemory::residentMB());
    std::printf("CPU of the process with the %s shown, %% of one core: %.2f\n",
                analyserLength >= 0 ? "oscilloscope and the analyser" : "oscilloscope", 100.0 * cpu / seconds);
    std::fflush(stdout);
    woClear(task);
    woClose();
    wiClose();
    return 0;
}

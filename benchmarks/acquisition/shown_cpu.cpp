// The CPU of the process with the main panel, the oscilloscope and the analyser shown, running as they
// are on the loopback cable while the frame counter plays (support/frame_counter.h). It calls only the run-time's and Wavora's oldest
// calls, so run_cpu_side_by_side.sh builds this very source against an earlier revision of the program.
//   shown_cpu [seconds]
#include "../support/frame_counter.h"
#include "../support/instrument_panels.h"
#include "../support/timing.h"
#include "Wavora.h"
#include "general.h"
#include "ui/userint.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSettleMs = 2000;  // panels laid out and the acquisition running before the measurement

}  // namespace

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    int task = 0;
    if (!instrumentpanels::loadPlayingCounter(argv, &task))
        return 1;
    DisplayPanel(bench);
    DisplayPanel(analizor);
    DisplayPanel(osciloscop);
    instrumentpanels::runFor(kSettleMs);
    const double cpuStart = benchtiming::cpuSeconds();
    instrumentpanels::runFor(static_cast<int>(seconds * 1000));
    const double cpu = benchtiming::cpuSeconds() - cpuStart;
    std::printf("CPU of the process with the oscilloscope and the analyser shown, %% of one core: %.2f\n",
                100.0 * cpu / seconds);
    std::fflush(stdout);
    woClear(task);
    woClose();
    wiClose();
    return 0;
}

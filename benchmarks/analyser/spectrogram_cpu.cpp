// The CPU of the process with the analyser shown, running as it is on the loopback cable while the frame
// counter plays (support/frame_counter.h), in four settings measured in alternating rounds of one run: the
// settings at start (2048 points, no spectrogram), 65536 points, the spectrograms on at 2048 points, and the
// spectrograms on at 65536 points. Medians of each, and their ratios to the first.
//   spectrogram_cpu [rounds] [seconds per measurement]
#include "../support/frame_counter.h"
#include "../support/instrument_panels.h"
#include "../support/timing.h"
#include "Wavora.h"
#include "analizor.h"
#include "general.h"
#include "ui/userint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The spectrograms and a 65536-point spectrum waiting for its first frames are settled after this.
constexpr int kSettleMs = 2500;

struct Setting {
    const char *name;
    int lengthIndex;  // of the FFT length ring: 0 for 2048 points, 5 for 65536
    int spectrogram;
};

}  // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
    int task = 0;
    if (!instrumentpanels::loadPlayingCounter(argv, &task))
        return 1;
    DisplayPanel(bench);
    DisplayPanel(analizor);
    // Both channels in dBFS, as a spectrogram is read.
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL2, 1);
    const Setting settings[] = {{"2048 points (the settings at start)", 0, 0},
                                {"65536 points", 5, 0},
                                {"2048 points, spectrograms on", 0, 1},
                                {"65536 points, spectrograms on", 5, 1}};
    std::vector<double> percent[std::size(settings)];
    for (int round = 0; round < rounds; round++) {
        for (size_t i = 0; i < std::size(settings); i++) {
            SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, settings[i].lengthIndex);
            SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, settings[i].spectrogram);
            instrumentpanels::runFor(kSettleMs);
            const double cpuStart = benchtiming::cpuSeconds();
            instrumentpanels::runFor(static_cast<int>(seconds * 1000));
            percent[i].push_back(100.0 * (benchtiming::cpuSeconds() - cpuStart) / seconds);
        }
    }
    std::printf("CPU of the process with the analyser shown, %% of one core (median of %d rounds of %.1f s)\n",
                rounds, seconds);
    const double reference = benchtiming::median(percent[0]);
    for (size_t i = 0; i < std::size(settings); i++)
        std::printf("%-40s %7.2f %%   x %.2f\n", settings[i].name, benchtiming::median(percent[i]),
                    benchtiming::median(percent[i]) / reference);
    std::fflush(stdout);
    woClear(task);
    woClose();
    wiClose();
    return 0;
}

// Starts the run-time on the loopback cable (unless WAVORA_DEVICE names another device) and loads the
// main panel, the oscilloscope and the analyser from the tree's panel files into the program's own
// handles, as the acquisition benchmarks run them; and runs the event loop for a while. Built with
// BENCH_PANELS_DIR naming that folder.
#pragma once

#include "frame_counter.h"
#include "general.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

namespace instrumentpanels {

// True when the run-time started and all three panels loaded.
inline bool load(char *argv[])
{
    setenv("WAVORA_DEVICE", "loopback", 0);
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return false;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    bench = LoadPanel(0, "general.uir", 1);
    osciloscop = LoadPanel(0, "osciloscop.uir", 1);
    analizor = LoadPanel(0, "analizor.uir", 1);
    return bench > 0 && osciloscop > 0 && analizor > 0;
}

// load, then the frame counter (frame_counter.h) played on the output; false when any of it fails.
inline bool loadPlayingCounter(char *argv[], int *task)
{
    return load(argv) && framecounter::play(task) == 0;
}

// Serves the panels' events for `milliseconds`.
inline void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace instrumentpanels

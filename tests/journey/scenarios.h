// The sessions the driver can play with the running bench, chosen by name (BENCH_DRIVER).
#pragma once

#include "driver_script.h"

#include <string>

// Fills `script` with the named session; false when there is no such session or it lacks a setting.
//   journey   function generator, oscilloscope, analyser, AM and FM/PM generators, MIA, on the loopback cable
//   quit      the main panel with its commands, then quit
//   no-panel  the AM launcher whose panel file cannot be loaded leaves the main panel working
//   no-signal the instruments on a sound device that cannot be opened: they say so, and why
//   sound-server    the oscilloscope reading the function generator through a sound server's "default"
//   server-restart  the same, the server killed (they say so) and started again (they come back);
//                   it tells the test when to do each in the folder BENCH_SESSION_SIGNALS
//   settings-set    changes the function generator's channel 1 and moves its window, then quits
//   settings-check  the next run on the same settings: finds them as left, then Defaults restores the file's
//   reference-store the oscilloscope's frozen screen and the analyser's spectra (channel 1 frozen, in dBFS)
//                   stored in reference 1 of each, then quit
//   reference-check the next run on the same settings: shows each reference 1, drawn as the last run kept it
//   pictures  every panel with signals on its graphs, saved as PNG files in BENCH_PICTURES_DIR
bool buildScenario(const std::string &name, Script &script, std::string &problem);

// The run of a GUI test binary: starts the run-time (offscreen unless the environment or `startDisplay`
// chooses a platform), reads panel files from the project's panels/ folder, and keeps the settings in a
// private folder of the process where every test case starts with an empty settings file, so each case
// sees the panels' own values (and, the file being there, no line about missing settings).
#pragma once

#include <functional>

namespace uitest {

// Runs the test cases; `startDisplay` (optional) is called once the settings folder is set and before the
// run-time starts, and false from it ends the run with 1. Listing the tests starts nothing.
int runGuiTests(int argc, char *argv[], const std::function<bool()> &startDisplay = {});

}  // namespace uitest

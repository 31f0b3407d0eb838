// Start of the run-time and its event loops: the application object, nested loops, and the quit request
// that ends them all. Internal to bench/ui.
#pragma once

// The number of event loops running now (the main loop and the nested ones).
int runningEventLoops();

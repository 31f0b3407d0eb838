// Whether the run-time has started and whether a quit was asked for: read by every layer (nothing is
// dispatched after a quit), set only by the event loops. Internal to bench/ui.
#pragma once

// True once InitUIRunTimeEx has made (or found) the application object.
bool runtimeStarted();
// True from a QuitUserInterface call until the next InitUIRunTimeEx: nothing more is dispatched.
bool quitRequested();

// InitUIRunTimeEx and QuitUserInterface (event_loops.cpp) set them.
void setRuntimeStarted();
void setQuitRequested(bool requested);

// The run-time's started and quit flags (see run_state.h).
#include "run_state.h"

namespace {

bool started = false;
bool quitting = false;

}  // namespace

bool runtimeStarted() { return started; }
bool quitRequested() { return quitting; }

void setRuntimeStarted() { started = true; }
void setQuitRequested(bool requested) { quitting = requested; }

// Filters the Qt platform warnings that say nothing to a user: the headless (offscreen) platform warns
// each time a shown window's size limits change, or a window is brought to the front, that it cannot pass
// this on to a window system.
#pragma once

// Installed once, when the application object exists; every other message goes on to the handler
// installed before it.
void filterPlatformWarnings();

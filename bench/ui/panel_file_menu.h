// The File menu LoadPanel gives every panel (see panel_export.h). Internal to bench/ui.
#pragma once

#include <string>

class QWidget;

// Adds the menu with the commands the window's `fileCommands` name and the run-time's own; false, with
// the reason, when a command names a callback the program does not have.
bool addFileMenu(QWidget *window, std::string &problem);

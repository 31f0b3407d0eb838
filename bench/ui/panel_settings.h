// Settings kept between runs: the values of the controls a user sets on each panel, each window's
// geometry, and the program's own keys (ReadSetting / WriteSetting), in one INI file under the desktop's
// configuration folder ($XDG_CONFIG_HOME/bench/bench.ini, ~/.config/bench/bench.ini by default). Panels
// are keyed by their file name, controls by their name in it. Internal to bench/ui.
#pragma once

#include "settings_file.h"

#include <QString>

struct Panel;

// What a run holds of the settings file, read at the first use.
struct SettingsStore {
    bool loaded = false;
    QString path;
    KeptSettings kept;
    bool savesOff = false;  // the file is one no save may touch (not a regular file, or kept aside in vain)
    bool readReported = false, lockReported = false, saveReported = false;  // each line once a run
};
// The run's one store; an empty one reads the file afresh at the next use.
SettingsStore &settingsStore();

// After a load: notes which controls are remembered and the file's values (for Defaults), and gives
// the panel its menu with Defaults (unless the panel file sets panelMenu to false).
void settingsPanelLoaded(Panel &panel);
// Before a panel's first show: its kept values, each committed to the program as if the user had set
// it, and its window's geometry.
void settingsPanelShowing(Panel &panel);
// Keeps a panel's values and geometry (when hidden, and for every panel at quit).
void settingsPanelHiding(Panel &panel);
void settingsSaveAll();
// The panel file's values again, each committed; the panel's kept values are forgotten.
void settingsRestoreDefaults(Panel &panel);

// Where the settings live.
const char *settingsFileName();

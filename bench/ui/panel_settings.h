// Settings kept between runs: the values of the controls a user sets on each panel, each window's
// geometry, and the program's own keys (ReadSetting / WriteSetting), in one INI file under the desktop's
// configuration folder ($XDG_CONFIG_HOME/bench/bench.ini, ~/.config/bench/bench.ini by default). Panels
// are keyed by their file name, controls by their name in it. Internal to bench/ui.
#pragma once

struct Panel;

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
// Drops what was read, so the file is read afresh at the next use (tests only).
void settingsForget();

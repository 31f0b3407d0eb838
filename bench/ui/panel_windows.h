// Panel windows: DisplayPanel and HidePanel, with the panel's timers running only while it is shown,
// and the window's close box acting as the panel's close command. Internal to bench/ui.
#pragma once

class QWidget;

// Routes the close box of a panel window to its close control (or a plain hide when it has none).
void watchCloseBox(QWidget *window);

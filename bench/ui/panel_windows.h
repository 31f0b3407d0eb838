// Panel windows: DisplayPanel and HidePanel, with the panel's timers running only while it is shown,
// the window's close box acting as the panel's close command, and the place where an instrument's
// window first opens: beside the main panel (the first panel loaded), wholly on the screen. Internal to
// bench/ui.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The frame (decorations included) of a window of client size `wanted` (at least `minimum`) opening
// beside the main panel's frame `mainFrame` on the screen's `available` area: on its right where the
// window fits there at its minimum size, else on its left, else as far right as the screen allows;
// narrowed to the room it has, never below its minimum, and with its top at the main panel's where it
// fits. `decorations` are the
// frame's margins around the client area.
QRect placeBeside(const QRect &mainFrame, const QSize &wanted, const QSize &minimum, const QMargins &decorations,
                  const QRect &available);

// Routes the close box of a panel window to its close control (or a plain hide when it has none).
void watchCloseBox(QWidget *window);

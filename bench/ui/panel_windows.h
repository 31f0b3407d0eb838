// Panel windows: DisplayPanel and HidePanel, with the panel's timers running only while it is shown,
// the window's close box acting as the panel's close command, and the place where a window first opens:
// the main panel (the first panel loaded) at the top left of the screen, an instrument beside it, wholly
// on the screen and clear of the windows shown where there is room. Internal to bench/ui.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

// The frame (decorations included) of a window of client size `wanted` (at least `minimum`) opening
// on the screen's `available` area beside the main panel's frame `mainFrame`, clear of it and of the
// frames of the other windows shown (`shownFrames`): on the main panel's right, else on its left, else
// beside one of the shown windows (right, left), else beneath or above one of them, at its wanted size
// where a place has room for it, else narrowed to the room of the first place that has its minimum;
// with nowhere clear, on the main panel's right where it fits there at its minimum size, else on its
// left, else as far right as the screen allows. Never below its minimum, never past the screen where it
// fits on it. `decorations` are the frame's margins around the client area.
QRect placeBeside(const QRect &mainFrame, const QSize &wanted, const QSize &minimum, const QMargins &decorations,
                  const QRect &available, const std::vector<QRect> &shownFrames = {});

// Routes the close box of a panel window to its close control (or a plain hide when it has none).
void watchCloseBox(QWidget *window);

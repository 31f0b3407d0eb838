// Moving a top-level window's frame, decorations included, to a place on the screen, also before the
// window is shown and framed by a window manager. Internal to bench/ui.
#pragma once

class QPoint;
class QWidget;

// Puts a top-level window's frame, decorations included, at `topLeft`: before the window is shown, a
// window manager would otherwise put its client area there and its title bar above it.
void moveFrameTo(QWidget *window, const QPoint &topLeft);

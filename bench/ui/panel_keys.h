// Keys a panel file gives its buttons and switches (a control's `key` property, such as "Space" or
// "Ctrl+W"): each key becomes a command of the panel's window that presses them as a click does, listed
// with the window's other commands by Help > Keyboard shortcuts. Internal to bench/ui.
#pragma once

#include <string>

class QWidget;

// Adds the window's key commands. Controls that share a key move together: buttons are each pressed,
// switches all take the opposite of the first one's state. A focused button, switch or selector keeps
// Space for itself, so Space presses what has the focus and is the panel's key elsewhere. False, with the
// reason, when a key does not parse, names a control that is neither button nor switch, or is already a
// command of the window.
bool addControlKeys(QWidget *window, std::string &problem);

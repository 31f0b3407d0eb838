// What the driver does to the running bench's windows, as a user would: find a control by its name,
// click it, type a value and press Enter, pick a ring item, read an indicator, read what a graph draws,
// click on a graph, and save a window's picture. Widgets are found among the application's top-level
// windows by objectName (panel prefixes and control constant names).
#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <string>
#include <vector>

class QWidget;

// The widget named `name`, preferring one in a shown window; null when there is none.
QWidget *findControl(const std::string &name);
// True when the panel window `prefix` (e.g. "GENERATOR") is shown.
bool panelShown(const std::string &prefix);

// Each returns what went wrong, or "". A click on a dimmed control is refused, as the screen refuses it.
std::string clickControl(const std::string &name);
std::string typeValue(const std::string &name, const std::string &text);
std::string chooseItem(const std::string &name, int index);
// Takes the keyboard focus away from a control, as a click elsewhere does (a numeric commits on leaving).
std::string leaveControl(const std::string &name);

// The value a numeric shows; false when the control is missing or not a numeric.
bool readValue(const std::string &name, double &value);
// Whether a control is dimmed; false when it is missing.
bool isDimmed(const std::string &name, bool &dimmed);
// The text a text indicator shows; false when the control is missing or not one.
bool readText(const std::string &name, std::string &text);

// The points of each curve a graph draws now, in drawing order.
std::vector<std::vector<QPointF>> graphCurves(const std::string &name);
// A left click on a graph's canvas at the pixel of plot point (x, y); where the cursor lands near it (one
// pixel spans several points), the arrow keys take it to x.
std::string clickGraphAt(const std::string &name, QPointF point);

// The item a ring shows; false when the control is missing or not a ring.
bool readIndex(const std::string &name, int &index);
// Moves the window `prefix`, as a user drags it; reads where it stands.
std::string moveWindow(const std::string &prefix, QPoint place);
// Gives the window `prefix` a size, as a user drags its corner.
std::string resizeWindow(const std::string &prefix, QSize size);
bool windowPlace(const std::string &prefix, QPoint &place);
// Runs the command (a menu's action) named `action` of the window `prefix`.
std::string triggerAction(const std::string &prefix, const std::string &action);

// Saves the window `prefix` as a PNG file; returns what went wrong, or "".
std::string savePicture(const std::string &prefix, const std::string &path);

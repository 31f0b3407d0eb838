// The run-time's record of loaded panels: each panel's window, its controls by number and their callbacks.
// Internal to bench/ui; the instruments use userint.h only.
#pragma once

#include "userint.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BenchTimer;

struct PanelControl {
    QPointer<QWidget> widget;
    CtrlCallbackPtr callback = nullptr;
};

struct Panel {
    int handle = 0;
    std::string fileName;  // as LoadPanel was given it: the panel's name among the settings
    std::unique_ptr<QWidget> window;
    std::map<int, PanelControl> controls;  // by control number
    int closeControl = 0;                  // the control whose callback the window's close box runs; 0: none
    bool placed = false;                   // its window has been given its first place on the screen
    // The controls whose values the user sets and the settings keep, in the file's order, with the
    // file's values (what Defaults brings back).
    std::vector<std::pair<int, QVariant>> rememberedControls;
    bool settingsRestored = false;  // the first show restored what the settings kept
};

// The table of loaded panels: handle n is entry n - 1. Panels live as long as the process; the run-time
// only adds to it (registerPanel).
std::vector<std::unique_ptr<Panel>> &panelTable();
// Every loaded panel, in handle order.
std::vector<Panel *> allPanels();

// Adopts a loaded panel, gives it the next handle and returns that handle.
int registerPanel(std::unique_ptr<Panel> panel);
// The panel of a handle, or null when LoadPanel never returned it.
Panel *findPanel(int handle);
// The widget of a control, or null.
QWidget *findControl(int panel, int control);
// Panel handle of a window LoadPanel made, or 0.
int panelOfWindow(const QWidget *window);

// The program's exported callback of that name, or null.
CtrlCallbackPtr findCallback(const QString &name);

// Calls a control's callback with `event` (if it has one). The run-time's only way into bench's code.
void runCallback(int panel, int control, int event);

// Test support for GUI tests on real widgets: the widgets behind panel handles and control numbers,
// what a graph draws, and where panel files are read from. The program itself never uses this.
#pragma once

#include "benchgraph.h"

#include <string>
#include <vector>

class QWidget;

namespace uitest {

// Reads panel files from `folder` only; an empty name restores the search beside the program.
void setPanelFolder(const std::string &folder);

// The window of a panel handle, or null.
QWidget *panelWindow(int panel);
// The widget of a control, or null.
QWidget *control(int panel, int control);
// The graph control, or null when the control is not a graph.
BenchGraph *graph(int panel, int control);
// The plots a graph draws now: points as drawn and colour.
std::vector<BenchGraph::DrawnPlot> graphPlots(int panel, int control);

// The number of RunUserInterface loops running now.
int runningLoops();

// Discards every loaded panel, so a test starts from nothing loaded (InitUIRunTimeEx clears a quit).
void discardPanels();

// Forgets the settings read so far, so the next use reads the settings file afresh.
void forgetSettings();
// Where the settings file is ($XDG_CONFIG_HOME/bench/bench.ini).
std::string settingsFile();

}  // namespace uitest

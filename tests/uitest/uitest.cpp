// Test support (see uitest.h).
#include "uitest.h"

#include "event_loops.h"
#include "panel_files.h"
#include "panel_registry.h"
#include "panel_settings.h"

namespace uitest {

// Forwards each call to the panel library's own tables, event loops and settings, so a test sees
// and changes the same state the library works with, with no copy held here.
void setPanelFolder(const std::string &folder)
{
    SetPanelFolder(folder.c_str());
}

QWidget *panelWindow(int panel)
{
    Panel *found = findPanel(panel);
    return found ? found->window.get() : nullptr;
}

QWidget *control(int panel, int control)
{
    return findControl(panel, control);
}

BenchGraph *graph(int panel, int control)
{
    return qobject_cast<BenchGraph *>(findControl(panel, control));
}

std::vector<BenchGraph::DrawnPlot> graphPlots(int panel, int control)
{
    BenchGraph *found = graph(panel, control);
    // A control that is not a graph also gives an empty list, so check graph() first where that
    // differs from drawing nothing.
    return found ? found->drawnPlots() : std::vector<BenchGraph::DrawnPlot>{};
}

int runningLoops()
{
    return runningEventLoops();
}

void discardPanels()
{
    panelTable().clear();
}

void forgetSettings()
{
    settingsStore() = SettingsStore();
}

std::string settingsFile()
{
    return settingsFileName();
}

}  // namespace uitest

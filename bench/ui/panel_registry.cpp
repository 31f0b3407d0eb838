// The table of loaded panels and the dispatch of control events to bench's callbacks.
#include "panel_registry.h"

#include "run_state.h"

#include <dlfcn.h>
#include <vector>

// Panels sit in one growing vector, and a handle is a position in it plus one, so registering
// appends and finding is a checked index. Both findControl and runCallback go through findPanel
// before searching that panel's own control map.
std::vector<std::unique_ptr<Panel>> &panelTable()
{
    // Never destroyed: destroying widgets after Qt's own globals are gone (at exit) would crash.
    static std::vector<std::unique_ptr<Panel>> &panels = *new std::vector<std::unique_ptr<Panel>>;
    return panels;
}

int registerPanel(std::unique_ptr<Panel> panel)
{
    std::vector<std::unique_ptr<Panel>> &panels = panelTable();
    // Taken from the size before the push, so the first panel gets 1 and 0 stays free to mean no
    // panel.
    panel->handle = static_cast<int>(panels.size()) + 1;
    panels.push_back(std::move(panel));
    return panels.back()->handle;
}

Panel *findPanel(int handle)
{
    const std::vector<std::unique_ptr<Panel>> &panels = panelTable();
    // With three panels, 1 to 3 pass and become indexes 0 to 2; the 0 panelOfWindow gives for an
    // unknown window yields null.
    if (handle < 1 || handle > static_cast<int>(panels.size()))
        return nullptr;
    return panels[static_cast<size_t>(handle - 1)].get();
}

std::vector<Panel *> allPanels()
{
    std::vector<Panel *> all;
    for (const auto &panel : panelTable())
        all.push_back(panel.get());
    return all;
}

QWidget *findControl(int panel, int control)
{
    Panel *found = findPanel(panel);
    if (!found)
        return nullptr;
    const auto entry = found->controls.find(control);
    // The QPointer reads null once its widget is destroyed, so a listed control can still give
    // null.
    return entry == found->controls.end() ? nullptr : entry->second.widget.data();
}

int panelOfWindow(const QWidget *window)
{
    for (const auto &panel : panelTable())
        if (panel && panel->window.get() == window)
            return panel->handle;
    return 0;
}

CtrlCallbackPtr findCallback(const QString &name)
{
    // A null file name opens the running program itself, so dlsym finds a callback only if its
    // symbol is exported dynamically.
    static void *program = dlopen(nullptr, RTLD_NOW);
    return reinterpret_cast<CtrlCallbackPtr>(dlsym(program, name.toUtf8().constData()));
}

void runCallback(int panel, int control, int event)
{
    // Once quitting is requested, no further callback starts, whatever the event.
    if (quitRequested())
        return;
    Panel *found = findPanel(panel);
    if (!found)
        return;
    const auto entry = found->controls.find(control);
    if (entry == found->controls.end() || !entry->second.callback)
        return;
    entry->second.callback(panel, control, event, nullptr, 0, 0);
}

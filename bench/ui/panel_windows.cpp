// DisplayPanel, HidePanel and the close box of panel windows (see panel_windows.h).
#include "panel_windows.h"

#include "benchtimer.h"
#include "event_loops.h"
#include "panel_registry.h"

#include <QCloseEvent>
#include <QObject>

namespace {

void runTimers(Panel &panel, bool running)
{
    for (BenchTimer *timer : panel.window->findChildren<BenchTimer *>())
        timer->setRunning(running);
}

// The close box never destroys a panel: it runs the close command, which hides the panel itself.
class CloseBox : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        const int handle = panelOfWindow(static_cast<QWidget *>(watched));
        Panel *panel = findPanel(handle);
        if (!panel || quitRequested())
            return true;
        const auto closer = panel->controls.find(panel->closeControl);
        if (closer != panel->controls.end() && closer->second.callback)
            runCallback(handle, panel->closeControl, EVENT_COMMIT);
        else
            HidePanel(handle);
        return true;
    }
};

}  // namespace

void watchCloseBox(QWidget *window)
{
    static CloseBox *closeBox = new CloseBox;  // never destroyed, like the windows it watches
    window->installEventFilter(closeBox);
}

int DisplayPanel(int panel)
{
    Panel *found = findPanel(panel);
    if (!found)
        return UIEInvalidPanel;
    found->window->show();
    found->window->activateWindow();
    runTimers(*found, true);
    return 0;
}

int HidePanel(int panel)
{
    Panel *found = findPanel(panel);
    if (!found)
        return UIEInvalidPanel;
    runTimers(*found, false);
    found->window->hide();
    return 0;
}

// DisplayPanel, HidePanel and the close box of panel windows (see panel_windows.h).
#include "panel_windows.h"

#include "benchtimer.h"
#include "event_loops.h"
#include "panel_registry.h"
#include "panel_settings.h"

#include <QCloseEvent>
#include <QObject>
#include <QScreen>
#include <QWindow>
#include <algorithm>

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

// The main panel is the first loaded; an instrument window is placed beside it at its first showing
// and is left where the user puts it afterwards.
void placeAtFirstShow(Panel &panel)
{
    if (panel.placed)
        return;
    panel.placed = true;
    Panel *main = findPanel(1);
    QWidget *window = panel.window.get();
    if (!main || main == &panel || !main->window->isVisible())
        return;
    QWidget *mainWindow = main->window.get();
    const QRect mainFrame = mainWindow->frameGeometry();
    const QRect mainClient = mainWindow->geometry();
    const QMargins decorations(mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
                               mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom());
    QScreen *screen = mainWindow->screen();
    if (!screen)
        return;
    window->ensurePolished();
    const QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    const QRect frame = placeBeside(mainFrame, wanted, window->minimumSizeHint().expandedTo(window->minimumSize()),
                                    decorations, screen->availableGeometry());
    window->resize(frame.size().shrunkBy(decorations));
    window->move(frame.topLeft());  // a top-level window's position is that of its frame
}

}  // namespace

QRect placeBeside(const QRect &mainFrame, const QSize &wanted, const QSize &minimum, const QMargins &decorations,
                  const QRect &available)
{
    const QSize room = available.size().shrunkBy(decorations);
    QSize client = wanted.boundedTo(room).expandedTo(minimum);
    const int extraWidth = decorations.left() + decorations.right();
    const int roomRight = available.right() - mainFrame.right() - extraWidth;
    const int roomLeft = mainFrame.left() - available.left() - extraWidth;
    int x = 0;
    if (roomRight >= minimum.width()) {  // narrowed to the room beside the main panel if need be
        client.setWidth(std::min(client.width(), roomRight));
        x = mainFrame.right() + 1;
    } else if (roomLeft >= minimum.width()) {
        client.setWidth(std::min(client.width(), roomLeft));
        x = mainFrame.left() - client.width() - extraWidth;
    } else {
        x = std::max(available.left(), available.right() + 1 - client.width() - extraWidth);
    }
    const QSize outer = client.grownBy(decorations);
    const int y = std::max(available.top(), std::min(mainFrame.top(), available.bottom() + 1 - outer.height()));
    return QRect(QPoint(x, y), outer);
}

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
    placeAtFirstShow(*found);
    settingsPanelShowing(*found);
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
    settingsPanelHiding(*found);
    found->window->hide();
    return 0;
}

// DisplayPanel, HidePanel and the close box of panel windows (see panel_windows.h).
#include "panel_windows.h"

#include "benchtimer.h"
#include "panel_registry.h"
#include "panel_settings.h"
#include "run_state.h"
#include "window_frames.h"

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

// A hidden panel gives back its window-system window and the backing store it painted into (megabytes
// for a panel with graphs); showing it again makes new ones, with the panel's geometry, values and focus,
// which belong to its widgets. QWidget::destroy() is protected: a member pointer named through a derived
// class reaches it.
struct NativeWindowRelease : QWidget {
    static void release(QWidget *window)
    {
        void (QWidget::*destroyNative)(bool, bool) = &NativeWindowRelease::destroy;
        (window->*destroyNative)(true, true);
    }
};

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

// The frame of a window of outer size `outer` beside `anchor` on `side`, narrowed (when `narrow`) to the
// room there but never below `minimum`; empty when it does not fit there.
enum class Side { right, left, below, above };

QRect besideFrame(const QRect &anchor, Side side, const QSize &outer, const QSize &minimum, bool narrow,
                  const QRect &available)
{
    const bool across = side == Side::right || side == Side::left;
    const int room = side == Side::right  ? available.right() - anchor.right()
                     : side == Side::left ? anchor.left() - available.left()
                     : side == Side::below ? available.bottom() - anchor.bottom()
                                           : anchor.top() - available.top();
    const int wanted = across ? outer.width() : outer.height();
    if (room < (narrow ? (across ? minimum.width() : minimum.height()) : wanted))
        return {};
    QSize size = outer;
    if (across)
        size.setWidth(std::min(wanted, room));
    else
        size.setHeight(std::min(wanted, room));
    const auto within = [](int start, int length, int first, int last) {
        return std::max(first, std::min(start, last + 1 - length));
    };
    switch (side) {
    case Side::right:
        return QRect(QPoint(anchor.right() + 1, within(anchor.top(), size.height(), available.top(), available.bottom())),
                     size);
    case Side::left:
        return QRect(QPoint(anchor.left() - size.width(),
                            within(anchor.top(), size.height(), available.top(), available.bottom())),
                     size);
    case Side::below:
        return QRect(QPoint(within(anchor.left(), size.width(), available.left(), available.right()), anchor.bottom() + 1),
                     size);
    case Side::above:
        return QRect(QPoint(within(anchor.left(), size.width(), available.left(), available.right()),
                            anchor.top() - size.height()),
                     size);
    }
    return {};
}

// The frames of the panel windows shown now, other than `except`'s and the main panel's.
std::vector<QRect> otherShownFrames(const Panel &except)
{
    std::vector<QRect> frames;
    for (Panel *panel : allPanels()) {
        if (panel && panel != &except && panel->handle != 1 && panel->window->isVisible())
            frames.push_back(panel->window->frameGeometry());
    }
    return frames;
}

// A window is given its first place at its first showing and is left where the user puts it afterwards:
// the main panel (the first loaded) at the top left of the screen, where a window manager would centre
// it and leave no room beside it; an instrument beside the main panel, clear of the other windows shown.
void placeAtFirstShow(Panel &panel)
{
    if (panel.placed)
        return;
    panel.placed = true;
    Panel *main = findPanel(1);
    QWidget *window = panel.window.get();
    if (main == &panel) {
        if (QScreen *screen = window->screen())
            moveFrameTo(window, screen->availableGeometry().topLeft());
        return;
    }
    if (!main || !main->window->isVisible())
        return;
    QWidget *mainWindow = main->window.get();
    // The frame as the window system has it: Qt's own frame geometry can lag behind the window manager's.
    const QMargins decorations = mainWindow->windowHandle() ? mainWindow->windowHandle()->frameMargins() : QMargins();
    const QRect mainFrame = mainWindow->geometry().marginsAdded(decorations);
    QScreen *screen = mainWindow->screen();
    if (!screen)
        return;
    window->ensurePolished();
    const QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    const QRect frame = placeBeside(mainFrame, wanted, window->minimumSizeHint().expandedTo(window->minimumSize()),
                                    decorations, screen->availableGeometry(), otherShownFrames(panel));
    window->resize(frame.size().shrunkBy(decorations));
    moveFrameTo(window, frame.topLeft());
}

}  // namespace

QRect placeBeside(const QRect &mainFrame, const QSize &wanted, const QSize &minimum, const QMargins &decorations,
                  const QRect &available, const std::vector<QRect> &shownFrames)
{
    const QSize room = available.size().shrunkBy(decorations);
    const QSize outer = wanted.boundedTo(room).expandedTo(minimum).grownBy(decorations);
    const QSize outerMinimum = minimum.grownBy(decorations);
    std::vector<QRect> taken = {mainFrame};
    taken.insert(taken.end(), shownFrames.begin(), shownFrames.end());
    const auto clear = [&taken](const QRect &frame) {
        return std::none_of(taken.begin(), taken.end(), [&frame](const QRect &other) { return frame.intersects(other); });
    };
    for (bool narrow : {false, true}) {
        for (const auto &sides : {std::initializer_list<Side>{Side::right, Side::left},
                                  std::initializer_list<Side>{Side::below, Side::above}}) {
            for (const QRect &anchor : taken) {
                for (Side side : sides) {
                    const QRect frame = besideFrame(anchor, side, outer, outerMinimum, narrow, available);
                    if (!frame.isEmpty() && clear(frame))
                        return frame;
                }
            }
        }
    }
    // Nowhere clear: beside the main panel as far as the screen allows, on top of the other windows.
    for (Side side : {Side::right, Side::left}) {
        const QRect frame = besideFrame(mainFrame, side, outer, outerMinimum, true, available);
        if (!frame.isEmpty())
            return frame;
    }
    const int x = std::max(available.left(), available.right() + 1 - outer.width());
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
    NativeWindowRelease::release(found->window.get());
    return 0;
}

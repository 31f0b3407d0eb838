// Moving a top-level window's frame, decorations included (see window_frames.h).
#include "window_frames.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <map>

namespace {

// Before a window is shown, Qt places its frame where asked only if it knows the frame's margins; under a
// window manager they are known only once the manager has framed the shown window (with no event to the
// window), so until then the client area goes where the frame should. The placer looks at the windows it
// waits for every few milliseconds and puts each frame where it was asked once its margins are known (for
// a few seconds at most: a window no window manager has framed by then has no frame to move).
class FramePlacer : public QObject {
public:
    FramePlacer()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &FramePlacer::look);
    }

    void await(QWidget *window, const QPoint &frameTopLeft)
    {
        const bool added = pending_.find(window) == pending_.end();
        pending_[window] = Pending{frameTopLeft, {}, {}};
        if (added)
            connect(window, &QObject::destroyed, this, [this, window] { pending_.erase(window); });
        timer_.start();
    }

private:
    struct Pending {
        QPoint frameTopLeft;
        QElapsedTimer shown;  // since the window was first seen shown
        QElapsedTimer asked;  // since the frame was last asked to move
    };

    void look()
    {
        constexpr qint64 framingMs = 3000, askAgainMs = 200;
        for (auto entry = pending_.begin(); entry != pending_.end();) {
            QWidget *window = entry->first;
            Pending &pending = entry->second;
            QWindow *handle = window->windowHandle();
            const bool shown = window->isVisible() && handle && handle->isExposed();
            if (shown && !pending.shown.isValid())
                pending.shown.start();
            const bool framed = shown && !handle->frameMargins().isNull();
            const bool placed = framed && handle->framePosition() == pending.frameTopLeft;
            const bool givenUp = pending.shown.isValid() && (!window->isVisible() || pending.shown.elapsed() > framingMs);
            if (placed || givenUp) {
                disconnect(window, &QObject::destroyed, this, nullptr);
                entry = pending_.erase(entry);
                continue;
            }
            // A manager still placing the window it has just framed may pass over a first request.
            if (framed && (!pending.asked.isValid() || pending.asked.elapsed() > askAgainMs)) {
                // The client area's place, from the margins the window system gives (the widget's own
                // idea of its frame can lag behind, and its move would then change nothing).
                const QMargins margins = handle->frameMargins();
                window->setGeometry(QRect(pending.frameTopLeft + QPoint(margins.left(), margins.top()), window->size()));
                pending.asked.start();
            }
            ++entry;
        }
        if (pending_.empty())
            timer_.stop();
    }

    std::map<QWidget *, Pending> pending_;
    QTimer timer_;
};

FramePlacer &framePlacer()
{
    static FramePlacer *placer = new FramePlacer;  // never destroyed, like the windows it places
    return *placer;
}

}  // namespace

void moveFrameTo(QWidget *window, const QPoint &topLeft)
{
    window->move(topLeft);
    if (!window->isVisible())
        framePlacer().await(window, topLeft);
}

// Cursor 1 of the graph control: a crosshair snapping to the nearest plotted point (or the nearest in x
// alone), moved by a click or a drag with the left button and by the Left / Right keys.
#include "benchgraph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <algorithm>
#include <cmath>
#include <limits>

void BenchGraph::cursorPosition(double &x, double &y) const
{
    x = cursor_ ? cursor_->xValue() : 0;
    y = cursor_ ? cursorValue_ : 0;
}

// The crosshair stands where the point is drawn; the reading is the point's own value.
void BenchGraph::placeCursor(double x, double shownY, double valueY)
{
    cursor_->setValue(x, shownY);
    cursorValue_ = valueY;
    scheduleReplot();
}

size_t BenchGraph::nearestIndex(const Plot &plot, double x) const
{
    size_t nearest = plot.x.size();
    double distance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < plot.x.size(); ++i) {
        const double d = std::fabs(plot.x[i] - x);
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    return nearest;
}

// The cursor keeps its x when its plot is redrawn and takes the new y there.
void BenchGraph::snapCursorToX(size_t plotIndex)
{
    snapCursorTo(plotIndex, cursor_->xValue());
}

void BenchGraph::snapCursorTo(size_t plotIndex, double x)
{
    const Plot &plot = plots_[plotIndex];
    const size_t nearest = nearestIndex(plot, x);
    if (nearest < plot.x.size())
        placeCursor(plot.x[nearest], drawnY(plot.y[nearest]), plot.y[nearest]);
}

void BenchGraph::moveCursorBy(int points)
{
    if (!cursor_ || plots_.empty())
        return;
    const size_t plotIndex = std::min(cursorPlot_, plots_.size() - 1);
    const Plot &plot = plots_[plotIndex];
    const size_t here = nearestIndex(plot, cursor_->xValue());
    if (here >= plot.x.size())
        return;
    const long to = std::clamp(static_cast<long>(here) + points, 0L, static_cast<long>(plot.x.size()) - 1);
    cursorPlot_ = plotIndex;
    snapCursorTo(plotIndex, plot.x[static_cast<size_t>(to)]);
    emit cursorMoved();
}

void BenchGraph::moveCursorToward(const QPoint &canvasPoint)
{
    if (!cursor_)
        return;
    updateAxes();  // the pixel maps must match the scales of the plots being searched
    if (cursorByX_ && !plots_.empty()) {
        cursorPlot_ = std::min(cursorPlot_, plots_.size() - 1);
        snapCursorTo(cursorPlot_, invTransform(plots_[cursorPlot_].curve->xAxis(), canvasPoint.x()));
        emit cursorMoved();
        return;
    }
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < plots_.size(); ++i) {
        double distance = 0;
        const int index = plots_[i].curve->closestPoint(canvasPoint, &distance);
        if (index >= 0 && distance < best) {
            best = distance;
            cursorPlot_ = i;
            const QPointF point = plots_[i].curve->sample(static_cast<size_t>(index));
            placeCursor(point.x(), point.y(), plots_[i].y[static_cast<size_t>(index)]);
        }
    }
    if (plots_.empty()) {
        const double y = invTransform(QwtPlot::yLeft, canvasPoint.y());
        placeCursor(invTransform(QwtPlot::xBottom, canvasPoint.x()), y, y);
    }
    emit cursorMoved();
}

namespace {

// Left / Right: the points to move by (Shift: 10); 0 for any other event.
int arrowStep(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const int step = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
    return key->key() == Qt::Key_Left ? -step : key->key() == Qt::Key_Right ? step : 0;
}

// A press or a drag with the left button, at `point` of the canvas.
bool leftButtonAt(const QEvent *event, QPoint &point)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (!press && event->type() != QEvent::MouseMove)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    point = mouse->pos();
    return press ? mouse->button() == Qt::LeftButton : (mouse->buttons() & Qt::LeftButton) != 0;
}

}  // namespace

// The arrow keys are commands of the canvas while it has the focus, so the panel's list of keys shows
// them; a key sent to the canvas itself (past the window's shortcuts) runs the same step.
void BenchGraph::addCursorKeys()
{
    const struct {
        const char *name, *keys, *text;
        int step;
    } keys[] = {{"graphStepLeft", "Left", "Move the cursor, or the active marker, one point left", -1},
                {"graphStepRight", "Right", "Move the cursor, or the active marker, one point right", 1},
                {"graphStepLeftTen", "Shift+Left", "Move the cursor, or the active marker, ten points left", -10},
                {"graphStepRightTen", "Shift+Right", "Move the cursor, or the active marker, ten points right", 10}};
    for (const auto &key : keys) {
        const int step = key.step;
        addCanvasKey(key.name, key.keys, key.text, [this, step] { stepCursor(step); });
    }
}

// Shown markers take the arrow keys and the left button from cursor 1.
void BenchGraph::stepCursor(int points)
{
    if (markersShown_ > 0 && !plots_.empty())
        moveMarkerBy(points);
    else
        moveCursorBy(points);
}

bool BenchGraph::eventFilter(QObject *watched, QEvent *event)
{
    const bool markers = markersShown_ > 0 && !plots_.empty();
    if (watched == canvas() && (markers || cursor_)) {
        QPoint point;
        if (const int step = arrowStep(event)) {
            stepCursor(step);
            return true;
        }
        if (leftButtonAt(event, point)) {
            markers ? placeMarkerToward(point) : moveCursorToward(point);
            return true;
        }
    }
    return QwtPlot::eventFilter(watched, event);
}

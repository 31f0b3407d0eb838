// Measuring cursors of a graph (see graph_cursors.h).
#include "graph_cursors.h"

#include <QKeyEvent>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <cmath>

namespace {

// Keeps the four lines as fractions of their axis's current range and derives axis values from
// them on demand, so a zoom changes a line's value and not its fraction. Mouse drags and arrow
// keys both end in setFraction, which clamps, repositions the markers and emits moved. A press
// goes through pick, which remembers the line in dragged_ for the drag calls that follow until the
// release. Cursor numbers count from 1 and the arrays from 0, hence `number - 1`.
constexpr double pickDistance = 8;  // pixels from a line within which a press picks it up
// As a fraction of the axis range: one arrow press takes a line from 0.25 to 0.255, with Shift to
// 0.3.
constexpr double keyStep = 1.0 / 200.0;

bool vertical(int number) { return number <= 2; }

QwtPlot::Axis axisOf(int number) { return vertical(number) ? QwtPlot::xBottom : QwtPlot::yLeft; }

}  // namespace

GraphCursors::GraphCursors(QwtPlot *plot)
    : QObject(plot), plot_(plot), picker_(new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand,
                                                            QwtPicker::AlwaysOff, plot->canvas()))
{
    for (int i = 0; i < count; i++) {
        markers_[i] = new QwtPlotMarker;
        markers_[i]->setLineStyle(vertical(i + 1) ? QwtPlotMarker::VLine : QwtPlotMarker::HLine);
        // Above the curves, whose default z in Qwt is 20.
        markers_[i]->setZ(30);
        markers_[i]->setVisible(false);
        markers_[i]->attach(plot);
    }
    highlight();
    // This machine appends a point at the press, moves it while the button is held and ends at the
    // release, which gives the three signals connected below.
    picker_->setStateMachine(new QwtPickerDragPointMachine);
    picker_->setEnabled(false);
    connect(picker_, QOverload<const QPointF &>::of(&QwtPlotPicker::appended), this, &GraphCursors::pick);
    connect(picker_, QOverload<const QPointF &>::of(&QwtPlotPicker::moved), this, &GraphCursors::drag);
    connect(picker_, QOverload<const QPointF &>::of(&QwtPlotPicker::selected), this, [this] { dragged_ = 0; });
    // A new scale leaves the fractions alone but changes what they mean: 0.25 is 250 on an axis
    // from 0 to 1000 and 450 once it shows 400 to 600, so the markers need new values.
    for (QwtPlot::Axis axis : {QwtPlot::xBottom, QwtPlot::yLeft})
        connect(plot->axisWidget(axis), &QwtScaleWidget::scaleDivChanged, this, &GraphCursors::place);
    plot->canvas()->installEventFilter(this);
    place();
}

void GraphCursors::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    picker_->setEnabled(visible);
    // Keys reach the event filter only while the canvas has the focus, so it can take it just
    // while the cursors show.
    plot_->canvas()->setFocusPolicy(visible ? Qt::StrongFocus : Qt::NoFocus);
    for (QwtPlotMarker *marker : markers_)
        marker->setVisible(visible);
    plot_->replot();
}

double GraphCursors::value(int number) const
{
    const QwtScaleDiv &scale = plot_->axisScaleDiv(axisOf(number));
    return scale.lowerBound() + fractions_[number - 1] * (scale.upperBound() - scale.lowerBound());
}

void GraphCursors::setFraction(int number, double fraction)
{
    // Keeps the line inside the plot; fmax ignores a NaN, so such a fraction becomes 0.
    fractions_[number - 1] = std::fmin(1.0, std::fmax(0.0, fraction));
    place();
    // Sent even when clamping left the line where it was.
    emit moved();
}

void GraphCursors::place()
{
    for (int number = 1; number <= count; number++) {
        if (vertical(number))
            markers_[number - 1]->setXValue(value(number));
        else
            markers_[number - 1]->setYValue(value(number));
    }
    // Hidden lines change nothing on the screen, so a scale change then costs no extra replot.
    if (visible_)
        plot_->replot();
}

// Draws the chosen line of each direction solid and the others dashed. It only sets pens: the
// caller must see to the replot.
void GraphCursors::highlight()
{
    for (int number = 1; number <= count; number++) {
        const bool chosen = number == selectedVertical_ || number == selectedHorizontal_;
        markers_[number - 1]->setLinePen(QColor(230, 230, 230), 0, chosen ? Qt::SolidLine : Qt::DashLine);
    }
}

// A press picks up the nearest line within reach, measured in pixels.
void GraphCursors::pick(const QPointF &point)
{
    // Forgets the last line first, so a drag that began away from every line moves nothing.
    dragged_ = 0;
    double nearest = pickDistance;
    for (int number = 1; number <= count; number++) {
        const QwtPlot::Axis axis = axisOf(number);
        // The picker reports axis values; both sides go back to pixels so that distances on the
        // two axes can be compared.
        const double at = plot_->transform(axis, value(number));
        const double press = plot_->transform(axis, vertical(number) ? point.x() : point.y());
        // With `<=`, a line exactly 8 pixels away still counts, and of two equally near lines the
        // higher number wins.
        if (std::fabs(at - press) <= nearest) {
            nearest = std::fabs(at - press);
            dragged_ = number;
        }
    }
    if (dragged_ == 0)
        return;
    (vertical(dragged_) ? selectedVertical_ : selectedHorizontal_) = dragged_;
    highlight();
    // Brings the line under the mouse at once, which also replots with the new pens.
    drag(point);
}

void GraphCursors::drag(const QPointF &point)
{
    if (dragged_ == 0)
        return;
    const QwtScaleDiv &scale = plot_->axisScaleDiv(axisOf(dragged_));
    const double at = vertical(dragged_) ? point.x() : point.y();
    // The inverse of value(): 450 on an axis from 400 to 600 gives 0.25.
    setFraction(dragged_, (at - scale.lowerBound()) / (scale.upperBound() - scale.lowerBound()));
}

bool GraphCursors::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the canvas gets events (hide, focus out) while the plot is being destroyed,
    // when the plot must not be called.
    if (event->type() != QEvent::KeyPress || !visible_ || watched != plot_->canvas())
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const double step = key->modifiers() & Qt::ShiftModifier ? 10 * keyStep : keyStep;
    switch (key->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4: {
        const int number = key->key() - Qt::Key_0;
        (vertical(number) ? selectedVertical_ : selectedHorizontal_) = number;
        highlight();
        // Choosing a cursor moves nothing, so no setFraction call replots here and moved is not
        // emitted.
        plot_->replot();
        return true;
    }
    case Qt::Key_Left: setFraction(selectedVertical_, fraction(selectedVertical_) - step); return true;
    case Qt::Key_Right: setFraction(selectedVertical_, fraction(selectedVertical_) + step); return true;
    case Qt::Key_Down: setFraction(selectedHorizontal_, fraction(selectedHorizontal_) - step); return true;
    case Qt::Key_Up: setFraction(selectedHorizontal_, fraction(selectedHorizontal_) + step); return true;
    default: return QObject::eventFilter(watched, event);
    }
}

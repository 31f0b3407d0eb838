// Measuring cursors of a graph (see graph_cursors.h).
#include "graph_cursors.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <functional>

namespace {

constexpr double pickDistance = 8;  // pixels from a line within which a press picks it up
// A step is a fraction of the axis span, not a value: on an axis from 0 to 10 one key press moves
// a line by 0.05, and with Shift by 0.5.
constexpr double keyStep = 1.0 / 200.0;

// Cursor numbers start at 1, so the arrays are read at number - 1. A 0 means no cursor but would
// count as vertical here, so pick and drag test for it before they ask.
bool vertical(int number) { return number <= 2; }

QwtPlot::Axis axisOf(int number) { return vertical(number) ? QwtPlot::xBottom : QwtPlot::yLeft; }

}  // namespace

GraphCursors::GraphCursors(QwtPlot *plot)
    : QObject(plot), plot_(plot), picker_(new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand,
                                                            QwtPicker::AlwaysOff, plot->canvas()))
{
    // The loop index starts at 0, hence i + 1 for the cursor number. Attaching hands each marker
    // to the plot, which by default deletes its items with itself.
    for (int i = 0; i < count; i++) {
        markers_[i] = new QwtPlotMarker;
        markers_[i]->setLineStyle(vertical(i + 1) ? QwtPlotMarker::VLine : QwtPlotMarker::HLine);
        markers_[i]->setZ(30);
        markers_[i]->setVisible(false);
        markers_[i]->attach(plot);
    }
    highlight();
    // This machine appends a point on the press, moves it with the mouse and ends on the release,
    // so one gesture runs pick, then drag repeatedly, then the lambda that lets the line go.
    picker_->setStateMachine(new QwtPickerDragPointMachine);
    picker_->setEnabled(false);
    connect(picker_, QOverload<const QPointF &>::of(&QwtPlotPicker::appended), this, &GraphCursors::pick);
    connect(picker_, QOverload<const QPointF &>::of(&QwtPlotPicker::moved), this, &GraphCursors::drag);
    connect(picker_, QOverload<const QPointF &>::of(&QwtPlotPicker::selected), this, [this] { dragged_ = 0; });
    // A new scale changes the value under each line but not its stored fraction, so place must run
    // again to put the markers back where they stood on the screen.
    for (QwtPlot::Axis axis : {QwtPlot::xBottom, QwtPlot::yLeft})
        connect(plot->axisWidget(axis), &QwtScaleWidget::scaleDivChanged, this, &GraphCursors::place);
    const auto addKey = [this](const QString &keys, const QString &text, const std::function<void()> &run) {
        auto *action = new QAction(text, this);
        action->setShortcut(QKeySequence(keys));
        // The widget context limits a key to the canvas that has the focus, so several graphs in a
        // window can use the same keys without clashing.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, run);
        plot_->canvas()->addAction(action);
        keys_.push_back(action);
    };
    for (int number = 1; number <= count; number++)
        addKey(QString::number(number),
               QString("Choose cursor %1 (%2)").arg(number).arg(vertical(number) ? "vertical" : "horizontal"),
               [this, number] { choose(number); });
    // The step here is only a direction. Right becomes 1 * keyStep = 0.005 of the axis, and its
    // Shift twin 0.05.
    const struct {
        const char *key, *text;
        bool vertical;
        double step;
    } moves[] = {{"Left", "vertical cursor left", true, -1}, {"Right", "vertical cursor right", true, 1},
                 {"Down", "horizontal cursor down", false, -1}, {"Up", "horizontal cursor up", false, 1}};
    for (const auto &move : moves) {
        // Copied into locals so the lambdas hold their own values; they run long after the loop
        // and the table are gone.
        const bool verticalCursor = move.vertical;
        const double step = move.step * keyStep;
        addKey(move.key, QString("Move the chosen ") + move.text, [this, verticalCursor, step] {
            moveChosen(verticalCursor, step);
        });
        addKey(QString("Shift+") + move.key, QString("Move the chosen ") + move.text + " ten times as far",
               [this, verticalCursor, step] { moveChosen(verticalCursor, 10 * step); });
    }
    plot->canvas()->installEventFilter(this);
    // Gives the markers their starting positions from the default fractions. Nothing is redrawn
    // yet, since visible_ is still false.
    place();
}

void GraphCursors::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    picker_->setEnabled(visible);
    for (QAction *key : keys_)
        key->setEnabled(visible);
    // The shortcuts need the canvas to hold the focus, so it accepts focus by click or Tab only
    // while the cursors are shown.
    plot_->canvas()->setFocusPolicy(visible ? Qt::StrongFocus : Qt::NoFocus);
    for (QwtPlotMarker *marker : markers_)
        marker->setVisible(visible);
    plot_->replot();
}

// Worked out from the current scale at each call, so it follows zooming. On an axis from -5 to 5 a
// fraction of 0.25 gives -5 + 0.25 * 10 = -2.5. The number is not checked, so callers must keep it
// within 1 to count.
double GraphCursors::value(int number) const
{
    const QwtScaleDiv &scale = plot_->axisScaleDiv(axisOf(number));
    return scale.lowerBound() + fractions_[number - 1] * (scale.upperBound() - scale.lowerBound());
}

void GraphCursors::setFraction(int number, double fraction)
{
    // A step past an edge stops there: 1.003 becomes 1. A NaN, as from an axis of no width,
    // becomes 0, because fmax returns its other argument.
    fractions_[number - 1] = std::fmin(1.0, std::fmax(0.0, fraction));
    place();
    // Sent after the markers are placed, so a listener reads the new values. It is also sent when
    // the clamp left the line where it was.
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
    if (visible_)
        plot_->replot();
}

// One vertical and one horizontal cursor are chosen at a time and drawn solid. This sets pens
// only; pick and choose see to the redraw.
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
    // Cleared first, so a press out of reach leaves no line held and the drag that follows does
    // nothing.
    dragged_ = 0;
    double nearest = pickDistance;
    for (int number = 1; number <= count; number++) {
        const QwtPlot::Axis axis = axisOf(number);
        // The picker reports axis values, so both line and press go back to pixels; otherwise
        // distances on the two axes could not be compared.
        const double at = plot_->transform(axis, value(number));
        const double press = plot_->transform(axis, vertical(number) ? point.x() : point.y());
        if (std::fabs(at - press) <= nearest) {
            nearest = std::fabs(at - press);
            dragged_ = number;
        }
    }
    if (dragged_ == 0)
        return;
    (vertical(dragged_) ? selectedVertical_ : selectedHorizontal_) = dragged_;
    highlight();
    // Moves the line to the press at once, which also redraws the new pens.
    drag(point);
}

void GraphCursors::drag(const QPointF &point)
{
    if (dragged_ == 0)
        return;
    const QwtScaleDiv &scale = plot_->axisScaleDiv(axisOf(dragged_));
    const double at = vertical(dragged_) ? point.x() : point.y();
    // The inverse of value: on an axis from -5 to 5 a point at 0 gives 5 / 10 = 0.5. Points beyond
    // the axis are clamped by setFraction.
    setFraction(dragged_, (at - scale.lowerBound()) / (scale.upperBound() - scale.lowerBound()));
}

void GraphCursors::choose(int number)
{
    (vertical(number) ? selectedVertical_ : selectedHorizontal_) = number;
    highlight();
    plot_->replot();
}

void GraphCursors::moveChosen(bool verticalCursor, double step)
{
    const int number = verticalCursor ? selectedVertical_ : selectedHorizontal_;
    setFraction(number, fraction(number) + step);
}

// A key sent to the canvas itself, past the window's shortcuts (no active window, say), runs the canvas's
// command for it all the same.
bool GraphCursors::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the canvas gets events (hide, focus out) while the plot is being destroyed,
    // when the plot must not be called.
    if (event->type() != QEvent::KeyPress || !visible_ || watched != plot_->canvas())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Other flags, such as the one for keypad keys, are dropped, or a keypad digit would not match
    // its shortcut.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(static_cast<int>(modifiers) | key->key());
    for (QAction *command : keys_) {
        if (command->shortcut() == pressed) {
            command->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

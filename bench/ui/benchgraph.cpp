// The graph control's construction from its panel file's properties, and its redrawing: at most one
// replot per event-loop turn, with the axes worked out again only when something touched them.
#include "benchgraph.h"

#include "cached_grid.h"
#include "division_scale_draw.h"
#include "frequency_axis.h"
#include "graph_cursors.h"
#include "graph_grid.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMetaObject>
#include <QVariant>
#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_widget.h>

#include <cmath>

namespace {

// A numeric property of the panel file: absent leaves `value` alone and returns false.
bool numberProperty(const QObject *object, const char *name, double &value, bool &malformed)
{
    const QVariant property = object->property(name);
    if (!property.isValid())
        return false;
    bool ok = false;
    const double number = property.toDouble(&ok);
    // A bad value returns false just as an absent one does, so callers tell the two apart by
    // `malformed`. The flag is set here and never cleared, which lets one flag collect the result
    // of several calls.
    if (!ok || !std::isfinite(number)) {
        malformed = true;
        return false;
    }
    value = number;
    return true;
}

}  // namespace

BenchGraph::BenchGraph(QWidget *parent)
    : QwtPlot(parent), xLabels_(new DivisionScaleDraw), yLabels_(new DivisionScaleDraw)
{
    setAxisScaleDraw(QwtPlot::xBottom, xLabels_);
    setAxisScaleDraw(QwtPlot::yLeft, yLabels_);
    top_.labels = new DivisionScaleDraw;
    right_.labels = new DivisionScaleDraw;
    setAxisScaleDraw(QwtPlot::xTop, top_.labels);
    setAxisScaleDraw(QwtPlot::yRight, right_.labels);
    setPlotLayout(new GridShapedLayout);
    setAutoReplot(false);  // every change schedules one replot for the next event-loop turn
    setCanvasBackground(QColor(12, 12, 12));
    // Qwt keeps a pixmap copy of each canvas to repaint from; the graphs are replotted with new data at
    // every tick, so the copy only costs memory (a canvas-sized pixmap per graph).
    if (auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(canvas()))
        plotCanvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    // Each axis keeps a colour map for a colour bar the graphs never show, and Qwt's default map reserves
    // room for 256 colour stops (some 24 kB an axis); a map of no stops takes its place.
    for (int axis = 0; axis < QwtPlot::axisCnt; axis++)
        axisWidget(axis)->setColorMap(QwtInterval(0.0, 1.0), new QwtAlphaColorMap);
    auto *grid = new CachedGrid;
    grid->setMajorPen(QColor(90, 90, 90), 0, Qt::DotLine);
    grid->attach(this);
    setAxisMaxMajor(QwtPlot::xBottom, graphHorizontalDivisions);
    canvas()->installEventFilter(this);
}

BenchGraph::~BenchGraph()
{
    // The plot deletes its attached curves, grid, cursor and markers; the spare curves and hidden markers
    // are detached.
    for (Plot &spare : sparePlots_)
        delete spare.curve;
    for (QwtPlotMarker *marker : markers_)
        if (marker && !marker->plot())
            delete marker;
    if (markerReadout_ && !markerReadout_->plot())
        delete markerReadout_;
}

bool BenchGraph::configure(QString &problem)
{
    bool malformed = false;
    const bool xMin = numberProperty(this, "xMin", xMin_, malformed);
    const bool xMax = numberProperty(this, "xMax", xMax_, malformed);
    const bool yMin = numberProperty(this, "yMin", yMin_, malformed);
    const bool yMax = numberProperty(this, "yMax", yMax_, malformed);
    numberProperty(this, "logFloor", logFloor_, malformed);
    if (malformed) {
        problem = "an axis property is not a number";
        return false;
    }
    xRange_ = xMin && xMax;
    yRange_ = yMin && yMax;
    if ((xMin != xMax) || (yMin != yMax) || (xRange_ && xMax_ <= xMin_) || (yRange_ && yMax_ <= yMin_)) {
        problem = "an axis range needs both ends, the lower one below the upper one";
        return false;
    }
    if (logFloor_ <= 0) {
        problem = "logFloor must be positive";
        return false;
    }
    yLogMin_ = yRange_ && yMin_ > 0 ? yMin_ : logFloor_;
    yLogMax_ = yRange_ ? yMax_ : 0;
    numberProperty(this, "yLogMin", yLogMin_, malformed);
    numberProperty(this, "yLogMax", yLogMax_, malformed);
    if (malformed || yLogMin_ <= 0 || (yLogMax_ != 0 && yLogMax_ <= yLogMin_)) {
        problem = "the logarithmic range must be positive and increasing";
        return false;
    }
    fileYRange_ = yRange_;
    fileYMin_ = yMin_;
    fileYMax_ = yMax_;
    if (numberProperty(this, "xHzPerUnit", hzPerUnit_, malformed) || malformed) {
        xLogMin_ = xMin_;
        xLogMax_ = xMax_;
        numberProperty(this, "xLogMin", xLogMin_, malformed);
        numberProperty(this, "xLogMax", xLogMax_, malformed);
        if (malformed || hzPerUnit_ <= 0 || !xRange_ || xLogMin_ <= 0 || xLogMax_ <= xLogMin_) {
            problem = "a frequency axis needs a positive xHzPerUnit, an x range and a positive, increasing log range";
            return false;
        }
        setAxisScaleDraw(QwtPlot::xBottom, new FrequencyScaleDraw(hzPerUnit_));  // deletes the division labels
        xLabels_ = nullptr;
        // Room for the widest label at both ends of the axis, which spans the canvas exactly: the labels a
        // zoom brings to the ends never move the axis, so the frequency under the mouse stays there.
        const int half = QFontMetrics(axisWidget(QwtPlot::xBottom)->font()).horizontalAdvance(FrequencyScaleDraw::format(22050)) / 2 + 2;
        axisWidget(QwtPlot::xBottom)->setMinBorderDist(half, half);
        plotLayout()->setAlignCanvasToScale(QwtPlot::yLeft, true);
        plotLayout()->setAlignCanvasToScale(QwtPlot::yRight, true);
        if (property("xZoom").toBool()) {
            magnifier_ = new FrequencyMagnifier(canvas(), [this](double factor, int aroundPixel) { zoomX(factor, aroundPixel); });
            panner_ = new FrequencyPanner(canvas(), [this](int pixels) { panX(pixels); });
            addZoomKeys();
        }
    }
    cursorByX_ = property("cursorByX").toBool();
    retitleAxis(QwtPlot::xBottom, property("xLabel").toString());
    fileYTitle_ = property("yLabel").toString();
    retitleAxis(QwtPlot::yLeft, fileYTitle_);
    logarithmic_ = property("yLog").toBool();
    xFollowsPlots_ = property("xFollowsPlots").toBool();

    if (cursorWanted_) {
        cursor_ = new QwtPlotMarker;
        cursor_->setLineStyle(QwtPlotMarker::Cross);
        cursor_->setLinePen(QColor(230, 230, 230), 0, Qt::DashLine);
        cursor_->attach(this);
        canvas()->setFocusPolicy(Qt::StrongFocus);  // the arrow keys move the cursor
        addCursorKeys();
        placeCursor(xRange_ ? (xMin_ + xMax_) / 2 : 0, logarithmic_ ? logFloor_ : 0, 0);
    }
    if (property("measureCursors").toBool()) {
        measureCursors_ = new GraphCursors(this);
        connect(measureCursors_, &GraphCursors::moved, this, &BenchGraph::cursorMoved);
    }
    applyScales();
    return true;
}

void BenchGraph::replot()
{
    bool followsData = false;
    // An enabled autoscaled axis can change with any new data, so it needs the full replot even
    // when nothing touched the axes.
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        followsData = followsData || (axisEnabled(axis) && axisAutoScale(axis));
    if (axesTouched_ || followsData) {
        axesTouched_ = false;
        QwtPlot::replot();
        return;
    }
    // Only plots or markers changed: the canvas is drawn again on the axes as they stand (Qwt would
    // measure every axis's labels again first).
    if (auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(canvas()))
        plotCanvas->replot();
    else
        QwtPlot::replot();
}

void BenchGraph::addCanvasKey(const char *name, const char *keys, const char *text, const std::function<void()> &run)
{
    auto *action = new QAction(text, canvas());
    action->setObjectName(name);
    action->setShortcut(QKeySequence(keys));
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, run);
    canvas()->addAction(action);
}

void BenchGraph::scheduleReplot()
{
    if (replotPending_)
        return;
    replotPending_ = true;
    // Tied to this object, so Qt drops the queued call if the graph is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the replot, so a change made while it runs schedules another one.
            replotPending_ = false;
            replot();
        },
        Qt::QueuedConnection);
}

void BenchGraph::resizeEvent(QResizeEvent *event)
{
    // The base class goes first: it lays out the canvas, whose new size fitLabels() measures.
    QwtPlot::resizeEvent(event);
    fitLabels();
}

void BenchGraph::changeEvent(QEvent *event)
{
    // The labels' extents, which Qwt works out with the axes, follow the font and style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        axesTouched_ = true;
    QwtPlot::changeEvent(event);
}

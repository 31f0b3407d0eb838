// Graph control of the run-time (see benchgraph.h).
#include "benchgraph.h"

#include "cached_grid.h"
#include "column_curve.h"

#include "division_scale_draw.h"
#include "frequency_axis.h"
#include "graph_cursors.h"

#include <QMetaObject>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVariant>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>
#include <qwt_scale_engine.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr int horizontalDivisions = 10;
constexpr int verticalDivisions = 8;

// A numeric property of the panel file: absent leaves `value` alone and returns false.
bool numberProperty(const QObject *object, const char *name, double &value, bool &malformed)
{
    const QVariant property = object->property(name);
    if (!property.isValid())
        return false;
    bool ok = false;
    const double number = property.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        malformed = true;
        return false;
    }
    value = number;
    return true;
}

// The plot's layout, which can keep the canvas in the grid's shape: 10 divisions across to 8 up, centred in
// the room the layout would give it, so a division spans as many pixels across as up.
class GridShapedLayout : public QwtPlotLayout {
public:
    bool squareDivisions = false;

    void activate(const QwtPlot *plot, const QRectF &plotRect, Options options) override
    {
        QwtPlotLayout::activate(plot, plotRect, options);
        if (!squareDivisions)
            return;
        // The axes keep their room whatever the plot's size, so the canvas shrinks by what the plot does; a
        // second pass catches labels that changed their extent with the smaller canvas.
        QRectF room = plotRect;
        for (int pass = 0; pass < 2; ++pass) {
            const QRectF canvas = canvasRect();
            const double wide = canvas.width() - canvas.height() * horizontalDivisions / verticalDivisions;
            const double tall = canvas.height() - canvas.width() * verticalDivisions / horizontalDivisions;
            if (std::fabs(wide) < 0.5 && std::fabs(tall) < 0.5)
                return;
            if (wide > 0)
                room.adjust(wide / 2, 0, -wide / 2, 0);
            else
                room.adjust(0, tall / 2, 0, -tall / 2);
            QwtPlotLayout::activate(plot, room, options);
        }
    }
};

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
    auto *grid = new CachedGrid;
    grid->setMajorPen(QColor(90, 90, 90), 0, Qt::DotLine);
    grid->attach(this);
    setAxisMaxMajor(QwtPlot::xBottom, horizontalDivisions);
    canvas()->installEventFilter(this);
}

BenchGraph::~BenchGraph()
{
    // The plot deletes its attached curves, grid and cursor; the spare curves are detached.
    for (Plot &spare : sparePlots_)
        delete spare.curve;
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
            magnifier_ = new FrequencyMagnifier(this);
            panner_ = new FrequencyPanner(this);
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
        placeCursor(xRange_ ? (xMin_ + xMax_) / 2 : 0, logarithmic_ ? logFloor_ : 0, 0);
    }
    if (property("measureCursors").toBool()) {
        measureCursors_ = new GraphCursors(this);
        connect(measureCursors_, &GraphCursors::moved, this, &BenchGraph::cursorMoved);
    }
    applyScales();
    return true;
}

void BenchGraph::applyScales()
{
    axesTouched_ = true;
    if (isFrequencyGraph()) {
        double from = 0, to = 0;
        xView(from, to);
        setAxisScaleEngine(QwtPlot::xBottom, new FrequencyScaleEngine(hzPerUnit_, xLogarithmic_));
        setAxisScale(QwtPlot::xBottom, from, to);
    } else if (xRange_) {
        setAxisScale(QwtPlot::xBottom, xMin_, xMax_, (xMax_ - xMin_) / horizontalDivisions);
    } else {
        setAxisAutoScale(QwtPlot::xBottom);
    }

    if (logarithmic_) {
        // Qwt's autoscale falls to 1e-100 on a log axis; the range is always set, from the data
        // (already clamped to the floor) when the panel gives no upper end.
        setAxisScaleEngine(QwtPlot::yLeft, new QwtLogScaleEngine);
        double top = yLogMax_;
        if (top == 0) {
            top = yLogMin_ * 10;
            for (const Plot &plot : plots_)
                for (double y : plot.y)
                    if (std::isfinite(y))
                        top = std::max(top, y);
        }
        setAxisScale(QwtPlot::yLeft, yLogMin_, top);
    } else {
        setAxisScaleEngine(QwtPlot::yLeft, new QwtLinearScaleEngine);
        if (yRange_)
            setAxisScale(QwtPlot::yLeft, yMin_, yMax_, (yMax_ - yMin_) / verticalDivisions);
        else
            setAxisAutoScale(QwtPlot::yLeft);
    }
    fitLabels();
    scheduleReplot();
}

namespace {

// How many divisions one label needs: 1, 2, 5 or 10 (the 10 horizontal ones), 1, 2, 4 or 8 (vertical).
int divisionsPerLabel(double divisionLength, int labelLength, std::initializer_list<int> choices)
{
    int every = 1;
    for (int choice : choices) {
        every = choice;
        if (choice * divisionLength >= labelLength)
            break;
    }
    return every;
}

}  // namespace

void BenchGraph::fitLabels()
{
    axesTouched_ = true;
    const QFontMetrics metrics(axisWidget(QwtPlot::xBottom)->font());
    // Labels every 1, 2, 5 or 10 of the horizontal divisions, so the widest fits between two.
    const auto thinHorizontal = [&](DivisionScaleDraw *labels, double min, double max) {
        const double step = (max - min) / horizontalDivisions;
        int widest = 0;
        for (int k = 0; k <= horizontalDivisions; ++k)
            widest = std::max(widest, metrics.horizontalAdvance(DivisionScaleDraw::format(min + k * step, step)));
        const double perDivision = canvas()->width() / static_cast<double>(horizontalDivisions);
        labels->setDivisions(min, step, divisionsPerLabel(perDivision, widest + 2 * metrics.averageCharWidth(), {1, 2, 5, 10}));
    };
    const auto thinVertical = [&](DivisionScaleDraw *labels, double min, double max) {
        const double step = (max - min) / verticalDivisions;
        const double perDivision = canvas()->height() / static_cast<double>(verticalDivisions);
        labels->setDivisions(min, step, divisionsPerLabel(perDivision, metrics.height() + 2, {1, 2, 4, 8}));
    };
    if (isFrequencyGraph()) {
        const int label = metrics.horizontalAdvance(FrequencyScaleDraw::format(20000)) + 3 * metrics.averageCharWidth();
        setAxisMaxMajor(QwtPlot::xBottom, std::max(2, canvas()->width() / std::max(1, label)));
    } else if (xRange_) {
        thinHorizontal(xLabels_, xMin_, xMax_);
    } else {
        xLabels_->setDivisions(0, 0, 1);
    }
    if (yRange_ && !logarithmic_)
        thinVertical(yLabels_, yMin_, yMax_);
    else
        yLabels_->setDivisions(0, 0, 1);
    if (top_.shown)
        thinHorizontal(top_.labels, top_.min, top_.max);
    if (right_.shown)
        thinVertical(right_.labels, right_.min, right_.max);
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        axisWidget(axis)->update();
}

BenchGraph::SideAxis *BenchGraph::sideAxis(QwtPlot::Axis axis)
{
    if (axis == QwtPlot::xTop)
        return &top_;
    if (axis == QwtPlot::yRight)
        return &right_;
    return nullptr;
}

void BenchGraph::setAxisRange(QwtPlot::Axis axis, double min, double max, const QString &title)
{
    const bool horizontal = axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
    retitleAxis(axis, title);
    if (SideAxis *side = sideAxis(axis)) {
        if (side->shown && side->min == min && side->max == max)
            return;
        side->shown = true;
        side->min = min;
        side->max = max;
        enableAxis(axis, true);
        setAxisScale(axis, min, max, (max - min) / (horizontal ? horizontalDivisions : verticalDivisions));
        fitLabels();
        scheduleReplot();
        return;
    }
    double &from = horizontal ? xMin_ : yMin_;
    double &to = horizontal ? xMax_ : yMax_;
    bool &fixed = horizontal ? xRange_ : yRange_;
    if (fixed && from == min && to == max)
        return;
    from = min;
    to = max;
    fixed = true;
    applyScales();
}

void BenchGraph::retitleAxis(QwtPlot::Axis axis, const QString &title)
{
    // Instruments set their axes' titles on every display tick; Qwt hands a title out only as a copy.
    if (axisTitles_[axis] == title)
        return;
    axisTitles_[axis] = title;
    setAxisTitle(axis, title);
    axesTouched_ = true;
}

void BenchGraph::hideAxis(QwtPlot::Axis axis)
{
    SideAxis *side = sideAxis(axis);
    if (!side || !side->shown)
        return;
    side->shown = false;
    enableAxis(axis, false);
    axesTouched_ = true;
    scheduleReplot();
}

bool BenchGraph::setPlotAxes(int handle, QwtPlot::Axis xAxis, QwtPlot::Axis yAxis)
{
    for (Plot &plot : plots_) {
        if (plot.handle == handle) {
            plot.curve->setAxes(xAxis, yAxis);
            axesTouched_ = true;
            scheduleReplot();
            return true;
        }
    }
    return false;
}

void BenchGraph::setLineMarker(int number, QwtPlot::Axis axis, double value, int colour, const QString &label)
{
    QwtPlotMarker *&marker = lineMarkers_[number];
    if (!marker) {
        marker = new QwtPlotMarker;
        marker->attach(this);
    }
    const bool horizontal = axis == QwtPlot::yLeft || axis == QwtPlot::yRight;
    marker->setLineStyle(horizontal ? QwtPlotMarker::HLine : QwtPlotMarker::VLine);
    marker->setLinePen(QColor::fromRgb(static_cast<QRgb>(colour) & 0xFFFFFFu), 0, Qt::DashLine);
    QwtText text(label);
    text.setColor(QColor::fromRgb(static_cast<QRgb>(colour) & 0xFFFFFFu));
    marker->setLabel(text);
    marker->setLabelAlignment(horizontal ? Qt::AlignRight | Qt::AlignTop : Qt::AlignRight | Qt::AlignBottom);
    if (horizontal) {
        marker->setAxes(QwtPlot::xBottom, axis);
        marker->setYValue(value);
    } else {
        marker->setAxes(axis, QwtPlot::yLeft);
        marker->setXValue(value);
    }
    scheduleReplot();
}

void BenchGraph::removeLineMarker(int number)
{
    const auto found = lineMarkers_.find(number);
    if (found == lineMarkers_.end())
        return;
    delete found->second;  // detaches itself
    lineMarkers_.erase(found);
    scheduleReplot();
}

bool BenchGraph::lineMarker(int number, QwtPlot::Axis &axis, double &value) const
{
    const auto found = lineMarkers_.find(number);
    if (found == lineMarkers_.end())
        return false;
    const QwtPlotMarker *marker = found->second;
    const bool horizontal = marker->lineStyle() == QwtPlotMarker::HLine;
    axis = static_cast<QwtPlot::Axis>(horizontal ? marker->yAxis() : marker->xAxis());
    value = horizontal ? marker->yValue() : marker->xValue();
    return true;
}

void BenchGraph::setSquareDivisions(bool square)
{
    auto *layout = static_cast<GridShapedLayout *>(plotLayout());
    if (layout->squareDivisions == square)
        return;
    layout->squareDivisions = square;
    updateLayout();
    fitLabels();
    scheduleReplot();
}

bool BenchGraph::hasSquareDivisions() const
{
    return static_cast<const GridShapedLayout *>(plotLayout())->squareDivisions;
}

void BenchGraph::resizeEvent(QResizeEvent *event)
{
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

void BenchGraph::replot()
{
    bool followsData = false;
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

void BenchGraph::updateLayout()
{
    if (!leftAxisGroup_.isEmpty())
        alignLeftAxes();
    QwtPlot::updateLayout();
}

void BenchGraph::alignLeftAxes()
{
    std::vector<BenchGraph *> group;
    for (BenchGraph *graph : window()->findChildren<BenchGraph *>())
        if (graph->leftAxisGroup_ == leftAxisGroup_)
            group.push_back(graph);
    double widest = 0;
    for (BenchGraph *graph : group) {
        QwtScaleDraw *labels = graph->axisScaleDraw(QwtPlot::yLeft);
        const double held = labels->minimumExtent();
        labels->setMinimumExtent(0);
        widest = std::max(widest, labels->extent(graph->axisWidget(QwtPlot::yLeft)->font()));
        labels->setMinimumExtent(held);
    }
    widest = std::ceil(widest);
    for (BenchGraph *graph : group) {
        QwtScaleDraw *labels = graph->axisScaleDraw(QwtPlot::yLeft);
        if (labels->minimumExtent() == widest)
            continue;
        labels->setMinimumExtent(widest);
        graph->axisWidget(QwtPlot::yLeft)->updateGeometry();
        if (graph != this)
            graph->updateLayout();  // finds the group aligned already
    }
}

namespace {

double drawnValue(double y, bool logarithmic, double floor)
{
    if (!logarithmic)
        return y;
    return std::isnan(y) || y < floor ? floor : y;
}

}  // namespace

void BenchGraph::drawSamples(Plot &plot)
{
    const int count = static_cast<int>(plot.x.size());
    if (!logarithmic_) {
        plot.shownY.clear();
        plot.curve->setRawSamples(plot.x.data(), plot.y.data(), count);
        return;
    }
    plot.shownY.resize(plot.y.size());
    std::transform(plot.y.begin(), plot.y.end(), plot.shownY.begin(),
                   [this](double y) { return drawnValue(y, true, logFloor_); });
    plot.curve->setRawSamples(plot.x.data(), plot.shownY.data(), count);
}

int BenchGraph::addPlot(const double *x, const double *y, int count, int colour)
{
    Plot plot{0, nullptr, {}, {}, x == nullptr, {}};
    const bool reused = !sparePlots_.empty();
    if (!reused) {
        plot.curve = new ColumnCurve;
        plot.curve->setStyle(QwtPlotCurve::Lines);
        plot.curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        plot.curve->setItemAttribute(QwtPlotItem::Legend, false);  // graphs have no legend: none is drawn for each plot
    } else {
        Plot &spare = sparePlots_.back();
        plot.curve = spare.curve;
        plot.x = std::move(spare.x);
        plot.y = std::move(spare.y);
        plot.shownY = std::move(spare.shownY);
        sparePlots_.pop_back();
        plot.curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    }
    plot.handle = nextHandle_++;
    const size_t points = static_cast<size_t>(count);
    if (x) {
        plot.x.assign(x, x + points);
    } else {
        plot.x.resize(points);
        std::iota(plot.x.begin(), plot.x.end(), 0.0);
    }
    plot.y.assign(y, y + points);
    // A curve taken again mostly draws in the colour it had (each instrument's channels keep theirs), and
    // every pen a curve had here was thin and solid.
    const QColor pen = QColor::fromRgb(static_cast<QRgb>(colour) & 0xFFFFFFu);
    if (!reused || plot.curve->pen().color() != pen)
        plot.curve->setPen(pen, 0, Qt::SolidLine);
    plot.curve->attach(this);
    plots_.push_back(std::move(plot));
    drawSamples(plots_.back());
    followPlots();
    if (cursor_ && plots_.size() - 1 == cursorPlot_)
        snapCursorToX(cursorPlot_);
    if (logarithmic_ && yLogMax_ == 0)
        applyScales();
    scheduleReplot();
    return plots_.back().handle;
}

bool BenchGraph::deletePlot(int handle)
{
    for (auto plot = plots_.begin(); plot != plots_.end(); ++plot) {
        if (plot->handle == handle) {
            retire(*plot);
            plots_.erase(plot);
            scheduleReplot();
            return true;
        }
    }
    return false;
}

void BenchGraph::deleteAllPlots()
{
    for (Plot &plot : plots_)
        retire(plot);
    plots_.clear();
    scheduleReplot();
}

void BenchGraph::retire(Plot &plot)
{
    plot.curve->detach();  // it is given points again before it is attached again
    sparePlots_.push_back(std::move(plot));
}

void BenchGraph::followPlots()
{
    if (!xFollowsPlots_ || plots_.empty())
        return;
    double from = 0, to = 0;
    bool indexed = false;
    for (const Plot &plot : plots_) {
        if (plot.indexed) {
            to = indexed ? std::max(to, double(plot.x.size())) : double(plot.x.size());
            indexed = true;
        }
    }
    if (!indexed) {
        if (!yRange_)
            return;
        from = yMin_;
        to = yMax_;
    }
    if (to <= from || (xRange_ && from == xMin_ && to == xMax_))
        return;
    xMin_ = from;
    xMax_ = to;
    xRange_ = true;
    applyScales();
}

void BenchGraph::setLogarithmic(bool logarithmic)
{
    // Instruments set the scale on every display tick; only a change needs the plots and axis redone.
    if (logarithmic == logarithmic_)
        return;
    logarithmic_ = logarithmic;
    for (Plot &plot : plots_)
        drawSamples(plot);
    if (cursor_ && cursorPlot_ < plots_.size())
        snapCursorToX(cursorPlot_);
    applyScales();
}

void BenchGraph::restoreYAxis()
{
    retitleAxis(QwtPlot::yLeft, fileYTitle_);
    if (yRange_ == fileYRange_ && yMin_ == fileYMin_ && yMax_ == fileYMax_)
        return;
    yRange_ = fileYRange_;
    yMin_ = fileYMin_;
    yMax_ = fileYMax_;
    applyScales();
}

void BenchGraph::setXLogarithmic(bool logarithmic)
{
    if (!isFrequencyGraph() || logarithmic == xLogarithmic_)
        return;
    xLogarithmic_ = logarithmic;
    if (xView_)
        setXView(xViewMin_, xViewMax_);  // the same frequencies where the new span holds them
    applyScales();
}

void BenchGraph::xSpan(double &from, double &to) const
{
    from = xLogarithmic_ ? xLogMin_ : xMin_;
    to = xLogarithmic_ ? xLogMax_ : xMax_;
}

void BenchGraph::xView(double &from, double &to) const
{
    xSpan(from, to);
    if (xView_) {
        from = xViewMin_;
        to = xViewMax_;
    }
}

// Works in the axis's own measure (log x on a logarithmic axis), so a zoom looks the same anywhere on it.
void BenchGraph::setXView(double from, double to)
{
    if (!isFrequencyGraph() || !std::isfinite(from) || !std::isfinite(to))
        return;
    double low = 0, high = 0;
    xSpan(low, high);
    const auto measure = [this](double x) { return xLogarithmic_ ? std::log(std::max(x, 1e-300)) : x; };
    const auto unmeasure = [this](double m) { return xLogarithmic_ ? std::exp(m) : m; };
    double a = measure(std::min(from, to)), b = measure(std::max(from, to));
    const double spanLow = measure(low), spanHigh = measure(high);
    // Narrowest view: two plotted units (bins) wide, or a 2 % ratio on a logarithmic axis.
    const double narrowest = xLogarithmic_ ? std::log(1.02) : 2.0;
    if (b - a < narrowest) {
        const double middle = (a + b) / 2;
        a = middle - narrowest / 2;
        b = middle + narrowest / 2;
    }
    if (b - a >= spanHigh - spanLow) {
        resetXView();
        return;
    }
    if (a < spanLow) {
        b += spanLow - a;
        a = spanLow;
    }
    if (b > spanHigh) {
        a -= b - spanHigh;
        b = spanHigh;
    }
    xView_ = true;
    xViewMin_ = unmeasure(a);
    xViewMax_ = unmeasure(b);
    applyScales();
}

void BenchGraph::resetXView()
{
    xView_ = false;
    applyScales();
}

void BenchGraph::zoomX(double factor, int aroundPixel)
{
    if (!isFrequencyGraph() || !(factor > 0))
        return;
    updateAxes();
    const QwtScaleMap map = canvasMap(QwtPlot::xBottom);
    const double p1 = map.p1(), p2 = map.p2();
    const double centre = aroundPixel < 0 ? (p1 + p2) / 2 : aroundPixel;
    setXView(map.invTransform(centre - (centre - p1) * factor), map.invTransform(centre + (p2 - centre) * factor));
}

void BenchGraph::panX(int pixels)
{
    if (!isFrequencyGraph() || pixels == 0)
        return;
    updateAxes();
    const QwtScaleMap map = canvasMap(QwtPlot::xBottom);
    setXView(map.invTransform(map.p1() - pixels), map.invTransform(map.p2() - pixels));
}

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
        placeCursor(plot.x[nearest], drawnValue(plot.y[nearest], logarithmic_, logFloor_), plot.y[nearest]);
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

std::vector<BenchGraph::DrawnPlot> BenchGraph::drawnPlots() const
{
    std::vector<DrawnPlot> drawn;
    for (const Plot &plot : plots_) {
        DrawnPlot entry{plot.handle, {}, {}, static_cast<int>(plot.curve->pen().color().rgb() & 0xFFFFFFu),
                        static_cast<QwtPlot::Axis>(plot.curve->xAxis()),
                        static_cast<QwtPlot::Axis>(plot.curve->yAxis())};
        for (size_t i = 0; i < plot.curve->dataSize(); ++i) {
            const QPointF point = plot.curve->sample(i);
            entry.x.push_back(point.x());
            entry.y.push_back(point.y());
        }
        drawn.push_back(std::move(entry));
    }
    return drawn;
}

bool BenchGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas() && cursor_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int step = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            moveCursorBy(key->key() == Qt::Key_Left ? -step : step);
            return true;
        }
    }
    if (watched == canvas() && cursor_) {
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool drag = event->type() == QEvent::MouseMove;
        if (press || drag) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (press ? mouse->button() == Qt::LeftButton : (mouse->buttons() & Qt::LeftButton)) {
                moveCursorToward(mouse->pos());
                return true;
            }
        }
    }
    return QwtPlot::eventFilter(watched, event);
}

void BenchGraph::scheduleReplot()
{
    if (replotPending_)
        return;
    replotPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            replotPending_ = false;
            replot();
        },
        Qt::QueuedConnection);
}

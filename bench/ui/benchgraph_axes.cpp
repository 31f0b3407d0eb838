// The axes of the graph control: ranges fixed in divisions, labels thinned to fit, the top and right axes
// shown while set, left axes aligned within a group, square divisions and line markers at axis values.
#include "benchgraph.h"

#include "division_scale_draw.h"
#include "frequency_axis.h"
#include "graph_grid.h"

#include <QFontMetrics>
#include <qwt_plot_marker.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>

// Turns the graph's stored ranges into Qwt scales, then thins the labels to the canvas size.
// Changes to the bottom or left range are stored first and pass through applyScales, which picks
// the scale engines, calls fitLabels and schedules a replot; the top and right axes keep their own
// range and skip that step. Layout updates first give the left axes of a group one common width,
// so their canvases can line up. Line markers are kept by number and hang on whichever axis their
// value belongs to.
void BenchGraph::applyScales()
{
    axesTouched_ = true;
    if (isFrequencyGraph()) {
        double from = 0, to = 0;
        // The zoomed view if one is set, otherwise the whole span.
        xView(from, to);
        setAxisScaleEngine(QwtPlot::xBottom, new FrequencyScaleEngine(hzPerUnit_, xLogarithmic_));
        setAxisScale(QwtPlot::xBottom, from, to);
    } else if (xRange_) {
        // The step is passed explicitly so that scale ticks fall on the divisions: 0 to 50 over 10
        // divisions gives a tick every 5.
        setAxisScale(QwtPlot::xBottom, xMin_, xMax_, (xMax_ - xMin_) / graphHorizontalDivisions);
    } else {
        setAxisAutoScale(QwtPlot::xBottom);
    }

    if (logarithmic_) {
        // Qwt's autoscale falls to 1e-100 on a log axis; the range is always set, from the data
        // (already clamped to the floor) when the panel gives no upper end.
        setAxisScaleEngine(QwtPlot::yLeft, new QwtLogScaleEngine);
        double top = yLogMax_;
        if (top == 0) {
            // Starting one decade above the floor keeps the range from being empty with no plots,
            // or with all data at the floor: a floor of 0.001 gives a top of at least 0.01.
            top = yLogMin_ * 10;
            for (const Plot &plot : plots_)
                for (double y : plot.y)
                    if (std::isfinite(y))
                        top = std::max(top, y);
        }
        setAxisScale(QwtPlot::yLeft, yLogMin_, top);
    } else {
        // Also replaces the logarithmic engine left from an earlier call.
        setAxisScaleEngine(QwtPlot::yLeft, new QwtLinearScaleEngine);
        if (yRange_)
            setAxisScale(QwtPlot::yLeft, yMin_, yMax_, (yMax_ - yMin_) / graphVerticalDivisions);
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
    // The choices must ascend, as the first that fits wins; if none fits, the last is used. With
    // 40-pixel divisions and a 95-pixel label, 1 gives 40, 2 gives 80 and 5 gives 200, so every
    // fifth division is labelled.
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
    // The bottom axis's font stands in for those of all the axes measured here.
    const QFontMetrics metrics(axisWidget(QwtPlot::xBottom)->font());
    // Labels every 1, 2, 5 or 10 of the horizontal divisions, so the widest fits between two.
    const auto thinHorizontal = [&](DivisionScaleDraw *labels, double min, double max) {
        const double step = (max - min) / graphHorizontalDivisions;
        int widest = 0;
        // Both ends carry a label, so there is one more label than divisions.
        for (int k = 0; k <= graphHorizontalDivisions; ++k)
            widest = std::max(widest, metrics.horizontalAdvance(DivisionScaleDraw::format(min + k * step, step)));
        const double perDivision = canvas()->width() / static_cast<double>(graphHorizontalDivisions);
        labels->setDivisions(min, step, divisionsPerLabel(perDivision, widest + 2 * metrics.averageCharWidth(), {1, 2, 5, 10}));
    };
    const auto thinVertical = [&](DivisionScaleDraw *labels, double min, double max) {
        const double step = (max - min) / graphVerticalDivisions;
        const double perDivision = canvas()->height() / static_cast<double>(graphVerticalDivisions);
        labels->setDivisions(min, step, divisionsPerLabel(perDivision, metrics.height() + 2, {1, 2, 4, 8}));
    };
    if (isFrequencyGraph()) {
        // A five-digit frequency serves as the sample width. A 600-pixel canvas with 70 pixels per
        // label allows at most 8 major intervals; the limit never drops below 2.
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

// Null for the bottom and left axes, which tells callers that the range lives in the graph's own
// fields.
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
    // Comes before the early returns, so a new title takes effect even when the range is
    // unchanged.
    retitleAxis(axis, title);
    if (SideAxis *side = sideAxis(axis)) {
        // The shown flag is part of the test: a hidden axis given its old range again must still
        // reappear.
        if (side->shown && side->min == min && side->max == max)
            return;
        side->shown = true;
        side->min = min;
        side->max = max;
        enableAxis(axis, true);
        setAxisScale(axis, min, max, (max - min) / (horizontal ? graphHorizontalDivisions : graphVerticalDivisions));
        fitLabels();
        scheduleReplot();
        return;
    }
    // References, so the assignments below write straight into the graph's fields that applyScales
    // reads.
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
    // The range stays stored while hidden; bottom and left axes are left alone.
    SideAxis *side = sideAxis(axis);
    if (!side || !side->shown)
        return;
    side->shown = false;
    enableAxis(axis, false);
    axesTouched_ = true;
    scheduleReplot();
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

void BenchGraph::setSquareDivisions(bool square)
{
    // The unchecked cast relies on the plot's layout being a GridShapedLayout.
    auto *layout = static_cast<GridShapedLayout *>(plotLayout());
    if (layout->squareDivisions == square)
        return;
    layout->squareDivisions = square;
    // Must precede fitLabels, which reads the canvas size that the new layout decides.
    updateLayout();
    fitLabels();
    scheduleReplot();
}

bool BenchGraph::hasSquareDivisions() const
{
    return static_cast<const GridShapedLayout *>(plotLayout())->squareDivisions;
}

void BenchGraph::updateLayout()
{
    // Runs before the base layout, which takes the axis widths into account.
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
        // The held minimum would hide the natural width, and the group could then never shrink
        // again. It is put back after measuring, so the loop below can tell which graphs really
        // change.
        labels->setMinimumExtent(0);
        widest = std::max(widest, labels->extent(graph->axisWidget(QwtPlot::yLeft)->font()));
        labels->setMinimumExtent(held);
    }
    // Natural widths of 31.2 and 40.6 become 41 for the whole group.
    widest = std::ceil(widest);
    for (BenchGraph *graph : group) {
        QwtScaleDraw *labels = graph->axisScaleDraw(QwtPlot::yLeft);
        if (labels->minimumExtent() == widest)
            continue;
        // Set before the nested updateLayout, which enters this method again: each level finds one
        // graph fewer to align, so the recursion ends.
        labels->setMinimumExtent(widest);
        graph->axisWidget(QwtPlot::yLeft)->updateGeometry();
        if (graph != this)
            graph->updateLayout();  // finds the group aligned already
    }
}

void BenchGraph::setLineMarker(int number, QwtPlot::Axis axis, double value, int colour, const QString &label)
{
    // A new number creates a null entry, filled through the reference; a known number reuses its
    // marker, which may even change axis.
    QwtPlotMarker *&marker = lineMarkers_[number];
    if (!marker) {
        marker = new QwtPlotMarker;
        marker->attach(this);
    }
    const bool horizontal = axis == QwtPlot::yLeft || axis == QwtPlot::yRight;
    marker->setLineStyle(horizontal ? QwtPlotMarker::HLine : QwtPlotMarker::VLine);
    // The mask keeps the low 24 bits, read as 0xRRGGBB; pen width 0 draws one pixel wide at any
    // scale.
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
    // The map holds plain pointers, so erasing the entry alone would leave the marker attached.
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
    // The line style set by setLineMarker tells which axis carries the value; on an unknown number
    // the outputs stay untouched.
    const bool horizontal = marker->lineStyle() == QwtPlotMarker::HLine;
    axis = static_cast<QwtPlot::Axis>(horizontal ? marker->yAxis() : marker->xAxis());
    value = horizontal ? marker->yValue() : marker->xValue();
    return true;
}

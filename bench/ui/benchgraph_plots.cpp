// The plots of the graph control: points copied, curves taken again from deleted plots, values below the
// floor of a logarithmic axis drawn at it (a floor the program may move), and an x axis that follows the
// points drawn.
#include "benchgraph.h"

#include "column_curve.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double BenchGraph::drawnY(double y) const
{
    if (!logarithmic_)
        return y;
    return std::isnan(y) || y < logFloor_ ? logFloor_ : y;
}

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
                   [this](double y) { return drawnY(y); });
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
    if (markersShown_ > 0 && plots_.size() == 1)
        placeMarkers();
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
    redrawSamples();
}

void BenchGraph::setLogFloor(double floor)
{
    if (floor == logFloor_ && floor == yLogMin_)
        return;
    logFloor_ = floor;
    yLogMin_ = floor;
    if (logarithmic_)
        redrawSamples();
}

void BenchGraph::redrawSamples()
{
    for (Plot &plot : plots_)
        drawSamples(plot);
    if (cursor_ && cursorPlot_ < plots_.size())
        snapCursorToX(cursorPlot_);
    if (markersShown_ > 0)
        placeMarkers();
    applyScales();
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

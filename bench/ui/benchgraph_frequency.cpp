// The frequency view of the graph control: a linear or logarithmic x axis, zoomed and panned within its
// span.
#include "benchgraph.h"

#include "frequency_axis.h"

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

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

// The + and - keys that zoom around the middle are commands of the canvas, so the panel's list of keys
// shows them; a key sent to the canvas itself (past the window's shortcuts) reaches the magnifier, which
// zooms by the same factor.
void BenchGraph::addZoomKeys()
{
    const double factor = magnifier_->keyFactor();
    addCanvasKey("graphZoomIn", "+", "Zoom the frequency axis in around the middle", [this, factor] { zoomX(factor, -1); });
    addCanvasKey("graphZoomOut", "-", "Zoom the frequency axis out around the middle",
                 [this, factor] { zoomX(1 / factor, -1); });
}

// Frequency axis ticks and labels, zoom and pan (see frequency_axis.h).
#include "frequency_axis.h"

#include <QWheelEvent>
#include <qwt_plot_canvas.h>
#include <qwt_transform.h>

#include <cmath>
#include <utility>

// Places ticks at round frequencies on an axis held in plotted units, labels them, and passes
// wheel, key and drag input to callbacks. The engine works in Hz and divides by hzPerUnit_ on the
// way out, while the label code multiplies by it again, so both need the same factor. The
// magnifier and panner override Qwt's hooks and leave the axis change to the function they were
// given.
FrequencyScaleEngine::FrequencyScaleEngine(double hzPerUnit, bool logarithmic)
    : hzPerUnit_(hzPerUnit), logarithmic_(logarithmic)
{
    if (logarithmic)
        setTransformation(new QwtLogTransform);
}

void FrequencyScaleEngine::autoScale(int, double &x1, double &x2, double &stepSize) const
{
    if (x1 > x2)
        std::swap(x1, x2);
    // The limits are only put in order, not rounded outwards to tick positions.
    stepSize = 0;
}

namespace {

// The smallest of 1, 2, 5 x 10^k at least `rough`.
double RoundStep(double rough)
{
    // Needs `rough` above 0 for the logarithm. For 30 the decade is 10; 10 and 20 are too small,
    // so 50 is returned.
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (double mantissa : {1.0, 2.0, 5.0, 10.0})
        if (mantissa * decade >= rough * (1 - 1e-9))
            return mantissa * decade;
    return 10 * decade;
}

}  // namespace

QwtScaleDiv FrequencyScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int, double) const
{
    const double low = std::min(x1, x2) * hzPerUnit_;
    const double high = std::max(x1, x2) * hzPerUnit_;
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    // An empty span returns without ticks, which also keeps a zero out of RoundStep.
    if (!(high > low))
        return QwtScaleDiv(x1, x2);
    if (logarithmic_) {
        if (low <= 0)
            return QwtScaleDiv(x1, x2);
        // Starts at the decade at or below `low`: from 30 Hz it begins at 10, and the range test
        // skips 10 and 20.
        for (double decade = std::pow(10.0, std::floor(std::log10(low))); decade <= high; decade *= 10) {
            for (int mantissa = 1; mantissa <= 9; mantissa++) {
                const double hz = mantissa * decade;
                if (hz < low * (1 - 1e-9) || hz > high * (1 + 1e-9))
                    continue;
                // Labels at 1, 2 and 5 per decade where there is room for them, else at the decades.
                const bool major = mantissa == 1 || (maxMajorSteps >= 9 && (mantissa == 2 || mantissa == 5));
                ticks[major ? QwtScaleDiv::MajorTick : QwtScaleDiv::MinorTick].append(hz / hzPerUnit_);
            }
        }
    } else {
        const double step = RoundStep((high - low) / std::max(1, maxMajorSteps));
        // A step of 200 gets minor ticks every 50, a step of 500 every 100, so they stay round
        // too.
        const double minor = step / (std::lround(step / std::pow(10.0, std::floor(std::log10(step)))) == 2 ? 4 : 5);
        for (double hz = std::ceil(low / minor - 1e-9) * minor; hz <= high * (1 + 1e-12); hz += minor) {
            // Distance to the nearest multiple of the step; the half-minor tolerance absorbs the
            // rounding error that repeated addition builds up in `hz`.
            const bool major = std::fabs(std::remainder(hz, step)) < minor / 2;
            ticks[major ? QwtScaleDiv::MajorTick : QwtScaleDiv::MinorTick].append(hz / hzPerUnit_);
        }
    }
    return QwtScaleDiv(x1, x2, ticks);
}

QString FrequencyScaleDraw::format(double hz)
{
    if (std::fabs(hz) < 1e-9)
        return QStringLiteral("0 Hz");
    if (std::fabs(hz) >= 1000)
        return QString::number(hz / 1000, 'g', 6) + QStringLiteral(" kHz");
    return QString::number(hz, 'g', 6) + QStringLiteral(" Hz");
}

QwtText FrequencyScaleDraw::label(double value) const
{
    return QwtText(format(value * hzPerUnit_));
}

FrequencyMagnifier::FrequencyMagnifier(QWidget *canvas, std::function<void(double, int)> zoom)
    : QwtPlotMagnifier(canvas), zoom_(std::move(zoom))
{
    setWheelFactor(1.25);  // forward (positive delta) divides by the factor: zooms in
    setMouseButton(Qt::NoButton);  // the left button moves the cursor, the right one pans
}

void FrequencyMagnifier::widgetWheelEvent(QWheelEvent *event)
{
    // Stored before the base handler runs, because that calls rescale() with the factor alone.
    aroundPixel_ = static_cast<int>(event->position().x());
    QwtPlotMagnifier::widgetWheelEvent(event);
}

void FrequencyMagnifier::rescale(double factor)
{
    zoom_(factor, aroundPixel_);  // keys (+ and -) zoom around the middle
    // Cleared so that a later key zoom does not reuse the mouse column.
    aroundPixel_ = -1;
}

FrequencyPanner::FrequencyPanner(QWidget *canvas, std::function<void(int)> pan)
    : QwtPlotPanner(canvas), pan_(std::move(pan))
{
    setMouseButton(Qt::RightButton);
    setOrientations(Qt::Horizontal);
}

void FrequencyPanner::moveCanvas(int dx, int)
{
    pan_(dx);
}

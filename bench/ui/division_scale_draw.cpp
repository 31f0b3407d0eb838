// Axis labels of divided graph axes (see division_scale_draw.h).
#include "division_scale_draw.h"

#include <qwt_text.h>

#include <algorithm>
#include <cmath>

QString DivisionScaleDraw::format(double value, double step)
{
    if (std::fabs(value) < 1e-12)
        value = 0;  // a tick computed as 1e-17 reads 0
    if (!(step > 0))
        return QString::number(value, 'g', 6);
    // As many decimals as the step needs for four significant digits, so labels of a 1.161 ms division
    // read 2.322, 4.644 rather than 4.64399; trailing zeros dropped (0.6, not 0.6000).
    const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(step))), 0, 12);
    QString text = QString::number(value, 'f', decimals);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text == "-0" ? QStringLiteral("0") : text;
}

void DivisionScaleDraw::setDivisions(double origin, double step, int every)
{
    if (origin == origin_ && step == step_ && every == every_)
        return;
    origin_ = origin;
    step_ = step;
    every_ = every;
    invalidateCache();
}

QwtText DivisionScaleDraw::label(double value) const
{
    if (step_ > 0 && every_ > 1 && std::lround((value - origin_) / step_) % every_ != 0)
        return QwtText();
    return QwtText(format(value, step_));
}

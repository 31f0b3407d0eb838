// Axis labels of divided graph axes (see division_scale_draw.h).
#include "division_scale_draw.h"

#include <qwt_text.h>

#include <cmath>

QString DivisionScaleDraw::format(double value)
{
    if (std::fabs(value) < 1e-12)
        value = 0;  // a tick computed as 1e-17 reads 0
    return QString::number(value, 'g', 6);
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
    return QwtText(format(value));
}

// Axis labels of a graph divided into equal divisions: compact numbers (no digit grouping), thinned
// to every 2nd, 5th, ... division line when the graph is too small for one label per line.
#pragma once

#include <qwt_scale_draw.h>

class DivisionScaleDraw : public QwtScaleDraw {
public:
    // Labels only the lines origin + k * every * step; a step of 0 labels every tick.
    void setDivisions(double origin, double step, int every);
    QwtText label(double value) const override;

    // A label's text; with a division step, to the step's precision.
    static QString format(double value, double step = 0);

private:
    double origin_ = 0;
    double step_ = 0;
    int every_ = 1;
};

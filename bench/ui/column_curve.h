// A graph's curve drawn as one vertical run of pixels per pixel column. A block of 2048 samples drawn
// across a few hundred columns puts several samples in each; a line through them, on whole pixels, lights
// its column from the lowest of them to the highest, and the line to the next column lights the rows
// between its ends in the column further left, all but its last. So the curve lights each column once, as
// one rectangle, where the line would draw every pixel as many times as segments cross it; a dense trace is
// gathered in a picture kept for the thread (at most the size of the largest canvas drawn) and laid over the
// canvas at once. Only a solid, opaque line one pixel wide on whole pixels is drawn this way (it matches
// the line through every sample to within a row where columns meet); any other, and a trace with a sample
// not finite or some billion pixels away, is drawn as Qwt draws it.
#pragma once

#include <qwt_plot_curve.h>

class ColumnCurve : public QwtPlotCurve {
protected:
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   int from, int to) const override;
};

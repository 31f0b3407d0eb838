// A graph's curve drawn through no more points than its pixels can show. A block of 2048 samples drawn
// across a few hundred pixel columns puts several samples in each column; a line through them, on whole
// pixels, covers its column from the lowest of them to the highest, so the first, lowest, highest and last
// (in their order) draw the very pixels all of them draw, at a fraction of the line segments.
#pragma once

#include <qwt_plot_curve.h>

class ColumnCurve : public QwtPlotCurve {
protected:
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   int from, int to) const override;
};

// A graph's curve drawn through no more points than its pixels can show (see column_curve.h).
#include "column_curve.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace {

// A pixel position as the curve's own drawing rounds it (halves upward).
double onPixel(double position) { return std::floor(position + 0.5); }

// The samples of one pixel column met so far: the first, the lowest, the highest and the last, each as its
// index among them.
struct Column {
    QPointF first, lowest, highest, last;
    int lowestAt = 0, highestAt = 0, count = 0;

    void start(const QPointF &point)
    {
        first = lowest = highest = last = point;
        lowestAt = highestAt = 0;
        count = 1;
    }
    void add(const QPointF &point)
    {
        if (point.y() < lowest.y()) {
            lowest = point;
            lowestAt = count;
        }
        if (point.y() > highest.y()) {
            highest = point;
            highestAt = count;
        }
        last = point;
        count++;
    }
    // Writes the column's points in their order after `end`, none twice in a row; returns the new end.
    QPointF *appendTo(QPointF *begin, QPointF *end) const
    {
        const QPointF inOrder[] = {first, lowestAt < highestAt ? lowest : highest,
                                   lowestAt < highestAt ? highest : lowest, last};
        for (const QPointF &point : inOrder) {
            if (end == begin || end[-1] != point)
                *end++ = point;
        }
        return end;
    }
};

}  // namespace

void ColumnCurve::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    // Only a plain line on whole pixels can be thinned this way; anything else is drawn as Qwt draws it.
    const bool plain = QwtPainter::roundingAlignment(painter) && brush().style() == Qt::NoBrush &&
                       !testCurveAttribute(Fitted) && !testRenderHint(RenderAntialiased);
    if (!plain || from > to) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    // At most four points a column, and never more than the samples.
    QPolygonF line(to - from + 1);
    QPointF *const begin = line.data();
    QPointF *end = begin;
    Column column;
    for (int i = from; i <= to; i++) {
        const QPointF sampled = sample(static_cast<size_t>(i));
        const QPointF point(onPixel(xMap.transform(sampled.x())), onPixel(yMap.transform(sampled.y())));
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
            QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
            return;
        }
        if (i > from && point.x() == column.first.x()) {
            column.add(point);
        } else {
            if (i > from)
                end = column.appendTo(begin, end);
            column.start(point);
        }
    }
    line.resize(static_cast<int>(column.appendTo(begin, end) - begin));
    if (testPaintAttribute(ClipPolygons)) {
        const qreal margin = qMax(qreal(1.0), painter->pen().widthF());
        line = QwtClipper::clipPolygonF(canvasRect.adjusted(-margin, -margin, margin, margin), line, false);
    }
    painter->drawPolyline(line);  // in one piece: where Qwt's pieces of 20 points meet, a pixel may move
}

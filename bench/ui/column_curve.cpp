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
    // The column's points in their order, none twice in a row.
    void appendTo(QPolygonF &line) const
    {
        const auto append = [&line](const QPointF &point) {
            if (line.isEmpty() || line.back() != point)
                line.append(point);
        };
        append(first);
        append(lowestAt < highestAt ? lowest : highest);
        append(lowestAt < highestAt ? highest : lowest);
        append(last);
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
    QPolygonF line;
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
                column.appendTo(line);
            column.start(point);
        }
    }
    column.appendTo(line);
    if (testPaintAttribute(ClipPolygons)) {
        const qreal margin = qMax(qreal(1.0), painter->pen().widthF());
        line = QwtClipper::clipPolygonF(canvasRect.adjusted(-margin, -margin, margin, margin), line, false);
    }
    painter->drawPolyline(line);  // in one piece: where Qwt's pieces of 20 points meet, a pixel may move
}

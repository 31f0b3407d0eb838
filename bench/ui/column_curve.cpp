// A graph's curve drawn as one vertical run of pixels per column (see column_curve.h).
#include "column_curve.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <QPainter>
#include <QPolygonF>
#include <QRect>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A pixel position as the curve's own drawing rounds it (halves upward).
double onPixel(double position) { return std::floor(position + 0.5); }

// The samples met in one pixel column, one after another: where the trace enters and leaves it, and the
// rows it spans (top <= bottom, in device rows).
struct Column {
    double x;
    double first, last;
    double top, bottom;
};

// Whether the painter draws the curve's line as a solid, opaque, one-pixel line on whole pixels: the only
// line a run of pixels per column reproduces.
bool drawnAsRuns(QPainter *painter)
{
    const QPen &pen = painter->pen();
    return pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 && pen.brush().style() == Qt::SolidPattern &&
           pen.color().alpha() == 255 && painter->compositionMode() == QPainter::CompositionMode_SourceOver &&
           QwtPainter::roundingAlignment(painter);
}

}  // namespace

void ColumnCurve::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    const bool plain = brush().style() == Qt::NoBrush && !testCurveAttribute(Fitted) &&
                       !testRenderHint(RenderAntialiased) && drawnAsRuns(painter);
    if (!plain || from > to) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    QVector<Column> columns;
    columns.reserve(std::min(to - from + 1, static_cast<int>(canvasRect.width()) + 2));
    for (int i = from; i <= to; i++) {
        const QPointF sampled = sample(static_cast<size_t>(i));
        const double x = onPixel(xMap.transform(sampled.x()));
        const double y = onPixel(yMap.transform(sampled.y()));
        if (!std::isfinite(x) || !std::isfinite(y)) {
            QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
            return;
        }
        if (!columns.isEmpty() && columns.last().x == x) {
            Column &column = columns.last();
            column.last = y;
            column.top = std::min(column.top, y);
            column.bottom = std::max(column.bottom, y);
        } else {
            columns.append(Column{x, y, y, y, y});
        }
    }
    // A line between neighbouring columns lights its rows in the column further left, all but the row it
    // ends on in the other: that column's run reaches to the row before it. A line that skips columns is
    // drawn as a line.
    QVector<QLineF> skipping;
    for (int k = 1; k < columns.size(); k++) {
        Column &left = columns[k - 1];
        Column &right = columns[k];
        if (std::fabs(right.x - left.x) > 1.0) {
            skipping.append(QLineF(left.x, left.last, right.x, right.first));
            continue;
        }
        Column &further = right.x < left.x ? right : left;
        const double from = &further == &left ? left.last : right.first;
        const double to = &further == &left ? right.first : left.last;
        const double reach = to > from ? to - 1.0 : to + 1.0;
        if (std::fabs(to - from) >= 2.0) {
            further.top = std::min(further.top, reach);
            further.bottom = std::max(further.bottom, reach);
        }
    }
    // Rows far beyond the canvas are cut at its edge, so a trace thousands of pixels tall fills no more than
    // the canvas.
    const QRectF bounds = canvasRect.adjusted(-1.0, -1.0, 1.0, 1.0);
    QVector<QRect> runs;
    runs.reserve(columns.size());
    for (const Column &column : columns) {
        const double top = std::max(column.top, std::floor(bounds.top()));
        const double bottom = std::min(column.bottom, std::ceil(bounds.bottom()));
        if (column.x < bounds.left() || column.x > bounds.right() || top > bottom)
            continue;
        runs.append(QRect(static_cast<int>(column.x), static_cast<int>(top), 1, static_cast<int>(bottom - top) + 1));
    }
    painter->save();
    painter->setBrush(painter->pen().color());
    painter->setPen(Qt::NoPen);
    painter->drawRects(runs.constData(), runs.size());
    painter->restore();
    for (const QLineF &line : skipping) {
        if (testPaintAttribute(ClipPolygons))
            painter->drawPolyline(QwtClipper::clipPolygonF(bounds, QPolygonF() << line.p1() << line.p2(), false));
        else
            painter->drawLine(line);
    }
}

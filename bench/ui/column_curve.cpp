// A graph's curve drawn as one vertical run of pixels per column (see column_curve.h).
#include "column_curve.h"

#include <qwt_clipper.h>
#include <qwt_point_data.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRect>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

// Lights the runs in `colour`, one rectangle each.
void fillRuns(QPainter *painter, const std::vector<QRect> &runs, const QColor &colour)
{
    painter->save();
    painter->setBrush(colour);
    painter->setPen(Qt::NoPen);
    painter->drawRects(runs.data(), static_cast<int>(runs.size()));
    painter->restore();
}

// Lights the runs in `colour`. A trace lighting much of the rectangle it spans (a dense spectrum) is drawn
// in a picture of its own and laid over the canvas in one pass: lighting a pixel column by column in the
// window's picture, a row apart, costs several times more per pixel than in a small picture kept for it.
void drawRuns(QPainter *painter, const std::vector<QRect> &runs, const QColor &colour)
{
    QRect spanned;
    qint64 lit = 0;
    for (const QRect &run : runs) {
        spanned |= run;
        lit += run.height();
    }
    const bool dense = lit > 0 && lit * 16 >= qint64(spanned.width()) * spanned.height();
    thread_local QImage picture;
    if (dense && (picture.width() < spanned.width() || picture.height() < spanned.height()))
        picture = QImage(picture.size().expandedTo(spanned.size()), QImage::Format_ARGB32_Premultiplied);
    if (!dense || picture.isNull()) {
        fillRuns(painter, runs, colour);
        return;
    }
    const int rowBytes = picture.bytesPerLine();
    uchar *const bits = picture.bits();
    for (int y = 0; y < spanned.height(); y++)
        std::memset(bits + y * rowBytes, 0, static_cast<size_t>(spanned.width()) * 4);
    const quint32 pixel = colour.rgba();
    for (const QRect &run : runs) {
        uchar *at = bits + (run.top() - spanned.top()) * rowBytes + (run.left() - spanned.left()) * 4;
        for (int y = 0; y < run.height(); y++, at += rowBytes)
            std::memcpy(at, &pixel, sizeof pixel);
    }
    painter->drawImage(spanned.topLeft(), picture, QRect(QPoint(0, 0), spanned.size()));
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
    // Kept for the thread: a curve is drawn at every tick, and allocating these each time costs as much as
    // filling them.
    thread_local std::vector<Column> columns;
    columns.clear();
    const double *xs = nullptr;
    const double *ys = nullptr;
    if (const auto *pointers = dynamic_cast<const QwtCPointerData *>(data())) {
        xs = pointers->xData();
        ys = pointers->yData();
    } else if (const auto *arrays = dynamic_cast<const QwtPointArrayData *>(data())) {
        xs = arrays->xData().constData();
        ys = arrays->yData().constData();
    }
    for (int i = from; i <= to; i++) {
        const QPointF sampled = xs ? QPointF(xs[i], ys[i]) : sample(static_cast<size_t>(i));
        const double x = onPixel(xMap.transform(sampled.x()));
        const double y = onPixel(yMap.transform(sampled.y()));
        if (!std::isfinite(x) || !std::isfinite(y)) {
            QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
            return;
        }
        if (!columns.empty() && columns.back().x == x) {
            Column &column = columns.back();
            column.last = y;
            column.top = std::min(column.top, y);
            column.bottom = std::max(column.bottom, y);
        } else {
            columns.push_back(Column{x, y, y, y, y});
        }
    }
    // A line between neighbouring columns lights its rows in the column further left, all but the row it
    // ends on in the other: that column's run reaches to the row before it. A line that skips columns is
    // drawn as a line.
    QVector<QLineF> skipping;
    for (size_t k = 1; k < columns.size(); k++) {
        Column &left = columns[k - 1];
        Column &right = columns[k];
        if (std::fabs(right.x - left.x) > 1.0) {
            skipping.append(QLineF(left.x, left.last, right.x, right.first));
            continue;
        }
        Column &further = right.x < left.x ? right : left;
        const double leaves = &further == &left ? left.last : right.first;  // the line's end in `further`
        const double ends = &further == &left ? right.first : left.last;
        const double reach = ends > leaves ? ends - 1.0 : ends + 1.0;
        if (std::fabs(ends - leaves) >= 2.0) {
            further.top = std::min(further.top, reach);
            further.bottom = std::max(further.bottom, reach);
        }
    }
    // Rows far beyond the canvas are cut at its edge, so a trace thousands of pixels tall fills no more than
    // the canvas.
    const QRectF bounds = canvasRect.adjusted(-1.0, -1.0, 1.0, 1.0);
    thread_local std::vector<QRect> runs;
    runs.clear();
    for (const Column &column : columns) {
        const double top = std::max(column.top, std::floor(bounds.top()));
        const double bottom = std::min(column.bottom, std::ceil(bounds.bottom()));
        if (column.x < bounds.left() || column.x > bounds.right() || top > bottom)
            continue;
        runs.push_back(QRect(static_cast<int>(column.x), static_cast<int>(top), 1, static_cast<int>(bottom - top) + 1));
    }
    drawRuns(painter, runs, painter->pen().color());
    for (const QLineF &line : skipping) {
        if (testPaintAttribute(ClipPolygons))
            painter->drawPolyline(QwtClipper::clipPolygonF(bounds, QPolygonF() << line.p1() << line.p2(), false));
        else
            painter->drawLine(line);
    }
}

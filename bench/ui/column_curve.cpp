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
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Positions this far from the canvas, in pixels, are left to Qwt's line: within it a pixel position is a
// whole number an int holds, with room for the rows one beyond a run.
constexpr double kFar = 1 << 30;

// The pixels of `count` positions on a scale map, rounded as the curve's own drawing rounds them (halves
// upward), into `pixels`. A linear map's conversion is made here as QwtScaleMap::transform makes it, with
// its factors in registers, in a loop the compiler can run on several values at once. Returns false where
// a position is not finite or lies kFar or more away.
bool pixelsOf(const QwtScaleMap &map, const double *values, int count, int *pixels)
{
    thread_local std::vector<double> positions;
    positions.resize(static_cast<size_t>(count));
    double *const at = positions.data();
    if (map.transformation()) {
        for (int i = 0; i < count; i++)
            at[i] = map.transform(values[i]);
    } else {
        const double p1 = map.p1(), s1 = map.s1();
        const double factor = map.s1() != map.s2() ? (map.p2() - map.p1()) / (map.s2() - map.s1()) : 1.0;
        for (int i = 0; i < count; i++)
            at[i] = p1 + (values[i] - s1) * factor;
    }
    bool near = true;
    for (int i = 0; i < count; i++) {
        const double half = at[i] + 0.5;
        near &= std::fabs(half) < kFar;
        const double held = std::min(kFar, std::max(-kFar, half));  // NaN becomes -kFar
        const int truncated = static_cast<int>(held);
        pixels[i] = truncated - (held < truncated);
    }
    return near;
}

// The samples met in one pixel column, one after another: where the trace enters and leaves it, and the
// rows it spans (top <= bottom, in device rows).
struct Column {
    int x;
    int first, last;
    int top, bottom;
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
    if (runs.empty())
        return;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    qint64 lit = 0;
    for (const QRect &run : runs) {
        left = std::min(left, run.left());
        right = std::max(right, run.left());
        top = std::min(top, run.top());
        bottom = std::max(bottom, run.bottom());
        lit += run.height();
    }
    const QRect spanned(QPoint(left, top), QPoint(right, bottom));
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
    thread_local std::vector<double> xsTaken, ysTaken;
    thread_local std::vector<int> xPixels, yPixels;
    thread_local std::vector<Column> columns;
    const int count = to - from + 1;
    const double *xs = nullptr;
    const double *ys = nullptr;
    if (const auto *pointers = dynamic_cast<const QwtCPointerData *>(data())) {
        xs = pointers->xData() + from;
        ys = pointers->yData() + from;
    } else if (const auto *arrays = dynamic_cast<const QwtPointArrayData *>(data())) {
        xs = arrays->xData().constData() + from;
        ys = arrays->yData().constData() + from;
    } else {
        xsTaken.resize(static_cast<size_t>(count));
        ysTaken.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) {
            const QPointF sampled = sample(static_cast<size_t>(from + i));
            xsTaken[i] = sampled.x();
            ysTaken[i] = sampled.y();
        }
        xs = xsTaken.data();
        ys = ysTaken.data();
    }
    xPixels.resize(static_cast<size_t>(count));
    yPixels.resize(static_cast<size_t>(count));
    if (!pixelsOf(xMap, xs, count, xPixels.data()) || !pixelsOf(yMap, ys, count, yPixels.data())) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    if (columns.size() < static_cast<size_t>(count))
        columns.resize(static_cast<size_t>(count));
    Column *const met = columns.data();
    size_t columnCount = 0;
    for (int i = 0; i < count; i++) {
        const int x = xPixels[i], y = yPixels[i];
        if (columnCount > 0 && met[columnCount - 1].x == x) {
            Column &column = met[columnCount - 1];
            column.last = y;
            column.top = std::min(column.top, y);
            column.bottom = std::max(column.bottom, y);
        } else {
            met[columnCount++] = Column{x, y, y, y, y};
        }
    }
    // A line between neighbouring columns lights its rows in the column further left, all but the row it
    // ends on in the other: that column's run reaches to the row before it. A line that skips columns is
    // drawn as a line.
    QVector<QLineF> skipping;
    for (size_t k = 1; k < columnCount; k++) {
        Column &left = met[k - 1];
        Column &right = met[k];
        if (std::abs(right.x - left.x) > 1) {
            skipping.append(QLineF(left.x, left.last, right.x, right.first));
            continue;
        }
        Column &further = right.x < left.x ? right : left;
        const int leaves = &further == &left ? left.last : right.first;  // the line's end in `further`
        const int ends = &further == &left ? right.first : left.last;
        const int reach = ends > leaves ? ends - 1 : ends + 1;
        if (std::abs(ends - leaves) >= 2) {
            further.top = std::min(further.top, reach);
            further.bottom = std::max(further.bottom, reach);
        }
    }
    // Rows far beyond the canvas are cut at its edge, so a trace thousands of pixels tall fills no more than
    // the canvas.
    const QRectF bounds = canvasRect.adjusted(-1.0, -1.0, 1.0, 1.0);
    thread_local std::vector<QRect> runs;
    runs.clear();
    const int firstRow = static_cast<int>(std::max(std::floor(bounds.top()), -kFar));
    const int lastRow = static_cast<int>(std::min(std::ceil(bounds.bottom()), kFar));
    const double left = bounds.left(), right = bounds.right();
    for (size_t k = 0; k < columnCount; k++) {
        const Column &column = met[k];
        const int top = std::max(column.top, firstRow);
        const int bottom = std::min(column.bottom, lastRow);
        if (column.x < left || column.x > right || top > bottom)
            continue;
        runs.push_back(QRect(column.x, top, 1, bottom - top + 1));
    }
    drawRuns(painter, runs, painter->pen().color());
    for (const QLineF &line : skipping) {
        if (testPaintAttribute(ClipPolygons))
            painter->drawPolyline(QwtClipper::clipPolygonF(bounds, QPolygonF() << line.p1() << line.p2(), false));
        else
            painter->drawLine(line);
    }
}

// The grid painted from a kept picture (see cached_grid.h).
#include "cached_grid.h"

#include <QHashFunctions>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <cstring>

// Scale ends are compared exactly, so the smallest zoom or pan repaints the picture. A field added
// to Key has to be added here and in keyFor too, or a change in it would leave the old picture on
// screen.
bool CachedGrid::Key::operator==(const Key &other) const
{
    return canvasRect == other.canvasRect && xFrom == other.xFrom && xTo == other.xTo && yFrom == other.yFrom &&
           yTo == other.yTo && xPixels == other.xPixels && yPixels == other.yPixels && xLog == other.xLog && yLog == other.yLog && xDiv == other.xDiv && yDiv == other.yDiv &&
           major == other.major && minor == other.minor && xMajor == other.xMajor && yMajor == other.yMajor &&
           xMinor == other.xMinor && yMinor == other.yMinor && background == other.background &&
           pixelRatio == other.pixelRatio;
}

CachedGrid::Key CachedGrid::keyFor(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                                   qreal pixelRatio) const
{
    Key key;
    key.canvasRect = canvasRect;
    key.xFrom = xMap.s1();
    key.xTo = xMap.s2();
    key.yFrom = yMap.s1();
    key.yTo = yMap.s2();
    key.xPixels = QPointF(xMap.p1(), xMap.p2());
    key.yPixels = QPointF(yMap.p1(), yMap.p2());
    // Only the presence of a transformation is recorded: a linear map has none.
    key.xLog = xMap.transformation() != nullptr;
    key.yLog = yMap.transformation() != nullptr;
    // The divisions hold the tick positions, which can change while the scale ends stay the same.
    key.xDiv = xScaleDiv();
    key.yDiv = yScaleDiv();
    key.major = majorPen();
    key.minor = minorPen();
    key.xMajor = xEnabled();
    key.yMajor = yEnabled();
    key.xMinor = xMinEnabled();
    key.yMinor = yMinEnabled();
    key.background = plot() ? plot()->canvasBackground().color() : QColor();
    key.pixelRatio = pixelRatio;
    return key;
}

// Paints the picture only when there is none yet or its key differs, then lays the bands down from
// the top; a replot that changes nothing in the key costs only the second part. The members are
// mutable because Qwt calls this as const.
void CachedGrid::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect) const
{
    const QPaintEngine *engine = painter->paintEngine();
    const bool raster = engine && engine->type() == QPaintEngine::Raster;
    const QRect whole = canvasRect.toAlignedRect();
    // Only a whole-pixel canvas moved by whole pixels at most is laid down pixel for pixel as drawn.
    const QTransform &transform = painter->transform();
    const bool wholePixels = transform.type() <= QTransform::TxTranslate && transform.dx() == qRound(transform.dx()) &&
                             transform.dy() == qRound(transform.dy());
    // A canvas starting at 0.5 grows when aligned to whole pixels and so differs from `whole`; an
    // offset of 12.5 fails the transform test. Both would shift or blur a copied picture, so the
    // grid is drawn directly.
    if (!raster || !plot() || !wholePixels || QRectF(whole) != canvasRect || whole.isEmpty()) {
        QwtPlotGrid::draw(painter, xMap, yMap, canvasRect);
        return;
    }
    const qreal pixelRatio = painter->device()->devicePixelRatioF();
    const Key key = keyFor(xMap, yMap, canvasRect, pixelRatio);
    if (bands_.empty() || !(key == painted_)) {
        // Sized in device pixels: a 400 by 300 canvas at ratio 1.5 takes 600 by 450. Setting the
        // ratio afterwards lets the painter below work in canvas coordinates.
        QPixmap picture(whole.size() * pixelRatio);
        picture.setDevicePixelRatio(pixelRatio);
        picture.fill(key.background);
        QPainter onPicture(&picture);
        // The maps give positions in the plot's coordinates, so the canvas corner is moved to the
        // picture's own 0, 0.
        onPicture.translate(-whole.topLeft());
        onPicture.setRenderHints(painter->renderHints());
        QwtPlotGrid::draw(&onPicture, xMap, yMap, canvasRect);
        // Painting has to be finished before bandsOf reads the picture's pixels.
        onPicture.end();
        bands_ = bandsOf(picture);
        painted_ = key;
    }
    for (const Band &band : bands_) {
        // Tiling begins at the band's top left corner, so the period starts on its first row, and
        // a last partial period is cut at `rows`.
        if (band.repeated)
            painter->drawTiledPixmap(QRect(whole.left(), whole.top() + band.top, whole.width(), band.rows), band.tile);
        else
            painter->drawPixmap(QPoint(whole.left(), whole.top() + band.top), band.tile);
    }
}

// Splits the picture greedily from the top into bands that cover each row once, in order, with no
// gaps.
std::vector<CachedGrid::Band> CachedGrid::bandsOf(const QPixmap &picture)
{
    // A picture on more device pixels than the canvas has is kept whole.
    if (picture.devicePixelRatioF() != 1)
        return {Band{0, picture.height(), picture, false}};
    // Up to this many rows repeat: the longest dash pattern of a vertical line (a dash line of a wide pen).
    constexpr int mostRepeatedRows = 32;
    const QImage image = picture.toImage();
    const int height = image.height();
    // Counts the pixels' bytes only, leaving out any padding at the end of a scan line, which
    // could differ between rows that look alike.
    const size_t rowBytes = static_cast<size_t>(image.width()) * static_cast<size_t>(image.depth() / 8);
    std::vector<uint> hashes(static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        hashes[y] = qHashBits(image.constScanLine(y), rowBytes);
    // The hash rejects most unequal rows cheaply; the byte comparison settles equal hashes.
    const auto same = [&](int a, int b) {
        return hashes[a] == hashes[b] && std::memcmp(image.constScanLine(a), image.constScanLine(b), rowBytes) == 0;
    };
    std::vector<Band> bands;
    int literalFrom = 0;  // the first row of the rows that repeat nothing, not yet kept
    const auto keepLiteral = [&](int to) {
        if (to > literalFrom)
            bands.push_back(Band{literalFrom, to - literalFrom,
                                 QPixmap::fromImage(image.copy(0, literalFrom, image.width(), to - literalFrom)), false});
    };
    for (int y = 0; y < height;) {
        // The shortest period of rows that repeats at least once from this row, and how far it repeats.
        int period = 0, rows = 0;
        // Two whole periods must fit below y: with 10 rows left, periods up to 5 are tried.
        for (int p = 1; p <= mostRepeatedRows && y + 2 * p <= height && period == 0; p++) {
            int length = p;
            // Each row is compared with the one a period above it, so the band may end inside a
            // period. Rows A B A B A C fail with period 1, then give length 5 with period 2: A B
            // is kept and tiled two and a half times, and C is left over.
            while (y + length < height && same(y + length, y + length - p))
                length++;
            if (length >= 2 * p) {
                period = p;
                rows = length;
            }
        }
        if (period == 0) {
            y++;
            continue;
        }
        // Rows passed over since the last band go in first, which keeps the bands in order from
        // top to bottom.
        keepLiteral(y);
        bands.push_back(Band{y, rows, QPixmap::fromImage(image.copy(0, y, image.width(), period)), true});
        y += rows;
        literalFrom = y;
    }
    keepLiteral(height);
    return bands;
}

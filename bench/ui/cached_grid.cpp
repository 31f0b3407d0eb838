// The grid painted from a kept picture (see cached_grid.h).
#include "cached_grid.h"

#include <QPaintEngine>
#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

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
    key.xLog = xMap.transformation() != nullptr;
    key.yLog = yMap.transformation() != nullptr;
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
    if (!raster || !plot() || !wholePixels || QRectF(whole) != canvasRect || whole.isEmpty()) {
        QwtPlotGrid::draw(painter, xMap, yMap, canvasRect);
        return;
    }
    const qreal pixelRatio = painter->device()->devicePixelRatioF();
    const Key key = keyFor(xMap, yMap, canvasRect, pixelRatio);
    if (picture_.isNull() || !(key == painted_)) {
        picture_ = QPixmap(whole.size() * pixelRatio);
        picture_.setDevicePixelRatio(pixelRatio);
        picture_.fill(key.background);
        QPainter onPicture(&picture_);
        onPicture.translate(-whole.topLeft());
        onPicture.setRenderHints(painter->renderHints());
        QwtPlotGrid::draw(&onPicture, xMap, yMap, canvasRect);
        painted_ = key;
    }
    painter->drawPixmap(whole.topLeft(), picture_);
}

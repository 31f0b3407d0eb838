// A graph's grid painted from a picture of the canvas's background with the grid on it, kept until the
// canvas's size, the scales, the divisions, the pens or the background change; painting the dotted lines
// of a whole grid at every replot cost as much as the traces on it. The picture is kept as bands of rows:
// between two horizontal lines every row repeats the vertical lines' dash pattern, so such a band keeps
// one period of rows and is tiled down (a canvas's picture in a few tens of rows instead of hundreds).
// Devices other than the screen's raster pictures (a printer, an SVG file) get the grid drawn as Qwt
// draws it.
#pragma once

#include <QColor>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <vector>

class CachedGrid : public QwtPlotGrid {
public:
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    // What the picture was painted for.
    struct Key {
        QRectF canvasRect;
        double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;  // the maps' scale ends
        QPointF xPixels, yPixels;                       // and their pixel ends
        bool xLog = false, yLog = false;
        QwtScaleDiv xDiv, yDiv;
        QPen major, minor;
        bool xMajor = false, yMajor = false, xMinor = false, yMinor = false;
        QColor background;
        qreal pixelRatio = 1;
        bool operator==(const Key &other) const;
    };
    Key keyFor(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect, qreal pixelRatio) const;

    // Rows `top` to `top + rows - 1` of the picture (in the canvas's pixels): `tile` once, or repeated down
    // the band when `repeated`.
    struct Band {
        int top;
        int rows;
        QPixmap tile;
        bool repeated;
    };
    static std::vector<Band> bandsOf(const QPixmap &picture);

    mutable std::vector<Band> bands_;
    mutable Key painted_;
};

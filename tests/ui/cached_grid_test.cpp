// The graph's grid painted from its kept picture: pixel for pixel what Qwt's own grid draws, through a
// run of changes of size, scale (linear and logarithmic), divisions, pens and background, each drawn
// twice; on a canvas placed away from the painter's origin too; and drawn directly where no picture fits.
// The picture is kept as bands of repeated rows: long dash patterns, see-through lines and canvases of
// every shape come back the same.
#include "cached_grid.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>
#include <qwt_plot.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_transform.h>
#include <vector>

namespace {

struct Scene {
    const char *name;
    QSize size;
    bool xLog;
    double xFrom, xTo, yFrom, yTo;
    QPen pen;
    QColor background;
    QPoint offset;  // where the canvas lies in the picture painted
};

const std::vector<Scene> scenes = {
    {"start", {400, 320}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    {"same again", {400, 320}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    {"wider", {517, 320}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    {"zoomed", {517, 320}, false, 2.5, 3.75, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    {"log x", {517, 320}, true, 10, 22050, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    {"y range", {517, 320}, true, 10, 22050, -120, 0, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    {"pen", {517, 320}, true, 10, 22050, -120, 0, QPen(QColor(200, 40, 40), 2, Qt::DashLine), QColor(12, 12, 12), {}},
    {"background", {517, 320}, true, 10, 22050, -120, 0, QPen(QColor(200, 40, 40), 2, Qt::DashLine), Qt::white, {}},
    {"moved", {300, 200}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {3, 7}},
    {"back to start", {400, 320}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
    // A pattern longer than the rows a band repeats, kept row for row; see-through lines; a canvas
    // taller than wide; one row.
    {"long pattern", {517, 320}, false, 0, 10, -1, 1, QPen(QColor(200, 200, 40), 3, Qt::DashDotDotLine),
     QColor(12, 12, 12), {}},
    {"see-through", {400, 320}, false, 0, 10, -1, 1, QPen(QColor(90, 200, 90, 160), 0, Qt::DotLine),
     QColor(12, 12, 12), {}},
    {"tall", {90, 900}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {1, 2}},
    {"one row", {300, 1}, false, 0, 10, -1, 1, QPen(QColor(90, 90, 90), 0, Qt::DotLine), QColor(12, 12, 12), {}},
};

void prepare(QwtPlot &plot, QwtPlotGrid &grid, const Scene &scene)
{
    plot.setCanvasBackground(scene.background);
    grid.setMajorPen(scene.pen);
    grid.enableXMin(scene.xLog);
    grid.setMinorPen(QPen(QColor(60, 60, 60), 0, Qt::DotLine));
    QwtLinearScaleEngine linear;
    QwtLogScaleEngine logarithmic;
    QwtScaleEngine &xEngine = scene.xLog ? static_cast<QwtScaleEngine &>(logarithmic) : linear;
    grid.setXDiv(xEngine.divideScale(scene.xFrom, scene.xTo, 10, 5));
    grid.setYDiv(linear.divideScale(scene.yFrom, scene.yTo, 8, 5));
}

QImage paint(const QwtPlotGrid &grid, const Scene &scene, QPaintDevice *device = nullptr)
{
    QImage image(scene.size + QSize(scene.offset.x(), scene.offset.y()) * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(scene.background);
    QwtScaleMap xMap, yMap;
    if (scene.xLog)
        xMap.setTransformation(new QwtLogTransform);
    xMap.setScaleInterval(scene.xFrom, scene.xTo);
    yMap.setScaleInterval(scene.yFrom, scene.yTo);
    const QRectF canvas(scene.offset, scene.size);
    xMap.setPaintInterval(canvas.left(), canvas.right());
    yMap.setPaintInterval(canvas.bottom(), canvas.top());
    QPainter painter(device ? device : &image);
    grid.draw(&painter, xMap, yMap, canvas);
    return image;
}

TEST(CachedGrid, PaintsWhatQwtsGridDrawsThroughEveryChange)
{
    QwtPlot cachedPlot, plainPlot;
    auto *cached = new CachedGrid;
    auto *plain = new QwtPlotGrid;
    cached->attach(&cachedPlot);
    plain->attach(&plainPlot);
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        prepare(cachedPlot, *cached, scene);
        prepare(plainPlot, *plain, scene);
        const QImage expected = paint(*plain, scene);
        EXPECT_EQ(paint(*cached, scene), expected);
        EXPECT_EQ(paint(*cached, scene), expected) << "drawn again from the kept picture";
    }
}

// A picture recorded for a vector device keeps the grid's lines: none is laid down as pixels.
TEST(CachedGrid, DrawsItsLinesOnADeviceThatIsNotAPictureOfPixels)
{
    QwtPlot plot;
    auto *grid = new CachedGrid;
    grid->attach(&plot);
    prepare(plot, *grid, scenes.front());
    QPicture recording;
    paint(*grid, scenes.front(), &recording);
    QImage replayed(scenes.front().size, QImage::Format_ARGB32_Premultiplied);
    replayed.fill(scenes.front().background);
    QPainter painter(&replayed);
    painter.drawPicture(0, 0, recording);
    painter.end();

    QwtPlot plainPlot;
    auto *plain = new QwtPlotGrid;
    plain->attach(&plainPlot);
    prepare(plainPlot, *plain, scenes.front());
    EXPECT_EQ(replayed, paint(*plain, scenes.front()));
}

}  // namespace

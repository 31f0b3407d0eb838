// The curve that draws through fewer points: on whole pixels it draws exactly the pixels of a line drawn
// through every sample, for dense and sparse blocks, steps, noise, traces going back and forth
// (channel 2 against channel 1) and traces far beyond the canvas.
#include "column_curve.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <qwt_plot_curve.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>
#include <random>
#include <vector>

namespace {

struct Trace {
    const char *name;
    std::vector<double> x, y;
};

Trace trace(const char *name, int count, double (*xOf)(int, int), double (*yOf)(int, int))
{
    Trace made{name, {}, {}};
    for (int i = 0; i < count; i++) {
        made.x.push_back(xOf(i, count));
        made.y.push_back(yOf(i, count));
    }
    return made;
}

double index(int i, int) { return i; }

std::vector<Trace> traces()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    Trace noisy{"noise", {}, {}};
    for (int i = 0; i < 2048; i++) {
        noisy.x.push_back(i);
        noisy.y.push_back(noise(random));
    }
    return {
        trace("dense sine", 2048, index, [](int i, int n) { return 0.8 * std::sin(2 * M_PI * 46.0 * i / n); }),
        trace("slow sine", 2048, index, [](int i, int n) { return 0.5 * std::sin(2 * M_PI * 1.3 * i / n); }),
        trace("square", 2048, index, [](int i, int) { return (i / 100) % 2 ? 0.7 : -0.7; }),
        noisy,
        trace("sparse", 40, index, [](int i, int) { return std::cos(i * 0.7); }),
        trace("beyond the canvas", 2048, index, [](int i, int n) { return 3.0 * std::sin(2 * M_PI * 5.0 * i / n); }),
        trace("back and forth", 2048, [](int i, int n) { return 1023.5 + 1000.0 * std::sin(2 * M_PI * 3.0 * i / n); },
              [](int i, int n) { return 0.9 * std::sin(2 * M_PI * 5.0 * i / n); }),
    };
}

QImage drawn(QwtPlotCurve &curve, const Trace &shown)
{
    QImage image(317, 203, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QwtScaleMap xMap, yMap;
    xMap.setPaintInterval(0, image.width() - 1);
    xMap.setScaleInterval(0, 2047);
    yMap.setPaintInterval(image.height() - 1, 0);
    yMap.setScaleInterval(-1.2, 1.2);
    curve.setSamples(QVector<double>(shown.x.begin(), shown.x.end()), QVector<double>(shown.y.begin(), shown.y.end()));
    curve.setPen(QColor(Qt::green), 0);
    curve.setRenderHint(QwtPlotItem::RenderAntialiased, false);
    QPainter painter(&image);
    curve.draw(&painter, xMap, yMap, QRectF(image.rect()));
    return image;
}

TEST(ColumnCurve, DrawsThePixelsOfALineThroughEverySample)
{
    for (const Trace &shown : traces()) {
        // Qwt draws a long line in pieces of 20 points, which moves a pixel here and there where two
        // pieces meet; the reference is the line drawn in one piece.
        QwtPainter::setPolylineSplitting(false);
        QwtPlotCurve everySample;
        const QImage expected = drawn(everySample, shown);
        QwtPainter::setPolylineSplitting(true);
        ColumnCurve thinned;
        const QImage got = drawn(thinned, shown);
        int differing = 0;
        for (int y = 0; y < got.height(); y++)
            for (int x = 0; x < got.width(); x++)
                differing += got.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << shown.name;
    }
}

}  // namespace

// The curve drawn as a run of pixels per column: on whole pixels it lights the pixels of a line drawn
// through every sample, to within a row where two columns meet, with no break, for dense and sparse blocks,
// steps, noise, traces going back and forth (channel 2 against channel 1) and traces far beyond the canvas;
// other lines are drawn as Qwt draws them.
#include "column_curve.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <qwt_plot_curve.h>
#include <qwt_painter.h>
#include <qwt_point_data.h>
#include <qwt_scale_map.h>
#include <qwt_transform.h>
#include <limits>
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

QImage drawn(QwtPlotCurve &curve, const Trace &shown, const QPen &pen = QPen(QColor(Qt::green), 0))
{
    QImage image(317, 203, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QwtScaleMap xMap, yMap;
    xMap.setPaintInterval(0, image.width() - 1);
    xMap.setScaleInterval(0, 2047);
    yMap.setPaintInterval(image.height() - 1, 0);
    yMap.setScaleInterval(-1.2, 1.2);
    curve.setSamples(QVector<double>(shown.x.begin(), shown.x.end()), QVector<double>(shown.y.begin(), shown.y.end()));
    curve.setPen(pen);
    curve.setRenderHint(QwtPlotItem::RenderAntialiased, false);
    QPainter painter(&image);
    curve.draw(&painter, xMap, yMap, QRectF(image.rect()));
    return image;
}

// The rows of one column that are lit.
std::vector<int> litRows(const QImage &image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); y++)
        if (image.pixel(x, y) != QColor(Qt::black).rgb())
            rows.push_back(y);
    return rows;
}

// Whether some lit row of `rows` lies within one row of `y`.
bool near(const std::vector<int> &rows, int y)
{
    return std::any_of(rows.begin(), rows.end(), [y](int row) { return std::abs(row - y) <= 1; });
}

// Whether two neighbouring columns' lit rows touch (the trace goes on from one to the other).
bool touching(const std::vector<int> &left, const std::vector<int> &right)
{
    return std::any_of(left.begin(), left.end(), [&](int y) { return near(right, y); });
}

TEST(ColumnCurve, DrawsTheLineThroughEverySampleToWithinARowWherePixelColumnsMeet)
{
    for (const Trace &shown : traces()) {
        // Qwt draws a long line in pieces of 20 points, which moves a pixel here and there where two
        // pieces meet; the reference is the line drawn in one piece.
        QwtPainter::setPolylineSplitting(false);
        QwtPlotCurve everySample;
        const QImage expected = drawn(everySample, shown);
        QwtPainter::setPolylineSplitting(true);
        ColumnCurve runs;
        const QImage got = drawn(runs, shown);
        int strayColours = 0, missed = 0, extra = 0, broken = 0;
        for (int x = 0; x < got.width(); x++) {
            for (int y = 0; y < got.height(); y++)
                strayColours += got.pixel(x, y) != QColor(Qt::black).rgb() && got.pixel(x, y) != QColor(Qt::green).rgb();
            const std::vector<int> want = litRows(expected, x), have = litRows(got, x);
            for (int y : want)
                missed += !near(have, y);
            for (int y : have)
                extra += !near(want, y);
            if (x + 1 < got.width() && touching(want, litRows(expected, x + 1)))
                broken += !touching(have, litRows(got, x + 1));
        }
        EXPECT_EQ(strayColours, 0) << shown.name;
        EXPECT_EQ(missed, 0) << shown.name << ": lit in the line, nothing within a row";
        EXPECT_EQ(extra, 0) << shown.name << ": lit, nothing of the line within a row";
        EXPECT_EQ(broken, 0) << shown.name << ": columns apart where the line goes on";
    }
}

TEST(ColumnCurve, DrawsOtherLinesAsQwtDoes)
{
    const Trace shown = traces().front();
    for (const QPen &pen : {QPen(QColor(0, 255, 0, 128), 0), QPen(QColor(Qt::green), 0, Qt::DashLine),
                            QPen(QColor(Qt::green), 3)}) {
        QwtPlotCurve qwt;
        ColumnCurve runs;
        EXPECT_EQ(drawn(runs, shown, pen), drawn(qwt, shown, pen)) << pen.color().alpha() << " " << pen.style();
    }
}

// The same trace handed to the curve as raw pointers, as arrays and as a series of points, whole or a part
// of it, on a linear and on a logarithmic time axis: every way lights the same pixels.
TEST(ColumnCurve, LightsTheSamePixelsHoweverTheSamplesAreHeld)
{
    struct Way {
        const char *name;
        void (*hand)(QwtPlotCurve &, const Trace &);
    };
    const Way ways[] = {
        {"raw pointers",
         [](QwtPlotCurve &curve, const Trace &shown) {
             curve.setRawSamples(shown.x.data(), shown.y.data(), static_cast<int>(shown.x.size()));
         }},
        {"arrays",
         [](QwtPlotCurve &curve, const Trace &shown) {
             curve.setSamples(QVector<double>(shown.x.begin(), shown.x.end()),
                              QVector<double>(shown.y.begin(), shown.y.end()));
         }},
        {"points",
         [](QwtPlotCurve &curve, const Trace &shown) {
             QVector<QPointF> points;
             for (size_t i = 0; i < shown.x.size(); i++)
                 points.append(QPointF(shown.x[i], shown.y[i]));
             curve.setSamples(points);
         }},
    };
    QImage blank(317, 203, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::black);
    for (const bool logarithmic : {false, true}) {
        for (Trace shown : traces()) {
            if (logarithmic)  // from 1 on, where the logarithm is finite
                for (double &x : shown.x)
                    x += 1.0;
            const int last = static_cast<int>(shown.x.size()) - 1;
            for (const auto &[from, to] : {std::pair<int, int>{0, last}, {last / 3, 2 * last / 3}}) {
                std::vector<QImage> images;
                for (const Way &way : ways) {
                    QImage image = blank;
                    QwtScaleMap xMap, yMap;
                    if (logarithmic)
                        xMap.setTransformation(new QwtLogTransform);
                    xMap.setPaintInterval(0, image.width() - 1);
                    xMap.setScaleInterval(logarithmic ? 1.0 : 0.0, logarithmic ? 2048 : 2047);
                    yMap.setPaintInterval(image.height() - 1, 0);
                    yMap.setScaleInterval(-1.2, 1.2);
                    ColumnCurve curve;
                    way.hand(curve, shown);
                    curve.setPen(QColor(Qt::green), 0);
                    QPainter painter(&image);
                    curve.drawSeries(&painter, xMap, yMap, QRectF(image.rect()), from, to);
                    painter.end();
                    images.push_back(image);
                }
                for (size_t k = 1; k < images.size(); k++)
                    EXPECT_EQ(images[k], images[0]) << shown.name << " " << ways[k].name << " from " << from
                                                    << (logarithmic ? " logarithmic" : " linear");
                EXPECT_NE(images[0], blank) << shown.name << ": nothing drawn";
            }
        }
    }
}

// A trace with a sample not finite, or so far beyond the canvas that its pixel would not be a whole number
// the curve keeps, is drawn as Qwt draws it.
TEST(ColumnCurve, DrawsATraceWithASampleOutOfReachAsQwtDoes)
{
    for (const double far : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        Trace shown = traces().front();
        shown.y[1000] = far;
        QwtPlotCurve qwt;
        ColumnCurve runs;
        EXPECT_EQ(drawn(runs, shown), drawn(qwt, shown)) << far;
    }
}

}  // namespace

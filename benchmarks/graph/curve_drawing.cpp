// Times drawing one trace onto a canvas-sized image, as the instruments draw theirs at every display tick:
// the bench's curve (a run of pixels per column) beside Qwt's own line through every sample, measured in
// the same run, for a dense spectrum (1024 levels in dB with harmonics, the analyser's case), a dense sine
// and a slow sine (the oscilloscope's).
#include "column_curve.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <qwt_scale_map.h>
#include <random>

namespace {

struct Shown {
    QVector<double> x, y;
    double low, high;
};

Shown spectrum()
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 6.0);
    Shown made{{}, {}, -140.0, 0.0};
    for (int i = 0; i < 1024; i++) {
        made.x.append(i * 44100.0 / 2048.0);
        made.y.append(i % 8 == 0 ? -20.0 - i / 40.0 : -110.0 + noise(random));  // a harmonic every 8 bins
    }
    return made;
}

Shown sine(double periods)
{
    Shown made{{}, {}, -1.2, 1.2};
    for (int i = 0; i < 2048; i++) {
        made.x.append(i / 44.1);
        made.y.append(0.8 * std::sin(2 * M_PI * periods * i / 2048.0));
    }
    return made;
}

template <typename Curve> void draw(benchmark::State &state, const Shown &shown)
{
    QImage canvas(469, 252, QImage::Format_ARGB32_Premultiplied);
    QwtScaleMap xMap, yMap;
    xMap.setPaintInterval(0, canvas.width() - 1);
    xMap.setScaleInterval(shown.x.first(), shown.x.last());
    yMap.setPaintInterval(canvas.height() - 1, 0);
    yMap.setScaleInterval(shown.low, shown.high);
    Curve curve;
    curve.setSamples(shown.x, shown.y);
    curve.setPen(QColor(Qt::green), 0);
    curve.setRenderHint(QwtPlotItem::RenderAntialiased, false);
    for (auto _ : state) {
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        curve.draw(&painter, xMap, yMap, QRectF(canvas.rect()));
    }
}

void QwtLine_Spectrum(benchmark::State &state) { draw<QwtPlotCurve>(state, spectrum()); }
void Runs_Spectrum(benchmark::State &state) { draw<ColumnCurve>(state, spectrum()); }
void QwtLine_DenseSine(benchmark::State &state) { draw<QwtPlotCurve>(state, sine(46.0)); }
void Runs_DenseSine(benchmark::State &state) { draw<ColumnCurve>(state, sine(46.0)); }
void QwtLine_SlowSine(benchmark::State &state) { draw<QwtPlotCurve>(state, sine(2.0)); }
void Runs_SlowSine(benchmark::State &state) { draw<ColumnCurve>(state, sine(2.0)); }
// Filling the canvas alone: what every case above spends before drawing.
void Fill_Only(benchmark::State &state)
{
    QImage canvas(469, 252, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
    }
}

BENCHMARK(QwtLine_Spectrum);
BENCHMARK(Runs_Spectrum);
BENCHMARK(QwtLine_DenseSine);
BENCHMARK(Runs_DenseSine);
BENCHMARK(QwtLine_SlowSine);
BENCHMARK(Runs_SlowSine);
BENCHMARK(Fill_Only);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

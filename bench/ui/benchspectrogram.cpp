// The spectrogram control (see benchspectrogram.h), over Qwt's spectrogram item, colour map and colour bar.
#include "benchspectrogram.h"

#include "benchgraph.h"
#include "frequency_axis.h"
#include "spectrogram_rows.h"

#include <QTimer>
#include <qwt_plot_layout.h>
#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_raster_data.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {

// From black through blue, purple, red and orange to yellow and white: the louder, the brighter.
QwtLinearColorMap *newColourMap()
{
    auto *map = new QwtLinearColorMap(Qt::black, Qt::white, QwtColorMap::RGB);
    map->addColorStop(0.2, QColor(0x1a, 0x0c, 0x6b));
    map->addColorStop(0.4, QColor(0x8c, 0x1d, 0x8c));
    map->addColorStop(0.6, QColor(0xe0, 0x3b, 0x35));
    map->addColorStop(0.8, QColor(0xfa, 0xa6, 0x1a));
    map->addColorStop(0.95, QColor(0xff, 0xf5, 0x90));
    return map;
}

}  // namespace

// The rows as Qwt's raster: x in the graphs' unit, y in seconds before the newest row. A pixel takes the
// strongest bin of those its column covers (the x map of the picture being drawn says which), from the row
// its line falls in.
class RowsRaster : public QwtRasterData {
public:
    void setRows(const SpectrogramRows *rows) { rows_ = rows; }
    const SpectrogramRows *rows() const { return rows_; }
    void setXMap(const QwtScaleMap &map) { xMap_ = map; }

    double value(double x, double y) const override
    {
        const double empty = interval(Qt::ZAxis).minValue() - 1;
        if (!rows_ || rows_->rowCount() == 0 || y < 0)
            return empty;
        const int newest = rows_->rowCount() - 1;
        const double span = rows_->rowSeconds();
        const double at = rows_->rowTime(newest) - y;
        const int index = rows_->rowEndingAtOrAfter(at);
        if (index < 0)
            return empty;
        // A row stands for the time since the one before it; the oldest for as long as the newest does.
        const double rowStart = index > 0 ? rows_->rowTime(index - 1) : rows_->rowTime(0) - span;
        if (at < rowStart)
            return empty;
        const std::vector<float> &row = rows_->row(index);
        const double pixel = xMap_.transform(x);
        const double step = rows_->xStep();
        const double from = std::min(xMap_.invTransform(pixel - 0.5), xMap_.invTransform(pixel + 0.5)) / step;
        const double to = std::max(xMap_.invTransform(pixel - 0.5), xMap_.invTransform(pixel + 0.5)) / step;
        const int last = static_cast<int>(row.size()) - 1;
        int first = std::clamp(static_cast<int>(std::ceil(from)), 0, last);
        int end = std::clamp(static_cast<int>(std::floor(to)), 0, last);
        if (end < first)
            first = end = std::clamp(static_cast<int>(std::lround(x / step)), 0, last);
        return *std::max_element(row.begin() + first, row.begin() + end + 1);
    }

private:
    const SpectrogramRows *rows_ = nullptr;
    QwtScaleMap xMap_;
};

namespace {

// Hands the raster the x map of each picture before Qwt asks it for values.
class RowsSpectrogram : public QwtPlotSpectrogram {
public:
    explicit RowsSpectrogram(RowsRaster *raster) : raster_(raster) {}

protected:
    QImage renderImage(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &area,
                       const QSize &imageSize) const override
    {
        raster_->setXMap(xMap);
        return QwtPlotSpectrogram::renderImage(xMap, yMap, area, imageSize);
    }

private:
    RowsRaster *raster_;
};

}  // namespace

BenchSpectrogram::BenchSpectrogram(QWidget *parent) : QwtPlot(parent), raster_(new RowsRaster)
{
    setAutoReplot(false);
    setCanvasBackground(Qt::black);
    auto *item = new RowsSpectrogram(raster_);
    spectrogram_ = item;
    item->setRenderThreadCount(1);  // the raster keeps no state shared between threads, but one is enough
    item->setData(raster_);
    item->setColorMap(newColourMap());
    item->attach(this);
    setAxisTitle(QwtPlot::yLeft, "Seconds ago");
    setAxisTitle(QwtPlot::yRight, "dBFS");
    enableAxis(QwtPlot::yRight);
    axisWidget(QwtPlot::yRight)->setColorBarEnabled(true);
    axisWidget(QwtPlot::yRight)->setColorBarWidth(12);
    applyColourRange();
}

void BenchSpectrogram::setRows(const SpectrogramRows *rows)
{
    raster_->setRows(rows);
    refresh();
}

void BenchSpectrogram::refresh()
{
    const SpectrogramRows *rows = raster_->rows();
    const double history = rows ? rows->history() : 30;
    raster_->setInterval(Qt::XAxis, QwtInterval(0, rows ? rows->columns() * rows->xStep() : 0));
    raster_->setInterval(Qt::YAxis, QwtInterval(0, history));
    // 0 at the top: time runs downwards.
    setAxisScale(QwtPlot::yLeft, history, 0);
    if (replotPending_)
        return;
    replotPending_ = true;
    QTimer::singleShot(0, this, [this] {
        replotPending_ = false;
        replot();
    });
}

void BenchSpectrogram::setColourRange(double floorDb, double ceilingDb)
{
    if (!(floorDb < ceilingDb) || (floorDb == floorDb_ && ceilingDb == ceilingDb_))
        return;
    floorDb_ = floorDb;
    ceilingDb_ = ceilingDb;
    applyColourRange();
    refresh();
}

QRgb BenchSpectrogram::colourOf(double dbfs) const
{
    return spectrogram_->colorMap()->rgb(QwtInterval(floorDb_, ceilingDb_), dbfs);
}

void BenchSpectrogram::applyColourRange()
{
    raster_->setInterval(Qt::ZAxis, QwtInterval(floorDb_, ceilingDb_));
    axisWidget(QwtPlot::yRight)->setColorMap(QwtInterval(floorDb_, ceilingDb_), newColourMap());
    setAxisScale(QwtPlot::yRight, floorDb_, ceilingDb_);
}

void BenchSpectrogram::showEvent(QShowEvent *event)
{
    QwtPlot::showEvent(event);
    followFrequencyGraph();
}

void BenchSpectrogram::followFrequencyGraph()
{
    if (frequencyGraph_ || frequencyGraphName_.isEmpty() || !window())
        return;
    auto *graph = window()->findChild<BenchGraph *>(frequencyGraphName_);
    if (!graph || !graph->isFrequencyGraph())
        return;
    frequencyGraph_ = graph;
    connect(graph->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this,
            &BenchSpectrogram::copyFrequencyAxis);
    int start = 0, end = 0;
    graph->axisWidget(QwtPlot::xBottom)->getMinBorderDist(start, end);
    axisWidget(QwtPlot::xBottom)->setMinBorderDist(start, end);
    plotLayout()->setAlignCanvasToScale(QwtPlot::yLeft, true);
    plotLayout()->setAlignCanvasToScale(QwtPlot::yRight, true);
    copyFrequencyAxis();
}

void BenchSpectrogram::copyFrequencyAxis()
{
    BenchGraph *graph = frequencyGraph_;
    setAxisScaleEngine(QwtPlot::xBottom, new FrequencyScaleEngine(graph->hzPerUnit(), graph->isXLogarithmic()));
    setAxisScaleDraw(QwtPlot::xBottom, new FrequencyScaleDraw(graph->hzPerUnit()));
    setAxisScaleDiv(QwtPlot::xBottom, graph->axisScaleDiv(QwtPlot::xBottom));
    setAxisTitle(QwtPlot::xBottom, graph->axisTitle(QwtPlot::xBottom));
    refresh();
}

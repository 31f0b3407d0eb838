// The grid of a graph: 10 divisions across and 8 up, and the plot layout that can keep the canvas in that
// shape, so a division spans as many pixels across as up.
#pragma once

#include <qwt_plot_layout.h>

constexpr int graphHorizontalDivisions = 10;
constexpr int graphVerticalDivisions = 8;

// With squareDivisions the canvas keeps the grid's shape, centred in the room the layout would give it.
class GridShapedLayout : public QwtPlotLayout {
public:
    bool squareDivisions = false;

    void activate(const QwtPlot *plot, const QRectF &plotRect, Options options) override;
};

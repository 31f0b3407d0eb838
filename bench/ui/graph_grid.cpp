// The grid-shaped plot layout (see graph_grid.h).
#include "graph_grid.h"

#include <cmath>

void GridShapedLayout::activate(const QwtPlot *plot, const QRectF &plotRect, Options options)
{
    QwtPlotLayout::activate(plot, plotRect, options);
    if (!squareDivisions)
        return;
    // The axes keep their room whatever the plot's size, so the canvas shrinks by what the plot does; a
    // second pass catches labels that changed their extent with the smaller canvas.
    QRectF room = plotRect;
    for (int pass = 0; pass < 2; ++pass) {
        const QRectF canvas = canvasRect();
        const double wide = canvas.width() - canvas.height() * graphHorizontalDivisions / graphVerticalDivisions;
        const double tall = canvas.height() - canvas.width() * graphVerticalDivisions / graphHorizontalDivisions;
        if (std::fabs(wide) < 0.5 && std::fabs(tall) < 0.5)
            return;
        if (wide > 0)
            room.adjust(wide / 2, 0, -wide / 2, 0);
        else
            room.adjust(0, tall / 2, 0, -tall / 2);
        QwtPlotLayout::activate(plot, room, options);
    }
}

// PlotY, PlotXY, DeleteGraphPlot and GetGraphCursor on graph controls. Arrays are copied, so the
// caller's need only live during the call.
#include "benchgraph.h"
#include "panel_registry.h"

#include <vector>

namespace {

int findGraph(int panel, int control, BenchGraph *&graph)
{
    if (!findPanel(panel))
        return UIEInvalidPanel;
    QWidget *widget = findControl(panel, control);
    if (!widget)
        return UIEInvalidControl;
    graph = qobject_cast<BenchGraph *>(widget);
    return graph ? 0 : UIEWrongControlKind;
}

}  // namespace

int PlotY(int panel, int control, const void *yArray, int numberOfPoints, int yDataType, int, int, int, int,
          int color)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    if (!yArray || numberOfPoints < 1 || yDataType != VAL_DOUBLE)
        return UIEBadArgument;
    const auto *y = static_cast<const double *>(yArray);
    std::vector<double> xs(static_cast<size_t>(numberOfPoints));
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<double>(i);
    return graph->addPlot(std::move(xs), std::vector<double>(y, y + numberOfPoints), color, true);
}

int PlotXY(int panel, int control, const void *xArray, const void *yArray, int numberOfPoints, int xDataType,
           int yDataType, int, int, int, int, int color)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    if (!xArray || !yArray || numberOfPoints < 1 || xDataType != VAL_DOUBLE || yDataType != VAL_DOUBLE)
        return UIEBadArgument;
    const auto *x = static_cast<const double *>(xArray);
    const auto *y = static_cast<const double *>(yArray);
    return graph->addPlot(std::vector<double>(x, x + numberOfPoints), std::vector<double>(y, y + numberOfPoints),
                          color, false);
}

int DeleteGraphPlot(int panel, int control, int plotHandle, int)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    if (plotHandle == -1) {
        graph->deleteAllPlots();
        return 0;
    }
    return graph->deletePlot(plotHandle) ? 0 : UIEBadArgument;
}

int GetGraphCursor(int panel, int control, int cursorNumber, double *x, double *y)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    if (cursorNumber != 1 || !graph->hasCursor() || !x || !y)
        return UIEBadArgument;
    graph->cursorPosition(*x, *y);
    return 0;
}

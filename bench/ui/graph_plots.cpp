// PlotY, PlotXY, DeleteGraphPlot, GetGraphCursor, and the axes, frequency views, line markers and markers
// of graph controls. Arrays are copied, so the caller's need only live during the call.
#include "benchgraph.h"
#include "graph_cursors.h"
#include "panel_registry.h"

#include <cmath>

namespace {

// Every call below starts here, so a wrong panel or control is reported before any bad argument.
// It returns 0 with graph set, or the status the caller passes on. The panel is looked up first,
// so an unknown panel is not mistaken for a missing control. A control of another class leaves
// graph null through the failed cast and gives UIEWrongControlKind.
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

// For an unknown code it returns false and leaves qwt unset, so callers must test the result
// before they read the axis.
bool qwtAxis(int axis, QwtPlot::Axis &qwt)
{
    switch (axis) {
    case VAL_BOTTOM_XAXIS: qwt = QwtPlot::xBottom; return true;
    case VAL_LEFT_YAXIS: qwt = QwtPlot::yLeft; return true;
    case VAL_TOP_XAXIS: qwt = QwtPlot::xTop; return true;
    case VAL_RIGHT_YAXIS: qwt = QwtPlot::yRight; return true;
    default: return false;
    }
}

bool horizontalAxis(QwtPlot::Axis axis) { return axis == QwtPlot::xBottom || axis == QwtPlot::xTop; }

}  // namespace

int PlotY(int panel, int control, const void *yArray, int numberOfPoints, int yDataType, int, int, int, int,
          int color)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    // The array comes as a bare pointer and is read as doubles, so any other declared type is
    // refused rather than misread.
    if (!yArray || numberOfPoints < 1 || yDataType != VAL_DOUBLE)
        return UIEBadArgument;
    // PlotY has no x values and passes null for them. What addPlot returns goes to the caller
    // unchanged.
    return graph->addPlot(nullptr, static_cast<const double *>(yArray), numberOfPoints, color);
}

int PlotXY(int panel, int control, const void *xArray, const void *yArray, int numberOfPoints, int xDataType,
           int yDataType, int, int, int, int, int color)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    // Both arrays must hold numberOfPoints doubles; their length cannot be checked from here.
    if (!xArray || !yArray || numberOfPoints < 1 || xDataType != VAL_DOUBLE || yDataType != VAL_DOUBLE)
        return UIEBadArgument;
    return graph->addPlot(static_cast<const double *>(xArray), static_cast<const double *>(yArray), numberOfPoints,
                          color);
}

int DeleteGraphPlot(int panel, int control, int plotHandle, int)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    // The handle -1 stands for all plots and reports success even if the graph had none.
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
    if (!x || !y)
        return UIEBadArgument;
    // Measuring cursors, where the graph has them, take the place of its single cursor. Each is a
    // line with one coordinate, so the other is set to 0: cursor 3 at 1.5 on the left axis gives x
    // = 0 and y = 1.5.
    if (const GraphCursors *cursors = graph->measureCursors()) {
        if (cursorNumber < 1 || cursorNumber > GraphCursors::count)
            return UIEBadArgument;
        *x = cursorNumber <= 2 ? cursors->value(cursorNumber) : 0.0;
        *y = cursorNumber <= 2 ? 0.0 : cursors->value(cursorNumber);
        return 0;
    }
    // Without measuring cursors the only valid number is 1, and only if the graph has a cursor.
    if (cursorNumber != 1 || !graph->hasCursor())
        return UIEBadArgument;
    graph->cursorPosition(*x, *y);
    return 0;
}

int SetGraphMarkerPosition(int panel, int control, int marker, double x)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    // The finite test comes first, so setMarker is not called with a NaN or an infinity.
    return std::isfinite(x) && graph->setMarker(marker, x) ? 0 : UIEBadArgument;
}

int GetGraphMarkerPosition(int panel, int control, int marker, double *x, double *y)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    // Tested before the call, because marker takes the two results by reference.
    if (!x || !y)
        return UIEBadArgument;
    return graph->marker(marker, *x, *y) ? 0 : UIEBadArgument;
}

int SetPlotAxes(int panel, int control, int plotHandle, int xAxis, int yAxis)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    QwtPlot::Axis x, y;
    // The order matters: x and y are set only once qwtAxis has succeeded, and only then may their
    // direction be tested. A left axis given as xAxis is refused, as is a bottom axis given as
    // yAxis.
    if (!qwtAxis(xAxis, x) || !qwtAxis(yAxis, y) || !horizontalAxis(x) || horizontalAxis(y))
        return UIEBadArgument;
    return graph->setPlotAxes(plotHandle, x, y) ? 0 : UIEBadArgument;
}

int SetGraphAxis(int panel, int control, int axis, double min, double max, const char *title)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    QwtPlot::Axis qwt;
    // An empty range such as 5 to 5 is refused along with a reversed one. The title may be empty
    // but not null.
    if (!qwtAxis(axis, qwt) || !title || !std::isfinite(min) || !std::isfinite(max) || !(min < max))
        return UIEBadArgument;
    graph->setAxisRange(qwt, min, max, QString::fromUtf8(title));
    return 0;
}

int HideGraphAxis(int panel, int control, int axis)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    QwtPlot::Axis qwt;
    // Only the top and right axes can be hidden; the bottom and left ones are refused like an
    // unknown code.
    if (!qwtAxis(axis, qwt) || qwt == QwtPlot::xBottom || qwt == QwtPlot::yLeft)
        return UIEBadArgument;
    graph->hideAxis(qwt);
    return 0;
}

int SetGraphMarker(int panel, int control, int marker, int axis, double value, int color, const char *label)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    QwtPlot::Axis qwt;
    // Marker numbers start at 1. The label may be empty but not null, since it is converted from
    // UTF-8 below.
    if (marker < 1 || !qwtAxis(axis, qwt) || !std::isfinite(value) || !label)
        return UIEBadArgument;
    graph->setLineMarker(marker, qwt, value, color, QString::fromUtf8(label));
    return 0;
}

int DeleteGraphMarker(int panel, int control, int marker)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    // The result is 0 whether or not the graph had such a marker.
    graph->removeLineMarker(marker);
    return 0;
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max)
{
    BenchGraph *graph = nullptr;
    if (const int status = findGraph(panel, control, graph))
        return status;
    const bool manual = mode == VAL_MANUAL;
    // The bounds count only in manual mode: 20 to 20 is refused there, while autoscaling ignores
    // whatever is passed.
    if ((mode != VAL_MANUAL && mode != VAL_AUTOSCALE) || (manual && !(std::isfinite(min) && std::isfinite(max) && max > min)))
        return UIEBadArgument;
    // Handled before the test for the bottom axis, so autoscaling the left axis works on any
    // graph, while manual mode on it falls through to UIEBadArgument.
    if (axis == VAL_LEFT_YAXIS && !manual) {
        graph->restoreYAxis();
        return 0;
    }
    if (axis != VAL_BOTTOM_XAXIS)
        return UIEBadArgument;
    // Past this point the axis is the bottom one, whose view can be set or reset only on a
    // frequency graph.
    if (!graph->isFrequencyGraph())
        return UIEWrongControlKind;
    if (manual)
        graph->setXView(min, max);
    else
        graph->resetXView();
    return 0;
}

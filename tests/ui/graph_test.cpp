// Graph controls: what PlotY and PlotXY draw, plot handles and DeleteGraphPlot, one coalesced redraw
// per event-loop turn, the logarithmic axis with zero and negative values, and cursor 1 snapping to
// the nearest plotted point; axes that follow their plots.
#include "runtime_fixture.h"

#include "division_scale_draw.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <qwt_plot_canvas.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

namespace {

// Installed as an event filter on a canvas, it sees each event before the canvas does and counts
// the paints. Returning false lets the event go on, so the canvas still draws itself while it is
// being counted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Samples i / count of the way through, so the point that would close the last period is left out:
// sine(100, 2) has a period of 50 samples, starts at 0 and ends one sample short of 0. The count
// must not be negative, because it is cast to size_t for the vector's length.
std::vector<double> sine(int count, double periods)
{
    std::vector<double> y(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        y[static_cast<size_t>(i)] = std::sin(2 * M_PI * periods * i / count);
    return y;
}

// One matching pixel is enough. The mask drops the alpha byte, so only red, green and blue are
// compared, and they must match exactly: a pixel blended with the background does not count.
bool imageHasColour(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                return true;
    return false;
}

TEST_F(RuntimePanel, PlotYDrawsAgainstTheIndexAndPlotXYAgainstX)
{
    std::vector<double> y = {0.5, -0.25, 0.75};
    // Without x values the points stand at 0, 1 and 2. The array is overwritten right after the
    // call, so the check further down fails if the graph kept the pointer instead of copying the
    // values.
    const int first = PlotY(panel, RUNTIME_GRAPH, y.data(), 3, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    y.assign({9, 9, 9});  // the caller's array need only live during the call
    const double xs[] = {10, 20, 30, 40};
    const double ys[] = {0.1, 0.2, 0.3, 0.4};
    const int second = PlotXY(panel, RUNTIME_GRAPH, xs, ys, 4, VAL_DOUBLE, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);

    // The plots come back in the order they were drawn, which is why index 0 is the red one and
    // index 1 the green one.
    const auto plots = uitest::graphPlots(panel, RUNTIME_GRAPH);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].x, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(plots[0].y, (std::vector<double>{0.5, -0.25, 0.75}));
    EXPECT_EQ(plots[0].colour, VAL_RED);
    EXPECT_EQ(plots[1].x, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(plots[1].y, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(plots[1].colour, VAL_GREEN);
}

// A handle stays dead after its plot is deleted: the second delete of `red` is refused although
// two other plots remain, so handles must not be positions in the list. The handle -1 stands for
// all plots, and deleting all of none succeeds.
TEST_F(RuntimePanel, DeleteGraphPlotRemovesOneOrAll)
{
    const double y[] = {0.1, 0.2};
    const int red = PlotY(panel, RUNTIME_GRAPH, y, 2, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    PlotY(panel, RUNTIME_GRAPH, y, 2, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    PlotY(panel, RUNTIME_GRAPH, y, 2, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);

    EXPECT_EQ(DeleteGraphPlot(panel, RUNTIME_GRAPH, red, 1), 0);
    auto plots = uitest::graphPlots(panel, RUNTIME_GRAPH);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].colour, VAL_GREEN);
    EXPECT_EQ(DeleteGraphPlot(panel, RUNTIME_GRAPH, red, 1), UIEBadArgument);

    EXPECT_EQ(DeleteGraphPlot(panel, RUNTIME_GRAPH, -1, 1), 0);
    EXPECT_TRUE(uitest::graphPlots(panel, RUNTIME_GRAPH).empty());
    EXPECT_EQ(DeleteGraphPlot(panel, RUNTIME_GRAPH, -1, 1), 0);  // nothing left to remove is fine
}

// A graph keeps the curves of deleted plots for the next plots and draws every curve straight from its plot's
// points: each plot must show its own points, colour and axes, however many came and went before it.
TEST_F(RuntimePanel, PlotsKeepTheirOwnPointsColoursAndAxesAsOthersComeAndGo)
{
    // Gives each plot number values of its own, so that a mixed-up curve shows: plot 2 has {2.25,
    // 1.5, 4}. They are all exact in binary, which lets the vectors be compared with ==.
    const auto values = [](int plot) {
        return std::vector<double>{plot + 0.25, plot - 0.5, 2.0 * plot};
    };
    std::vector<int> handles;
    for (int plot = 0; plot < 20; plot++) {  // enough for the table of plots to move in memory
        const std::vector<double> y = values(plot);
        handles.push_back(PlotY(panel, RUNTIME_GRAPH, y.data(), 3, VAL_DOUBLE, 0, 0, 0, 1, plot % 2 ? VAL_RED : VAL_GREEN));
        ASSERT_GT(handles.back(), 0);
    }
    // Plot 3 gets the two axes that are not the default and is then deleted, so a curve kept from
    // it would carry them into a later plot unless they are reset.
    ASSERT_EQ(SetPlotAxes(panel, RUNTIME_GRAPH, handles[3], VAL_TOP_XAXIS, VAL_RIGHT_YAXIS), 0);
    // Takes the first plot, the last, one alone in the middle and two neighbours, so the remaining
    // plots have to close gaps of different kinds.
    for (int plot : {0, 3, 7, 8, 19})
        ASSERT_EQ(DeleteGraphPlot(panel, RUNTIME_GRAPH, handles[static_cast<size_t>(plot)], 1), 0);
    const double xs[] = {5, 6};
    const double ys[] = {-0.125, 0.875};
    std::vector<int> added;
    // Six new plots after five deletions: a graph that reuses the curves of the deleted ones needs
    // one more besides.
    for (int plot = 0; plot < 6; plot++)
        added.push_back(PlotXY(panel, RUNTIME_GRAPH, xs, ys, 2, VAL_DOUBLE, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW));
    QApplication::processEvents();

    const auto plots = uitest::graphPlots(panel, RUNTIME_GRAPH);
    // 20 plots, less 5 deleted, plus 6 added.
    ASSERT_EQ(plots.size(), 21u);
    // Walks the returned list once across both loops: the survivors come first in their old order,
    // then the added plots. The numbers skipped below must be the same as those deleted above, or
    // `at` falls out of step.
    size_t at = 0;
    for (int plot = 0; plot < 20; plot++) {
        if (plot == 0 || plot == 3 || plot == 7 || plot == 8 || plot == 19)
            continue;
        SCOPED_TRACE("plot " + std::to_string(plot));
        EXPECT_EQ(plots[at].handle, handles[static_cast<size_t>(plot)]);
        EXPECT_EQ(plots[at].x, (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(plots[at].y, values(plot));
        EXPECT_EQ(plots[at].colour, plot % 2 ? VAL_RED : VAL_GREEN);
        at++;
    }
    for (int handle : added) {
        EXPECT_EQ(plots[at].handle, handle);
        EXPECT_EQ(plots[at].x, (std::vector<double>{5, 6}));
        EXPECT_EQ(plots[at].y, (std::vector<double>{-0.125, 0.875}));
        EXPECT_EQ(plots[at].colour, VAL_YELLOW);
        EXPECT_EQ(plots[at].xAxis, QwtPlot::xBottom);  // not the top and right axes of a deleted plot
        EXPECT_EQ(plots[at].yAxis, QwtPlot::yLeft);
        at++;
    }
    // After everything is deleted a single point is plotted, so points left over from a longer
    // plot would show up in the comparison.
    ASSERT_EQ(DeleteGraphPlot(panel, RUNTIME_GRAPH, -1, 1), 0);
    const double last[] = {0.5};
    PlotY(panel, RUNTIME_GRAPH, last, 1, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    ASSERT_EQ(uitest::graphPlots(panel, RUNTIME_GRAPH).size(), 1u);
    EXPECT_EQ(uitest::graphPlots(panel, RUNTIME_GRAPH)[0].y, (std::vector<double>{0.5}));
}

// Three refusals for plotting: no points, an element type that is not accepted, and a control that
// is not a graph, which has an error code of its own. The cursor calls refuse a number the graph
// does not have and a graph without cursors.
TEST_F(RuntimePanel, PlottingRefusesBadArgumentsAndOtherControls)
{
    const double y[] = {1};
    EXPECT_EQ(PlotY(panel, RUNTIME_GRAPH, y, 0, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED), UIEBadArgument);
    EXPECT_EQ(PlotY(panel, RUNTIME_GRAPH, y, 1, 3, 0, 0, 0, 1, VAL_RED), UIEBadArgument);
    EXPECT_EQ(PlotY(panel, RUNTIME_BUTTON, y, 1, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED), UIEWrongControlKind);
    double x = 0, yc = 0;
    EXPECT_EQ(GetGraphCursor(panel, RUNTIME_GRAPH, 2, &x, &yc), UIEBadArgument);
    EXPECT_EQ(GetGraphCursor(panel, RUNTIME_LOG_GRAPH, 1, &x, &yc), UIEBadArgument);  // it has no cursor
}

// Deleting and plotting only mark the graph for a redraw; painting waits for the event loop. A
// program that replaces its plot on each timer tick therefore never shows the blank state in
// between.
TEST_F(RuntimePanel, DeleteThenPlotRedrawsOnceLaterAndNeverShowsAnEmptyGraph)
{
    BenchGraph *graph = uitest::graph(panel, RUNTIME_GRAPH);
    const std::vector<double> y = sine(100, 2);
    PlotY(panel, RUNTIME_GRAPH, y.data(), 100, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    // Lets the first plot's own redraw finish before the counter is installed, otherwise that
    // paint would be counted below.
    QApplication::processEvents();
    PaintCounter counter;
    graph->canvas()->installEventFilter(&counter);

    DeleteGraphPlot(panel, RUNTIME_GRAPH, -1, 1);
    EXPECT_EQ(counter.paints, 0);  // not painted between the delete and the new plot
    PlotY(panel, RUNTIME_GRAPH, y.data(), 100, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);
    EXPECT_EQ(counter.paints, 0);
    QApplication::processEvents();
    // A lower bound, because the number of paint events in one turn is not fixed here. It is read
    // before the grabs below, which draw the canvas again.
    EXPECT_GE(counter.paints, 1);
    EXPECT_TRUE(imageHasColour(graph->canvas()->grab().toImage(), VAL_YELLOW));
    EXPECT_FALSE(imageHasColour(graph->canvas()->grab().toImage(), VAL_RED));
    graph->canvas()->removeEventFilter(&counter);
}

TEST_F(RuntimePanel, LogAxisDrawsZeroAndNegativeValuesAtTheFloor)
{
    BenchGraph *graph = uitest::graph(panel, RUNTIME_LOG_GRAPH);
    // Zero, a negative number and NaN have no place on a logarithmic axis; the other two lie
    // between the floor of 1e-6 and the top of 1.
    const double power[] = {0, -1, 1e-3, 0.5, NAN};
    PlotY(panel, RUNTIME_LOG_GRAPH, power, 5, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    auto plots = uitest::graphPlots(panel, RUNTIME_LOG_GRAPH);
    ASSERT_EQ(plots.size(), 1u);
    // The three values that cannot be drawn are raised to the floor rather than dropped, so there
    // are still five points and the later ones keep their x.
    EXPECT_EQ(plots[0].y, (std::vector<double>{1e-6, 1e-6, 1e-3, 0.5, 1e-6}));
    QApplication::processEvents();
    const QwtScaleDiv &scale = graph->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_DOUBLE_EQ(scale.lowerBound(), 1e-6);
    EXPECT_DOUBLE_EQ(scale.upperBound(), 1.0);
    EXPECT_NE(dynamic_cast<const QwtLogScaleEngine *>(graph->axisScaleEngine(QwtPlot::yLeft)), nullptr);
    EXPECT_TRUE(imageHasColour(graph->canvas()->grab().toImage(), VAL_RED));

    // Going linear gives back 0 and -1, so the floor must be applied to what is drawn and not to
    // the stored values.
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LIN_LOG, 0), 0);  // linear: values as given
    QApplication::processEvents();
    plots = uitest::graphPlots(panel, RUNTIME_LOG_GRAPH);
    EXPECT_EQ(plots[0].y[0], 0);
    EXPECT_EQ(plots[0].y[1], -1);
    EXPECT_EQ(dynamic_cast<const QwtLogScaleEngine *>(graph->axisScaleEngine(QwtPlot::yLeft)), nullptr);
    // The linear axis starts at 0 although a plotted value is -1: its range does not follow the
    // data.
    EXPECT_DOUBLE_EQ(graph->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 0.0);

    // Switching back applies the floor again to the same plot, without another call of PlotY.
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LIN_LOG, 1), 0);
    EXPECT_EQ(uitest::graphPlots(panel, RUNTIME_LOG_GRAPH)[0].y[1], 1e-6);
}

// The program may move the floor: the axis then starts there and values below it are drawn at it.
TEST_F(RuntimePanel, LogFloorSetByTheProgramMovesTheAxisAndWhereLowValuesAreDrawn)
{
    BenchGraph *graph = uitest::graph(panel, RUNTIME_LOG_GRAPH);
    const double power[] = {0, 1e-9, 1e-13, 0.5};
    PlotY(panel, RUNTIME_LOG_GRAPH, power, 4, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    // At the starting floor of 1e-6 the first three values all lie below it and are drawn alike.
    EXPECT_EQ(uitest::graphPlots(panel, RUNTIME_LOG_GRAPH)[0].y, (std::vector<double>{1e-6, 1e-6, 1e-6, 0.5}));

    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LOG_FLOOR, 1e-12), 0);
    // With the floor at 1e-12, 1e-9 gets its own value back, while 0 and 1e-13 are still below and
    // are raised to 1e-12. The plot was not drawn anew, so the original values must have been
    // kept.
    EXPECT_EQ(uitest::graphPlots(panel, RUNTIME_LOG_GRAPH)[0].y, (std::vector<double>{1e-12, 1e-9, 1e-12, 0.5}));
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(graph->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 1e-12);

    // A floor must be positive and finite to have a logarithm. The casts are needed because NAN
    // and INFINITY are floats, and the braces must hold a single type.
    for (double refused : {0.0, -1e-6, double(NAN), double(INFINITY)})
        EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LOG_FLOOR, refused), UIEBadArgument);
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_BUTTON, ATTR_LOG_FLOOR, 1e-6), UIEWrongControlKind);
    // On a linear axis the floor waits for the next logarithmic one.
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LIN_LOG, 0), 0);
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LOG_FLOOR, 1e-8), 0);
    // While the axis is linear, setting a floor succeeds but changes nothing that is drawn: the
    // zero stays zero.
    EXPECT_EQ(uitest::graphPlots(panel, RUNTIME_LOG_GRAPH)[0].y[0], 0.0);
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_LOG_GRAPH, ATTR_LIN_LOG, 1), 0);
    // The floor of 1e-8 set in the meantime now applies, and 0, 1e-9 and 1e-13 are all below it.
    EXPECT_EQ(uitest::graphPlots(panel, RUNTIME_LOG_GRAPH)[0].y, (std::vector<double>{1e-8, 1e-8, 1e-8, 0.5}));
}

// Nothing is plotted and no range is set here, so the limits and the title are those the graph has
// from being loaded.
TEST_F(RuntimePanel, GraphHasTenHorizontalDivisionsAndItsFileRanges)
{
    BenchGraph *graph = uitest::graph(panel, RUNTIME_GRAPH);
    QApplication::processEvents();
    const QwtScaleDiv &x = graph->axisScaleDiv(QwtPlot::xBottom);
    EXPECT_DOUBLE_EQ(x.lowerBound(), 0);
    EXPECT_DOUBLE_EQ(x.upperBound(), 100);
    // The ticks include both ends, hence one more than the divisions: 0, 10, 20 and so on up to
    // 100.
    EXPECT_EQ(x.ticks(QwtScaleDiv::MajorTick).size(), 11);  // 10 divisions
    EXPECT_DOUBLE_EQ(graph->axisScaleDiv(QwtPlot::yLeft).lowerBound(), -1);
    EXPECT_EQ(graph->axisTitle(QwtPlot::xBottom).text(), "Sample");
}

TEST_F(RuntimePanel, AxesChangedAfterRedrawsOfPlotsAloneAreShownAtTheNextRedraw)
{
    // Redraws that bring only new plots leave the axes as they stand; the one after a change of range
    // (titles unchanged) shows the new range on the axis and in the canvas.
    BenchGraph *graph = uitest::graph(panel, RUNTIME_GRAPH);
    const std::vector<double> y = sine(64, 2);
    // One turn as a measuring program makes it: the plots are replaced and the event loop draws
    // them, with no change to an axis.
    const auto redrawPlots = [&] {
        DeleteGraphPlot(panel, RUNTIME_GRAPH, -1, 1);
        PlotY(panel, RUNTIME_GRAPH, y.data(), 64, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
        QApplication::processEvents();
    };
    // Brings the right axis into use with a range of its own, so that the test also follows an
    // axis that no plot here is attached to.
    ASSERT_EQ(SetGraphAxis(panel, RUNTIME_GRAPH, VAL_RIGHT_YAXIS, -2, 2, "Channel 2"), 0);
    for (int tick = 0; tick < 5; tick++)
        redrawPlots();
    // The starting point is asserted first: the later checks mean something only if the old ranges
    // were really on show after the plain redraws.
    ASSERT_DOUBLE_EQ(graph->axisScaleDiv(QwtPlot::xBottom).upperBound(), 100);
    ASSERT_DOUBLE_EQ(graph->axisWidget(QwtPlot::yRight)->scaleDraw()->scaleDiv().upperBound(), 2);
    // The titles are repeated word for word, so the range alone has to be noticed as a change.
    ASSERT_EQ(SetGraphAxis(panel, RUNTIME_GRAPH, VAL_BOTTOM_XAXIS, 0, 500, "Sample"), 0);
    ASSERT_EQ(SetGraphAxis(panel, RUNTIME_GRAPH, VAL_RIGHT_YAXIS, -4, 4, "Channel 2"), 0);
    redrawPlots();
    // The first pass looks at the redraw that brings the change, the next two at redraws of plots
    // alone, which must not put the old range back.
    for (int tick = 0; tick < 3; tick++) {
        EXPECT_DOUBLE_EQ(graph->axisScaleDiv(QwtPlot::xBottom).upperBound(), 500) << tick;
        // The range is held in several places: the plot's scale division, the map that places
        // points on the canvas, and the scale drawn by the axis widget. Updating only some of them
        // would draw curves and labels that disagree.
        EXPECT_DOUBLE_EQ(graph->canvasMap(QwtPlot::xBottom).s2(), 500) << tick;
        EXPECT_DOUBLE_EQ(graph->axisWidget(QwtPlot::xBottom)->scaleDraw()->scaleDiv().upperBound(), 500) << tick;
        EXPECT_DOUBLE_EQ(graph->axisWidget(QwtPlot::yRight)->scaleDraw()->scaleDiv().upperBound(), 4) << tick;
        redrawPlots();
    }
}

// Asks the axis for the text it would show at a value, with the graph wide and then narrow. No
// events are processed after either resize, so the labels must fit the new width at once.
TEST_F(RuntimePanel, AxisLabelsThinOutWhenTheGraphIsTooNarrowForThemAll)
{
    BenchGraph *graph = uitest::graph(panel, RUNTIME_GRAPH);  // x from 0 to 100 in 10 divisions
    const QwtScaleDraw *labels = graph->axisScaleDraw(QwtPlot::xBottom);
    graph->resize(900, 300);
    EXPECT_EQ(labels->label(10).text(), "10");
    EXPECT_EQ(labels->label(90).text(), "90");
    graph->resize(120, 300);
    // 120 pixels cannot hold eleven labels. The one at 10 gives way as an empty text, while both
    // ends keep theirs so that the range can still be read.
    EXPECT_TRUE(labels->label(10).text().isEmpty());
    EXPECT_FALSE(labels->label(0).text().isEmpty());
    EXPECT_FALSE(labels->label(100).text().isEmpty());
}

// Division labels read to the precision of their division: four significant digits of the step.
TEST(DivisionLabels, ShowTheDigitsTheirDivisionNeeds)
{
    struct Case {
        double value, step;
        const char *text;
    };
    // In the first two rows the step to four digits is 1.161, so three decimals are kept: 4.64399
    // becomes 4.644, and 11.60998 becomes 11.610, shown without its trailing zero. With a step of
    // 0.3 the tiny values round to nothing, and the negative one must not read "-0".
    const Case cases[] = {
        {4.643990929705215, 1.1609977324263039, "4.644"},   // 2048 samples at 44100 /s, zoom 4, in ms
        {11.609977324263039, 1.1609977324263039, "11.61"},
        {409.6, 204.8, "409.6"},
        {0.6, 0.3, "0.6"},
        {-1.2, 0.3, "-1.2"},
        {1e-17, 0.3, "0"},
        {-0.00001, 0.3, "0"},
        {2000, 500, "2000"},
        {4.64399, 0, "4.64399"},  // no division: six significant digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(DivisionScaleDraw::format(c.value, c.step).toStdString(), c.text) << c.value << " by " << c.step;
}

class GraphCursor : public RuntimePanel {
protected:
    // The canvas pixel of a point in graph units.
    QPoint pixelOf(double x, double y)
    {
        BenchGraph *graph = uitest::graph(panel, RUNTIME_GRAPH);
        // The transform uses the scales last applied to the axes, so pending changes have to be
        // applied first or the pixel would belong to the old range.
        graph->updateAxes();
        // Mouse positions are whole pixels, so a click can land up to half a pixel from the point
        // asked for. The tests therefore rely on snapping to get exact values.
        return QPoint(qRound(graph->transform(QwtPlot::xBottom, x)), qRound(graph->transform(QwtPlot::yLeft, y)));
    }
    QWidget *canvas() { return uitest::graph(panel, RUNTIME_GRAPH)->canvas(); }
    // 101 points have the indices 0 to 100, which fill the graph's x range from end to end.
    std::vector<double> y = sine(101, 1);
};

TEST_F(GraphCursor, ClickSnapsToTheNearestPlottedPoint)
{
    PlotY(panel, RUNTIME_GRAPH, y.data(), 101, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    QApplication::processEvents();
    // The click is a little to the right of sample 30 and above it. The cursor must report the
    // sample's own coordinates, not those of the click.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, pixelOf(30.2, y[30] + 0.02));
    double cx = 0, cy = 0;
    ASSERT_EQ(GetGraphCursor(panel, RUNTIME_GRAPH, 1, &cx, &cy), 0);
    EXPECT_DOUBLE_EQ(cx, 30);
    EXPECT_DOUBLE_EQ(cy, y[30]);
}

TEST_F(GraphCursor, DragMovesItAndRedrawnDataKeepItsX)
{
    PlotY(panel, RUNTIME_GRAPH, y.data(), 101, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    QApplication::processEvents();
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, pixelOf(10, y[10]));
    // A move has no button that caused it, hence NoButton, but it lists the left one as held down;
    // that is what makes it a drag.
    QMouseEvent drag(QEvent::MouseMove, pixelOf(70, y[70]), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas(), &drag);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, pixelOf(70, y[70]));
    double cx = 0, cy = 0;
    GetGraphCursor(panel, RUNTIME_GRAPH, 1, &cx, &cy);
    EXPECT_DOUBLE_EQ(cx, 70);
    EXPECT_DOUBLE_EQ(cy, y[70]);

    // A new block replaces the plot: the cursor stays at x = 70 and reads the new value there.
    const std::vector<double> next = sine(101, 3);
    // Deleted and plotted again with no turn of the event loop, so the cursor is read before any
    // redraw and must already use the new points. At x = 70 the value goes from about -0.94 to
    // about 0.48.
    DeleteGraphPlot(panel, RUNTIME_GRAPH, -1, 1);
    PlotY(panel, RUNTIME_GRAPH, next.data(), 101, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    GetGraphCursor(panel, RUNTIME_GRAPH, 1, &cx, &cy);
    EXPECT_DOUBLE_EQ(cx, 70);
    EXPECT_DOUBLE_EQ(cy, next[70]);
}

TEST_F(GraphCursor, SnapsToWhicheverPlotIsNearer)
{
    const std::vector<double> flat(101, -0.5);
    PlotY(panel, RUNTIME_GRAPH, y.data(), 101, VAL_DOUBLE, 0, 0, 0, 1, VAL_RED);
    PlotY(panel, RUNTIME_GRAPH, flat.data(), 101, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    QApplication::processEvents();
    // At x = 50 the flat plot is 0.05 away from the click and the sine, there about 0.03, nearly
    // half a unit. The flat plot was drawn second, so a search of the first plot alone would fail.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, pixelOf(50, -0.45));
    double cx = 0, cy = 0;
    GetGraphCursor(panel, RUNTIME_GRAPH, 1, &cx, &cy);
    EXPECT_DOUBLE_EQ(cx, 50);
    EXPECT_DOUBLE_EQ(cy, -0.5);
}

// "graphs.uir": an oscilloscope screen whose x axis follows its plots, and a log spectrum with a cursor.
class FollowingGraphs : public ::testing::Test {
protected:
    // The numbers by which the panel's two graphs are addressed.
    static constexpr int kScope = 1, kSpectrum = 2;
    void SetUp() override
    {
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        uitest::setPanelFolder(UI_TEST_PANELS);
        panel = LoadPanel(0, "graphs.uir", 1);
        ASSERT_GT(panel, 0);
        ASSERT_EQ(DisplayPanel(panel), 0);
    }
    void TearDown() override { HidePanel(panel); }
    // Runs the event loop first, because a range that follows the plots is brought up to date by
    // the redraw. The result is a reference into the graph, so read it before the next change of
    // the plots.
    const QwtScaleDiv &xScale(int control)
    {
        QApplication::processEvents();
        return uitest::graph(panel, control)->axisScaleDiv(QwtPlot::xBottom);
    }
    int panel = 0;
};

TEST_F(FollowingGraphs, XAxisSpansThePointsDrawnInTenDivisions)
{
    const std::vector<double> y = sine(2048, 4);
    struct Case { int first, second; double span; };
    // The longer plot decides, whether it is drawn first (1024 and 512 give 1024) or second (204
    // and 2048 give 2048). The axis ends at the number of points, not at the last index, and keeps
    // ten equal divisions even when they are not round: 2048 gives steps of 204.8.
    for (const Case &c : {Case{2048, 2048, 2048}, Case{1024, 512, 1024}, Case{204, 2048, 2048}}) {
        DeleteGraphPlot(panel, kScope, -1, 1);
        PlotY(panel, kScope, y.data(), c.first, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
        PlotY(panel, kScope, y.data(), c.second, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);
        const QwtScaleDiv &x = xScale(kScope);
        EXPECT_DOUBLE_EQ(x.lowerBound(), 0) << c.first << " and " << c.second << " points";
        EXPECT_DOUBLE_EQ(x.upperBound(), c.span) << c.first << " and " << c.second << " points";
        EXPECT_EQ(x.ticks(QwtScaleDiv::MajorTick).size(), 11);
    }
}

TEST_F(FollowingGraphs, XYPlotSharesTheVerticalFullScale)
{
    const std::vector<double> left = sine(2048, 3), right = sine(2048, 5);
    PlotY(panel, kScope, left.data(), 1024, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    // Shows that the axis follows the index while a plain plot is up, so the limits checked below
    // are a real change of behaviour.
    EXPECT_DOUBLE_EQ(xScale(kScope).upperBound(), 1024);
    DeleteGraphPlot(panel, kScope, -1, 1);
    PlotXY(panel, kScope, left.data(), right.data(), 2048, VAL_DOUBLE, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    const QwtScaleDiv &x = xScale(kScope);
    // The limits are ±1.2 although both signals stay within ±1, so for an XY plot the x range is
    // not taken from the points.
    EXPECT_DOUBLE_EQ(x.lowerBound(), -1.2);
    EXPECT_DOUBLE_EQ(x.upperBound(), 1.2);
}

TEST_F(FollowingGraphs, CursorOnALogAxisReadsThePointsOwnValueNotTheFloor)
{
    const double power[] = {0.25, 1e-3, 0, 0, 1e-5, 0, 0, 0};
    PlotY(panel, kSpectrum, power, 8, VAL_DOUBLE, 0, 0, 0, 1, VAL_YELLOW);
    BenchGraph *graph = uitest::graph(panel, kSpectrum);
    QApplication::processEvents();
    graph->updateAxes();
    // A bin with no power comes first, then a small value and a large one. cx and cy start at -1,
    // which no bin holds, so a call that leaves them alone is noticed.
    for (int bin : {2, 4, 0}) {
        const QPoint pixel(qRound(graph->transform(QwtPlot::xBottom, bin)),
                           qRound(graph->transform(QwtPlot::yLeft, std::max(power[bin], 1e-10))));
        QTest::mouseClick(graph->canvas(), Qt::LeftButton, Qt::NoModifier, pixel);
        double cx = -1, cy = -1;
        ASSERT_EQ(GetGraphCursor(panel, kSpectrum, 1, &cx, &cy), 0);
        EXPECT_DOUBLE_EQ(cx, bin);
        EXPECT_DOUBLE_EQ(cy, power[bin]) << "bin " << bin;
    }
}

}  // namespace

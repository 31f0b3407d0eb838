// The graph control: a Qwt plot of a panel file's graph, with its plots, axes, frequency view and cursors;
// bench/ui/panel-files.md lists the properties that configure it.
#pragma once

#include <qwt_plot.h>

#include <functional>
#include <map>
#include <vector>

class DivisionScaleDraw;
class FrequencyMagnifier;
class FrequencyPanner;
class GraphCursors;
class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotTextLabel;

class BenchGraph : public QwtPlot {
    Q_OBJECT
    // Shadows QWidget's cursor property, so the panel file's "cursor" flag reaches the graph.
    Q_PROPERTY(bool cursor MEMBER cursorWanted_)
    // Graphs of one window with the same group name keep their left axes equally wide (the widest
    // labels' room), so their canvases and x axes line up whatever each one's y labels are.
    Q_PROPERTY(QString leftAxisGroup MEMBER leftAxisGroup_)
public:
    struct DrawnPlot {
        int handle;
        std::vector<double> x, y;  // the points as drawn (clamped to the floor on a log axis)
        int colour;                // 0xRRGGBB
        QwtPlot::Axis xAxis, yAxis;
    };

    explicit BenchGraph(QWidget *parent = nullptr);
    ~BenchGraph() override;

    // Reads the panel file's properties; false (with `problem` set) when they make no sense.
    bool configure(QString &problem);

    // Adds a plot of `count` points of y against x, both copied (x null: against 0, 1, 2 ...), and returns its
    // handle (> 0).
    int addPlot(const double *x, const double *y, int count, int colour);
    // Removes one plot; false if no plot has that handle.
    bool deletePlot(int handle);
    void deleteAllPlots();
    // Draws a plot against other axes; false if no plot has that handle.
    bool setPlotAxes(int handle, QwtPlot::Axis xAxis, QwtPlot::Axis yAxis);

    // Fixes an axis's range and title (and shows a top or right axis); hides a top or right axis.
    void setAxisRange(QwtPlot::Axis axis, double min, double max, const QString &title);
    void hideAxis(QwtPlot::Axis axis);
    // A line across the plot at `value` of `axis` (horizontal for a y axis), with a short label;
    // markers are numbered by the caller and replaced by number.
    void setLineMarker(int number, QwtPlot::Axis axis, double value, int colour, const QString &label);
    void removeLineMarker(int number);
    // The value of a line marker, or false when it does not exist.
    bool lineMarker(int number, QwtPlot::Axis &axis, double &value) const;

    // With square divisions the canvas keeps the grid's shape (10 divisions across, 8 up), centred in the
    // graph's room, so a division spans as many pixels across as up and an x-y figure keeps its proportions.
    void setSquareDivisions(bool square);
    bool hasSquareDivisions() const;

    void setLogarithmic(bool logarithmic);
    // The logarithmic axis's floor: where it starts, and where values below it are drawn.
    void setLogFloor(double floor);
    bool isLogarithmic() const { return logarithmic_; }
    // The panel file's y range and title again (after setAxisRange).
    void restoreYAxis();

    bool isFrequencyGraph() const { return hzPerUnit_ > 0; }
    double hzPerUnit() const { return hzPerUnit_; }
    void setXLogarithmic(bool logarithmic);
    bool isXLogarithmic() const { return xLogarithmic_; }
    // The x range shown: a zoom within the full span (clamped to it), or the full span again.
    void setXView(double from, double to);
    void resetXView();
    void xView(double &from, double &to) const;
    // Zoom by `factor` (below 1 zooms in) around a canvas pixel column (-1: the middle); pan by pixels.
    void zoomX(double factor, int aroundPixel);
    void panX(int pixels);

    bool hasCursor() const { return cursor_ != nullptr; }
    void cursorPosition(double &x, double &y) const;
    // Moves cursor 1 to the plotted point nearest to `canvasPoint` (canvas pixels), as a click does.
    void moveCursorToward(const QPoint &canvasPoint);
    // Moves cursor 1 by `points` along its plot (as the arrow keys do).
    void moveCursorBy(int points);

    // Markers 1 and 2, hidden until shown: each stands on a point of the first plot and keeps its x when
    // the plot is redrawn. With markers shown, a click or a left-button drag places the active marker at
    // the point nearest in x (a cursor move, for the program to snap it where it wants), and the Left /
    // Right keys move it point by point (Shift: by 10); cursor 1 stays where it is.
    static constexpr int markerCount = 2;
    void setMarkersShown(int count);  // 0 hides them, 1 shows marker 1, 2 both
    int markersShown() const { return markersShown_; }
    void setActiveMarker(int number);
    int activeMarker() const { return activeMarker_; }
    // Moves a marker to the plotted point nearest to x; false for a marker number out of 1..markerCount.
    bool setMarker(int number, double x);
    // The marker's x and the value of the point it stands on (0 before any plot).
    bool marker(int number, double &x, double &y) const;
    // The text shown in the canvas's top right corner while markers are shown (empty while they are not);
    // screen readers read it with the graph's description.
    void setMarkerReadout(const QString &text);
    QString markerReadout() const;

    std::vector<DrawnPlot> drawnPlots() const;

    // The measuring cursors of a graph whose panel file asks for them (measureCursors), else null.
    GraphCursors *measureCursors() const { return measureCursors_; }

    // Redraws the graph; its axes are worked out again only when something touched them since the last
    // replot (a range, title, scale, shown axis, font or size) or an axis follows its data.
    void replot() override;
    void updateLayout() override;

signals:
    void cursorMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Plot {
        int handle;
        QwtPlotCurve *curve;  // draws straight from x and y (or shownY): moving a Plot keeps their storage
        std::vector<double> x, y;  // as given
        bool indexed;
        std::vector<double> shownY;  // y clamped to the floor, on a logarithmic axis only
    };
    struct SideAxis {  // the top or the right axis
        bool shown = false;
        double min = 0, max = 0;
        DivisionScaleDraw *labels = nullptr;  // owned by the axis
    };

    // Plots (benchgraph_plots.cpp).
    void drawSamples(Plot &plot);
    // Every plot drawn again on the power axis as it now is, the cursor snapped again, the axes redone.
    void redrawSamples();
    void retire(Plot &plot);
    void followPlots();
    double drawnY(double y) const;  // where y is drawn: at the floor when a logarithmic axis cannot show it

    // Axes (benchgraph_axes.cpp).
    void applyScales();
    void fitLabels();
    SideAxis *sideAxis(QwtPlot::Axis axis);
    void retitleAxis(QwtPlot::Axis axis, const QString &title);
    void alignLeftAxes();

    // A command of the canvas with its key, acting while the canvas has the focus (the panel's list of keys
    // shows it with the graph's name).
    void addCanvasKey(const char *name, const char *keys, const char *text, const std::function<void()> &run);

    // Frequency view (benchgraph_frequency.cpp).
    void xSpan(double &from, double &to) const;
    void addZoomKeys();

    // Cursor 1 (benchgraph_cursor.cpp).
    void addCursorKeys();
    void stepCursor(int points);
    size_t nearestIndex(const Plot &plot, double x) const;
    void snapCursorToX(size_t plotIndex);
    void snapCursorTo(size_t plotIndex, double x);
    void placeCursor(double x, double shownY, double valueY);

    // Markers (benchgraph_markers.cpp).
    void makeMarkers();
    void placeMarkers();
    void announceMarkerReadout();
    void moveMarkerBy(int points);  // both need a plot
    void placeMarkerToward(const QPoint &canvasPoint);

    void scheduleReplot();

    std::vector<Plot> plots_;
    // Deleted plots, their curves detached, for the next plots to take the curves and the points' storage:
    // the instruments replace their plots at every tick, and making and destroying a curve cost more than
    // drawing it.
    std::vector<Plot> sparePlots_;
    int nextHandle_ = 1;

    bool logarithmic_ = false;
    double logFloor_ = 1e-9;
    double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0, yLogMin_ = 0, yLogMax_ = 0;
    bool xRange_ = false, yRange_ = false;
    bool xFollowsPlots_ = false;
    bool fileYRange_ = false;
    double fileYMin_ = 0, fileYMax_ = 0;
    QString fileYTitle_;
    DivisionScaleDraw *xLabels_;  // owned by the axes; null on frequency graphs
    DivisionScaleDraw *yLabels_;
    SideAxis top_, right_;
    QString axisTitles_[QwtPlot::axisCnt];  // as last set: Qwt's own are empty at first, as these are
    QString leftAxisGroup_;
    std::map<int, QwtPlotMarker *> lineMarkers_;

    double hzPerUnit_ = 0;
    bool xLogarithmic_ = false;
    double xLogMin_ = 0, xLogMax_ = 0;
    bool xView_ = false;
    double xViewMin_ = 0, xViewMax_ = 0;
    FrequencyMagnifier *magnifier_ = nullptr;  // owned by the graph (Qt parent)
    FrequencyPanner *panner_ = nullptr;

    bool cursorWanted_ = false;
    bool cursorByX_ = false;
    QwtPlotMarker *cursor_ = nullptr;
    double cursorValue_ = 0;  // the y of the point under the cursor, as plotted (not clamped to the floor)
    size_t cursorPlot_ = 0;  // the cursor follows this plot (by drawing order) when plots are redrawn
    GraphCursors *measureCursors_ = nullptr;  // a child of the graph

    int markersShown_ = 0;
    int activeMarker_ = 1;
    double markerX_[markerCount] = {};
    double markerValue_[markerCount] = {};  // the y of the point under each marker, as plotted
    QwtPlotMarker *markers_[markerCount] = {};  // made when first shown, then attached while shown
    QwtPlotTextLabel *markerReadout_ = nullptr;

    bool replotPending_ = false;
    bool axesTouched_ = true;  // an axis changed since the last replot
};

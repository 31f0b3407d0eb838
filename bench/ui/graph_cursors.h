// Measuring cursors of a graph: two vertical lines (cursors 1 and 2, on the bottom axis) and two horizontal
// lines (cursors 3 and 4, on the left axis), hidden until shown. A press near a line picks it up and a drag
// moves it (a Qwt picker); keys 1 to 4 choose a cursor and the arrow keys move the chosen vertical cursor
// (Left, Right) or horizontal cursor (Up, Down) by a 200th of the plot, ten times that with Shift: each key
// is an action of the canvas (listed by Help > Keyboard shortcuts), enabled while the cursors are shown.
// Each line keeps its place on the screen when the axes change.
#pragma once

#include "userint.h"

#include <QObject>
#include <vector>

class QAction;
class QwtPlot;
class QwtPlotMarker;
class QwtPlotPicker;

class GraphCursors : public QObject {
    Q_OBJECT
public:
    static constexpr int count = GraphCursorsCount;

    explicit GraphCursors(QwtPlot *plot);

    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // The value of cursor `number` (1 to 4) on its axis (bottom for 1 and 2, left for 3 and 4).
    double value(int number) const;
    // Where a cursor stands, as a fraction of the plot from its left (1, 2) or bottom (3, 4) edge.
    void setFraction(int number, double fraction);
    double fraction(int number) const { return fractions_[number - 1]; }

signals:
    void moved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void pick(const QPointF &point);
    void drag(const QPointF &point);
    void highlight();
    void choose(int number);
    void moveChosen(bool verticalCursor, double step);

    QwtPlot *plot_;
    QwtPlotPicker *picker_;
    QwtPlotMarker *markers_[count];
    double fractions_[count] = {0.25, 0.75, 0.25, 0.75};
    bool visible_ = false;
    int dragged_ = 0;  // the cursor a drag moves, 0 for none
    int selectedVertical_ = 1;
    int selectedHorizontal_ = 3;
    std::vector<QAction *> keys_;  // the canvas's key commands
};

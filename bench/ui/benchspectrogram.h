// The spectrogram control: the rows of a SpectrogramRows drawn as a waterfall, the newest at the top and
// time running downwards over its history (seconds before the newest row on the left axis), each row's
// dBFS in colour between a floor and a ceiling shown by the colour bar on the right, and frequency on the
// bottom axis of the frequency graph it follows (panel file property `frequencyGraph`, the objectName of
// a graph of its window): the same span, zoom and linear or logarithmic scale. A pixel column shows the
// strongest bin it covers, so a narrow tone stays seen when the bins outnumber the pixels.
#pragma once

#include <qwt_plot.h>

class BenchGraph;
class QwtPlotSpectrogram;
class SpectrogramRows;

class BenchSpectrogram : public QwtPlot {
    Q_OBJECT
    Q_PROPERTY(QString frequencyGraph MEMBER frequencyGraphName_)
public:
    explicit BenchSpectrogram(QWidget *parent = nullptr);

    // Draws these rows from now on (null: none), which must stay valid while they are drawn.
    void setRows(const SpectrogramRows *rows);
    // Draws the rows again (after rows came), at the next event-loop turn.
    void refresh();
    // The dBFS shown by the lowest and the highest colour (floor < ceiling); values beyond take those.
    void setColourRange(double floorDb, double ceilingDb);
    double floorDb() const { return floorDb_; }
    double ceilingDb() const { return ceilingDb_; }
    // The colour a value in dBFS is drawn in.
    QRgb colourOf(double dbfs) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followFrequencyGraph();
    void copyFrequencyAxis();
    void applyColourRange();

    QString frequencyGraphName_;
    BenchGraph *frequencyGraph_ = nullptr;
    QwtPlotSpectrogram *spectrogram_;  // owned by the plot
    class RowsRaster *raster_;         // owned by the spectrogram
    double floorDb_ = -120;
    double ceilingDb_ = 0;
    bool replotPending_ = false;
};

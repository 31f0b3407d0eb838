// Frequency graphs: an x axis whose plotted unit (a bin) is labelled in Hz / kHz, linear or logarithmic,
// with ticks at round frequencies; and the wheel zoom and right-button pan of that axis, built on Qwt's
// magnifier and panner but handing every change to the graph's view, which keeps within its span.
#pragma once

#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>

#include <functional>

// Ticks at round frequencies: 1, 2 or 5 x 10^k Hz and their multiples (linear), or 1, 2, 5 per decade
// with the other integers as minor ticks (logarithmic). Values stay in plotted units.
class FrequencyScaleEngine : public QwtScaleEngine {
public:
    FrequencyScaleEngine(double hzPerUnit, bool logarithmic);
    void autoScale(int maxSteps, double &x1, double &x2, double &stepSize) const override;
    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;

private:
    double hzPerUnit_;
    bool logarithmic_;
};

class FrequencyScaleDraw : public QwtScaleDraw {
public:
    explicit FrequencyScaleDraw(double hzPerUnit) : hzPerUnit_(hzPerUnit) {}
    QwtText label(double value) const override;
    // "500 Hz", "1.5 kHz", "22.05 kHz".
    static QString format(double hz);

private:
    double hzPerUnit_;
};

// The wheel zooms the x axis around the mouse, each step to 4/5 (forward) or 5/4 of the span; the + and
// - keys zoom around the middle. `zoom` gets the factor (below 1 zooms in) and the canvas pixel column to
// zoom around (-1: the middle).
class FrequencyMagnifier : public QwtPlotMagnifier {
public:
    FrequencyMagnifier(QWidget *canvas, std::function<void(double factor, int aroundPixel)> zoom);

protected:
    void widgetWheelEvent(QWheelEvent *event) override;
    void rescale(double factor) override;

private:
    std::function<void(double, int)> zoom_;
    int aroundPixel_ = -1;
};

// Dragging with the right button moves the x axis's view; `pan` gets the pixels moved.
class FrequencyPanner : public QwtPlotPanner {
public:
    FrequencyPanner(QWidget *canvas, std::function<void(int pixels)> pan);

protected:
    void moveCanvas(int dx, int dy) override;

private:
    std::function<void(int)> pan_;
};

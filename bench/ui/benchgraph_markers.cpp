// Markers 1 and 2 of the graph control: symbols on points of the first plot, placed by clicks and moved by
// the arrow keys, and a readout in the canvas's corner that the program writes.
#include "benchgraph.h"

#include <QAccessible>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_textlabel.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>

namespace {

const QColor activeColour(0, 255, 255);
const QColor otherColour(0, 150, 150);

}  // namespace

// Made when first wanted: a graph whose markers are never shown carries none.
void BenchGraph::makeMarkers()
{
    if (markerReadout_)
        return;
    for (int i = 0; i < markerCount; i++) {
        markers_[i] = new QwtPlotMarker;
        markers_[i]->setLabel(QwtText(QString::number(i + 1)));
        markers_[i]->setLabelAlignment(Qt::AlignTop | Qt::AlignHCenter);
        markers_[i]->setZ(cursor_ ? cursor_->z() + 1 : markers_[i]->z());
    }
    markerReadout_ = new QwtPlotTextLabel;
    markerReadout_->setMargin(6);
}

void BenchGraph::setMarkersShown(int count)
{
    count = std::clamp(count, 0, markerCount);
    if (count == markersShown_)
        return;
    markersShown_ = count;
    makeMarkers();
    canvas()->setFocusPolicy(Qt::StrongFocus);  // the arrow keys move the active marker
    activeMarker_ = std::min(activeMarker_, count == 0 ? 1 : count);
    for (int i = 0; i < markerCount; i++) {
        if (i < count)
            markers_[i]->attach(this);
        else
            markers_[i]->detach();
    }
    if (count > 0)
        markerReadout_->attach(this);
    else
        markerReadout_->detach();
    placeMarkers();
    announceMarkerReadout();
}

void BenchGraph::setActiveMarker(int number)
{
    if (number < 1 || number > markerCount || number == activeMarker_)
        return;
    activeMarker_ = number;
    placeMarkers();
}

bool BenchGraph::setMarker(int number, double x)
{
    if (number < 1 || number > markerCount)
        return false;
    double snapped = x;
    if (!plots_.empty()) {
        const size_t nearest = nearestIndex(plots_.front(), x);
        if (nearest < plots_.front().x.size())
            snapped = plots_.front().x[nearest];
    }
    markerX_[number - 1] = snapped;
    placeMarkers();
    return true;
}

bool BenchGraph::marker(int number, double &x, double &y) const
{
    if (number < 1 || number > markerCount)
        return false;
    x = markerX_[number - 1];
    y = markerValue_[number - 1];
    return true;
}

void BenchGraph::setMarkerReadout(const QString &text)
{
    makeMarkers();
    if (markerReadout_->text().text() == text)
        return;
    QwtText shown(text);
    shown.setRenderFlags(Qt::AlignRight | Qt::AlignTop);
    shown.setColor(QColor(230, 230, 230));
    shown.setBackgroundBrush(QColor(12, 12, 12, 200));
    shown.setBorderRadius(3);
    markerReadout_->setText(shown);
    scheduleReplot();
    if (markersShown_ > 0)
        announceMarkerReadout();
}

QString BenchGraph::markerReadout() const
{
    return markersShown_ > 0 ? markerReadout_->text().text() : QString();
}

// Screen readers read the readout with the graph's description and the canvas's: a change is announced on
// both.
void BenchGraph::announceMarkerReadout()
{
    for (QObject *told : {static_cast<QObject *>(this), static_cast<QObject *>(canvas())}) {
        QAccessibleEvent changed(told, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// Each marker stands where its point is drawn and reads the point's own value; the active one is brighter.
void BenchGraph::placeMarkers()
{
    for (int i = 0; i < markerCount && markers_[i]; i++) {
        double shownY = 0;
        markerValue_[i] = 0;
        if (!plots_.empty()) {
            const Plot &plot = plots_.front();
            const size_t nearest = nearestIndex(plot, markerX_[i]);
            if (nearest < plot.x.size()) {
                markerValue_[i] = plot.y[nearest];
                shownY = drawnY(plot.y[nearest]);
            }
        }
        const QColor colour = i + 1 == activeMarker_ ? activeColour : otherColour;
        if (!markers_[i]->symbol() || markers_[i]->symbol()->brush().color() != colour) {
            markers_[i]->setSymbol(new QwtSymbol(QwtSymbol::DTriangle, QBrush(colour), QPen(colour), QSize(11, 11)));
            QwtText label = markers_[i]->label();
            label.setColor(colour);
            markers_[i]->setLabel(label);
        }
        markers_[i]->setValue(markerX_[i], shownY);
    }
    scheduleReplot();
}

void BenchGraph::moveMarkerBy(int points)
{
    const Plot &plot = plots_.front();
    const size_t here = nearestIndex(plot, markerX_[activeMarker_ - 1]);
    if (here >= plot.x.size())
        return;
    const long to = std::clamp(static_cast<long>(here) + points, 0L, static_cast<long>(plot.x.size()) - 1);
    setMarker(activeMarker_, plot.x[static_cast<size_t>(to)]);
}

void BenchGraph::placeMarkerToward(const QPoint &canvasPoint)
{
    updateAxes();  // the pixel map must match the scale of the plot searched
    setMarker(activeMarker_, invTransform(plots_.front().curve->xAxis(), canvasPoint.x()));
    emit cursorMoved();
}

// The driver's hands and eyes on bench's windows (see panel_access.h).
#include "panel_access.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>

namespace {

QString qName(const std::string &name)
{
    return QString::fromStdString(name);
}

// Goes through the top-level windows in the order Qt lists them and compares each window itself
// before its descendants, so a panel prefix finds the window and a control name finds a child. The
// first match wins. With `shownOnly`, a hidden window is skipped together with all its children.
QWidget *findIn(bool shownOnly, const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (shownOnly && !window->isVisible())
            continue;
        if (window->objectName() == name)
            return window;
        if (auto *widget = window->findChild<QWidget *>(name))
            return widget;
    }
    return nullptr;
}

std::string missing(const std::string &name)
{
    return "no control named " + name;
}

}  // namespace

QWidget *findControl(const std::string &name)
{
    // The second pass also reaches controls of hidden panels, so a result is no proof that the
    // control is on screen; clickControl tests that itself.
    QWidget *widget = findIn(true, qName(name));
    return widget ? widget : findIn(false, qName(name));
}

bool panelShown(const std::string &prefix)
{
    return findIn(true, qName(prefix)) != nullptr;
}

std::string clickControl(const std::string &name)
{
    QWidget *widget = findControl(name);
    if (!widget)
        return missing(name);
    // A disabled or hidden control is returned as an error, which fails the step, rather than
    // being sent a click the user could not make.
    if (!widget->isEnabled())
        return name + " is dimmed";
    if (!widget->isVisible())
        return name + " is not on screen";
    QTest::mouseClick(widget, Qt::LeftButton);  // a launcher's first click returns only at quit
    return "";
}

std::string typeValue(const std::string &name, const std::string &text)
{
    auto *spinBox = qobject_cast<QAbstractSpinBox *>(findControl(name));
    // The cast gives null both for a missing control and for one of another kind, so the two cases
    // share one message.
    if (!spinBox)
        return missing(name) + " (numeric)";
    if (!spinBox->isEnabled())
        return name + " is dimmed";
    spinBox->setFocus();
    // With the old text selected, the first key replaces it; otherwise the digits would be
    // inserted into the value already there. Return then commits the new text.
    spinBox->selectAll();
    QTest::keyClicks(spinBox, qName(text));
    QTest::keyClick(spinBox, Qt::Key_Return);
    return "";
}

std::string chooseItem(const std::string &name, int index)
{
    auto *ring = qobject_cast<QComboBox *>(findControl(name));
    if (!ring)
        return missing(name) + " (ring)";
    if (index < 0 || index >= ring->count())
        return name + " has no item " + std::to_string(index);
    // Qt emits currentIndexChanged only when the index differs, so choosing the item already shown
    // sets off nothing.
    ring->setCurrentIndex(index);
    return "";
}

std::string leaveControl(const std::string &name)
{
    QWidget *widget = findControl(name);
    if (!widget)
        return missing(name);
    widget->clearFocus();
    return "";
}

bool readValue(const std::string &name, double &value)
{
    auto *spinBox = qobject_cast<QDoubleSpinBox *>(findControl(name));
    if (!spinBox)
        return false;
    value = spinBox->value();
    return true;
}

// The return value says whether the control exists and `dimmed` carries the answer. `dimmed` is
// left untouched for a missing control, so callers set it beforehand. A control also counts as
// dimmed when a parent widget is disabled.
bool isDimmed(const std::string &name, bool &dimmed)
{
    QWidget *widget = findControl(name);
    if (!widget)
        return false;
    dimmed = !widget->isEnabled();
    return true;
}

bool readText(const std::string &name, std::string &text)
{
    auto *label = qobject_cast<QLabel *>(findControl(name));
    if (!label)
        return false;
    text = label->text().toStdString();
    return true;
}

std::vector<std::vector<QPointF>> graphCurves(const std::string &name)
{
    std::vector<std::vector<QPointF>> curves;
    auto *plot = qobject_cast<QwtPlot *>(findControl(name));
    if (!plot)
        return curves;
    // Qwt keeps this list sorted by z, which gives the drawing order callers index by. The filter
    // on Rtti_PlotCurve is what makes the static_cast below valid.
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        const auto *curve = static_cast<QwtPlotCurve *>(item);
        std::vector<QPointF> points;
        // The samples are copied out, so the result stays valid when the plot replaces its data.
        for (size_t i = 0; i < curve->dataSize(); ++i)
            points.push_back(curve->sample(i));
        curves.push_back(std::move(points));
    }
    return curves;
}

std::string clickGraphAt(const std::string &name, QPointF point)
{
    auto *plot = qobject_cast<QwtPlot *>(findControl(name));
    if (!plot)
        return missing(name) + " (graph)";
    // Autoscaled axes are recomputed from the present curves first, because transform() maps plot
    // values to pixels by the current scales.
    plot->updateAxes();
    const QPoint pixel(qRound(plot->transform(QwtPlot::xBottom, point.x())),
                       qRound(plot->transform(QwtPlot::yLeft, point.y())));
    QTest::mouseClick(plot->canvas(), Qt::LeftButton, Qt::NoModifier, pixel);
    // A cursor that snaps by x lands within a pixel (a few points) of the point; the arrow keys finish.
    const QwtPlotItemList markers = plot->itemList(QwtPlotItem::Rtti_PlotMarker);
    if (markers.isEmpty())
        return "";
    // The first marker in the list is taken as the cursor.
    const auto *cursor = static_cast<const QwtPlotMarker *>(markers.front());
    // The position is read again after each key and compared exactly, so `point` should be one of
    // the curve's own samples. The loop stops after eight keys at most and reports no error if the
    // cursor is still elsewhere; a check on the cursor's readout has to follow.
    for (int step = 0; step < 8 && cursor->xValue() != point.x(); step++)
        QTest::keyClick(plot->canvas(), cursor->xValue() < point.x() ? Qt::Key_Right : Qt::Key_Left);
    return "";
}

std::string savePicture(const std::string &prefix, const std::string &path)
{
    // Only shown windows are searched here, unlike in findControl: a hidden panel is an error, not
    // a picture.
    QWidget *window = findIn(true, qName(prefix));
    if (!window)
        return "panel " + prefix + " is not shown";
    // A palette of 256 colours keeps the files small; the panels use few colours.
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // On Qt's quality scale a low number asks for stronger compression; PNG loses nothing by it.
    if (!picture.save(qName(path), "PNG", 9))
        return "cannot write " + path;
    return "";
}

bool readIndex(const std::string &name, int &index)
{
    auto *ring = qobject_cast<QComboBox *>(findControl(name));
    if (!ring)
        return false;
    index = ring->currentIndex();
    return true;
}

std::string moveWindow(const std::string &prefix, QPoint place)
{
    QWidget *window = findControl(prefix);
    // The name could also belong to a control inside a panel, and moving that would shift it
    // within its parent, so only real windows are accepted.
    if (!window || !window->isWindow())
        return "no window " + prefix;
    window->move(place);
    return "";
}

std::string resizeWindow(const std::string &prefix, QSize size)
{
    QWidget *window = findControl(prefix);
    if (!window || !window->isWindow())
        return "no window " + prefix;
    window->resize(size);
    return "";
}

bool windowPlace(const std::string &prefix, QPoint &place)
{
    QWidget *window = findControl(prefix);
    if (!window || !window->isWindow())
        return false;
    // pos() and move() both count from the window's frame, so a place set by moveWindow can be
    // compared directly with the one read here.
    place = window->pos();
    return true;
}

std::string triggerAction(const std::string &prefix, const std::string &action)
{
    QWidget *window = findControl(prefix);
    // The action is looked up by its objectName, not by the text in the menu, and the menu need
    // not be open.
    auto *found = window ? window->findChild<QAction *>(QString::fromStdString(action)) : nullptr;
    if (!found)
        return "no command " + action + " in " + prefix;
    found->trigger();
    return "";
}

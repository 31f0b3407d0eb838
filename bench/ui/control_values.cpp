// GetCtrlVal, SetCtrlVal and SetCtrlAttribute on the control kinds of a panel: numerics (spin boxes),
// switches (check boxes), rings (combo boxes), indicators (read-only spin boxes, labels) and graphs.
#include "accessible_controls.h"
#include "benchgraph.h"
#include "benchlabel.h"
#include "graph_cursors.h"
#include "benchnumeric.h"
#include "panel_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace {

// Instruments show their readouts on every display tick: a numeric given again the value it was last
// given, and still holding what that gave, is left alone, since a spin box repaints itself (and the group
// beneath it) on every setValue; so is a readout given a value it would show with the very text it shows
// (most readouts' values change only below the digits they show), which keeps that value beside it.
bool sameNumber(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// True while the numeric holds what the last value shown left in it: nothing else has set it since.
bool stillHolds(const BenchNumeric *numeric)
{
    const std::optional<double> &held = numeric->lastShown.held;
    return held && sameNumber(*held, numeric->value());
}

// The numeric's value: for a readout whose text was left as it was, the value it was last given, as the
// spin box would have held it (rounded to its decimals, within its range).
double numericValue(const BenchNumeric *numeric)
{
    const std::optional<double> &kept = numeric->lastShown.keptBeside;
    if (!kept || !stillHolds(numeric))
        return numeric->value();
    const double rounded = QString::number(*kept, 'f', numeric->decimals()).toDouble();
    return std::clamp(rounded, numeric->minimum(), numeric->maximum());
}

// The control's value as a double, or false when it holds none.
bool readValue(QWidget *widget, double &value)
{
    if (auto *numeric = qobject_cast<BenchNumeric *>(widget))
        value = numericValue(numeric);
    else if (auto *toggle = qobject_cast<QAbstractButton *>(widget); toggle && toggle->isCheckable())
        value = toggle->isChecked() ? 1 : 0;
    else if (auto *ring = qobject_cast<QComboBox *>(widget))
        value = ring->currentIndex();
    else
        return false;
    return true;
}

// The text a numeric shows for `value`: its special text (a readout's "---") at or below its minimum.
QString shownTextFor(const BenchNumeric *numeric, double value)
{
    if (!numeric->specialValueText().isEmpty() && !(value > numeric->minimum()))
        return numeric->specialValueText();
    return numeric->textFromValue(value);
}

void showNumber(BenchNumeric *numeric, double value)
{
    BenchNumeric::LastShown &last = numeric->lastShown;
    const bool holds = stillHolds(numeric);
    if (last.given && sameNumber(*last.given, value) && holds)
        return;
    last.given = value;
    if (holds && numeric->isReadOnly() && shownTextFor(numeric, value) == shownTextFor(numeric, numeric->value())) {
        last.keptBeside = value;
        return;
    }
    last.keptBeside.reset();
    numeric->setValue(value);
    last.held = numeric->value();
}

void showText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    showIndicatorText(label, text);
    if (auto *readout = qobject_cast<BenchLabel *>(label))
        readout->keepRoom();
}

int lookup(int panel, int control, QWidget *&widget)
{
    if (!findPanel(panel))
        return UIEInvalidPanel;
    widget = findControl(panel, control);
    return widget ? 0 : UIEInvalidControl;
}

}  // namespace

int GetCtrlVal(int panel, int control, int *value)
{
    double number = 0;
    const int status = GetCtrlVal(panel, control, &number);
    if (status == 0)
        *value = static_cast<int>(std::lround(number));
    return status;
}

int GetCtrlVal(int panel, int control, double *value)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    return readValue(widget, *value) ? 0 : UIEWrongControlKind;
}

// Shows a value without producing a commit event: only the user commits.
int SetCtrlVal(int panel, int control, double value)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    const QSignalBlocker blocker(widget);
    if (auto *numeric = qobject_cast<BenchNumeric *>(widget))
        showNumber(numeric, value);
    else if (auto *toggle = qobject_cast<QAbstractButton *>(widget); toggle && toggle->isCheckable())
        toggle->setChecked(value != 0);
    else if (auto *ring = qobject_cast<QComboBox *>(widget))
        ring->setCurrentIndex(static_cast<int>(std::lround(value)));
    else if (auto *label = qobject_cast<QLabel *>(widget))
        showText(label, QString::number(value, 'g', 6));
    else
        return UIEWrongControlKind;
    return 0;
}

int SetCtrlVal(int panel, int control, const char *text)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    if (!text)
        return UIEBadArgument;
    if (auto *ring = qobject_cast<QComboBox *>(widget)) {
        const int index = ring->findData(QString::fromUtf8(text));
        if (index < 0)
            return UIEBadArgument;
        const QSignalBlocker blocker(ring);
        ring->setCurrentIndex(index);
        return 0;
    }
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label)
        return UIEWrongControlKind;
    showText(label, QString::fromUtf8(text));
    return 0;
}

namespace {

// The value current before the last ClearListCtrl, made current again when an item brings it back.
const char *const kKeptValue = "benchKeptValue";

int findRing(int panel, int control, QComboBox *&ring)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    ring = qobject_cast<QComboBox *>(widget);
    return ring ? 0 : UIEWrongControlKind;
}

}  // namespace

int ClearListCtrl(int panel, int control)
{
    QComboBox *ring = nullptr;
    if (const int status = findRing(panel, control, ring))
        return status;
    const QSignalBlocker blocker(ring);
    ring->setProperty(kKeptValue, ring->currentData());
    ring->clear();
    return 0;
}

int InsertListItem(int panel, int control, int index, const char *label, const char *value)
{
    QComboBox *ring = nullptr;
    if (const int status = findRing(panel, control, ring))
        return status;
    if (!label || !value || index < -1 || index > ring->count())
        return UIEBadArgument;
    const QSignalBlocker blocker(ring);
    const QString text = QString::fromUtf8(value);
    ring->insertItem(index < 0 ? ring->count() : index, QString::fromUtf8(label), text);
    if (ring->property(kKeptValue).toString() == text)
        ring->setCurrentIndex(ring->findData(text));
    return 0;
}

int GetCtrlVal(int panel, int control, char *value, int size)
{
    QComboBox *ring = nullptr;
    if (const int status = findRing(panel, control, ring))
        return status;
    if (!value || size < 1)
        return UIEBadArgument;
    const QByteArray text = ring->currentData().toString().toUtf8();
    const int length = std::min(int(text.size()), size - 1);
    std::copy(text.constData(), text.constData() + length, value);
    value[length] = '\0';
    return 0;
}

int GetActiveCtrl(int panel)
{
    const Panel *found = findPanel(panel);
    const QWidget *focus = QApplication::focusWidget();
    if (!found || !focus)
        return 0;
    for (const auto &[control, entry] : found->controls)
        if (entry.widget && (entry.widget == focus || entry.widget->isAncestorOf(focus)))
            return control;
    return 0;
}

int SetCtrlAttribute(int panel, int control, int attribute, int value)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    switch (attribute) {
    case ATTR_DIMMED:
        widget->setEnabled(value == 0);
        return 0;
    case ATTR_PRECISION:
        if (auto *numeric = qobject_cast<BenchNumeric *>(widget)) {
            if (value < 0 || value > 15)
                return UIEBadArgument;
            numeric->setHeldDecimals(value);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_LIN_LOG:
        if (auto *graph = qobject_cast<BenchGraph *>(widget)) {
            graph->setLogarithmic(value != 0);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_X_LOG:
        if (auto *graph = qobject_cast<BenchGraph *>(widget); graph && graph->isFrequencyGraph()) {
            graph->setXLogarithmic(value != 0);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_MEASURE_CURSORS:
        if (auto *graph = qobject_cast<BenchGraph *>(widget); graph && graph->measureCursors()) {
            graph->measureCursors()->setVisible(value != 0);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_SQUARE_DIVISIONS:
        if (auto *graph = qobject_cast<BenchGraph *>(widget)) {
            graph->setSquareDivisions(value != 0);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_GRAPH_MARKERS:
        if (auto *graph = qobject_cast<BenchGraph *>(widget)) {
            graph->setMarkersShown(value);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_ACTIVE_MARKER:
        if (auto *graph = qobject_cast<BenchGraph *>(widget)) {
            graph->setActiveMarker(value);
            return 0;
        }
        return UIEWrongControlKind;
    case ATTR_VISIBLE:
        if (widget->isVisibleTo(widget->parentWidget()) != (value != 0))
            widget->setVisible(value != 0);
        return 0;
    default:
        return UIEBadArgument;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, double value)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    if (attribute != ATTR_LOG_FLOOR || !std::isfinite(value) || !(value > 0))
        return UIEBadArgument;
    auto *graph = qobject_cast<BenchGraph *>(widget);
    if (!graph)
        return UIEWrongControlKind;
    graph->setLogFloor(value);
    return 0;
}

int SetCtrlAttribute(int panel, int control, int attribute, const char *value)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    if (!value)
        return UIEBadArgument;
    if (attribute == ATTR_UNIT) {
        auto *numeric = qobject_cast<BenchNumeric *>(widget);
        if (!numeric)
            return UIEWrongControlKind;
        numeric->setUnit(QString::fromUtf8(value));
        return 0;
    }
    if (attribute == ATTR_MARKER_READOUT) {
        auto *graph = qobject_cast<BenchGraph *>(widget);
        if (!graph)
            return UIEWrongControlKind;
        graph->setMarkerReadout(QString::fromUtf8(value));
        return 0;
    }
    if (attribute != ATTR_ACCESSIBLE_DESCRIPTION)
        return UIEBadArgument;
    const QString description = QString::fromUtf8(value);
    if (widget->accessibleDescription() != description)  // each change is announced to screen readers
        widget->setAccessibleDescription(description);
    return 0;
}

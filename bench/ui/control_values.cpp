// GetCtrlVal, SetCtrlVal and SetCtrlAttribute on the control kinds of a panel: numerics (spin boxes),
// switches (check boxes), rings (combo boxes), indicators (read-only spin boxes, labels) and graphs.
#include "accessible_controls.h"
#include "benchgraph.h"
#include "graph_cursors.h"
#include "benchnumeric.h"
#include "panel_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <cmath>

namespace {

// The control's value as a double, or false when it holds none.
bool readValue(QWidget *widget, double &value)
{
    if (auto *numeric = qobject_cast<QDoubleSpinBox *>(widget))
        value = numeric->value();
    else if (auto *toggle = qobject_cast<QAbstractButton *>(widget); toggle && toggle->isCheckable())
        value = toggle->isChecked() ? 1 : 0;
    else if (auto *ring = qobject_cast<QComboBox *>(widget))
        value = ring->currentIndex();
    else
        return false;
    return true;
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
    if (auto *numeric = qobject_cast<QDoubleSpinBox *>(widget))
        numeric->setValue(value);
    else if (auto *toggle = qobject_cast<QAbstractButton *>(widget); toggle && toggle->isCheckable())
        toggle->setChecked(value != 0);
    else if (auto *ring = qobject_cast<QComboBox *>(widget))
        ring->setCurrentIndex(static_cast<int>(std::lround(value)));
    else if (auto *label = qobject_cast<QLabel *>(widget))
        showIndicatorText(label, QString::number(value, 'g', 6));
    else
        return UIEWrongControlKind;
    return 0;
}

int SetCtrlVal(int panel, int control, const char *text)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label)
        return UIEWrongControlKind;
    if (!text)
        return UIEBadArgument;
    showIndicatorText(label, QString::fromLocal8Bit(text));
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
    default:
        return UIEBadArgument;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, const char *value)
{
    QWidget *widget = nullptr;
    if (const int status = lookup(panel, control, widget))
        return status;
    if (attribute != ATTR_ACCESSIBLE_DESCRIPTION || !value)
        return UIEBadArgument;
    const QString description = QString::fromUtf8(value);
    if (widget->accessibleDescription() != description)  // each change is announced to screen readers
        widget->setAccessibleDescription(description);
    return 0;
}

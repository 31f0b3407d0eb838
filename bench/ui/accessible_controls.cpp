// Accessibility of the run-time's controls (see accessible_controls.h).
#include "accessible_controls.h"

#include "benchgraph.h"
#include "benchnumeric.h"
#include "panel_registry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// A caption as it is read: without its mnemonic marks, spaced once, without a closing colon.
QString captionText(QString text)
{
    text.remove('&');
    text = text.simplified();
    if (text.endsWith(':'))
        text.chop(1);
    return text.trimmed();
}

// A readout: read-only text, as a read-only line edit is announced, whose value is the text shown
// (number and unit).
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadoutAccessible(BenchNumeric *readout) : QAccessibleWidget(readout, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.readOnly = true;
        shown.editable = false;
        return shown;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shownText();
        return QAccessibleWidget::text(kind);
    }

    // A leaf, as a line edit is: its inner editor is part of it.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Text interface over the shown text; nothing in it can be selected or changed.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return shownText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return shownText().size(); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    BenchNumeric *readout() const { return static_cast<BenchNumeric *>(widget()); }
    QLineEdit *editor() const { return readout()->findChild<QLineEdit *>(); }
    QString shownText() const { return editor() ? editor()->text() : QString(); }
};

// A ring (combo box). Qt's own interface names a ring by the item it shows on this platform ("Sine"
// for every waveform selector); this one names it by its caption and gives the item as its value and,
// since AT-SPI carries no text value for a combo box, as its description (unless the panel gives it one):
// a closed ring is read as "Channel 1 waveform, Sine".
class RingAccessible : public QAccessibleWidget {
public:
    explicit RingAccessible(QComboBox *ring) : QAccessibleWidget(ring, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return ring()->currentText();
        if (kind == QAccessible::Description && ring()->accessibleDescription().isEmpty())
            return ring()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.expandable = true;
        shown.hasPopup = true;
        shown.expanded = ring()->view()->isVisible();
        shown.collapsed = !shown.expanded;
        return shown;
    }

    // The list of items, as Qt's interface has it.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(ring()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == ring()->view() ? 0 : -1;
    }

    // Its actions (the widget interface is their interface too): open or close the list.
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (!actionNames().contains(action))
            return;
        if (ring()->view()->isVisible())
            ring()->hidePopup();
        else
            ring()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *ring() const { return static_cast<QComboBox *>(widget()); }
};

// A switch or a command button. Qt's own interface toggles a checkable button's state for its Toggle
// action, without the click its callback commits on: a screen reader's Toggle would check Start / Stop
// without starting anything. Here Toggle, and Press for a plain button, click the button as a user does,
// from the event loop as Qt's own Press does. Whether a command button is checkable is read when asked:
// the panel file sets it after the button is made, and Qt keeps the first interface it makes.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        if (!button()->isCheckable())
            return QAccessible::Button;
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.checkable = button()->isCheckable();
        shown.checked = button()->isChecked();
        shown.pressed = button()->isDown();
        return shown;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return captionText(button()->text());
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList(button()->isCheckable() ? toggleAction() : pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == toggleAction() || action == pressAction()) {
            // Clicked once the request is answered: a click may run an event loop of its own (a launcher
            // opening its instrument), and the screen reader waits for the answer.
            if (widget()->isEnabled())
                QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// A graph, or its canvas: while the graph shows markers, its description and its value also carry the
// marker readout the canvas shows, line for line after what the instrument says (SetCtrlAttribute with
// ATTR_ACCESSIBLE_DESCRIPTION), so the markers are read as they are seen; the canvas, which has the
// focus while the keys move a marker, tells them too. Without markers both read as any widget does.
class MarkerReadoutAccessible : public QAccessibleWidget {
public:
    MarkerReadoutAccessible(QWidget *widget, const BenchGraph *graph, QAccessible::Role role)
        : QAccessibleWidget(widget, role), graph_(graph)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString told = QAccessibleWidget::text(kind);
        const QString markers = graph_->markerReadout();
        if (markers.isEmpty() || (kind != QAccessible::Description && kind != QAccessible::Value))
            return told;
        return told.isEmpty() ? markers : told + '\n' + markers;
    }

private:
    const BenchGraph *graph_;
};

// A graph: one chart with the graph's caption as its name and, as its description, what the
// instrument says it shows, with the markers' readout while they show. Its axes and canvas are parts of it.
class GraphAccessible : public MarkerReadoutAccessible {
public:
    explicit GraphAccessible(BenchGraph *graph) : MarkerReadoutAccessible(graph, graph, QAccessible::Chart) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *controlFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("BenchNumeric")) {
        auto *numeric = qobject_cast<BenchNumeric *>(object);
        // Editable numerics keep the spin box's interface.
        return numeric && numeric->isReadOnly() ? new ReadoutAccessible(numeric) : nullptr;
    }
    if (className == QLatin1String("QComboBox"))
        if (auto *ring = qobject_cast<QComboBox *>(object))
            return new RingAccessible(ring);
    if (className == QLatin1String("QCheckBox") || className == QLatin1String("QPushButton"))
        if (auto *button = qobject_cast<QAbstractButton *>(object))
            return new ButtonAccessible(button);
    if (className == QLatin1String("BenchGraph"))
        if (auto *graph = qobject_cast<BenchGraph *>(object))
            return new GraphAccessible(graph);
    if (className == QLatin1String("QwtPlotCanvas"))
        if (auto *graph = qobject_cast<BenchGraph *>(object->parent()))
            return new MarkerReadoutAccessible(graph->canvas(), graph, QAccessible::Client);
    return nullptr;
}

// The label in front of a field: the field's label in a form, the label one column to its left in a
// grid, the label just before it in a row.
QLabel *rowLabelOf(QWidget *window, QWidget *field)
{
    for (QLayout *layout : window->findChildren<QLayout *>()) {
        const int index = layout->indexOf(field);
        if (index < 0)
            continue;
        if (auto *form = qobject_cast<QFormLayout *>(layout))
            return qobject_cast<QLabel *>(form->labelForField(field));
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            QLayoutItem *before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            return before ? qobject_cast<QLabel *>(before->widget()) : nullptr;
        }
        if (qobject_cast<QBoxLayout *>(layout) && index > 0)
            return qobject_cast<QLabel *>(layout->itemAt(index - 1)->widget());
        return nullptr;
    }
    return nullptr;
}

// The caption a control is read with: the panel file's, else its row label's text, else its own text.
QString captionOf(QWidget *control, QLabel *rowLabel)
{
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    if (rowLabel && !qobject_cast<QLabel *>(control))
        return captionText(rowLabel->text());
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return captionText(button->text());
    if (rowLabel)
        return captionText(rowLabel->text());
    if (auto *graph = qobject_cast<BenchGraph *>(control))
        return captionText(graph->title().text());
    return QString();
}

QString groupTitleOf(QWidget *control)
{
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget())
        if (auto *group = qobject_cast<QGroupBox *>(up))
            return captionText(group->title());
    return QString();
}

const char *const indicatorCaption = "indicatorCaption";

}  // namespace

void nameControls(QWidget *window, const std::map<int, PanelControl> &controls)
{
    std::map<QWidget *, QString> captions;
    std::map<QString, int> uses;
    for (const auto &[number, entry] : controls) {
        QWidget *control = entry.widget;
        QLabel *rowLabel = rowLabelOf(window, control);
        if (rowLabel && !rowLabel->buddy())
            rowLabel->setBuddy(control);
        QString caption = captionOf(control, rowLabel);
        if (caption.isEmpty())
            caption = control->objectName();
        captions[control] = caption;
        ++uses[caption];
    }
    for (auto &[control, caption] : captions) {
        const QString group = groupTitleOf(control);
        if (uses[caption] > 1 && !group.isEmpty())
            caption = group + ": " + caption;
        if (auto *indicator = qobject_cast<QLabel *>(control)) {
            indicator->setProperty(indicatorCaption, caption);
            showIndicatorText(indicator, indicator->text());
        } else {
            control->setAccessibleName(caption);
        }
        if (auto *graph = qobject_cast<BenchGraph *>(control))
            graph->canvas()->setAccessibleName(caption);  // focused for its cursors, it is read as its graph
    }
}

void showIndicatorText(QLabel *indicator, const QString &text)
{
    indicator->setText(text);
    const QString caption = indicator->property(indicatorCaption).toString();
    indicator->setAccessibleName(caption.isEmpty() ? text : caption + ": " + text);
}

void installControlAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    (void)installed;
}

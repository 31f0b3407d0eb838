// Accessibility of readouts (see readout_accessible.h): announced as a read-only line edit is.
#include "readout_accessible.h"

#include "benchnumeric.h"

#include <QAccessibleWidget>
#include <QLineEdit>

namespace {

// Presents a read-only BenchNumeric to assistive technology as a text field whose contents can be
// read but not edited. Qt calls the installed factory when it needs an interface for an object,
// and the factory builds this class only if the numeric is read-only at that moment. Text queries
// go to the numeric's inner line edit at each call, so no copy of the text can go stale. Qt caches
// the interface it gets, so a later change of read-only state shows only once the cached one is
// dropped.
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
        // The cast matters: with two base classes, the text interface sits at its own address
        // inside the object, and a void pointer cannot be adjusted later.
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
        // The end offset is exclusive: for "12.50", offsets 1 and 4 give mid(1, 3), which is
        // "2.5".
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
    // The unchecked cast holds because the constructor accepts nothing but a BenchNumeric.
    BenchNumeric *readout() const { return static_cast<BenchNumeric *>(widget()); }
    QLineEdit *editor() const { return readout()->findChild<QLineEdit *>(); }
    QString shownText() const { return editor() ? editor()->text() : QString(); }
};

QAccessibleInterface *readoutFactory(const QString &className, QObject *object)
{
    // Qt tries an object's class name first and then its base classes' names, so a subclass of
    // BenchNumeric also matches here.
    auto *numeric = className == QLatin1String("BenchNumeric") ? qobject_cast<BenchNumeric *>(object) : nullptr;
    if (numeric && numeric->isReadOnly())
        return new ReadoutAccessible(numeric);
    return nullptr;  // editable numerics keep the spin box's interface
}

}  // namespace

void installReadoutAccessibility()
{
    // The static's initialiser runs once, so repeated calls install a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(readoutFactory);
        return true;
    }();
    (void)installed;
}

// Makes the next query run the factory again, which then chooses by the object's current read-only
// state.
void forgetAccessibleInterface(QObject *object)
{
    // Asking makes one when there was none; it is dropped all the same.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

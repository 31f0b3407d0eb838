// Numeric control of the run-time (see benchnumeric.h).
#include "benchnumeric.h"

#include <QKeyEvent>
#include <QSignalBlocker>

BenchNumeric::BenchNumeric(QWidget *parent) : QDoubleSpinBox(parent)
{
    // Without keyboard tracking the value changes only when typing is finished (Enter, focus leaves)
    // or when an arrow steps it, which are exactly the commits.
    setKeyboardTracking(false);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
        if (!isReadOnly())
            emit committed();
    });
}

void BenchNumeric::showValue(double value)
{
    const QSignalBlocker blocker(this);
    setValue(value);
}

void BenchNumeric::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const double before = value();
    QDoubleSpinBox::keyPressEvent(event);
    // Enter on an unchanged value commits it again, as a knob's Enter does; a changed one has already.
    if (enter && !isReadOnly() && value() == before)
        emit committed();
}

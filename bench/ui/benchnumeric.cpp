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

void BenchNumeric::setShownDecimals(int decimals)
{
    shownDecimals_ = decimals;
    setDecimals(QDoubleSpinBox::decimals());  // redraws the text in the new form, value unchanged
}

void BenchNumeric::setSignificantDigits(int digits)
{
    significantDigits_ = digits;
    setDecimals(QDoubleSpinBox::decimals());
}

QString BenchNumeric::textFromValue(double value) const
{
    if (significantDigits_ > 0)
        return locale().toString(value, 'g', significantDigits_);
    if (shownDecimals_ < 0 || shownDecimals_ >= decimals())
        return QDoubleSpinBox::textFromValue(value);
    QString text = locale().toString(value, 'f', shownDecimals_);
    if (!isGroupSeparatorShown())
        text.remove(locale().groupSeparator());
    return text;
}

double BenchNumeric::valueFromText(const QString &text) const
{
    // The text shown for the current value stands for that value, not for its rounding.
    QString number = text;
    if (number.startsWith(prefix()))
        number.remove(0, prefix().size());
    if (number.endsWith(suffix()))
        number.chop(suffix().size());
    if (number.trimmed() == textFromValue(value()).trimmed())
        return value();
    return QDoubleSpinBox::valueFromText(text);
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

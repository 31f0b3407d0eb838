// Numeric control of the run-time (see benchnumeric.h).
#include "benchnumeric.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdio>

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

void BenchNumeric::setUnit(const QString &unit)
{
    if (unit == suffix())
        return;
    setWidestUnit(unit);
    setSuffix(unit);
}

void BenchNumeric::setWidestUnit(const QString &unit)
{
    if (fontMetrics().horizontalAdvance(unit) <= fontMetrics().horizontalAdvance(widestUnit_))
        return;
    widestUnit_ = unit;
    updateGeometry();
    fitReadout();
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

void BenchNumeric::setHeldDecimals(int decimals)
{
    if (decimals == QDoubleSpinBox::decimals())
        return;
    setDecimals(decimals);
    lastShown = LastShown{};  // what it held was rounded to the old decimals: the next value is shown anew
    updateGeometry();
    fitReadout();
}

void BenchNumeric::setSignificantDigits(int digits)
{
    significantDigits_ = digits;
    setDecimals(QDoubleSpinBox::decimals());
}

QString BenchNumeric::textFromValue(double value) const
{
    if (significantDigits_ > 0) {
        // Always that many digits, trailing zeros kept (0.06250, -3.010, 1.234e-10), and no bare point.
        char digits[48];
        std::snprintf(digits, sizeof digits, "%#.*g", significantDigits_, value);
        QString text = QString::fromLatin1(digits);
        const int exponent = text.indexOf('e');
        const int end = exponent < 0 ? text.size() : exponent;
        if (end > 0 && text[end - 1] == '.')
            text.remove(end - 1, 1);
        return text.replace('.', locale().decimalPoint());
    }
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

void BenchNumeric::stepBy(int steps)
{
    if (!isReadOnly())
        QDoubleSpinBox::stepBy(steps);
}

void BenchNumeric::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange) {
        if (isReadOnly())
            setButtonSymbols(NoButtons);
        // Screen readers see a readout and an editable numeric through different interfaces: one made
        // before (a panel file sets the caption first) is dropped so the right one is made when asked.
        // Asking makes one when there was none; it is dropped all the same.
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        updateGeometry();
    }
    QDoubleSpinBox::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        fitReadout();
}

bool BenchNumeric::event(QEvent *event)
{
    const bool handled = QDoubleSpinBox::event(event);
    if (event->type() == QEvent::Polish) {  // every property of the panel file is set by now
        declaredMinimumWidth_ = minimumWidth();
        fitReadout();
    }
    // The spin box lays its field out again on these.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::Show ||
        event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        fitEditField();
    return handled;
}

void BenchNumeric::resizeEvent(QResizeEvent *event)
{
    QDoubleSpinBox::resizeEvent(event);
    fitEditField();
}

// The room a line-edit frame takes around its text, as the style draws it on a field of a typical size.
QMargins BenchNumeric::readoutFieldMargins() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = QRect(0, 0, 400, 200);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const QRect field = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return QMargins(field.left(), field.top(), option.rect.right() - field.right(),
                    option.rect.bottom() - field.bottom());
}

void BenchNumeric::fitEditField()
{
    if (isReadOnly() && buttonSymbols() == NoButtons)
        lineEdit()->setGeometry(rect().marginsRemoved(readoutFieldMargins()));
}

// A layout gives a widget its explicit minimum width (a panel file may set one) rather than its
// minimum size hint, so a readout's minimum width is raised to its widest text.
void BenchNumeric::fitReadout()
{
    if (declaredMinimumWidth_ < 0)
        return;
    setMinimumWidth(isReadOnly() ? std::max(declaredMinimumWidth_, sizeHint().width()) : declaredMinimumWidth_);
}

// The texts of the range's ends and, for significant digits, of a value of every decade in range
// down to the smallest step the decimals hold, where the form changes (0.0001234, 1.234e-10). Digits
// are measured as the font's widest digit, since digits differ in width in most fonts.
QString BenchNumeric::widestText() const
{
    QStringList candidates = {textFromValue(minimum()), textFromValue(maximum())};
    if (significantDigits_ > 0) {
        // Decades take the sign of the range's larger end: a readout whose negative values are all of a few
        // digits (dB) and positive ones of every decade (powers) gives its range a short negative end.
        const double sign = -minimum() >= maximum() ? -1.0 : 1.0;
        const double largest = std::max(std::fabs(minimum()), std::fabs(maximum()));
        const double step = std::pow(10.0, -decimals());
        for (double decade = step; decade <= largest; decade *= 10) {
            const double value = sign * std::round(1.23456789012345 * decade / step) * step;
            if (value >= minimum() && value <= maximum())
                candidates.append(textFromValue(value));
        }
    }
    const QFontMetrics metrics = fontMetrics();
    QChar widestDigit = '0';
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(digit);
    QString widest;
    for (QString candidate : candidates) {
        for (QChar &c : candidate)
            if (c.isDigit())
                c = widestDigit;
        const QString unit = metrics.horizontalAdvance(widestUnit_) > metrics.horizontalAdvance(suffix()) ? widestUnit_
                                                                                                      : suffix();
        candidate = prefix() + candidate + unit;
        if (metrics.horizontalAdvance(candidate) > metrics.horizontalAdvance(widest))
            widest = candidate;
    }
    return widest;
}

QSize BenchNumeric::sizeHint() const
{
    ensurePolished();
    // As the spin box computes its own hint, from the widest text instead of the ends of the range.
    const int textWidth = fontMetrics().horizontalAdvance(widestText() + ' ') + 2;  // 2: the text cursor
    const QSize contents(textWidth, lineEdit()->sizeHint().height());
    if (isReadOnly() && buttonSymbols() == NoButtons) {  // framed as a line edit (see fitEditField)
        QStyleOptionFrame option;
        option.initFrom(this);
        option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        const QSize text(textWidth, fontMetrics().height() + 2);  // 2: a line edit's vertical margins
        const QSize lineEdit = style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
        return QSize(text.grownBy(readoutFieldMargins()).width(), lineEdit.height());
    }
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize fitted = style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this);
    return fitted.expandedTo(QDoubleSpinBox::sizeHint());
}

// A readout must show every value whole; an editable numeric may be narrowed, since its text scrolls
// under the user's cursor and a window's minimum size stays small.
QSize BenchNumeric::minimumSizeHint() const
{
    if (isReadOnly() && buttonSymbols() == NoButtons)
        return sizeHint();
    const QSize usual = QDoubleSpinBox::minimumSizeHint();
    return isReadOnly() ? QSize(sizeHint().width(), usual.height()) : usual;
}

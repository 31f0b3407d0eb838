// The numeric control: a spin box that commits its value as an instrument's knob does, on Enter, on
// leaving it after a change and on each arrow step, but not on every keystroke. It may show fewer
// decimals than it holds (property shownDecimals), so an exact value such as a whole-period frequency
// is kept exactly while it reads as a rounded one; committing the shown text unedited keeps the value.
// An indicator may show a number of significant digits instead (property significantDigits), trailing
// zeros kept, for readings that span many decades such as spectrum powers; its room covers a value of every
// decade with the sign of its range's larger end.
// A read-only numeric is a readout: it shows no step buttons, takes no steps, is always wide enough for
// the widest text it can show, and screen readers see it as read-only text (not as an editable value
// with Increase and Decrease actions).
#pragma once

#include <QDoubleSpinBox>
#include <QMargins>
#include <optional>

class BenchNumeric : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(int shownDecimals READ shownDecimals WRITE setShownDecimals)
    Q_PROPERTY(int significantDigits READ significantDigits WRITE setSignificantDigits)
    Q_PROPERTY(QString widestUnit READ widestUnit WRITE setWidestUnit)
public:
    explicit BenchNumeric(QWidget *parent = nullptr);

    // Shows `value` without committing it.
    void showValue(double value);

    int shownDecimals() const { return shownDecimals_; }
    void setShownDecimals(int decimals);
    // The decimals held (and shown, unless fewer are asked to show), changed by the program: a readout keeps
    // the room its widest value then needs.
    void setHeldDecimals(int decimals);
    int significantDigits() const { return significantDigits_; }
    void setSignificantDigits(int digits);
    // A readout whose unit changes (a spectrum's power in dBFS or full scale²) keeps the room its widest
    // unit needs, so its width does not jump with each change.
    void setUnit(const QString &unit);
    // The widest unit it will show (a panel file names it), kept room for from the start.
    QString widestUnit() const { return widestUnit_; }
    void setWidestUnit(const QString &unit);

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;

    // Wide enough for the widest text any value in range can take, in this font and style; a layout
    // never makes a readout narrower.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A readout takes no steps, whoever asks (keys, wheel, screen readers).
    void stepBy(int steps) override;

    // What SetCtrlVal last did here (see control_values.cpp), looked at on every display tick: the value it
    // was given, what that left in the spin box, and a value kept beside a text left as it was.
    struct LastShown {
        std::optional<double> given, held, keptBeside;
    };
    LastShown lastShown;

signals:
    void committed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString widestText() const;
    void fitReadout();
    // A readout is framed as a read-only line edit: its text takes the whole field (styles that put
    // their step buttons beside the text keep their room even without buttons).
    QMargins readoutFieldMargins() const;
    void fitEditField();

    int declaredMinimumWidth_ = -1;  // the panel file's minimum width, known once polished

    int shownDecimals_ = -1;      // -1: as many as it holds
    int significantDigits_ = -1;  // -1: fixed decimals
    QString widestUnit_;          // the widest suffix it has shown
};

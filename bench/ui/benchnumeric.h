// The numeric control: a spin box that commits its value as an instrument's knob does, on Enter, on
// leaving it after a change and on each arrow step, but not on every keystroke.
#pragma once

#include <QDoubleSpinBox>

class BenchNumeric : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit BenchNumeric(QWidget *parent = nullptr);

    // Shows `value` without committing it.
    void showValue(double value);

signals:
    void committed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The ring control: a combo box whose items the program may fill, each with a text value of its own (a
// device name behind its description), and which tells the program each time its list is about to open,
// so the list can be refreshed first. Screen readers are told when the item shown changes.
#pragma once

#include <QComboBox>

class BenchRing : public QComboBox {
    Q_OBJECT
public:
    explicit BenchRing(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void opening();
};

// The ring control (see benchring.h).
#include "benchring.h"

BenchRing::BenchRing(QWidget *parent) : QComboBox(parent) {}

void BenchRing::showPopup()
{
    emit opening();
    QComboBox::showPopup();
}

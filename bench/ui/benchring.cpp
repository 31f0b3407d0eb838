// The ring control (see benchring.h).
#include "benchring.h"

#include <QAccessible>

BenchRing::BenchRing(QWidget *parent) : QComboBox(parent)
{
    // Screen readers read the item shown as the ring's description: tell them when it changes.
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    });
}

void BenchRing::showPopup()
{
    emit opening();
    QComboBox::showPopup();
}

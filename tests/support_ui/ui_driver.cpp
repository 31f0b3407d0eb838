// Control drivers for GUI tests (see ui_driver.h).
#include "ui_driver.h"

#include "ui/uitest.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace uitest {

// Sends input straight to a panel's widgets, looked up by panel and control number, and does
// nothing when the lookup gives null; waiting and delayed actions rest on Qt's event loop.
void click(int panel, int controlNumber)
{
    QWidget *widget = control(panel, controlNumber);
    if (widget)
        QTest::mouseClick(widget, Qt::LeftButton);
}

void typeAndEnter(int panel, int controlNumber, const QString &text)
{
    QWidget *widget = control(panel, controlNumber);
    auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget);
    if (!spinBox)
        return;
    spinBox->setFocus();
    // With the old text selected, the first typed character replaces it instead of being added to
    // it.
    spinBox->selectAll();
    QTest::keyClicks(spinBox, text);
    QTest::keyClick(spinBox, Qt::Key_Return);
}

void pressKey(int panel, int controlNumber, int key)
{
    if (QWidget *widget = control(panel, controlNumber))
        QTest::keyClick(widget, static_cast<Qt::Key>(key));
}

void closeWindow(int panel)
{
    if (QWidget *window = panelWindow(panel))
        window->close();
}

void later(int ms, std::function<void()> action)
{
    // With the application object as context, the action runs in its thread and is dropped if that
    // object goes first.
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(action));
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

}  // namespace uitest

// Control drivers for GUI tests (see ui_driver.h).
#include "ui_driver.h"

#include "uitest.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace uitest {

// Turns panel and control numbers into widgets and sends them Qt test events, doing nothing where
// the widget is not found. Actions that block in a modal dialog need their answer arranged
// beforehand, by a timer that fires inside the dialog's own loop; later and answerFileDialog both
// work this way.
void click(int panel, int controlNumber)
{
    QWidget *widget = control(panel, controlNumber);
    if (widget)
        QTest::mouseClick(widget, Qt::LeftButton);
}

void typeAndEnter(int panel, int controlNumber, const QString &text)
{
    QWidget *widget = control(panel, controlNumber);
    // The cast gives null for a missing control and for one that is not a spin box, so both are
    // left alone.
    auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget);
    if (!spinBox)
        return;
    spinBox->setFocus();
    // With the old text selected, the first typed character replaces it.
    spinBox->selectAll();
    QTest::keyClicks(spinBox, text);
    QTest::keyClick(spinBox, Qt::Key_Return);
}

void pressKey(int panel, int controlNumber, int key)
{
    if (QWidget *widget = control(panel, controlNumber))
        QTest::keyClick(widget, static_cast<Qt::Key>(key));
}

void pressWindowKey(int panel, const QKeySequence &key, QWidget *focused)
{
    QWidget *window = panelWindow(panel);
    if (!window || key.isEmpty())
        return;
    // Qt matches window shortcuts against the active window, so this comes before the key.
    QApplication::setActiveWindow(window);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    else if (QWidget *current = window->focusWidget())
        current->clearFocus();
    QWidget *receiver = focused ? focused : window;
    // Only the first combination of a sequence is sent. Key and modifiers share one integer:
    // Ctrl+S is 0x04000053, split below into 0x53 and 0x04000000.
    const int combined = key[0];
    QTest::keyClick(receiver, static_cast<Qt::Key>(combined & ~Qt::KeyboardModifierMask),
                    static_cast<Qt::KeyboardModifiers>(combined & Qt::KeyboardModifierMask));
}

void closeWindow(int panel)
{
    if (QWidget *window = panelWindow(panel))
        window->close();
}

void later(int ms, std::function<void()> action)
{
    // The application as context drops the action if the application is destroyed first.
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(action));
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

QString answerFileDialog(const std::function<void()> &command, const QString &typed)
{
    QString failure;
    // Keeps a dialog from being answered on every tick. It turns null when that dialog is
    // destroyed, so a new one at the same address still counts as new.
    QPointer<QWidget> answered;
    // The dialogs are modal: they run loops of their own inside `command`, where this timer keeps ticking.
    // Each answer is queued, so that a dialog it opens (the question whether to replace a file) runs its loop
    // outside the timer's handler, which must return for the timer to tick again.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == answered)
            return;
        answered = modal;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            if (!name) {
                // Without a name field the dialog is closed, so that the command can return.
                dialog->reject();
                return;
            }
            name->setText(typed);
            QMetaObject::invokeMethod(name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // A Yes button marks a question to confirm; a box without one is taken as the failure
            // message.
            if (QAbstractButton *replace = box->button(QMessageBox::Yes)) {
                QMetaObject::invokeMethod(replace, &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
            // The text is copied before the box is told to close.
            failure = box->text();
            QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
        }
    });
    poll.start();
    // Returns once its dialogs are done. The handler refers to locals of this function, and the
    // timer, being one too, stops with them.
    command();
    return failure;
}

}  // namespace uitest

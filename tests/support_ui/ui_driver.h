// Drives panel controls in GUI tests the way a user does: clicks, typed values, the window's close
// box, and actions scheduled to run inside the event loops the program starts.
#pragma once

#include <QString>
#include <functional>

class QKeySequence;
class QWidget;

namespace uitest {

// Left click in the middle of a control (buttons, switches).
void click(int panel, int control);
// Selects a numeric's text, types `text` and presses Enter.
void typeAndEnter(int panel, int control, const QString &text);
// Presses a key on the focused control (e.g. Qt::Key_Up on a numeric).
void pressKey(int panel, int control, int key);
// Presses a key on a panel's window, made the active window first, as a user does: the key goes to the
// control that has the focus (`focused`, or none), after the window's shortcuts have had it.
void pressWindowKey(int panel, const QKeySequence &key, QWidget *focused = nullptr);
// Sends a close request to a panel window, as its close box does.
void closeWindow(int panel);
// Runs `action` `ms` milliseconds from now inside whatever event loop runs then.
void later(int ms, std::function<void()> action);
// Serves events until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Runs `command`, which asks for a file in a dialog, and answers as a user does: types `typed` in the
// dialog's name field and presses Enter, confirms replacing a file that exists, and closes the message box
// a failure shows. Returns that message box's text, empty when none appeared.
QString answerFileDialog(const std::function<void()> &command, const QString &typed);

}  // namespace uitest

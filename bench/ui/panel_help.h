// The Help menu of every panel: "Keyboard shortcuts" (a window listing every key the panel answers,
// made from the window's own actions each time it opens), "User guide" (the README, opened with the
// desktop's handler) and "About" (the program's text: versions and licence, see SetAboutText).
//
// Every QAction with a shortcut on a panel's window is listed by the shortcuts window, whoever made it:
// a command added to a panel (by the run-time, a panel file or an instrument) needs only its QAction on
// the window (QWidget::addAction, Qt::WindowShortcut) or on one of its widgets (Qt::WidgetShortcut, listed
// with that widget's caption) and a text saying what it does.
#pragma once

#include <QList>
#include <QString>

class QAction;
class QWidget;

// Adds the Help menu (last in the window's menu bar, when it has one) and its commands' keys.
void addHelpMenu(QWidget *window);

// Every action with a shortcut on the window or on a widget inside it, in the order the window's
// shortcuts window lists them.
QList<QAction *> keyedActions(const QWidget *window);
// A command's text as the shortcuts window shows it (no mnemonic, no trailing ellipsis).
QString commandText(const QAction *action);

// Opens (or brings back) the window's shortcuts window, filled afresh; returns it.
QWidget *showKeyboardShortcuts(QWidget *window);
// Opens the user guide with the desktop's handler; when there is none, or no guide is installed, one line
// on stderr and a note on the window say where the file is (or where it was looked for). Returns the
// note, or null when the guide was opened.
QWidget *openUserGuide(QWidget *window);
// Shows the About note of the window; returns it.
QWidget *showAbout(QWidget *window);

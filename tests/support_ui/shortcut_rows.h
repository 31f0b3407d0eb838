// Reads a panel's keys two ways for the Help tests: the rows its shortcuts window shows (opened by its
// Help command), and the rows every action with a key found on the window should give. A row is
// "key | command | where".
#pragma once

#include <QSet>
#include <QString>

class QWidget;

namespace uitest {

// Opens the window's shortcuts window through Help > Keyboard shortcuts and reads its table.
QSet<QString> shortcutWindowRows(QWidget *window);
// Every QAction with a key on the window, inside it, or on one of its widgets.
QSet<QString> keyedActionRows(const QWidget *window);

}  // namespace uitest

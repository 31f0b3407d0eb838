// Keys of a panel as its shortcuts window lists them and as its actions hold them (see shortcut_rows.h).
#include "shortcut_rows.h"

#include "ui/panel_help.h"

#include <QAction>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace uitest {

// Builds two sets of rows in one text format, so that a test can compare them directly: one read
// from the table the Help command opens, the other put together from the actions themselves. Being
// sets, they ignore order and fold equal rows.
QSet<QString> shortcutWindowRows(QWidget *window)
{
    QSet<QString> rows;
    auto *command = window->findChild<QAction *>("helpKeyboardShortcuts");
    EXPECT_NE(command, nullptr) << window->objectName().toStdString() << " has no Help > Keyboard shortcuts";
    if (!command)
        return rows;
    command->trigger();
    auto *table = window->findChild<QTableWidget *>("keyboardShortcutsTable");
    EXPECT_NE(table, nullptr);
    // EXPECT_NE does not end the function, so the loop checks for a missing table itself.
    for (int row = 0; table && row < table->rowCount(); row++)
        rows << table->item(row, 0)->text() + " | " + table->item(row, 1)->text() + " | " + table->item(row, 2)->text();
    // Equal rows fold in the set: 12 table rows with two alike give 11 here. Without a table, 0
    // against -1 fails as well.
    EXPECT_EQ(rows.size(), table ? table->rowCount() : -1) << "a command listed twice";
    return rows;
}

QSet<QString> keyedActionRows(const QWidget *window)
{
    // An action can be met more than once, as a child and in a widget's list; the set keeps one
    // row.
    QList<QAction *> actions = window->actions() + window->findChildren<QAction *>();
    for (const QWidget *widget : window->findChildren<QWidget *>())
        actions += widget->actions();
    QSet<QString> rows;
    for (const QAction *action : actions) {
        if (action->shortcuts().isEmpty())
            continue;
        QStringList keys;
        for (const QKeySequence &key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        QString where = "Whole window";
        if (action->shortcutContext() == Qt::WidgetShortcut || action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            where = action->associatedWidgets().value(0)->accessibleName();
        rows << keys.join(", ") + " | " + commandText(action) + " | " + where;
    }
    return rows;
}

}  // namespace uitest

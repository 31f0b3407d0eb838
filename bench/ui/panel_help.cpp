// The Help menu of every panel (see panel_help.h).
#include "panel_help.h"

#include "panel_files.h"
#include "userint.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// While this is empty, showAbout falls back to the application's name.
QString aboutText;  // set by the program through SetAboutText

// Makes one command that works with or without a menu: the action is added to the window itself,
// which makes its key act there and lets keyedActions find it, and the menu merely shows it as
// well. The window is the action's parent and so deletes it.
void addHelpCommand(QWidget *window, QMenu *menu, const QString &caption, const QString &name,
                    const QKeySequence &keys, void (*run)(QWidget *))
{
    auto *action = new QAction(caption, window);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // The window is also the connection's context object, so the captured pointer is not used once
    // the window is gone.
    QObject::connect(action, &QAction::triggered, window, [window, run] { run(window); });
    window->addAction(action);
    if (menu)
        menu->addAction(action);
}

// Where a command's key acts: the whole window, or the widget it belongs to (by its caption).
QString placeOf(const QAction *action, const QWidget *window)
{
    if (action->shortcutContext() == Qt::WindowShortcut || action->shortcutContext() == Qt::ApplicationShortcut)
        return "Whole window";
    // The window, menus and menu bars are passed over because they only carry or show the action;
    // the first other widget is the one the key belongs to.
    for (const QWidget *widget : action->associatedWidgets()) {
        if (widget != window && !qobject_cast<const QMenu *>(widget) && !qobject_cast<const QMenuBar *>(widget))
            return widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName();
    }
    return "Whole window";
}

// A note on the window that does not hold up its event loop (the program's ticks go on meanwhile).
QWidget *showNote(QWidget *window, const QString &name, const QString &title, const QString &text)
{
    // Each window keeps one note per name. Closing it only hides it, so a later request finds it
    // here and shows it again instead of stacking a second one.
    auto *note = window->findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly);
    if (!note) {
        note = new QMessageBox(QMessageBox::Information, title, QString(), QMessageBox::Close, window);
        note->setObjectName(name);
        // Set before the first show, since a change of modality has no effect on a visible window.
        note->setWindowModality(Qt::NonModal);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The text is replaced at every call, while the title stays as it was when the note was made.
    note->setText(text);
    note->show();
    note->raise();
    return note;
}

void runKeyboardShortcuts(QWidget *window) { showKeyboardShortcuts(window); }
void runUserGuide(QWidget *window) { openUserGuide(window); }
void runAbout(QWidget *window) { showAbout(window); }

}  // namespace

void SetAboutText(const char *text)
{
    aboutText = QString::fromUtf8(text ? text : "");
}

// Call this once per window, since each call adds another menu and another set of actions. The
// loader calls it after the file menu and the control keys are in place, which puts Help last. A
// window without a layout gets no menu, but its help keys still work.
void addHelpMenu(QWidget *window)
{
    QMenu *menu = nullptr;
    if (QLayout *layout = window->layout()) {
        auto *bar = qobject_cast<QMenuBar *>(layout->menuBar());
        // A bar that is already there is reused, so the menus added earlier stay.
        if (!bar) {
            bar = new QMenuBar(window);
            layout->setMenuBar(bar);
        }
        menu = bar->addMenu("&Help");
    }
    addHelpCommand(window, menu, "&Keyboard shortcuts", "helpKeyboardShortcuts", QKeySequence("Ctrl+F1"),
                   runKeyboardShortcuts);
    addHelpCommand(window, menu, "&User guide", "helpUserGuide", QKeySequence(QKeySequence::HelpContents), runUserGuide);
    if (menu)
        menu->addSeparator();
    // With an empty key sequence, About is reached through the menu alone and keyedActions leaves
    // it out.
    addHelpCommand(window, menu, "&About", "helpAbout", QKeySequence(), runAbout);
}

// Collects in three passes: the window's own actions, those on the widgets inside it, then child
// actions not attached to any widget. The order found is the order of the table's rows.
QList<QAction *> keyedActions(const QWidget *window)
{
    QList<QAction *> found;
    const auto take = [&found](QAction *action) {
        // One action can turn up several times, for instance on the window, in the Help menu and
        // as a child object; it keeps its first place.
        if (!action->shortcuts().isEmpty() && !found.contains(action))
            found.append(action);
    };
    for (QAction *action : window->actions())
        take(action);
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        for (QAction *action : widget->actions())
            take(action);
    }
    for (QAction *action : window->findChildren<QAction *>())
        take(action);
    return found;
}

// For example, "&Save && close..." becomes "Save & close".
QString commandText(const QAction *action)
{
    QString text = action->text();
    text.replace("&&", QChar(0xE000));  // a literal ampersand, kept apart from the mnemonics
    text.remove('&');
    text.replace(QChar(0xE000), '&');
    text.remove(QRegularExpression("(…|\\.\\.\\.)$"));
    return text;
}

// The dialog and its table are built at the first call and found again by object name later; the
// rows are rebuilt at every call, so actions added or removed since then are taken into account.
QWidget *showKeyboardShortcuts(QWidget *window)
{
    auto *shortcuts = window->findChild<QDialog *>("keyboardShortcuts", Qt::FindDirectChildrenOnly);
    QTableWidget *table = nullptr;
    if (!shortcuts) {
        shortcuts = new QDialog(window, Qt::Window);
        shortcuts->setObjectName("keyboardShortcuts");
        shortcuts->setWindowTitle("Keyboard shortcuts: " + window->windowTitle());
        auto *layout = new QVBoxLayout(shortcuts);
        table = new QTableWidget(0, 3, shortcuts);
        table->setObjectName("keyboardShortcutsTable");
        table->setAccessibleName("Keyboard shortcuts");
        table->setHorizontalHeaderLabels({"Key", "Command", "Where"});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table);
        auto *always = new QLabel("Tab and Shift+Tab move between controls; Space or Enter presses the focused "
                                  "button or switch, Space opens the focused list.",
                                  shortcuts);
        always->setWordWrap(true);
        layout->addWidget(always);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, shortcuts);
        // The Close button has the reject role, so its click arrives as rejected. Rejecting hides
        // the dialog without deleting it, which lets the next call find it.
        QObject::connect(buttons, &QDialogButtonBox::rejected, shortcuts, &QDialog::reject);
        layout->addWidget(buttons);
    } else {
        table = shortcuts->findChild<QTableWidget *>("keyboardShortcutsTable");
    }
    const QList<QAction *> actions = keyedActions(window);
    // Rows left over from a longer earlier list are dropped here; in the remaining ones setItem
    // deletes the old item and takes ownership of the new one.
    table->setRowCount(actions.size());
    for (int row = 0; row < actions.size(); row++) {
        QStringList keys;
        for (const QKeySequence &key : actions[row]->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        table->setItem(row, 0, new QTableWidgetItem(keys.join(", ")));
        table->setItem(row, 1, new QTableWidgetItem(commandText(actions[row])));
        table->setItem(row, 2, new QTableWidgetItem(placeOf(actions[row], window)));
    }
    table->resizeColumnsToContents();
    // The size is at least 520 by 360 in each direction: a hint of 400 by 500 gives 520 by 500. It
    // is applied at every opening, so a size the user dragged is not kept.
    shortcuts->resize(shortcuts->sizeHint().expandedTo(QSize(520, 360)));
    shortcuts->show();
    shortcuts->raise();
    return shortcuts;
}

QWidget *openUserGuide(QWidget *window)
{
    const std::string guide = findUserGuide();
    // The empty path is tested first, so the desktop is asked only about a file that was found. A
    // true result means that the request was handed over, not that the guide is on the screen.
    if (!guide.empty() && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(guide))))
        return nullptr;
    QString text;
    if (guide.empty()) {
        QStringList folders;
        for (const std::string &folder : documentationFolders())
            folders << QString::fromStdString(folder);
        text = "the user guide (" + QString(userGuideName) + ") is not installed; it was looked for in " +
               folders.join(" and ") + ".";
    } else {
        text = "no program on this desktop opens the user guide; it is the file " + QString::fromStdString(guide) +
               ", to open with a text editor or a web browser.";
    }
    // The sentence starts in lower case to follow the "bench: " prefix here, and gets its capital
    // afterwards for the note. Both branches above fill the text, so it has a first character.
    std::fprintf(stderr, "bench: %s\n", text.toLocal8Bit().constData());
    text[0] = text[0].toUpper();
    return showNote(window, "userGuideNote", "User guide", text);
}

// The text is read afresh at each call, so a later SetAboutText also reaches a note that already
// exists.
QWidget *showAbout(QWidget *window)
{
    const QString text = aboutText.isEmpty() ? QCoreApplication::applicationName() : aboutText;
    return showNote(window, "aboutNote", "About " + QCoreApplication::applicationName(), text);
}

// The File menu of every panel, its picture as PNG and its readouts as text (see panel_export.h).
#include "panel_export.h"
#include "panel_file_menu.h"

#include "benchgraph.h"
#include "benchnumeric.h"
#include "fisier_sigur.h"
#include "panel_registry.h"
#include "run_state.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The line the last failed save reported, for the message box of the command that ran it.
std::string lastSaveFailure;

// Gives a panel its File menu and does the work of the built-in commands. addFileMenu first finds
// the callbacks the panel file names, then adds them, the picture command and the readouts command
// as actions of the window. LoadPanel calls it before the panel is registered, so each action
// looks up its panel number when it is triggered. The exported functions work from that number and
// turn it back into a window or a control table. SaveWithDialog ties the file prompt, the caller's
// save and the failure message together.
QWidget *windowOf(int panel)
{
    Panel *found = findPanel(panel);
    return found ? found->window.get() : nullptr;
}

// The caption of a control: what screen readers call it (a text indicator's caption is kept apart from
// the accessible name, which also holds its text), else its object name.
QString captionOf(const QWidget *widget)
{
    QString name = widget->property(qobject_cast<const QLabel *>(widget) ? "indicatorCaption" : "accessibleName")
                       .toString();
    // A property that is unset or not there reads as an empty string and also ends up here.
    return name.isEmpty() ? widget->objectName() : name;
}

// The shown texts of a readout, one a line: a read-only numeric's, a text indicator's, each line of a
// graph's marker readout while it shows markers; none for a control that is not a readout.
QStringList readoutLines(const QWidget *widget)
{
    if (auto *numeric = qobject_cast<const BenchNumeric *>(widget))
        return numeric->isReadOnly() ? QStringList(numeric->text()) : QStringList();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return QStringList(label->text().simplified());
    if (auto *graph = qobject_cast<const BenchGraph *>(widget))
        return graph->markerReadout().split('\n', Qt::SkipEmptyParts);
    return QStringList();
}

QAction *addCommand(QWidget *window, QMenu *menu, const QString &caption, const QKeySequence &keys,
                    const std::function<void()> &run)
{
    auto *action = new QAction(caption, window);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, run);
    window->addAction(action);
    if (menu)
        menu->addAction(action);
    return action;
}

// A command a panel file names: in `fileCommands` "Caption=Callback", in `menuCommands` "Menu/Caption=Callback",
// either with "=Keys" after it for a shortcut ("Ctrl+1").
struct NamedCommand {
    QString menu, caption, callbackName;
    QKeySequence keys;
    CtrlCallbackPtr callback = nullptr;
};

bool readCommands(QWidget *window, const char *property, bool inMenus, std::vector<NamedCommand> &commands,
                  std::string &problem)
{
    for (const QString &entry : window->property(property).toStringList()) {
        const QStringList parts = entry.split('=');
        NamedCommand command;
        command.caption = parts.value(0).trimmed();
        if (inMenus) {
            const int slash = command.caption.indexOf('/');
            command.menu = slash > 0 ? command.caption.left(slash).trimmed() : QString();
            command.caption = command.caption.mid(slash + 1).trimmed();
        }
        command.callbackName = parts.value(1).trimmed();
        command.callback = parts.size() >= 2 ? findCallback(command.callbackName) : nullptr;
        if (parts.size() == 3)
            command.keys = QKeySequence(parts[2].trimmed());
        const bool keysRead = parts.size() == 2 || (parts.size() == 3 && !command.keys.isEmpty());
        const std::string named = std::string(inMenus ? "menu" : "file") + " command \"" + entry.toStdString() + "\"";
        if (!command.callback) {
            problem = named + " names no callback the program has";
            return false;
        }
        if (!keysRead || command.caption.isEmpty() || (inMenus && command.menu.isEmpty())) {
            problem = named + " is not " + (inMenus ? "Menu/" : "") + "Caption=Callback, with =Keys after it or not";
            return false;
        }
        commands.push_back(command);
    }
    return true;
}

// The command's action is named for its callback, so it can be found by that name.
void addNamedCommand(QWidget *window, QMenu *menu, const NamedCommand &command)
{
    const CtrlCallbackPtr run = command.callback;
    addCommand(window, menu, command.caption, command.keys, [window, run] {
        if (!quitRequested())
            run(panelOfWindow(window), 0, EVENT_COMMIT, nullptr, 0, 0);
    })->setObjectName(command.callbackName);
}

}  // namespace

bool addFileMenu(QWidget *window, std::string &problem)
{
    std::vector<NamedCommand> fileCommands, menuCommands;
    if (!readCommands(window, "fileCommands", false, fileCommands, problem) ||
        !readCommands(window, "menuCommands", true, menuCommands, problem))
        return false;
    // Without a layout there is nowhere to put a menu bar; the shortcuts still work.
    QMenuBar *bar = nullptr;
    QMenu *menu = nullptr;
    if (QLayout *layout = window->layout()) {
        bar = new QMenuBar(window);
        menu = bar->addMenu("&File");
        layout->setMenuBar(bar);
    }
    for (const NamedCommand &command : fileCommands)
        addNamedCommand(window, menu, command);
    if (menu && !fileCommands.empty())
        menu->addSeparator();
    addCommand(window, menu, "Save &picture as PNG…", QKeySequence("Ctrl+Shift+P"),
               [window] {
                   const int panel = panelOfWindow(window);
                   SaveWithDialog(panel, "Save picture", "PNG pictures (*.png)",
                                  [panel](const char *path) { return SavePanelPicture(panel, path); });
               });
    addCommand(window, menu, "&Copy readouts", QKeySequence("Ctrl+Shift+C"),
               [window] { CopyPanelReadouts(panelOfWindow(window)); });
    // The panel's own menus after File, in the order the file first names them.
    std::vector<std::pair<QString, QMenu *>> menus;
    for (const NamedCommand &command : menuCommands) {
        auto found = std::find_if(menus.begin(), menus.end(), [&](const auto &m) { return m.first == command.menu; });
        if (found == menus.end())
            found = menus.insert(menus.end(), {command.menu, bar ? bar->addMenu(command.menu) : nullptr});
        addNamedCommand(window, found->second, command);
    }
    return true;
}

int SavePanelPicture(int panel, const char *path)
{
    QWidget *window = windowOf(panel);
    if (!window)
        return UIEInvalidPanel;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = window->grab().save(&buffer, "PNG");
    const int saved = encoded ? ScrieFisierSigur(path, png.toStdString()) : -1;
    const int reason = errno;
    if (saved != 0) {
        const std::string what = "the picture of " + window->windowTitle().toStdString();
        ReportSaveFailure(what.c_str(), path ? path : "", encoded ? std::strerror(reason) : "it cannot be encoded as PNG");
        return UIEFileError;
    }
    return 0;
}

std::string PanelReadoutsText(int panel)
{
    Panel *found = findPanel(panel);
    if (!found)
        return std::string();
    QSet<const QWidget *> controls;
    for (const auto &[control, entry] : found->controls)
        if (entry.widget)
            controls.insert(entry.widget);
    // In the order the panel shows them (its file's order: channel 1's group before channel 2's), not by
    // control number.
    QString text = found->window->windowTitle() + '\n';
    for (const QWidget *widget : found->window->findChildren<QWidget *>()) {
        if (!controls.contains(widget))
            continue;
        for (const QString &shown : readoutLines(widget))
            text += captionOf(widget) + ": " + shown + '\n';
    }
    return text.toStdString();
}

int CopyPanelReadouts(int panel)
{
    // Tested here because PanelReadoutsText gives an empty text for an unknown panel, which would
    // wipe the clipboard.
    if (!findPanel(panel))
        return UIEInvalidPanel;
    QApplication::clipboard()->setText(QString::fromStdString(PanelReadoutsText(panel)));
    return 0;
}

int PromptForFile(int panel, int saving, const char *title, const char *filter, std::string *path)
{
    QFileDialog dialog(windowOf(panel), QString::fromUtf8(title ? title : ""), QString(),
                       QString::fromUtf8(filter ? filter : ""));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The extension of the filter chosen ("WAV files (*.wav)": wav), for a name typed without one.
    const auto useExtensionOf = [&dialog](const QString &chosenFilter) {
        dialog.setDefaultSuffix(QRegularExpression("\\*\\.(\\w+)").match(chosenFilter).captured(1));
    };
    if (saving) {
        useExtensionOf(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, useExtensionOf);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    *path = dialog.selectedFiles().first().toLocal8Bit().toStdString();
    return 1;
}

void ShowFileFailure(int panel, const char *text)
{
    QMessageBox::warning(windowOf(panel), "bench", QString::fromUtf8(text ? text : ""));
}

void ReportSaveFailure(const char *what, const char *path, const char *reason)
{
    lastSaveFailure = std::string("cannot save ") + what + " as " + path + ": " + reason;
    std::fprintf(stderr, "bench: %s\n", lastSaveFailure.c_str());
}

void SaveWithDialog(int panel, const char *title, const char *filter, const std::function<int(const char *path)> &save)
{
    std::string path;
    if (!PromptForFile(panel, 1, title, filter, &path))
        return;
    lastSaveFailure.clear();
    if (save(path.c_str()) == 0)
        return;
    if (lastSaveFailure.empty())
        lastSaveFailure = "cannot save " + path;
    QString text = QString::fromLocal8Bit(lastSaveFailure.c_str()) + '.';
    text[0] = text[0].toUpper();
    ShowFileFailure(panel, text.toUtf8().constData());
}

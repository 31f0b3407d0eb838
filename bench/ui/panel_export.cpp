// The File menu of every panel, its picture as PNG and its readouts as text (see panel_export.h).
#include "panel_export.h"
#include "panel_file_menu.h"

#include "benchnumeric.h"
#include "event_loops.h"
#include "panel_registry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QSet>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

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
    return name.isEmpty() ? widget->objectName() : name;
}

// The shown text of a readout, or a null string for a control that is not one.
QString readoutText(const QWidget *widget)
{
    if (auto *numeric = qobject_cast<const BenchNumeric *>(widget))
        return numeric->isReadOnly() ? numeric->text() : QString();
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        const QString shown = label->text().simplified();
        return shown.isNull() ? QString("") : shown;
    }
    return QString();
}

void addCommand(QWidget *window, QMenu *menu, const QString &caption, const QKeySequence &keys,
                const std::function<void()> &run)
{
    auto *action = new QAction(caption, window);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, run);
    window->addAction(action);
    if (menu)
        menu->addAction(action);
}

}  // namespace

bool addFileMenu(QWidget *window, std::string &problem)
{
    std::vector<std::pair<QString, CtrlCallbackPtr>> commands;
    for (const QString &entry : window->property("fileCommands").toStringList()) {
        const int equals = entry.lastIndexOf('=');
        CtrlCallbackPtr callback = equals > 0 ? findCallback(entry.mid(equals + 1).trimmed()) : nullptr;
        if (!callback) {
            problem = "file command \"" + entry.toStdString() + "\" names no callback the program has";
            return false;
        }
        commands.emplace_back(entry.left(equals).trimmed(), callback);
    }
    // Without a layout there is nowhere to put a menu bar; the shortcuts still work.
    QMenu *menu = nullptr;
    if (QLayout *layout = window->layout()) {
        auto *bar = new QMenuBar(window);
        menu = bar->addMenu("&File");
        layout->setMenuBar(bar);
    }
    for (const auto &[caption, callback] : commands) {
        const CtrlCallbackPtr run = callback;
        addCommand(window, menu, caption, QKeySequence(), [window, run] {
            if (!quitRequested())
                run(panelOfWindow(window), 0, EVENT_COMMIT, nullptr, 0, 0);
        });
    }
    if (menu && !commands.empty())
        menu->addSeparator();
    addCommand(window, menu, "Save &picture as PNG…", QKeySequence("Ctrl+Shift+P"),
               [window] {
                   const int panel = panelOfWindow(window);
                   SaveWithDialog(panel, "Save picture", "PNG pictures (*.png)", "The picture",
                                  [panel](const char *path) { return SavePanelPicture(panel, path); });
               });
    addCommand(window, menu, "&Copy readouts", QKeySequence("Ctrl+Shift+C"),
               [window] { CopyPanelReadouts(panelOfWindow(window)); });
    return true;
}

int SavePanelPicture(int panel, const char *path)
{
    QWidget *window = windowOf(panel);
    if (!window)
        return UIEInvalidPanel;
    const QString name = QString::fromLocal8Bit(path ? path : "");
    if (name.isEmpty() || !window->grab().save(name, "PNG")) {
        std::fprintf(stderr, "bench: cannot save the picture of %s as %s\n",
                     window->windowTitle().toLocal8Bit().constData(), name.toLocal8Bit().constData());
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
        const QString shown = readoutText(widget);
        if (!shown.isNull())
            text += captionOf(widget) + ": " + shown + '\n';
    }
    return text.toStdString();
}

int CopyPanelReadouts(int panel)
{
    if (!findPanel(panel))
        return UIEInvalidPanel;
    QApplication::clipboard()->setText(QString::fromStdString(PanelReadoutsText(panel)));
    return 0;
}

int PromptForFile(int panel, int saving, const char *title, const char *filter, std::string *path)
{
    QWidget *window = windowOf(panel);
    const QString caption = QString::fromUtf8(title ? title : "");
    const QString filters = QString::fromUtf8(filter ? filter : "");
    const QString chosen = saving ? QFileDialog::getSaveFileName(window, caption, QString(), filters)
                                  : QFileDialog::getOpenFileName(window, caption, QString(), filters);
    if (chosen.isEmpty())
        return 0;
    *path = chosen.toLocal8Bit().toStdString();
    return 1;
}

void ShowFileFailure(int panel, const char *text)
{
    QMessageBox::warning(windowOf(panel), "bench", QString::fromUtf8(text ? text : ""));
}

void SaveWithDialog(int panel, const char *title, const char *filter, const char *what,
                    const std::function<int(const char *path)> &save)
{
    std::string path;
    if (!PromptForFile(panel, 1, title, filter, &path))
        return;
    if (save(path.c_str()) != 0)
        ShowFileFailure(panel, (std::string(what) + " could not be saved as " + path +
                                ". The terminal's last line says why.")
                                   .c_str());
}

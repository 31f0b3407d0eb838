// The Help menu the run-time gives every panel, on real widgets: last in the menu bar with its three
// commands; the shortcuts window listing every action with a key found on the window, made afresh each
// time it opens (a command added later shows, one removed goes, a widget's own command names its widget);
// the user guide opened with the desktop's handler, or, with none (the headless platform has none), one
// line and a note saying where the file is; About showing the program's text.
#include "ui/panel_help.h"
#include "keys_panel.h"
#include "shortcut_rows.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PanelHelp : public KeysPanel {
protected:
    QAction *helpCommand(const char *name) const { return window->findChild<QAction *>(name); }
};

TEST_F(PanelHelp, HelpMenuComesLastWithItsThreeCommands)
{
    auto *bar = window->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction *help = bar->actions().last();
    EXPECT_EQ(help->text(), "&Help");
    ASSERT_NE(help->menu(), nullptr);
    QStringList commands;
    for (const QAction *action : help->menu()->actions())
        commands << (action->isSeparator() ? "-" : action->text() + " " + action->shortcut().toString());
    EXPECT_EQ(commands, (QStringList{"&Keyboard shortcuts Ctrl+F1", "&User guide F1", "-", "&About "}));
}

TEST_F(PanelHelp, ShortcutsWindowListsEveryActionWithAKeyFoundOnTheWindow)
{
    const QSet<QString> listed = uitest::shortcutWindowRows(window);
    EXPECT_EQ(listed, uitest::keyedActionRows(window));
    for (const char *row : {"Space | Run / Stop | Whole window", "F | Hold 1, Hold 2 | Whole window",
                            "Ctrl+Shift+P | Save picture as PNG | Whole window", "F1 | User guide | Whole window"})
        EXPECT_TRUE(listed.contains(row)) << row;
}

TEST_F(PanelHelp, ShortcutsWindowIsMadeAfreshFromTheActionsEachTimeItOpens)
{
    QWidget *field = uitest::control(panel, 6);
    auto added = std::make_unique<QAction>("Step &up…", field);
    added->setShortcut(QKeySequence("Ctrl+K"));
    added->setShortcutContext(Qt::WidgetShortcut);
    field->addAction(added.get());
    const QSet<QString> withIt = uitest::shortcutWindowRows(window);
    EXPECT_TRUE(withIt.contains("Ctrl+K | Step up | Value")) << "a widget's own command names the widget";
    EXPECT_EQ(withIt, uitest::keyedActionRows(window));

    added.reset();
    const QSet<QString> without = uitest::shortcutWindowRows(window);
    EXPECT_FALSE(without.contains("Ctrl+K | Step up | Value"));
    EXPECT_EQ(without.size(), withIt.size() - 1);
    EXPECT_EQ(window->findChildren<QDialog *>("keyboardShortcuts").size(), 1) << "one shortcuts window per panel";
}

TEST_F(PanelHelp, UserGuideWithNoHandlerSaysWhereTheFileIs)
{
    const QString guide = QDir(QCoreApplication::applicationDirPath()).filePath("doc/README.md");
    ASSERT_TRUE(QFileInfo(guide).isFile()) << "the test's build copies the guide beside it";
    testing::internal::CaptureStderr();
    helpCommand("helpUserGuide")->trigger();
    const std::string printed = testing::internal::GetCapturedStderr();
    auto *note = window->findChild<QMessageBox *>("userGuideNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->isModal()) << "the panel goes on working under it";
    EXPECT_TRUE(note->text().contains(QDir::cleanPath(guide))) << note->text().toStdString();
    EXPECT_NE(printed.find("bench: no program on this desktop opens the user guide; it is the file " +
                           QDir::cleanPath(guide).toStdString()),
              std::string::npos)
        << printed;
}

TEST_F(PanelHelp, UserGuideOpensWithTheDesktopsHandler)
{
    QTextBrowser handler;  // its setSource slot takes the address the desktop would open
    QDesktopServices::setUrlHandler("file", &handler, "setSource");
    helpCommand("helpUserGuide")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(QDir::cleanPath(handler.source().toLocalFile()),
              QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath("doc/README.md")));
    EXPECT_EQ(window->findChild<QMessageBox *>("userGuideNote"), nullptr);
}

TEST_F(PanelHelp, AboutShowsTheProgramsText)
{
    helpCommand("helpAbout")->trigger();
    auto *note = window->findChild<QMessageBox *>("aboutNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QCoreApplication::applicationName()) << "until the program gives its text";
    SetAboutText("bench 9.8.7\nLicence: a test's");
    helpCommand("helpAbout")->trigger();
    EXPECT_EQ(note->text(), "bench 9.8.7\nLicence: a test's");
    EXPECT_TRUE(note->isVisible());
    SetAboutText("");
}

}  // namespace

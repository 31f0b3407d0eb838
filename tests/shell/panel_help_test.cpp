// Help on every real panel: the Help menu last in its menu bar; its shortcuts window listing every action
// with a key found on the window, every key its panel file gives a control among them, and no key given to
// two commands (Qt would run neither); About on the running program giving bench's and the loaded Wavora
// library's versions and the licence.
#include "shell_fixture.h"
#include "shortcut_rows.h"

#include "Wavora.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>
#include <cctype>
#include <map>

namespace {

// The panel files, kept for the cases' names (the fixture takes C strings).
const std::vector<std::string> &panelFileNames()
{
    static const std::vector<std::string> names = panelFiles();
    return names;
}

std::vector<const char *> panelFileParameters()
{
    std::vector<const char *> parameters;
    for (const std::string &name : panelFileNames())
        parameters.push_back(name.c_str());
    return parameters;
}

class PanelHelp : public RealPanelFile {};

TEST_P(PanelHelp, HelpMenuComesLastInTheMenuBar)
{
    ASSERT_NE(window, nullptr);
    auto *bar = window->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr) << GetParam();
    EXPECT_EQ(bar->actions().last()->text(), "&Help") << GetParam();
}

TEST_P(PanelHelp, ShortcutsWindowListsEveryActionWithAKey)
{
    ASSERT_NE(window, nullptr);
    const QSet<QString> listed = uitest::shortcutWindowRows(window);
    EXPECT_EQ(listed, uitest::keyedActionRows(window)) << GetParam();
    QSet<QString> controlKeys;
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        const QString key = control->property("key").toString();
        if (key.isEmpty())
            continue;
        controlKeys << key;
        const QString start = QKeySequence(key).toString(QKeySequence::NativeText) + " | ";
        bool found = false;
        for (const QString &row : listed)
            found = found || (row.startsWith(start) && row.contains(control->accessibleName()));
        EXPECT_TRUE(found) << GetParam() << ": " << control->objectName().toStdString() << " on " << key.toStdString();
    }
    EXPECT_GE(listed.size(), controlKeys.size() + 4) << "the File menu's two and Help's two keys besides the controls'";
}

TEST_P(PanelHelp, NoKeyIsGivenToTwoCommands)
{
    ASSERT_NE(window, nullptr);
    std::map<QString, QString> commandOfKey;
    QList<QAction *> actions = window->actions() + window->findChildren<QAction *>();
    for (const QWidget *widget : window->findChildren<QWidget *>())
        actions += widget->actions();
    for (const QAction *action : actions) {
        for (const QKeySequence &key : action->shortcuts()) {
            const auto [taken, fresh] = commandOfKey.emplace(key.toString(), action->objectName() + action->text());
            EXPECT_TRUE(fresh || taken->second == action->objectName() + action->text())
                << GetParam() << ": " << key.toString().toStdString() << " on " << taken->second.toStdString()
                << " and " << action->text().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelHelp, ::testing::ValuesIn(panelFileParameters()),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(Shell, AboutGivesBothVersionsAndTheLicence)
{
    QString about;
    EXPECT_EQ(runBench({[&] {
                  QWidget *main = uitest::panelWindow(bench);
                  main->findChild<QAction *>("helpAbout")->trigger();
                  if (auto *note = main->findChild<QMessageBox *>("aboutNote"))
                      about = note->text();
              },
                        [] { uitest::click(bench, GENERAL_QUIT); }}),
              0);
    EXPECT_TRUE(about.contains(QString("bench ") + WAVORA_VERSION_STRING)) << about.toStdString();
    EXPECT_TRUE(about.contains(QString("Wavora library ") + wvVersionText())) << about.toStdString();
    EXPECT_TRUE(about.contains("Licence: MIT")) << about.toStdString();
}

}  // namespace

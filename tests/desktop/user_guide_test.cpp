// Help > User guide where no guide is installed beside the program (this test's folder holds none): one
// line on stderr and a note on the panel name the folders where it was looked for.
#include "uitest.h"
#include "ui/userint.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(UserGuide, NotInstalledSaysWhereItWasLookedFor)
{
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
    uitest::setPanelFolder(PROJECT_PANELS);
    const int panel = LoadPanel(0, "general.uir", 1);
    ASSERT_GT(panel, 0);
    QWidget *window = uitest::panelWindow(panel);
    const QString folder = QCoreApplication::applicationDirPath();
    ASSERT_FALSE(QDir(folder).exists("doc/README.md"));

    testing::internal::CaptureStderr();
    window->findChild<QAction *>("helpUserGuide")->trigger();
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string expected = "the user guide (README.md) is not installed; it was looked for in " +
                                 folder.toStdString() + "/doc and " + folder.toStdString() + "/../share/doc/bench.";
    EXPECT_NE(printed.find("bench: " + expected + "\n"), std::string::npos) << printed;
    auto *note = window->findChild<QMessageBox *>("userGuideNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "T" + expected.substr(1));
    uitest::discardPanels();
}

}  // namespace

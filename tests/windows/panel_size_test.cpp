// Every real panel at its minimum size fits a 1280 x 800 screen with room for a title bar (30 pixels)
// and a desktop panel (40 pixels), in the style the environment chooses (QT_STYLE_OVERRIDE: ctest runs
// these cases in Fusion, Windows, Adwaita and Adwaita-Dark, the styles Debian ships for Qt 5).
#include "uitest.h"
#include "ui/userint.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr int screenWidth = 1280, screenHeight = 800, titleBar = 30, desktopPanel = 40;

const char *const panelFiles[] = {"general.uir", "generator.uir", "analizor.uir", "osciloscop.uir",
                                  "MA.uir",      "MF_MP.uir",     "MIA.uir",      "calibrare.uir"};

class PanelSize : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        const char *chosen = std::getenv("QT_STYLE_OVERRIDE");
        if (chosen && *chosen) {
            if (!QStyleFactory::keys().contains(chosen, Qt::CaseInsensitive))
                GTEST_SKIP() << "the style " << chosen << " is not installed";
            ASSERT_EQ(QApplication::style()->objectName().toLower(), QString(chosen).toLower());
        }
    }
    void TearDown() override { uitest::discardPanels(); }
};

TEST_P(PanelSize, MinimumSizeFitsA1280By800ScreenWithATitleBarAndADesktopPanel)
{
    const int panel = LoadPanel(0, GetParam(), 1);
    ASSERT_GT(panel, 0);
    QWidget *window = uitest::panelWindow(panel);
    DisplayPanel(panel);
    QApplication::processEvents();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const std::string style = QApplication::style()->objectName().toStdString();
    EXPECT_LE(minimum.width(), screenWidth) << GetParam() << " in " << style;
    EXPECT_LE(minimum.height(), screenHeight - titleBar - desktopPanel) << GetParam() << " in " << style;
    HidePanel(panel);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelSize, ::testing::ValuesIn(panelFiles),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             const std::string name = info.param;
                             return name == "MF_MP.uir" ? std::string("MF_MP") : name.substr(0, name.find('.'));
                         });

}  // namespace

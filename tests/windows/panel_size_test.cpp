// Every real panel at its minimum size fits a 1280 x 800 screen with room for a title bar (30 pixels)
// and a desktop panel (40 pixels), in the style the environment chooses (QT_STYLE_OVERRIDE: ctest runs
// these cases in Fusion, Windows, Adwaita and Adwaita-Dark, the styles Debian ships for Qt 5); the parts a
// panel shows only when asked (the analyser's spectrograms) take their room from the rest, so showing them
// leaves the minimum as it was.
#include "analizor.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int screenWidth = 1280, screenHeight = 800, titleBar = 30, desktopPanel = 40;

struct PanelCase {
    const char *name;
    const char *file;
    std::vector<int> shown;  // controls hidden at load made visible, as the program shows them
};

const PanelCase panelCases[] = {
    {"general", "general.uir", {}},
    {"generator", "generator.uir", {}},
    {"analizor", "analizor.uir", {}},
    {"analizorWithSpectrograms", "analizor.uir", {ANALIZOR_VEDERE_SPECTROGRAMA_CANAL1, ANALIZOR_VEDERE_SPECTROGRAMA_CANAL2}},
    {"osciloscop", "osciloscop.uir", {}},
    {"MA", "MA.uir", {}},
    {"MF_MP", "MF_MP.uir", {}},
    {"MIA", "MIA.uir", {}},
    {"calibrare", "calibrare.uir", {}},
};

void PrintTo(const PanelCase &panelCase, std::ostream *out) { *out << panelCase.name; }

class PanelSize : public ::testing::TestWithParam<PanelCase> {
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
    const PanelCase &panelCase = GetParam();
    const int panel = LoadPanel(0, panelCase.file, 1);
    ASSERT_GT(panel, 0);
    QWidget *window = uitest::panelWindow(panel);
    DisplayPanel(panel);
    QApplication::processEvents();
    const QSize atLoad = window->minimumSizeHint().expandedTo(window->minimumSize());
    for (int control : panelCase.shown)
        ASSERT_EQ(SetCtrlAttribute(panel, control, ATTR_VISIBLE, 1), 0);
    QApplication::processEvents();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const std::string style = QApplication::style()->objectName().toStdString();
    EXPECT_LE(minimum.width(), screenWidth) << panelCase.name << " in " << style;
    EXPECT_LE(minimum.height(), screenHeight - titleBar - desktopPanel) << panelCase.name << " in " << style;
    // What a panel shows when asked shares the room of what it shows at load: its minimum stays as it was.
    EXPECT_EQ(minimum.width(), atLoad.width()) << panelCase.name << " in " << style;
    EXPECT_EQ(minimum.height(), atLoad.height()) << panelCase.name << " in " << style;
    HidePanel(panel);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelSize, ::testing::ValuesIn(panelCases),
                         [](const ::testing::TestParamInfo<PanelCase> &info) { return std::string(info.param.name); });

}  // namespace

// Where panel windows open and come back on a real X server, with or without a window manager: an
// instrument beside the main panel, frames included, wholly on the screen and clear of the instruments
// already shown where there is room; a window's kept place and size restored where the user left it.
#include "uitest.h"
#include "ui/userint.h"
#include "ui_driver.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>

void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.width() << "x" << rect.height() << "+" << rect.x() << "+" << rect.y();
}

namespace {

// A panel window's frame as the window system has it now (its client area and the frame's margins).
QRect frameOf(int panel)
{
    QWidget *window = uitest::panelWindow(panel);
    QWindow *handle = window->windowHandle();
    return window->geometry().marginsAdded(handle ? handle->frameMargins() : QMargins());
}

const char *const instrumentFiles[] = {"generator.uir", "analizor.uir", "osciloscop.uir", "MA.uir", "MF_MP.uir",
                                       "MIA.uir"};

// Serves events until the panel's window is shown, exposed, framed by the window manager where there is
// one, and its frame has stayed put for a while (a window manager frames, places and decorates a window
// after it is mapped).
bool shownAndSettled(int panel)
{
    QWidget *window = uitest::panelWindow(panel);
    QRect last;
    int steady = 0;
    return uitest::waitUntil([&] {
        const QRect now = frameOf(panel);
        const bool exposed = window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
#ifdef WINDOW_MANAGER
        const bool framed = exposed && window->windowHandle()->frameMargins().top() > 0;
#else
        const bool framed = exposed;
#endif
        steady = framed && now == last ? steady + 1 : 0;
        last = now;
        return steady >= 20;
    }, 20000);  // a loaded machine runs many X servers at once
}

int showPanel(const char *file)
{
    const int panel = LoadPanel(0, file, 1);
    if (panel > 0) {
        DisplayPanel(panel);
        EXPECT_TRUE(shownAndSettled(panel)) << file;
    }
    return panel;
}

QRect availableArea()
{
    return QApplication::primaryScreen()->availableGeometry();
}

class WindowPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainPanel = showPanel("general.uir");
        ASSERT_EQ(mainPanel, 1);
        // A window manager frames it after it is shown, and the frame is then put at the screen's corner.
        ASSERT_TRUE(uitest::waitUntil([this] { return frameOf(mainPanel).topLeft() == availableArea().topLeft(); }, 20000))
            << ::testing::PrintToString(frameOf(mainPanel));
        ASSERT_TRUE(shownAndSettled(mainPanel));
    }
    void TearDown() override { uitest::discardPanels(); }


    int mainPanel = 0;
};

class InstrumentWindow : public WindowPlace, public ::testing::WithParamInterface<const char *> {};

TEST_P(InstrumentWindow, OpensBesideTheMainPanelWhollyOnTheScreenFramesIncluded)
{
    const int panel = showPanel(GetParam());
    ASSERT_GT(panel, 0);
    QWidget *window = uitest::panelWindow(panel);
    EXPECT_FALSE(frameOf(panel).intersects(frameOf(mainPanel)))
        << ::testing::PrintToString(frameOf(panel)) << " on the main panel's " << ::testing::PrintToString(frameOf(mainPanel));
    EXPECT_TRUE(availableArea().contains(frameOf(panel)))
        << ::testing::PrintToString(frameOf(panel)) << " off " << ::testing::PrintToString(availableArea());
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_GE(window->width(), minimum.width());
    EXPECT_GE(window->height(), minimum.height());
}

INSTANTIATE_TEST_SUITE_P(Panels, InstrumentWindow, ::testing::ValuesIn(instrumentFiles),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             const std::string name = info.param;
                             return name == "MF_MP.uir" ? std::string("MF_MP") : name.substr(0, name.find('.'));
                         });

// The oscilloscope takes the room beside the main panel; the MIA panel, opened while it is shown, fits
// beneath it and opens there, on top of neither.
TEST_F(WindowPlace, AnInstrumentOpensClearOfTheOnesShownWhereThereIsRoom)
{
    const int oscilloscope = showPanel("osciloscop.uir");
    const int mia = showPanel("MIA.uir");
    ASSERT_GT(oscilloscope, 0);
    ASSERT_GT(mia, 0);
    EXPECT_FALSE(frameOf(mia).intersects(frameOf(mainPanel))) << ::testing::PrintToString(frameOf(mia));
    EXPECT_FALSE(frameOf(mia).intersects(frameOf(oscilloscope)))
        << ::testing::PrintToString(frameOf(mia)) << " on " << ::testing::PrintToString(frameOf(oscilloscope));
    EXPECT_TRUE(availableArea().contains(frameOf(mia))) << ::testing::PrintToString(frameOf(mia));
}

struct KeptPlace {
    const char *name;
    bool atTheTop;  // else at the bottom; either way down to the screen's bottom edge
};

void PrintTo(const KeptPlace &place, std::ostream *out) { *out << place.name; }

class KeptWindowPlace : public WindowPlace, public ::testing::WithParamInterface<KeptPlace> {};

// The user moves and resizes the generator, its frame reaching the screen's bottom edge, and closes it;
// in the next run it comes back at that very place and size, its bottom row on the screen.
TEST_P(KeptWindowPlace, ComesBackAsTheUserLeftIt)
{
    int generator = showPanel("generator.uir");
    ASSERT_GT(generator, 0);
    QWidget *window = uitest::panelWindow(generator);
    const QSize decorations = frameOf(generator).size() - window->size();
    const QRect area = availableArea();
    QSize size = window->minimumSizeHint().expandedTo(window->minimumSize()) + QSize(10, 6);
    if (GetParam().atTheTop)
        size.setHeight(area.height() - decorations.height());
    const QPoint place(area.right() + 1 - size.width() - decorations.width() - 30,
                       area.bottom() + 1 - size.height() - decorations.height());
    window->resize(size);
    window->move(place);
    ASSERT_TRUE(uitest::waitUntil([&] { return frameOf(generator).topLeft() == place && window->size() == size; }))
        << ::testing::PrintToString(frameOf(generator));
    ASSERT_TRUE(shownAndSettled(generator));
    const QRect left = frameOf(generator);
    HidePanel(generator);
    uitest::discardPanels();  // a new run
    uitest::forgetSettings();

    ASSERT_EQ(showPanel("general.uir"), mainPanel);
    ASSERT_TRUE(uitest::waitUntil([this] { return frameOf(mainPanel).topLeft() == availableArea().topLeft(); }, 20000));
    generator = showPanel("generator.uir");
    ASSERT_GT(generator, 0);
    EXPECT_EQ(frameOf(generator), left);
    EXPECT_EQ(uitest::panelWindow(generator)->size(), size);
    EXPECT_TRUE(area.contains(frameOf(generator))) << ::testing::PrintToString(frameOf(generator));
}

INSTANTIATE_TEST_SUITE_P(Places, KeptWindowPlace,
                         ::testing::Values(KeptPlace{"AtTheTopAsTallAsTheScreen", true}, KeptPlace{"AtTheBottom", false}),
                         [](const ::testing::TestParamInfo<KeptPlace> &info) { return std::string(info.param.name); });

}  // namespace

// A window geometry kept in the settings file comes back onto a screen there now: as it was where it lies
// on the screen, bounded to the screen (never below the window's minimum) and moved onto it where it is
// larger or partly off it, and not at all where its top left corner is off every screen (before, a huge
// kept window was restored as it was and crashed its first painting).
#include "uitest.h"
#include "ui/userint.h"

#include <QApplication>
#include <QDataStream>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>

namespace {

enum class Comes { asKept, ontoTheScreen, toItsFirstPlace };

struct KeptGeometryCase {
    const char *name;
    const char *file;  // the MIA panel fits the headless screen (800 x 600); the generator has group boxes
    QRect kept;        // the frame's top left corner and the client area's size
    Comes comes;
};

void PrintTo(const KeptGeometryCase &keptCase, std::ostream *out) { *out << keptCase.name; }

// The frame margins the platform gives a shown window.
QMargins frameMargins()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    const QMargins margins = window.windowHandle()->frameMargins();
    window.hide();
    return margins;
}

// The settings as QWidget::saveGeometry leaves them (its format 3.0) for a window of that frame place and
// client size, the frame with the platform's margins.
void keepGeometry(const char *file, const QRect &kept)
{
    const QMargins margins = frameMargins();
    const QRect frame(kept.topLeft(), kept.size().grownBy(margins));
    const QRect client = frame.marginsRemoved(margins);
    QByteArray saved;
    QDataStream stream(&saved, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    const QRect screen = QApplication::primaryScreen()->geometry();
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << client << qint32(0) << quint8(0) << quint8(0)
           << qint32(screen.width()) << client;
    QSettings(QString::fromStdString(uitest::settingsFile()), QSettings::IniFormat)
        .setValue(QString(file) + "/windowGeometry", saved);
}

class KeptGeometry : public ::testing::TestWithParam<KeptGeometryCase> {
protected:
    void TearDown() override { uitest::discardPanels(); }

    // Shows the main panel and the case's panel, as a run of the program does, and paints the latter.
    QWidget *showPanel()
    {
        uitest::forgetSettings();
        const int mainPanel = LoadPanel(0, "general.uir", 1);
        EXPECT_EQ(mainPanel, 1);
        DisplayPanel(mainPanel);
        const int panel = LoadPanel(0, GetParam().file, 1);
        EXPECT_GT(panel, 0);
        DisplayPanel(panel);
        QWidget *window = uitest::panelWindow(panel);
        EXPECT_FALSE(window->grab().isNull());
        return window;
    }
};

TEST_P(KeptGeometry, ComesBackOntoTheScreen)
{
    const QRect first = showPanel()->geometry();
    uitest::discardPanels();
    keepGeometry(GetParam().file, GetParam().kept);

    QWidget *window = showPanel();
    const QRect area = window->screen()->availableGeometry();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QRect frame = window->frameGeometry();
    switch (GetParam().comes) {
    case Comes::asKept:
        EXPECT_EQ(frame.topLeft(), GetParam().kept.topLeft());
        EXPECT_EQ(window->size(), GetParam().kept.size());
        break;
    case Comes::toItsFirstPlace:
        EXPECT_EQ(window->geometry(), first);
        break;
    case Comes::ontoTheScreen:
        EXPECT_TRUE(area.contains(frame.topLeft()));
        EXPECT_LE(window->width(), std::max(area.width(), minimum.width()));
        EXPECT_LE(window->height(), std::max(area.height(), minimum.height()));
        if (minimum.width() < area.width() && minimum.height() < area.height()) {
            EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                              << frame.height();
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, KeptGeometry,
    ::testing::Values(
        KeptGeometryCase{"OnTheScreen", "MIA.uir", QRect(10, 30, 700, 160), Comes::asKept},
        KeptGeometryCase{"AtTheScreensTopLeft", "MIA.uir", QRect(0, 0, 700, 160), Comes::asKept},
        KeptGeometryCase{"PartlyOffTheScreensRightEdge", "MIA.uir", QRect(500, 100, 700, 160), Comes::ontoTheScreen},
        KeptGeometryCase{"LargerThanTheScreen", "MIA.uir", QRect(0, 0, 29999, 29999), Comes::ontoTheScreen},
        KeptGeometryCase{"LargerThanTheScreenWithGroupBoxes", "generator.uir", QRect(0, 0, 29999, 29999),
                         Comes::ontoTheScreen},
        KeptGeometryCase{"FarLargerThanTheScreen", "generator.uir", QRect(0, 0, 1000000, 1000000), Comes::ontoTheScreen},
        KeptGeometryCase{"OffTheScreen", "MIA.uir", QRect(40000, 40000, 700, 160), Comes::toItsFirstPlace},
        KeptGeometryCase{"CornerOffTheScreensLeftEdge", "MIA.uir", QRect(-300, 100, 700, 160), Comes::toItsFirstPlace}),
    [](const ::testing::TestParamInfo<KeptGeometryCase> &info) { return std::string(info.param.name); });

}  // namespace

// Text indicators and the group boxes around them on real widgets: a readout whose text changes on every
// tick keeps its room, so its panel is not laid out again and nothing beside it moves, yet every text it
// is given shows whole (a longer one, or any after a font change, gets the room it needs); and a group box
// repainted in parts beneath such a readout looks exactly as one drawn afresh, in each style, after
// anything that changes its look.
#include "uitest.h"
#include "ui/userint.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int INDICATORS_STATE = 1;
constexpr int INDICATORS_MEASUREMENTS = 2;
constexpr int INDICATORS_CLOSE = 3;

// Counts the layout requests a window receives.
class LayoutRequests : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            count++;
        return false;
    }
    int count = 0;
};

std::string measurements(double frequency, double peakToPeak)
{
    char text[96];
    std::snprintf(text, sizeof text, "f %.2f Hz  T %.4f ms\nVpp %.3f FS", frequency, 1000.0 / frequency, peakToPeak);
    return text;
}

class TextIndicators : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        uitest::setPanelFolder(UI_TEST_PANELS);
        panel = LoadPanel(0, "text_indicators.uir", 1);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        QApplication::processEvents();
    }
    void TearDown() override { uitest::discardPanels(); }

    QLabel *label(int control) const { return qobject_cast<QLabel *>(uitest::control(panel, control)); }

    // Shows a text and lets the panel handle what it asked for (a layout, then the window's new size).
    void show(int control, const std::string &text) const
    {
        ASSERT_EQ(SetCtrlVal(panel, control, text.c_str()), 0);
        for (int pass = 0; pass < 3; pass++)
            QApplication::processEvents();
    }

    // True when the label's contents hold its whole text.
    static bool showsWhole(const QLabel *shown)
    {
        const QSize needed = shown->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, shown->text()).size();
        return shown->contentsRect().width() >= needed.width() && shown->contentsRect().height() >= needed.height();
    }

    std::map<QWidget *, QRect> geometries() const
    {
        std::map<QWidget *, QRect> placed;
        for (QWidget *child : uitest::panelWindow(panel)->findChildren<QWidget *>())
            placed[child] = child->geometry();
        return placed;
    }

    int panel = 0;
};

TEST_F(TextIndicators, ANumberChangingOnEveryTickLeavesThePanelAsItWas)
{
    show(INDICATORS_MEASUREMENTS, measurements(1000.0, 0.5));
    const auto before = geometries();
    LayoutRequests requests;
    uitest::panelWindow(panel)->installEventFilter(&requests);
    for (int tick = 1; tick <= 20; tick++) {
        show(INDICATORS_MEASUREMENTS, measurements(1000.0 + tick * 0.37, 0.5 - tick * 0.011));
        ASSERT_TRUE(showsWhole(label(INDICATORS_MEASUREMENTS))) << tick;
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(geometries(), before);
    EXPECT_EQ(label(INDICATORS_MEASUREMENTS)->text().toStdString(), measurements(1000.0 + 20 * 0.37, 0.5 - 20 * 0.011));
}

TEST_F(TextIndicators, ALongerTextGetsItsRoomAndKeepsItWhenItShortensAgain)
{
    QLabel *state = label(INDICATORS_STATE);
    show(INDICATORS_STATE, "Off");
    const QSize small = state->size();
    show(INDICATORS_STATE, "Waiting for a trigger\non channel 2");
    EXPECT_TRUE(showsWhole(state));
    EXPECT_GT(state->width(), small.width());
    EXPECT_GT(state->height(), small.height());
    const QSize large = state->size();
    const int closeTop = uitest::control(panel, INDICATORS_CLOSE)->y();
    show(INDICATORS_STATE, "Off");
    EXPECT_EQ(state->size(), large);  // the room stays: the panel does not jump back and forth
    EXPECT_EQ(uitest::control(panel, INDICATORS_CLOSE)->y(), closeTop);
}

TEST_F(TextIndicators, AfterAFontChangeEveryTextShowsWhole)
{
    QLabel *measured = label(INDICATORS_MEASUREMENTS);
    show(INDICATORS_MEASUREMENTS, measurements(1000.0, 0.5));
    QFont larger = uitest::panelWindow(panel)->font();
    larger.setPointSizeF(larger.pointSizeF() * 2.0);
    uitest::panelWindow(panel)->setFont(larger);
    QApplication::processEvents();
    EXPECT_TRUE(showsWhole(measured)) << "the old text, in the new font";
    show(INDICATORS_MEASUREMENTS, measurements(21533.2, 1.2));
    EXPECT_TRUE(showsWhole(measured)) << "a new text, in the new font";
}

TEST_F(TextIndicators, RichTextKeepsTheLabelsOwnSize)
{
    QLabel *state = label(INDICATORS_STATE);
    show(INDICATORS_STATE, "Waiting for a trigger\non channel 2");
    show(INDICATORS_STATE, "<b>On</b>");
    EXPECT_EQ(state->minimumSize(), QSize(0, 0));
    EXPECT_LT(state->height(), 2 * state->fontMetrics().lineSpacing());
}

// A part of a group box as it is painted on its window.
QImage paintedPart(QWidget *box, const QRect &part)
{
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(box->palette().color(QPalette::Window));
    box->render(&image, QPoint(), QRegion(part), QWidget::DrawWindowBackground);
    return image;
}

// The largest difference of any colour channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); y++) {
        for (int x = 0; x < a.width(); x++) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

class GroupBoxParts : public TextIndicators, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        TextIndicators::SetUp();
        style.reset(QStyleFactory::create(GetParam()));
        ASSERT_NE(style, nullptr);
        box = uitest::panelWindow(panel)->findChild<QGroupBox *>("groupMeasurements");
        ASSERT_NE(box, nullptr);
        box->setStyle(style.get());
        drawnAfresh.setStyle(style.get());
    }
    void TearDown() override
    {
        drawnAfresh.setStyle(nullptr);
        if (box)
            box->setStyle(nullptr);
        TextIndicators::TearDown();
    }

    // The same part of the box and of a plain group box made like it now, each painted twice: alike but
    // for the rounding of colours blended twice (at most 1 of 255).
    void expectLikeDrawnAfresh(const char *after)
    {
        drawnAfresh.setTitle(box->title());
        drawnAfresh.setFont(box->font());
        drawnAfresh.setPalette(box->palette());
        drawnAfresh.setEnabled(box->isEnabled());
        drawnAfresh.resize(box->size());
        // The start of the title, and the far corner of the frame.
        const QRect parts[] = {QRect(0, 0, 40, 24), QRect(box->width() - 24, box->height() - 24, 24, 24)};
        for (const QRect &part : parts) {
            for (int time = 0; time < 2; time++)
                EXPECT_LE(largestDifference(paintedPart(box, part), paintedPart(&drawnAfresh, part)), 1)
                    << GetParam() << ", after " << after << ", part at " << part.x() << "," << part.y()
                    << " painted " << time + 1 << " times";
        }
    }

    std::unique_ptr<QStyle> style;
    QGroupBox *box = nullptr;
    QGroupBox drawnAfresh;
};

TEST_P(GroupBoxParts, APartPaintedAgainLooksAsDrawnAfresh)
{
    expectLikeDrawnAfresh("loading");
    box->setTitle("Channel 2, a much longer title");
    expectLikeDrawnAfresh("a new title");
    QPalette darker = box->palette();
    darker.setColor(QPalette::Window, QColor(90, 90, 110));
    darker.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(darker);
    expectLikeDrawnAfresh("a new palette");
    box->setEnabled(false);
    expectLikeDrawnAfresh("dimming");
    box->setEnabled(true);
    uitest::panelWindow(panel)->resize(uitest::panelWindow(panel)->size() + QSize(40, 30));
    QApplication::processEvents();
    expectLikeDrawnAfresh("a resize");
}

INSTANTIATE_TEST_SUITE_P(Styles, GroupBoxParts, ::testing::Values("Fusion", "Windows"));

}  // namespace

// Readouts (read-only numerics) on real widgets: screen readers see read-only text with its caption
// and shown value, no Increase or Decrease action, while editable numerics stay spin boxes; no step
// buttons or steps; and every value a readout can show fits in it at the window's minimum size, in
// each style and with a large font.
#include "uitest.h"
#include "ui/userint.h"

#include <QAccessible>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int READOUTS_POWER = 1;
constexpr int READOUTS_FREQUENCY = 2;
constexpr int READOUTS_SETTING = 3;

QAccessibleInterface *accessibleOf(int panel, int control)
{
    return QAccessible::queryAccessibleInterface(uitest::control(panel, control));
}

class Readouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        uitest::setPanelFolder(UI_TEST_PANELS);
        panel = LoadPanel(0, "readouts.uir", 1);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
    }
    void TearDown() override { uitest::discardPanels(); }

    QDoubleSpinBox *numeric(int control) const
    {
        return qobject_cast<QDoubleSpinBox *>(uitest::control(panel, control));
    }

    int panel = 0;
};

TEST_F(Readouts, ScreenReadersSeeReadOnlyTextWithItsCaptionAndShownValue)
{
    SetCtrlVal(panel, READOUTS_FREQUENCY, 1012.06);
    for (int control : {READOUTS_POWER, READOUTS_FREQUENCY}) {
        QAccessibleInterface *readout = accessibleOf(panel, control);
        ASSERT_NE(readout, nullptr);
        EXPECT_EQ(readout->role(), QAccessible::EditableText) << control;
        EXPECT_TRUE(readout->state().readOnly) << control;
        EXPECT_FALSE(readout->state().editable) << control;
        EXPECT_EQ(readout->valueInterface(), nullptr) << control;
        QAccessibleActionInterface *actions = readout->actionInterface();
        if (actions) {
            EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction())) << control;
            EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::decreaseAction())) << control;
        }
        EXPECT_EQ(readout->childCount(), 0) << control;
    }
    QAccessibleInterface *frequency = accessibleOf(panel, READOUTS_FREQUENCY);
    EXPECT_EQ(frequency->text(QAccessible::Name), "Measured frequency");
    EXPECT_EQ(frequency->text(QAccessible::Value), "1012.06 Hz");
    ASSERT_NE(frequency->textInterface(), nullptr);
    EXPECT_EQ(frequency->textInterface()->text(0, frequency->textInterface()->characterCount()), "1012.06 Hz");
}

TEST_F(Readouts, EditableNumericsStaySpinBoxes)
{
    QAccessibleInterface *setting = accessibleOf(panel, READOUTS_SETTING);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->role(), QAccessible::SpinBox);
    EXPECT_FALSE(setting->state().readOnly);
    EXPECT_NE(setting->valueInterface(), nullptr);
    EXPECT_EQ(numeric(READOUTS_SETTING)->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
}

TEST_F(Readouts, ShowNoStepButtonsAndTakeNoSteps)
{
    QDoubleSpinBox *power = numeric(READOUTS_POWER);  // the file gives it no buttonSymbols
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->buttonSymbols(), QAbstractSpinBox::NoButtons);
    SetCtrlVal(panel, READOUTS_POWER, 0.5);
    power->setFocus();
    QTest::keyClick(power, Qt::Key_Up);
    power->stepBy(1);
    EXPECT_DOUBLE_EQ(power->value(), 0.5);
}

// Counts the paints of a widget and its children (a spin box's text is its line edit's).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            paints++;
        return false;
    }
};

// What a readout holds after a value is shown, and whether it had to be redrawn: rounded to its
// decimals and bounded by its range, as a spin box holds values; given again the value it was last given
// (instruments show every readout on every display tick), or a value it shows with the same text, it is
// not redrawn.
struct ShownAgain {
    double value;
    double held;
    bool redrawn;
};

TEST_F(Readouts, AreRedrawnOnlyWhenTheValueTheyHoldChanges)
{
    QWidget *window = uitest::panelWindow(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QDoubleSpinBox *frequency = numeric(READOUTS_FREQUENCY);  // 2 decimals, 0 to 100000
    SetCtrlVal(panel, READOUTS_FREQUENCY, 1000.0);
    QApplication::processEvents();
    const ShownAgain steps[] = {{1000.0, 1000.0, false}, {1000.004, 1000.0, false}, {1000.01, 1000.01, true},
                                {1000.01, 1000.01, false}, {200000, 100000, true}, {200000, 100000, false},
                                {-5, 0, true},            {-5, 0, false}};
    for (const ShownAgain &step : steps) {
        PaintCounter counter(frequency);
        SetCtrlVal(panel, READOUTS_FREQUENCY, step.value);
        QApplication::processEvents();
        QApplication::processEvents();
        double held = -1;
        GetCtrlVal(panel, READOUTS_FREQUENCY, &held);
        EXPECT_DOUBLE_EQ(held, step.held) << step.value;
        EXPECT_EQ(counter.paints > 0, step.redrawn) << step.value;
    }
    // A value changed in between (a user's edit) is replaced by the one given again.
    frequency->setValue(50);
    SetCtrlVal(panel, READOUTS_FREQUENCY, -5.0);
    double again = -1;
    GetCtrlVal(panel, READOUTS_FREQUENCY, &again);
    EXPECT_DOUBLE_EQ(again, 0);
    // Beyond the digits shown, a readout still holds each new value.
    SetCtrlVal(panel, READOUTS_POWER, 0.0012341);
    SetCtrlVal(panel, READOUTS_POWER, 0.0012342);
    double power = 0;
    GetCtrlVal(panel, READOUTS_POWER, &power);
    EXPECT_DOUBLE_EQ(power, 0.0012342);
}

// The widest texts of each readout: range ends, a power of many decades, the smallest one its
// decimals hold.
struct ReadoutValue {
    int control;
    double value;
};

class ReadoutWidth : public Readouts, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        previousStyle = QApplication::style()->objectName();
        QApplication::setStyle(QStyleFactory::create(GetParam()));
        Readouts::SetUp();
    }
    void TearDown() override
    {
        Readouts::TearDown();
        QApplication::setStyle(QStyleFactory::create(previousStyle));
    }
    QString previousStyle;
};

TEST_P(ReadoutWidth, EveryValueFitsAtTheWindowsMinimumSizeWithALargeFont)
{
    QWidget *window = uitest::panelWindow(panel);
    QFont large = window->font();
    large.setPointSize(24);
    window->setFont(large);
    window->resize(window->minimumSizeHint());
    QApplication::processEvents();
    const ReadoutValue values[] = {{READOUTS_POWER, 5.142e-10}, {READOUTS_POWER, -8.888e-15},
                                   {READOUTS_POWER, -1000},     {READOUTS_POWER, -0.0001234},
                                   {READOUTS_FREQUENCY, 99999.99}, {READOUTS_FREQUENCY, 100000}};
    for (const ReadoutValue &shown : values) {
        SetCtrlVal(panel, shown.control, shown.value);
        QLineEdit *editor = numeric(shown.control)->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        // A line edit keeps 2 pixels each side of its text and 1 for the text cursor.
        const int needed = editor->fontMetrics().horizontalAdvance(editor->text()) + 5;
        EXPECT_GE(editor->width(), needed) << GetParam() << ": " << editor->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, ReadoutWidth, ::testing::Values("Fusion", "Windows"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace

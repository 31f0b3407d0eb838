// What screen readers and small screens get from the real panels: every control named, once in its
// panel; every field the buddy of a row label; rings named by their caption, not by the item shown;
// readouts read-only text; graphs charts with a name; the main panel's device names read out; no
// window larger than 1024 x 700 at its minimum size; and instrument windows placed beside the main
// panel on a 1280 x 800 screen.
#include "shell_fixture.h"

#include "ui/benchgraph.h"
#include "ui/benchring.h"
#include "ui/benchtimer.h"
#include "ui/panel_windows.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <set>

namespace {

// The numbered controls a user meets (timers are not shown).
std::vector<QWidget *> shownControls(QWidget *window)
{
    std::vector<QWidget *> controls;
    // The search goes through nested children too. A valid ctrlId property marks a numbered
    // control, so helper widgets without one, such as a spin box's inner editor, are left out
    // unless they carry the property themselves.
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (widget->property("ctrlId").isValid() && !qobject_cast<BenchTimer *>(widget))
            controls.push_back(widget);
    return controls;
}

QString accessibleText(QWidget *widget, QAccessible::Text kind)
{
    // A widget without an accessible interface gives an empty string, so a check for a non-empty
    // name fails with a message instead of crashing. Qt keeps the interface in its own cache, and
    // the caller must not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(kind) : QString();
}

using RealPanel = RealPanelFile;

TEST_P(RealPanel, EveryControlHasAnAccessibleNameOfItsOwn)
{
    // The set lives for one panel file, so the same name may occur again in another panel.
    std::set<QString> names;
    for (QWidget *control : shownControls(window)) {
        const QString name = accessibleText(control, QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << GetParam() << ": " << control->objectName().toStdString();
        // insert() reports false in second when the name is already there. Two controls both named
        // "Frequency" therefore fail at the second one, and the message gives that one's object
        // name.
        EXPECT_TRUE(names.insert(name).second)
            << GetParam() << ": " << control->objectName().toStdString() << " shares the name " << name.toStdString();
    }
}

TEST_P(RealPanel, EveryFieldIsTheBuddyOfItsRowLabel)
{
    // Buddies are gathered from the whole window first, since a label may come before or after its
    // field in the child list.
    std::set<QWidget *> buddies;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            buddies.insert(label->buddy());
    for (QWidget *control : shownControls(window)) {
        // Numerics, read-only ones included, and rings must be some label's buddy. Switches,
        // buttons and graphs are not held to this rule.
        if (qobject_cast<QAbstractSpinBox *>(control) || qobject_cast<QComboBox *>(control)) {
            EXPECT_TRUE(buddies.count(control)) << GetParam() << ": " << control->objectName().toStdString();
        }
    }
}

TEST_P(RealPanel, RingsReadoutsAndGraphsAreWhatTheyLookLike)
{
    for (QWidget *control : shownControls(window)) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        // The inner parentheses build a std::string first. GetParam() is a plain char pointer, and
        // adding the literal to it directly would be a sum of two pointers, which does not
        // compile.
        const std::string name = GetParam() + (": " + control->objectName().toStdString());
        if (auto *ring = qobject_cast<QComboBox *>(control)) {
            EXPECT_EQ(accessible->role(), QAccessible::ComboBox) << name;
            // If the item shown were told as the name, this would differ from accessibleName() and
            // fail. The item belongs in the value, checked next.
            EXPECT_EQ(accessible->text(QAccessible::Name), ring->accessibleName()) << name;
            EXPECT_EQ(accessible->text(QAccessible::Value), ring->currentText()) << name;
        } else if (auto *numeric = qobject_cast<QAbstractSpinBox *>(control)) {
            // A numeric the user can edit keeps its spin box behaviour, so the readout rules below
            // do not apply to it.
            if (!numeric->isReadOnly())
                continue;
            EXPECT_EQ(accessible->role(), QAccessible::EditableText) << name;
            EXPECT_TRUE(accessible->state().readOnly) << name;
            // A value interface would present the readout as a number that can be adjusted,
            // although it only shows a result.
            EXPECT_EQ(accessible->valueInterface(), nullptr) << name;
            EXPECT_EQ(numeric->buttonSymbols(), QAbstractSpinBox::NoButtons) << name;
        } else if (qobject_cast<BenchGraph *>(control)) {
            EXPECT_EQ(accessible->role(), QAccessible::Chart) << name;
        }
    }
}

// A closed ring tells its item with its name: AT-SPI carries no text value for a combo box, so the item
// shown is its description.
TEST_P(RealPanel, EveryRingTellsTheItemItShowsAsItsDescription)
{
    for (QWidget *control : shownControls(window)) {
        auto *ring = qobject_cast<QComboBox *>(control);
        // A ring with no items has no current text to compare.
        if (!ring || ring->count() == 0)
            continue;
        EXPECT_EQ(accessibleText(ring, QAccessible::Description), ring->currentText())
            << GetParam() << ": " << ring->objectName().toStdString();
    }
}

TEST_P(RealPanel, EveryGraphHasANameAndADescription)
{
    for (QWidget *control : shownControls(window)) {
        if (!qobject_cast<BenchGraph *>(control))
            continue;
        EXPECT_FALSE(accessibleText(control, QAccessible::Name).isEmpty()) << GetParam() << ": "
                                                                           << control->objectName().toStdString();
        EXPECT_FALSE(accessibleText(control, QAccessible::Description).isEmpty())
            << GetParam() << ": " << control->objectName().toStdString();
    }
}

// Every readout at the window's minimum size, in the Fusion style with a large font, shows its
// range's ends, values of many decades and a value with all its decimals whole.
TEST_P(RealPanel, ReadoutsShowTheirWidestValuesWholeWithALargeFont)
{
    // The style is remembered by name because setStyle() takes ownership of the new style and
    // deletes the old one, so a pointer to the old one could not be put back.
    const QString previousStyle = QApplication::style()->objectName();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont large = window->font();
    large.setPointSize(20);
    window->setFont(large);
    DisplayPanel(panel);
    // The hint is taken after the style and font are set, because both change how much room the
    // controls ask for.
    window->resize(window->minimumSizeHint());
    // Pending resize and layout events must be delivered before any editor width is read, or the
    // widths would be those from before the resize.
    QApplication::processEvents();
    for (QDoubleSpinBox *readout : window->findChildren<QDoubleSpinBox *>()) {
        if (!readout->isReadOnly())
            continue;
        // Where the range goes below zero the probes are negative, so that the minus sign takes
        // its share of the width.
        const double sign = readout->minimum() < 0 ? -1 : 1;
        // The smallest step the readout can show: 3 decimals give 0.001, so with a maximum of 100
        // the probe maximum - finest is 99.999, which uses every decimal.
        const double finest = std::pow(10.0, -readout->decimals());
        for (double value : {readout->minimum(), readout->maximum(), sign * 5.142e-10, sign * 0.0001234,
                             readout->maximum() - finest, sign * 12345.678}) {
            // setValue() clamps to the range, so a probe outside it would only repeat an end
            // already tried. With a range of 0 to 10, 12345.678 is skipped.
            if (value < readout->minimum() || value > readout->maximum())
                continue;
            readout->setValue(value);
            QLineEdit *editor = readout->findChild<QLineEdit *>();
            ASSERT_NE(editor, nullptr);
            // The text must fit with 5 pixels to spare; its advance alone is not enough.
            EXPECT_GE(editor->width(), editor->fontMetrics().horizontalAdvance(editor->text()) + 5)
                << GetParam() << ": " << readout->objectName().toStdString() << " shows "
                << editor->text().toStdString();
        }
    }
    HidePanel(panel);
    // The style belongs to the whole application, so it is put back for the tests that run after
    // this one.
    QApplication::setStyle(QStyleFactory::create(previousStyle));
}

TEST_P(RealPanel, WindowAtItsMinimumSizeFitsIn1024By700)
{
    // Both limits bind, so the larger is taken in each direction: a hint of 900 x 500 and a set
    // minimum of 600 x 650 make 900 x 650.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(minimum.width(), 1024) << GetParam();
    EXPECT_LE(minimum.height(), 700) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Panels, RealPanel, ::testing::ValuesIn(realPanelFiles),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the file name is cut at its first dot: "MIA.uir" becomes
                             // "MIA".
                             std::string name = info.param;
                             return name.substr(0, name.find('.')) == "MF_MP" ? std::string("MF_MP")
                                                                              : name.substr(0, name.find('.'));
                         });

// The run-time's controls outside any panel, as screen readers are told of them: a ring's description
// follows the item it shows, and the Toggle action of a switch or of a checkable button clicks it (a click
// is what commits its callback), where Qt's own would only change its state.
class AccessibleControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        // Loading a panel puts the run-time's accessibility in place.
        uitest::setPanelFolder(PROJECT_PANELS);
        ASSERT_GT(LoadPanel(0, "MIA.uir", 1), 0);
    }
    void TearDown() override { uitest::discardPanels(); }
};

TEST_F(AccessibleControls, ARingsDescriptionFollowsTheItemItShows)
{
    BenchRing ring;
    // Adding items to an empty combo box selects the first, so "Sine" is shown without a call to
    // setCurrentIndex().
    ring.addItems({"Sine", "Triangle"});
    EXPECT_EQ(accessibleText(&ring, QAccessible::Description), "Sine");
    ring.setCurrentIndex(1);
    EXPECT_EQ(accessibleText(&ring, QAccessible::Description), "Triangle");
    EXPECT_EQ(accessibleText(&ring, QAccessible::Value), "Triangle");
    // The text changes while the index stays at 1, so a description refreshed only on index
    // changes would still say "Triangle".
    ring.setItemText(1, "Square");
    EXPECT_EQ(accessibleText(&ring, QAccessible::Description), "Square");
    // A description of its own stays.
    ring.setAccessibleDescription("Waveform of channel 1");
    EXPECT_EQ(accessibleText(&ring, QAccessible::Description), "Waveform of channel 1");
}

TEST_F(AccessibleControls, ToggleClicksSwitchesAndCheckableButtons)
{
    QCheckBox box("Hold");
    QPushButton command("Start / Stop");
    command.setCheckable(true);  // after the button is made, as a panel file sets it
    // The casts give both pointers one type, which the braced list needs to be deduced.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(&box), static_cast<QAbstractButton *>(&command)}) {
        int clicks = 0;
        // The counter is captured by reference and ends with this pass of the loop, while the
        // connection lasts as long as the button. Nothing may click this button after its pass.
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        QAccessibleInterface *told = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->role(), QAccessible::CheckBox);
        EXPECT_EQ(told->text(QAccessible::Name), button->text());
        ASSERT_NE(told->actionInterface(), nullptr);
        // value(0) gives an empty string for an empty list, so a button that offers no action
        // fails here and does not read out of bounds.
        ASSERT_EQ(told->actionInterface()->actionNames().value(0), QAccessibleActionInterface::toggleAction());
        told->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(clicks, 0) << "clicked before the request was answered";
        // doAction() only queues the click, and handling events delivers it. That is why the count
        // is still 0 above and 1 below.
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, 1) << button->text().toStdString();
        // Both buttons start unchecked, so one click leaves them checked. A request that changed
        // the state and also clicked would end unchecked.
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(told->state().checkable && told->state().checked);
        button->setEnabled(false);
        told->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, 1) << "a dimmed control is not clicked";
        EXPECT_TRUE(button->isChecked());
    }

    // A button that is not checkable keeps the plain button role and offers Press first, so the
    // checkable treatment must not spread to it.
    QPushButton plain("Re-arm");
    int clicks = 0;
    QObject::connect(&plain, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->role(), QAccessible::Button);
    EXPECT_FALSE(told->state().checkable);
    ASSERT_EQ(told->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    told->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

// Each instrument window on a 1280 x 800 screen (a 24-pixel top bar), with the main panel at the top
// left: the window opens wholly on the screen and clear of the main panel.
TEST(WindowPlacement, InstrumentsOpenBesideTheMainPanelOnA1280By800Screen)
{
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
    uitest::setPanelFolder(PROJECT_PANELS);
    const QRect screen(0, 24, 1280, 776);
    // Left, top, right and bottom: a client area of 400 x 300 becomes a frame of 404 x 330.
    const QMargins decorations(2, 28, 2, 2);
    const int mainPanel = LoadPanel(0, "general.uir", 1);
    ASSERT_GT(mainPanel, 0);
    QWidget *mainWindow = uitest::panelWindow(mainPanel);
    const QRect mainFrame(screen.topLeft(), mainWindow->minimumSizeHint().expandedTo(mainWindow->size()).grownBy(decorations));
    for (const char *file : realPanelFiles) {
        if (std::string(file) == "general.uir")
            continue;
        const int panel = LoadPanel(0, file, 1);
        ASSERT_GT(panel, 0) << file;
        QWidget *window = uitest::panelWindow(panel);
        // WA_Resized tells that a size was set explicitly. Without it size() is not yet meaningful
        // for a window that was never shown, so the layout's hint stands in.
        const QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
        const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
        const QRect frame = placeBeside(mainFrame, wanted, minimum, decorations, screen);
        EXPECT_TRUE(screen.contains(frame)) << file;
        EXPECT_FALSE(frame.intersects(mainFrame)) << file << " minimum " << minimum.width() << "x" << minimum.height() << " main " << mainFrame.width();
        // placeBeside() returns the outer frame, so the decorations come off before the client
        // area is compared with the window's minimum.
        const QSize client = frame.size().shrunkBy(decorations);
        EXPECT_GE(client.width(), minimum.width()) << file;
        EXPECT_GE(client.height(), minimum.height()) << file;
    }
    uitest::discardPanels();
}

struct PlacementCase {
    const char *name;
    QRect mainFrame;
    QSize wanted;
    QRect expected;
    // Frames of other windows already open. The default lets cases without any leave the field
    // out.
    std::vector<QRect> shownFrames = {};
};

// GoogleTest finds this by argument lookup and prints the case's name in failures, where it would
// otherwise dump the struct's bytes.
void PrintTo(const PlacementCase &placement, std::ostream *out) { *out << placement.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, BesideTheMainPanelWhereThereIsRoomAndAlwaysOnTheScreen)
{
    const PlacementCase &placement = GetParam();
    const QRect screen(0, 0, 1280, 800);
    // The minimum is 400 x 300 for every case, and with empty margins frame and client size are
    // the same, so the expected rectangles can be worked out from the screen's edges alone.
    EXPECT_EQ(placeBeside(placement.mainFrame, placement.wanted, QSize(400, 300), QMargins(), screen,
                          placement.shownFrames),
              placement.expected);
}

// "Left": main spans x 900 to 1200, leaving 80 on its right, so the window goes to 900 - 800 =
// 100. "BeneathWhenNoRoomEitherSide": 350 and 330 at the sides are under the minimum of 400, and
// 800 - 500 = 300 below is just enough; x moves back to 1280 - 1000 = 280. "NoRoomAnywhere": only
// 200 remain below, so the window overlaps main at its top. "RaisedToFit": 500 + 700 passes the
// bottom, so y becomes 800 - 700 = 100.
INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    ::testing::Values(PlacementCase{"Right", QRect(0, 0, 300, 500), QSize(900, 700), QRect(300, 0, 900, 700)},
                      PlacementCase{"Left", QRect(900, 100, 300, 500), QSize(800, 600), QRect(100, 100, 800, 600)},
                      PlacementCase{"NarrowedToTheRoomBeside", QRect(0, 0, 300, 500), QSize(1100, 600),
                                    QRect(300, 0, 980, 600)},
                      PlacementCase{"ShrunkToTheScreen", QRect(0, 0, 300, 500), QSize(1500, 1000),
                                    QRect(300, 0, 980, 800)},
                      PlacementCase{"BeneathWhenNoRoomEitherSide", QRect(350, 0, 600, 500), QSize(1000, 600),
                                    QRect(280, 500, 1000, 300)},
                      PlacementCase{"NoRoomAnywhere", QRect(350, 100, 600, 500), QSize(1000, 600),
                                    QRect(280, 100, 1000, 600)},
                      PlacementCase{"ClearOfAShownWindow", QRect(0, 0, 300, 500), QSize(500, 300),
                                    QRect(0, 500, 500, 300), {QRect(300, 0, 900, 400)}},
                      PlacementCase{"BesideAShownWindow", QRect(0, 0, 300, 500), QSize(400, 300),
                                    QRect(800, 0, 400, 300), {QRect(300, 0, 500, 600)}},
                      PlacementCase{"OnAShownWindowWhenNowhereIsClear", QRect(0, 0, 300, 500), QSize(900, 700),
                                    QRect(300, 0, 900, 700), {QRect(300, 0, 980, 800)}},
                      PlacementCase{"RaisedToFit", QRect(0, 500, 300, 200), QSize(900, 700), QRect(300, 100, 900, 700)},
                      PlacementCase{"NeverBelowItsMinimum", QRect(0, 0, 300, 500), QSize(100, 100),
                                    QRect(300, 0, 400, 300)}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });

// On the headless screen (800 x 600) the MIA panel fits beside the main panel, so it opens there.
TEST_F(Shell, InstrumentWindowOpensBesideTheMainPanel)
{
    // These are filled inside a step and compared after runBench() has returned, so they must be
    // declared out here and captured by reference.
    QRect mainFrame, miaFrame, screen;
    EXPECT_EQ(runBench({
                  [&] { launch(CallMIA, "CallMIA"); },
                  [&] {
                      // The frames are read in a step of their own because a first launch stays in
                      // its nested loop and does not return to the step that made it.
                      mainFrame = uitest::panelWindow(bench)->frameGeometry();
                      miaFrame = uitest::panelWindow(mia)->frameGeometry();
                      screen = uitest::panelWindow(mia)->screen()->availableGeometry();
                      // Quitting ends the bench's loop; without it runBench() would not get its
                      // result of 0.
                      uitest::click(bench, GENERAL_QUIT);
                  },
              }),
              0);
    EXPECT_TRUE(screen.contains(miaFrame)) << miaFrame.x() << "," << miaFrame.y();
    EXPECT_FALSE(miaFrame.intersects(mainFrame));
}

TEST_F(Shell, MainPanelReadsOutTheSoundDevicesWithTheirCaptions)
{
    QString input, output;
    EXPECT_EQ(runBench({[&] {
                  // The name has to join the caption and the device shown, so it is read from the
                  // device control itself while the bench is running.
                  input = accessibleText(uitest::control(bench, GENERAL_INPUT_DEVICE), QAccessible::Name);
                  output = accessibleText(uitest::control(bench, GENERAL_OUTPUT_DEVICE), QAccessible::Name);
                  uitest::click(bench, GENERAL_QUIT);
              }}),
              0);
    EXPECT_EQ(input, "Input device: Loopback cable");
    EXPECT_EQ(output, "Output device: Loopback cable");
}

}  // namespace

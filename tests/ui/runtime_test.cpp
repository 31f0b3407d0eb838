// Panels and controls of the run-time on real widgets: loading and its failures, commit events of each
// control kind, values shown without events, dimming, timers that tick only while their panel is
// shown, hidden panels that give back their window memory and keep what they show, and the window's close box.
#include "runtime_fixture.h"

#include "ui/benchtimer.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Collects what the code under test writes on stderr.
class StderrCapture {
public:
    // Redirects descriptor 2 itself rather than a C++ stream buffer, so output written through
    // stdio, std::cerr or a plain write() all lands in the temporary file. The redirection covers
    // the whole process until text() or the destructor ends it.
    StderrCapture()
    {
        // A writable array is needed here, because mkstemp replaces the six X's in place with the
        // name it chose. The path is copied only after that.
        char name[] = "/tmp/ui_stderr_XXXXXX";
        fd_ = mkstemp(name);
        path_ = name;
        // Anything still buffered from before must reach the old stderr first, or it would be
        // counted as output of the code under test.
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(fd_, 2);
    }
    // Puts stderr back even when a test leaves early through an ASSERT. If text() has already run,
    // restore() does nothing and only the file is left to remove.
    ~StderrCapture()
    {
        restore();
        close(fd_);
        unlink(path_.c_str());
    }
    // Ends the capture before reading, so output written after this call goes to the real stderr
    // and is not in the result. A second call reads the same file again and returns the same text.
    std::string text()
    {
        restore();
        std::ifstream file(path_);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

private:
    // Can run more than once: the first call puts the old stderr back and sets saved_ to -1, and
    // later calls return at the check.
    void restore()
    {
        if (saved_ < 0)
            return;
        // Flushed while descriptor 2 still points at the file, so that buffered text ends up in
        // the capture and not on the real stderr.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    int fd_ = -1;
    // Duplicate of the stderr descriptor from before the capture; -1 once it has been put back.
    int saved_ = -1;
    std::string path_;
};

// Counts newline characters, not pieces of text: "a\n" gives 1, and "a" without a line end gives
// 0. A count of 1 therefore also means that the message ended its line.
long lineCount(const std::string &text)
{
    long lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// One load that must fail: the file and panel number handed to LoadPanel, the negative code it
// must return, and what its message must hold.
struct LoadFailureCase {
    const char *file;
    int panelId;
    int expected;
    std::vector<std::string> mentioned;  // words the one stderr line must hold
};

// Test names carry the case, so ctest lists it instead of the case's bytes.
void PrintTo(const LoadFailureCase &value, std::ostream *out) { *out << value.file << " panel " << value.panelId; }

class LoadFailure : public ::testing::TestWithParam<LoadFailureCase> {};

// The capture begins after the panel folder is set and is read right after the load, so the single
// line counted can only come from LoadPanel. The code and the wording are checked separately,
// since several cases share one code.
TEST_P(LoadFailure, GivesItsCodeAndOneLineNamingTheFault)
{
    const LoadFailureCase &failure = GetParam();
    uitest::setPanelFolder(UI_TEST_PANELS);
    StderrCapture capture;
    const int handle = LoadPanel(0, failure.file, failure.panelId);
    const std::string text = capture.text();
    EXPECT_EQ(handle, failure.expected);
    EXPECT_EQ(lineCount(text), 1) << text;
    for (const std::string &word : failure.mentioned)
        EXPECT_NE(text.find(word), std::string::npos) << "missing '" << word << "' in: " << text;
}

// UIEPanelNotFound covers two situations: a file that does not exist, and panel number 2 asked of
// runtime.uir. The UIEBadPanelFile cases are told apart by the words required in the message, such
// as the control's name and the faulty property.
INSTANTIATE_TEST_SUITE_P(
    Panels, LoadFailure,
    ::testing::Values(LoadFailureCase{"no_such_panel.uir", 1, UIEPanelNotFound, {"no_such_panel.uir"}},
                      LoadFailureCase{"broken.uir", 1, UIEBadPanelFile, {"broken.uir"}},
                      LoadFailureCase{"missing_callback.uir", 1, UIECallbackNotFound,
                                      {"missing_callback.uir", "MISSING_BUTTON", "NoSuchCallbackAnywhere"}},
                      LoadFailureCase{"repeated_number.uir", 1, UIEBadPanelFile, {"REPEATED_", "ctrlId"}},
                      LoadFailureCase{"bad_timer.uir", 1, UIEBadPanelFile, {"BADTIMER_TIMER", "interval"}},
                      LoadFailureCase{"bad_graph.uir", 1, UIEBadPanelFile, {"BADGRAPH_GRAPH", "range"}},
                      LoadFailureCase{"unknown_class.uir", 1, UIEBadPanelFile, {"unknown_class.uir", "QNoSuchWidget"}},
                      LoadFailureCase{"two_form_layouts.uir", 1, UIEBadPanelFile, {"two_form_layouts.uir", "layout"}},
                      LoadFailureCase{"runtime.uir", 2, UIEPanelNotFound, {"runtime.uir"}}));

// A panel file with the given text, written to a temporary file.
class TemporaryPanelFile {
public:
    // mkstemp creates the file and so reserves its name; its descriptor is closed at once, because
    // the text is written by path.
    explicit TemporaryPanelFile(const std::string &text)
    {
        char name[] = "/tmp/ui_panel_XXXXXX";
        close(mkstemp(name));
        path_ = name;
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes it. The whole text is therefore on disk before a test hands the path to
        // LoadPanel.
        std::ofstream(path_) << text;
    }
    ~TemporaryPanelFile() { unlink(path_.c_str()); }
    // The pointer belongs to this object, and the file is deleted with it, so the object must
    // outlive the load.
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

// A panel file of `levels` widgets, each inside the one before.
std::string nestedPanel(int levels)
{
    std::string text = "<?xml version=\"1.0\"?>\n<ui version=\"4.0\">\n";
    // Opens all the widgets first and closes them in the second loop, which puts each one inside
    // the previous. For 2 levels the text is LEVEL0 open, LEVEL1 open, close, close. The <ui>
    // element adds one more level around them.
    for (int level = 0; level < levels; ++level)
        text += "<widget class=\"QWidget\" name=\"LEVEL" + std::to_string(level) + "\">";
    for (int level = 0; level < levels; ++level)
        text += "</widget>";
    return text + "\n</ui>\n";
}

// The <ui> element and 255 widgets make 256 levels, the most a panel file may nest.
TEST(LoadPanel, NestingUpToTheBoundLoads)
{
    const TemporaryPanelFile file(nestedPanel(255));
    const int handle = LoadPanel(0, file.path(), 1);
    EXPECT_GT(handle, 0);
    uitest::discardPanels();
}

// Loads the file, expecting it refused with one line on stderr that names it and holds `reason`.
void expectRefused(const TemporaryPanelFile &file, const std::string &reason)
{
    // The caller's file already exists when the capture starts, so writing it cannot add to the
    // text. A temporary passed as the argument lives until this function returns, which keeps the
    // file on disk during the load.
    StderrCapture capture;
    const int handle = LoadPanel(0, file.path(), 1);
    const std::string text = capture.text();
    EXPECT_EQ(handle, UIEBadPanelFile);
    EXPECT_EQ(lineCount(text), 1) << text;
    // The message has to carry the path as it was given to LoadPanel, beside the reason for the
    // refusal.
    EXPECT_NE(text.find(file.path()), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
}

// The parameter is the number of nested widgets, one less than the number of levels in the file.
class DeeplyNested : public ::testing::TestWithParam<int> {};

TEST_P(DeeplyNested, IsRefusedWithOneLineInsteadOfOverflowingTheStack)
{
    expectRefused(TemporaryPanelFile(nestedPanel(GetParam())), "256 levels");
}

// 256 widgets and the <ui> element make 257 levels, the first count past the bound. 50000 is far
// beyond it, where a reader that calls itself once per level would risk running out of stack.
INSTANTIATE_TEST_SUITE_P(Panels, DeeplyNested, ::testing::Values(256, 50000),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "Levels"; });

// A panel whose one layout (of the given class) holds two buttons, the second at the cell `cell` (the
// attributes of its <item>).
std::string layoutPanel(const std::string &layoutClass, const std::string &cell)
{
    // The cell text goes into the <item> tag unchanged, so a case can give row, column and spans
    // in any combination, including values out of range. The first button stays at row 0, column
    // 0.
    return "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><widget class=\"QWidget\" name=\"CELLS\">"
           "<layout class=\"" + layoutClass + "\" name=\"CELLS_LAYOUT\">"
           "<item row=\"0\" column=\"0\"><widget class=\"QPushButton\" name=\"CELLS_FIRST\"/></item>"
           "<item " + cell + "><widget class=\"QPushButton\" name=\"CELLS_SECOND\"/></item>"
           "</layout></widget></ui>\n";
}

// One cell to refuse: the layout's class, the attributes of the second button's <item>, and the
// attribute with its value as the message must name it.
struct LayoutCellCase {
    const char *layoutClass;
    const char *cell;
    const char *named;  // what the one stderr line must hold
};

void PrintTo(const LayoutCellCase &value, std::ostream *out) { *out << value.layoutClass << " " << value.cell; }

// A form layout makes every row up to an item's one at a time, moving all the rows after it each time, and
// a grid layout sizes its tables by the furthest cell: a cell far out would hang the loader or exhaust the
// memory, so it is refused before the file is read.
class FarLayoutCell : public ::testing::TestWithParam<LayoutCellCase> {};

// The time matters as well as the code: a far cell that got as far as the layout itself would make
// this test hang or use up memory rather than fail an expectation.
TEST_P(FarLayoutCell, IsRefusedWithOneLineBeforeTheLayoutIsMade)
{
    expectRefused(TemporaryPanelFile(layoutPanel(GetParam().layoutClass, GetParam().cell)), GetParam().named);
}

// Rows and columns count from 0, so column 256 is the first one past the bound. A span counts from
// its cell: row 1 with rowspan 256 reaches row 256, while the last allowed is 255. Row 2147483647
// is the largest 32-bit int, where adding even a span of 1 would overflow. A negative row and a
// span of 0 are refused too.
INSTANTIATE_TEST_SUITE_P(
    Panels, FarLayoutCell,
    ::testing::Values(LayoutCellCase{"QFormLayout", "row=\"18030\" column=\"1\"", "row 18030"},
                      LayoutCellCase{"QFormLayout", "row=\"2147483647\" column=\"0\"", "row 2147483647"},
                      LayoutCellCase{"QGridLayout", "row=\"2000000000\" column=\"0\"", "row 2000000000"},
                      LayoutCellCase{"QGridLayout", "row=\"0\" column=\"256\"", "column 256"},
                      LayoutCellCase{"QGridLayout", "row=\"1\" column=\"0\" rowspan=\"256\"", "rowspan 256"},
                      LayoutCellCase{"QGridLayout", "row=\"1\" column=\"1\" colspan=\"2000000000\"", "colspan 2000000000"},
                      LayoutCellCase{"QGridLayout", "row=\"-1\" column=\"0\"", "row -1"},
                      LayoutCellCase{"QGridLayout", "row=\"1\" column=\"0\" colspan=\"0\"", "colspan 0"}));

// Cells up to the last of the 256 rows and columns a layout may have load, in either layout.
TEST(LoadPanel, LayoutCellsUpToTheBoundLoad)
{
    for (const char *layoutClass : {"QFormLayout", "QGridLayout"}) {
        // Row 254 with a rowspan of 2 covers rows 254 and 255, so the item ends exactly on the
        // last row allowed.
        const TemporaryPanelFile file(layoutPanel(layoutClass, "row=\"254\" column=\"1\" rowspan=\"2\""));
        EXPECT_GT(LoadPanel(0, file.path(), 1), 0) << layoutClass;
        uitest::discardPanels();
    }
}

// Qt Designer's plugins (the Qwt and web widget plugins among them) are never mapped: the run-time makes
// its own widget classes.
TEST(LoadPanel, LoadsNoDesignerPlugin)
{
    uitest::setPanelFolder(UI_TEST_PANELS);
    // Two different panel files are loaded first, so that the widget classes of both have been
    // made before the mappings are read.
    ASSERT_GT(LoadPanel(0, "graphs.uir", 1), 0);
    ASSERT_GT(LoadPanel(0, "runtime.uir", 1), 0);
    uitest::discardPanels();
    // Linux lists here the files mapped into the process. The list is for the whole process, so a
    // plugin still mapped from an earlier test would show up as well.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        EXPECT_EQ(line.find("/designer/"), std::string::npos) << line;
}

TEST(LoadPanel, FailedLoadsLeaveNoPanelBehind)
{
    uitest::setPanelFolder(UI_TEST_PANELS);
    // Keeps the expected failure message out of the test's output; its text is not checked here.
    StderrCapture quiet;
    ASSERT_LT(LoadPanel(0, "missing_callback.uir", 1), 0);
    const int handle = LoadPanel(0, "runtime.uir", 1);
    // Expecting 1 assumes that no panel loaded earlier in the same process still holds that
    // number.
    EXPECT_EQ(handle, 1);  // the failure took no handle
    EXPECT_EQ(uitest::panelWindow(handle)->isVisible(), false);  // loaded panels start hidden
    uitest::discardPanels();
}

TEST_F(RuntimePanel, WindowHasItsTitleAndControlsTheirCaptions)
{
    EXPECT_EQ(uitest::panelWindow(panel)->windowTitle(), "Run-time test panel");
    EXPECT_EQ(uitest::control(panel, RUNTIME_NUMERIC)->accessibleName(), "Frequency");
    // A number that no control of the panel has gives a null pointer, so tests can look for a
    // control without knowing that it exists.
    EXPECT_EQ(uitest::control(panel, 99), nullptr);
}

TEST_F(RuntimePanel, ButtonSwitchAndRingCommitWhenTheUserActs)
{
    uitest::click(panel, RUNTIME_BUTTON);
    // The whole list is compared, so the click must give exactly one commit and no event on
    // another control.
    EXPECT_EQ(eventsBesideTimer(), (std::vector<RecordedEvent>{{panel, RUNTIME_BUTTON, EVENT_COMMIT}}));

    uitest::click(panel, RUNTIME_SWITCH);
    // Starts at a value that is neither state of the switch, so a read that wrote nothing would
    // show.
    int value = -1;
    ASSERT_EQ(GetCtrlVal(panel, RUNTIME_SWITCH, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(eventsOf(RUNTIME_SWITCH).size(), 1u);

    uitest::pressKey(panel, RUNTIME_RING, Qt::Key_Down);
    ASSERT_EQ(GetCtrlVal(panel, RUNTIME_RING, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(eventsOf(RUNTIME_RING), (std::vector<RecordedEvent>{{panel, RUNTIME_RING, EVENT_COMMIT}}));
}

// The event count is carried through the test: typing 250 and Enter makes 1, Enter again 2, an
// arrow step 3, typing alone stays at 3, leaving the field makes 4, and leaving it again stays at
// 4. A step added in the middle shifts all the counts after it.
TEST_F(RuntimePanel, NumericCommitsOnEnterOnArrowStepsAndOnLeavingAfterAChange)
{
    auto *numeric = qobject_cast<QDoubleSpinBox *>(uitest::control(panel, RUNTIME_NUMERIC));
    ASSERT_NE(numeric, nullptr);
    double value = 0;

    uitest::typeAndEnter(panel, RUNTIME_NUMERIC, "250");
    ASSERT_EQ(GetCtrlVal(panel, RUNTIME_NUMERIC, &value), 0);
    EXPECT_DOUBLE_EQ(value, 250);
    EXPECT_EQ(eventsOf(RUNTIME_NUMERIC).size(), 1u);

    QTest::keyClick(numeric, Qt::Key_Return);  // Enter on an unchanged value commits it again
    EXPECT_EQ(eventsOf(RUNTIME_NUMERIC).size(), 2u);

    // The step starts from the 250 committed above, so the result is 260.
    QTest::keyClick(numeric, Qt::Key_Up);  // one arrow step of singleStep 10
    GetCtrlVal(panel, RUNTIME_NUMERIC, &value);
    EXPECT_DOUBLE_EQ(value, 260);
    EXPECT_EQ(eventsOf(RUNTIME_NUMERIC).size(), 3u);

    // The old text is selected so that the typed digits replace it; otherwise they would be added
    // to the 260 already there.
    numeric->selectAll();
    QTest::keyClicks(numeric, "400");  // typing alone commits nothing
    EXPECT_EQ(eventsOf(RUNTIME_NUMERIC).size(), 3u);
    // The event is sent straight to the widget instead of moving the focus, so the result does not
    // depend on which window the desktop holds active.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(numeric, &leave);
    GetCtrlVal(panel, RUNTIME_NUMERIC, &value);
    EXPECT_DOUBLE_EQ(value, 400);
    EXPECT_EQ(eventsOf(RUNTIME_NUMERIC).size(), 4u);

    QFocusEvent leaveAgain(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(numeric, &leaveAgain);  // leaving without a change commits nothing
    EXPECT_EQ(eventsOf(RUNTIME_NUMERIC).size(), 4u);
    for (const RecordedEvent &event : eventsOf(RUNTIME_NUMERIC))
        EXPECT_EQ(event, (RecordedEvent{panel, RUNTIME_NUMERIC, EVENT_COMMIT}));
}

// Values set by the program must not look like user actions: a callback that sets another control
// would otherwise set off further commits.
TEST_F(RuntimePanel, SetCtrlValShowsValuesWithoutCommitting)
{
    EXPECT_EQ(SetCtrlVal(panel, RUNTIME_INDICATOR, 1234.5), 0);
    EXPECT_EQ(SetCtrlVal(panel, RUNTIME_NUMERIC, 55), 0);
    EXPECT_EQ(SetCtrlVal(panel, RUNTIME_SWITCH, 1), 0);
    EXPECT_EQ(SetCtrlVal(panel, RUNTIME_RING, 2), 0);
    EXPECT_TRUE(eventsBesideTimer().empty());

    double indicator = 0;
    GetCtrlVal(panel, RUNTIME_INDICATOR, &indicator);
    EXPECT_DOUBLE_EQ(indicator, 1234.5);
    // The text shows the readout's fixed number of decimals, so 1234.5 is padded to "1234.50".
    EXPECT_EQ(qobject_cast<QDoubleSpinBox *>(uitest::control(panel, RUNTIME_INDICATOR))->text(), "1234.50");
    int ring = 0, toggle = 0;
    GetCtrlVal(panel, RUNTIME_RING, &ring);
    GetCtrlVal(panel, RUNTIME_SWITCH, &toggle);
    EXPECT_EQ(ring, 2);
    EXPECT_EQ(toggle, 1);
}

// The program may give a readout more decimals than its file does: the value is held with them too, and
// the readout widens for its widest text.
TEST_F(RuntimePanel, PrecisionAttributeChangesTheDecimalsAReadoutHolds)
{
    auto *readout = qobject_cast<QDoubleSpinBox *>(uitest::control(panel, RUNTIME_INDICATOR));
    ASSERT_NE(readout, nullptr);
    // The premise of the test: 0.00091 needs five decimals, and with fewer it is rounded when it
    // is set. With two decimals, for example, the readout would hold 0.
    ASSERT_LT(readout->decimals(), 5) << "the file's readout holds too few decimals for 0.00091";
    double held = 0;
    SetCtrlVal(panel, RUNTIME_INDICATOR, 0.00091);
    GetCtrlVal(panel, RUNTIME_INDICATOR, &held);
    EXPECT_NE(held, 0.00091);
    // Taken before the precision changes, so that the comparison below shows the widening caused
    // by the extra decimals.
    const int width = readout->minimumWidth();

    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_INDICATOR, ATTR_PRECISION, 5), 0);
    SetCtrlVal(panel, RUNTIME_INDICATOR, 0.00091);
    GetCtrlVal(panel, RUNTIME_INDICATOR, &held);
    EXPECT_DOUBLE_EQ(held, 0.00091);
    EXPECT_GT(readout->minimumWidth(), width);
    EXPECT_TRUE(eventsBesideTimer().empty());

    // Both values must be refused without a trace: the check after the loop finds the 5 decimals
    // set earlier.
    for (int refused : {-1, 16})
        EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_INDICATOR, ATTR_PRECISION, refused), UIEBadArgument);
    EXPECT_EQ(readout->decimals(), 5);
    // The attribute exists, but a graph has no decimals, so the fault reported is the control's
    // kind and not the argument.
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_GRAPH, ATTR_PRECISION, 5), UIEWrongControlKind);
}

// Shows which code goes with which fault: an unknown panel, an unknown control, a control of a
// kind that cannot do the operation, or an attribute number nobody knows. A known attribute on the
// wrong control gives UIEWrongControlKind, while the unknown 12345 on the same button gives
// UIEBadArgument.
TEST_F(RuntimePanel, OperationsRefuseUnknownPanelsControlsAndKinds)
{
    double value = 0;
    EXPECT_EQ(GetCtrlVal(panel + 7, RUNTIME_NUMERIC, &value), UIEInvalidPanel);
    EXPECT_EQ(GetCtrlVal(panel, 42, &value), UIEInvalidControl);
    EXPECT_EQ(GetCtrlVal(panel, RUNTIME_GRAPH, &value), UIEWrongControlKind);
    EXPECT_EQ(SetCtrlVal(panel, RUNTIME_BUTTON, 1), UIEWrongControlKind);
    EXPECT_EQ(SetCtrlVal(panel, RUNTIME_INDICATOR, "text"), UIEWrongControlKind);  // texts go to labels
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_BUTTON, ATTR_LIN_LOG, 1), UIEWrongControlKind);
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_BUTTON, 12345, 1), UIEBadArgument);
    EXPECT_EQ(DisplayPanel(0), UIEInvalidPanel);
    EXPECT_EQ(HidePanel(-3), UIEInvalidPanel);
}

// What a screen reader reads as the control's description.
QString accessibleDescription(int panel, int control)
{
    // Qt keeps and owns the returned interface, so it is not deleted here. A control without one
    // yields an empty string, the same as a control with no description.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(uitest::control(panel, control));
    return accessible ? accessible->text(QAccessible::Description) : QString();
}

TEST_F(RuntimePanel, DescriptionAttributeTellsScreenReadersWhatAControlShows)
{
    EXPECT_EQ(accessibleDescription(panel, RUNTIME_GRAPH), "");
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_GRAPH, ATTR_ACCESSIBLE_DESCRIPTION, "Channel 1: 1000.0 Hz"), 0);
    EXPECT_EQ(accessibleDescription(panel, RUNTIME_GRAPH), "Channel 1: 1000.0 Hz");
    // Sets a second text over the first and includes a character outside ASCII, so it checks both
    // that the description is replaced and that the bytes are read as UTF-8.
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_GRAPH, ATTR_ACCESSIBLE_DESCRIPTION, "Peak: 440 Hz, \u2212 3 dB"), 0);
    EXPECT_EQ(accessibleDescription(panel, RUNTIME_GRAPH), QString::fromUtf8("Peak: 440 Hz, \u2212 3 dB"));
    EXPECT_TRUE(eventsBesideTimer().empty());

    // The value's type must suit the attribute: a text attribute refuses a null pointer and a
    // number, and a number attribute refuses a text, even "1".
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_GRAPH, ATTR_ACCESSIBLE_DESCRIPTION, nullptr), UIEBadArgument);
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_GRAPH, ATTR_ACCESSIBLE_DESCRIPTION, 1), UIEBadArgument);
    EXPECT_EQ(SetCtrlAttribute(panel, RUNTIME_GRAPH, ATTR_DIMMED, "1"), UIEBadArgument);
    EXPECT_EQ(SetCtrlAttribute(panel, 42, ATTR_ACCESSIBLE_DESCRIPTION, "x"), UIEInvalidControl);
    EXPECT_EQ(SetCtrlAttribute(panel + 7, RUNTIME_GRAPH, ATTR_ACCESSIBLE_DESCRIPTION, "x"), UIEInvalidPanel);
    // None of the refused calls above may have changed the description that was set last.
    EXPECT_EQ(accessibleDescription(panel, RUNTIME_GRAPH), QString::fromUtf8("Peak: 440 Hz, \u2212 3 dB"));
}

TEST_F(RuntimePanel, EnterPressesAFocusedButtonAsSpaceDoes)
{
    QWidget *button = uitest::control(panel, RUNTIME_BUTTON);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);  // the keypad's
    // One commit for each of the three keys. A key that pressed the button twice would fail here
    // just as one that did nothing.
    EXPECT_EQ(eventsOf(RUNTIME_BUTTON).size(), 3u);

    QWidget *toggle = uitest::control(panel, RUNTIME_SWITCH);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Return);
    int value = 0;
    GetCtrlVal(panel, RUNTIME_SWITCH, &value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(eventsOf(RUNTIME_SWITCH).size(), 1u);

    // The keys are sent directly to the widget, so this shows that the dimmed button itself
    // ignores Return: the count stays at 3.
    SetCtrlAttribute(panel, RUNTIME_BUTTON, ATTR_DIMMED, 1);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(eventsOf(RUNTIME_BUTTON).size(), 3u);
}

TEST_F(RuntimePanel, DimmedControlsTakeNoClicks)
{
    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_BUTTON, ATTR_DIMMED, 1), 0);
    EXPECT_FALSE(uitest::control(panel, RUNTIME_BUTTON)->isEnabled());
    // Clicked while dimmed, then again once enabled below, so the empty list here cannot come from
    // a click that never reaches the button.
    uitest::click(panel, RUNTIME_BUTTON);
    EXPECT_TRUE(eventsBesideTimer().empty());

    ASSERT_EQ(SetCtrlAttribute(panel, RUNTIME_BUTTON, ATTR_DIMMED, 0), 0);
    uitest::click(panel, RUNTIME_BUTTON);
    EXPECT_EQ(eventsOf(RUNTIME_BUTTON).size(), 1u);
}

TEST_F(RuntimePanel, TimerTicksAtItsFileIntervalOnlyWhileThePanelIsShown)
{
    auto *timer = qobject_cast<BenchTimer *>(uitest::control(panel, RUNTIME_TIMER));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->intervalMs(), 20);
    // The timer is a control in the panel file, but the user must not see it, even while the panel
    // is displayed.
    EXPECT_FALSE(timer->isVisible());
    // Waits for a number of ticks instead of a fixed time, so that a slow machine only makes the
    // test longer.
    ASSERT_TRUE(uitest::waitUntil([] { return eventsOf(RUNTIME_TIMER).size() >= 3; }));
    for (const RecordedEvent &tick : eventsOf(RUNTIME_TIMER))
        EXPECT_EQ(tick, (RecordedEvent{panel, RUNTIME_TIMER, EVENT_TIMER_TICK}));

    HidePanel(panel);
    // Cleared after hiding, so ticks that came while the panel was still shown are not counted
    // against it.
    recordedEvents.clear();
    // At 20 ms a tick, a timer still running would have ticked about seven times in 150 ms.
    QTest::qWait(150);
    EXPECT_TRUE(eventsOf(RUNTIME_TIMER).empty());

    DisplayPanel(panel);
    EXPECT_TRUE(uitest::waitUntil([] { return !eventsOf(RUNTIME_TIMER).empty(); }));
}

// A hidden panel has no window-system window and no backing store; shown again it has both, at the same
// place and size, with its values, its graph's plot and the control that had the focus.
TEST_F(RuntimePanel, HiddenPanelGivesBackItsWindowMemoryAndKeepsWhatItShows)
{
    QWidget *window = uitest::panelWindow(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->move(140, 90);
    // The position and size are moved away from what the panel opened with, so a window merely
    // made anew with its defaults would fail the geometry check.
    window->resize(window->width() + 37, window->height() + 21);
    SetCtrlVal(panel, RUNTIME_NUMERIC, 123.5);
    SetCtrlVal(panel, RUNTIME_SWITCH, 1);
    const double points[] = {0.1, -0.4, 0.7, 0.2};
    PlotY(panel, RUNTIME_GRAPH, points, 4, VAL_DOUBLE, 0, 0, 0, 1, VAL_GREEN);
    QWidget *focused = uitest::control(panel, RUNTIME_NUMERIC);
    // A widget has the keyboard focus only while its window is active, so the window is activated
    // first and the test then waits for the focus to arrive.
    window->activateWindow();
    focused->setFocus();
    ASSERT_TRUE(uitest::waitUntil([focused] { return focused->hasFocus(); }));
    // Lets pending layout and paint events finish, so that the geometry and the picture taken next
    // are the settled ones.
    QCoreApplication::processEvents();
    ASSERT_NE(window->backingStore(), nullptr);
    const QRect geometry = window->geometry();
    const QImage graph = uitest::control(panel, RUNTIME_GRAPH)->grab().toImage();

    HidePanel(panel);
    // Checked with no event processing in between, so the memory must be given back before
    // HidePanel returns, not at some later turn of the event loop.
    EXPECT_EQ(window->backingStore(), nullptr);
    EXPECT_EQ(window->windowHandle(), nullptr);

    DisplayPanel(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_NE(window->backingStore(), nullptr);
    EXPECT_EQ(window->geometry(), geometry);
    double value = 0;
    int on = 0;
    GetCtrlVal(panel, RUNTIME_NUMERIC, &value);
    GetCtrlVal(panel, RUNTIME_SWITCH, &on);
    EXPECT_DOUBLE_EQ(value, 123.5);
    EXPECT_EQ(on, 1);
    // The window remembers its focus widget even when inactive, so this can be checked at once.
    // hasFocus() on the next line also needs the window to be active again, hence the wait.
    EXPECT_EQ(window->focusWidget(), focused);
    EXPECT_TRUE(uitest::waitUntil([focused] { return focused->hasFocus(); }));
    // Compared pixel by pixel with the picture from before hiding, so the plot, the axes and the
    // graph's size must all be the same.
    EXPECT_EQ(uitest::control(panel, RUNTIME_GRAPH)->grab().toImage(), graph);
}

// Closing the window reaches the program as an ordinary commit of the RUNTIME_ON_OFF control, so
// its callback needs no separate path for the close box. The handle stays valid afterwards: the
// panel can be displayed again and still holds the 321 set before.
TEST_F(RuntimePanel, CloseBoxRunsTheCloseCommandAndKeepsThePanel)
{
    SetCtrlVal(panel, RUNTIME_NUMERIC, 321);
    uitest::closeWindow(panel);
    EXPECT_EQ(eventsOf(RUNTIME_ON_OFF), (std::vector<RecordedEvent>{{panel, RUNTIME_ON_OFF, EVENT_COMMIT}}));
    EXPECT_FALSE(uitest::panelWindow(panel)->isVisible());

    DisplayPanel(panel);
    double value = 0;
    EXPECT_EQ(GetCtrlVal(panel, RUNTIME_NUMERIC, &value), 0);
    EXPECT_DOUBLE_EQ(value, 321);
}

// Uses no fixture, because it needs plain.uir instead of the fixture's panel; it therefore starts
// the run-time and discards the panel itself.
TEST(CloseBox, PanelWithoutCloseCommandIsOnlyHidden)
{
    InitUIRunTimeEx(nullptr, nullptr, nullptr);
    uitest::setPanelFolder(UI_TEST_PANELS);
    const int panel = LoadPanel(0, "plain.uir", 1);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    uitest::closeWindow(panel);
    EXPECT_FALSE(uitest::panelWindow(panel)->isVisible());
    // Displaying the same handle again must succeed, which shows that closing hid the panel and
    // did not discard it.
    EXPECT_EQ(DisplayPanel(panel), 0);
    EXPECT_TRUE(uitest::panelWindow(panel)->isVisible());
    uitest::discardPanels();
}

}  // namespace

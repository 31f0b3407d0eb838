// The run-time's export of every panel on real widgets: the File menu it adds (the panel file's own
// commands first, then the picture and the readouts), the picture saved as PNG at the window's size, the
// readouts as text on the clipboard, and the refusals (a file that cannot be written, a command naming
// no callback).
#include "ui/panel_export.h"
#include "ui/uitest.h"
#include "ui/userint.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Numbers of the two controls the tests set through SetCtrlVal. They must agree with the numbers
// in export.uir, or a value goes to another control.
constexpr int EXPORT_FREQUENCY = 1;
constexpr int EXPORT_SETTING = 2;

// One panel handle per commit the callback receives. It is global because the callback is a free
// function, and SetUp empties it so that no test sees the commands of an earlier one.
std::vector<int> commandPanels;

}  // namespace

// Sits between the two unnamed namespaces instead of inside one, so it does not get their internal
// linkage.
BENCH_CALLBACK ExportTestCommand(int panel, int, int event, void *, int, int)
{
    // Other events are dropped, so the list counts commits only.
    if (event == EVENT_COMMIT)
        commandPanels.push_back(panel);
    return 0;
}

namespace {

class PanelExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Success is 1 here, while most other calls return 0.
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        uitest::setPanelFolder(UI_TEST_PANELS);
        // The name is relative, so the panel folder has to be set before this load.
        panel = LoadPanel(0, "export.uir", 1);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        commandPanels.clear();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { uitest::discardPanels(); }

    // Gives an empty list when the window has no menu bar, no entry in it, or no menu behind the
    // first entry. Callers check the size before they index.
    QList<QAction *> menuActions() const
    {
        auto *bar = uitest::panelWindow(panel)->findChild<QMenuBar *>();
        if (!bar || bar->actions().isEmpty() || !bar->actions()[0]->menu())
            return {};
        return bar->actions()[0]->menu()->actions();
    }

    int panel = 0;
    QTemporaryDir folder;
};

TEST_F(PanelExport, FileMenuListsThePanelsCommandsThenPictureAndReadouts)
{
    auto *bar = uitest::panelWindow(panel)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    const QList<QAction *> actions = menuActions();
    // A fatal check, because the lines below index up to actions[3].
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Save data as CSV…");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Save &picture as PNG…");
    EXPECT_EQ(actions[3]->text(), "&Copy readouts");
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence("Ctrl+Shift+C"));

    actions[0]->trigger();
    EXPECT_EQ(commandPanels, std::vector<int>{panel}) << "the command's callback gets the panel's handle";
}

TEST_F(PanelExport, PictureIsAPngOfTheWindowsSize)
{
    QWidget *window = uitest::panelWindow(panel);
    // A size chosen by the test, so that the picture has to follow the window as it is now.
    window->resize(400, 260);
    const QString path = folder.filePath("panel.png");
    ASSERT_EQ(SavePanelPicture(panel, path.toLocal8Bit().constData()), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG"));
    // The picture counts device pixels: at a ratio of 2 the 400 x 260 window gives an 800 x 520
    // picture.
    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatioF());
    // Not a blank image: the window's controls are drawn.
    QSet<QRgb> colours;
    // Samples every fourth pixel each way, about 100 x 65 points at a ratio of 1. A blank picture
    // would yield a single colour.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 2);
}

TEST_F(PanelExport, PictureThatCannotBeWrittenIsRefusedWithOneLine)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(SavePanelPicture(panel, folder.filePath("no/such/folder/panel.png").toLocal8Bit().constData()),
              UIEFileError);
    // An empty path gets the same code as a folder that does not exist.
    EXPECT_EQ(SavePanelPicture(panel, ""), UIEFileError);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Two refused calls were captured, so two line ends mean one line for each. The unknown panel
    // below is tried after the capture has ended and is not counted.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_NE(printed.find("cannot save the picture of Export test"), std::string::npos) << printed;
    EXPECT_EQ(SavePanelPicture(panel + 100, folder.filePath("x.png").toLocal8Bit().constData()), UIEInvalidPanel);
}

TEST_F(PanelExport, ReadoutsAreTheTitleThenEachReadoutWithItsCaption)
{
    SetCtrlVal(panel, EXPORT_FREQUENCY, 1012.06);
    // This value must not turn up in the text, since the control is an editable setting.
    SetCtrlVal(panel, EXPORT_SETTING, 0.5);
    const std::string expected = "Export test\nMeasured frequency: 1012.06 Hz\nState: Running\n";
    EXPECT_EQ(PanelReadoutsText(panel), expected) << "editable settings and captions are not readouts";

    // Emptied first, so that the match below can only come from the menu command.
    QApplication::clipboard()->clear();
    const QList<QAction *> actions = menuActions();
    ASSERT_EQ(actions.size(), 4);
    actions[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);

    // A new value, so the text left by the menu command cannot satisfy the next check.
    SetCtrlVal(panel, EXPORT_FREQUENCY, 21.53);
    EXPECT_EQ(CopyPanelReadouts(panel), 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Export test\nMeasured frequency: 21.53 Hz\nState: Running\n");
    EXPECT_EQ(CopyPanelReadouts(panel + 100), UIEInvalidPanel);
}

TEST_F(PanelExport, FileCommandNamingNoCallbackRefusesThePanel)
{
    testing::internal::CaptureStderr();
    // One bad command refuses the whole panel: the load returns an error code instead of a handle.
    EXPECT_EQ(LoadPanel(0, "bad_file_command.uir", 1), UIECallbackNotFound);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("NoSuchExportCommand"), std::string::npos) << printed;
}

}  // namespace

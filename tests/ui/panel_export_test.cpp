// The run-time's export of every panel on real widgets: the File menu it adds (the panel file's own
// commands first, then the picture and the readouts), the picture saved as PNG at the window's size, whole
// or not at all (kills, full and read-only disks), through links and under long names, with the filter's
// extension added to a name typed without one; the readouts as text on the clipboard, and the refusals (a
// file that cannot be written, shown in a message box with the system's reason; a command naming no
// callback).
#include "save_checks.h"
#include "scratch_mount.h"
#include "ui/panel_export.h"
#include "uitest.h"
#include "ui/userint.h"
#include "ui_driver.h"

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
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The numbers of the two controls in export.uir that the tests set: the first is a readout, the
// second an editable setting.
constexpr int EXPORT_FREQUENCY = 1;
constexpr int EXPORT_SETTING = 2;

// The panel handle of each commit that reached the callback, in order. It is global because the
// callback is a free function that gets nothing from the fixture; SetUp empties it for each test.
std::vector<int> commandPanels;

}  // namespace

// Kept out of the unnamed namespaces because panel files refer to callbacks by name, and a panel
// whose callback is not found fails to load. Events other than a commit are ignored.
BENCH_CALLBACK ExportTestCommand(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        commandPanels.push_back(panel);
    return 0;
}

namespace {

class PanelExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        uitest::setPanelFolder(UI_TEST_PANELS);
        panel = LoadPanel(0, "export.uir", 1);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        commandPanels.clear();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { uitest::discardPanels(); }

    // The entries of the first menu on the bar, or an empty list when there is no bar, no entry or
    // no menu behind it. Callers index into the result, so they check its size first.
    QList<QAction *> menuActions() const
    {
        auto *bar = uitest::panelWindow(panel)->findChild<QMenuBar *>();
        if (!bar || bar->actions().isEmpty() || !bar->actions()[0]->menu())
            return {};
        return bar->actions()[0]->menu()->actions();
    }

    int panel = 0;
    // Made anew for each test and removed with its contents when the fixture is destroyed, so the
    // folder listings below start out empty.
    QTemporaryDir folder;
};

TEST_F(PanelExport, FileMenuListsThePanelsCommandsThenPictureAndReadouts)
{
    auto *bar = uitest::panelWindow(panel)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    const QList<QAction *> actions = menuActions();
    // One command from the panel file, the separator and the two entries added for every panel.
    // The indices used in the other tests, 2 for the picture and 3 for the readouts, depend on
    // this order.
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
    window->resize(400, 260);
    const QString path = folder.filePath("panel.png");
    ASSERT_EQ(SavePanelPicture(panel, path.toLocal8Bit().constData()), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG"));
    // The picture is measured in device pixels: a window of 400 by 260 on a screen with a ratio of
    // 2 gives 800 by 520.
    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatioF());
    // Not a blank image: the window's controls are drawn.
    QSet<QRgb> colours;
    // A sample of every fourth pixel in both directions is enough to tell drawn controls from a
    // plain area, which would give one colour.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 2);
}

TEST_F(PanelExport, PictureThatCannotBeWrittenIsRefusedWithOneLine)
{
    testing::internal::CaptureStderr();
    // The missing folders are not created on the way; the save is refused as a file error, like
    // the empty name below.
    EXPECT_EQ(SavePanelPicture(panel, folder.filePath("no/such/folder/panel.png").toLocal8Bit().constData()),
              UIEFileError);
    EXPECT_EQ(SavePanelPicture(panel, ""), UIEFileError);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Two refused saves and two line ends: one line for each. The call with an unknown panel comes
    // after the capture has ended and is judged by its code alone.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_NE(printed.find("cannot save the picture of Export test"), std::string::npos) << printed;
    EXPECT_EQ(SavePanelPicture(panel + 100, folder.filePath("x.png").toLocal8Bit().constData()), UIEInvalidPanel);
}

using testsupport::contentsOf;
using testsupport::namesIn;

// A whole picture: it decodes to the size expected and its bytes end with a PNG's closing chunk.
::testing::AssertionResult isWholePng(const std::string &path, QSize size)
{
    const std::string bytes = contentsOf(path);
    // The length is given because the text starts with zero bytes; taken as a plain C string it
    // would be empty, and any file would seem to end with it.
    const std::string closing("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    // The length is compared first, since the subtraction is unsigned and would wrap around for a
    // file shorter than the chunk.
    if (bytes.size() < closing.size() || bytes.compare(bytes.size() - closing.size(), closing.size(), closing) != 0)
        return ::testing::AssertionFailure() << path << ": " << bytes.size() << " bytes without the closing chunk";
    QImage picture;
    // Decodes the bytes already read instead of opening the file again, so the ending and the
    // image are checked on the same contents.
    if (!picture.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), int(bytes.size()), "PNG"))
        return ::testing::AssertionFailure() << path << " does not decode";
    if (picture.size() != size)
        return ::testing::AssertionFailure() << path << " is " << picture.width() << "x" << picture.height();
    return ::testing::AssertionSuccess();
}

// The File menu's picture command, answered in its file dialog with `typed`: the text of the message box
// a failure shows, empty when the save worked.
QString savePictureFromTheMenu(const QList<QAction *> &actions, const QString &typed)
{
    // The text returned here is not empty, so a test that expects success fails with it instead of
    // indexing past the end of the list.
    if (actions.size() != 4)
        return "no picture command";
    return uitest::answerFileDialog([&] { actions[2]->trigger(); }, typed);
}

// A picture saved from the menu that cannot be written: what the disk is like, and the reason the message
// box and the terminal give.
struct PictureFailure {
    const char *name;
    bool ownFileSystem;        // on a small tmpfs of the test's own, holding an older picture
    // May be null when ownFileSystem is false, because it is called only for a test that has its
    // own disk.
    void (*spoil)(testsupport::ScratchMount &disk);
    // The system's own wording, compared letter for letter with the end of the message.
    const char *reason;
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const PictureFailure &value, std::ostream *out) { *out << value.name; }

class PictureFailures : public PanelExport, public ::testing::WithParamInterface<PictureFailure> {};

TEST_P(PictureFailures, NameTheFileAndTheReasonAndKeepTheOldPicture)
{
    const PictureFailure &failure = GetParam();
    std::unique_ptr<testsupport::ScratchMount> disk;
    // The target when no disk of its own is used: its folder does not exist, which is the whole
    // failure.
    std::string target = folder.filePath("no/such/folder/panel.png").toStdString();
    std::string before;
    if (failure.ownFileSystem) {
        disk = std::make_unique<testsupport::ScratchMount>(1 << 20);
        // When the small file system cannot be set up, the case is skipped with the reason instead
        // of failing.
        if (!disk->problem().empty())
            GTEST_SKIP() << disk->problem();
        target = disk->path("panel.png");
        // The old picture is saved while the disk still has room, and its bytes are kept. Only
        // then is the disk spoiled, so the order of these steps matters.
        ASSERT_EQ(SavePanelPicture(panel, target.c_str()), 0);
        before = contentsOf(target);
        uitest::panelWindow(panel)->resize(500, 300);  // the picture that fails to be saved differs
        failure.spoil(*disk);
    }
    testing::internal::CaptureStderr();
    const QString shown = savePictureFromTheMenu(menuActions(), QString::fromStdString(target));
    const std::string printed = testing::internal::GetCapturedStderr();

    const std::string line = "cannot save the picture of Export test as " + target + ": " + failure.reason;
    // The box shows the same sentence as the terminal, with a capital letter and a full stop:
    // "Cannot save the picture of Export test as ...: No space left on device."
    EXPECT_EQ(shown.toStdString(), "C" + line.substr(1) + ".");
    EXPECT_EQ(printed, "bench: " + line + "\n");
    if (disk) {
        EXPECT_EQ(contentsOf(target), before) << "the old picture, untouched";
        // The listing is exact, so both kinds of disk must hold the filler file and nothing but
        // the old picture beside it.
        EXPECT_EQ(namesIn(disk->path("")), (std::vector<std::string>{".filler", "panel.png"}))
            << "no temporary left";
    } else {
        // Nothing may have been made in the test's folder, not even the first of the missing
        // folders.
        EXPECT_TRUE(namesIn(folder.path().toStdString()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, PictureFailures,
    ::testing::Values(PictureFailure{"MissingFolder", false, nullptr, "No such file or directory"},
                      PictureFailure{"FullDisk", true, [](testsupport::ScratchMount &d) { ASSERT_TRUE(d.fill()); },
                                     "No space left on device"},
                      PictureFailure{"ReadOnlyDisk", true,
                                     [](testsupport::ScratchMount &d) {
                                         // Filled before it is made read-only, because nothing can
                                         // be written afterwards and the test expects the filler
                                         // on either disk. The reason reported must then be the
                                         // read-only one, not the lack of space.
                                         ASSERT_TRUE(d.fill());
                                         ASSERT_TRUE(d.makeReadOnly());
                                     },
                                     "Read-only file system"}),
    [](const ::testing::TestParamInfo<PictureFailure> &info) { return std::string(info.param.name); });

TEST_F(PanelExport, ANameTypedWithoutAnExtensionIsSavedAsPng)
{
    const QString typed = folder.filePath("shot");
    // An empty text means that no message box appeared, so the save worked.
    EXPECT_EQ(savePictureFromTheMenu(menuActions(), typed), "");
    QWidget *window = uitest::panelWindow(panel);
    EXPECT_TRUE(isWholePng((typed + ".png").toStdString(), window->size() * window->devicePixelRatioF()));
    // The listing also shows that no file called plain "shot" was left behind.
    EXPECT_EQ(namesIn(folder.path().toStdString()), std::vector<std::string>{"shot.png"});

    // A name with an extension of its own keeps it; saving over a file asks first, then replaces it.
    window->resize(360, 240);
    const QString named = folder.filePath("shot.picture");
    EXPECT_EQ(savePictureFromTheMenu(menuActions(), named), "");
    // Typed without its extension again, the name leads to the shot.png that already exists. The
    // window is smaller by now, so the size checked below tells the new picture from the old.
    EXPECT_EQ(savePictureFromTheMenu(menuActions(), typed), "");
    EXPECT_TRUE(isWholePng(named.toStdString(), QSize(360, 240) * window->devicePixelRatioF()));
    EXPECT_TRUE(isWholePng((typed + ".png").toStdString(), QSize(360, 240) * window->devicePixelRatioF()));
    EXPECT_EQ(namesIn(folder.path().toStdString()), (std::vector<std::string>{"shot.picture", "shot.png"}));
}

TEST_F(PanelExport, PictureThroughALinkReplacesTheFileItNamesUnderLongNamesToo)
{
    QWidget *window = uitest::panelWindow(panel);
    const std::string top = folder.path().toStdString();
    const std::string real = top + "/real.png";
    ASSERT_EQ(SavePanelPicture(panel, real.c_str()), 0);
    // Sets a mode that can be recognised again after the save, to show that replacing the file
    // keeps its permissions.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    std::filesystem::create_directory(top + "/links");
    // The link is relative to its own folder, so "../real.png" means the file one level above
    // "links". Resolved against the working directory it would miss.
    std::filesystem::create_symlink("../real.png", top + "/links/link.png");
    window->resize(300, 180);
    ASSERT_EQ(SavePanelPicture(panel, (top + "/links/link.png").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(top + "/links/link.png"));
    EXPECT_EQ(std::filesystem::read_symlink(top + "/links/link.png"), "../real.png");
    EXPECT_TRUE(isWholePng(real, QSize(300, 180) * window->devicePixelRatioF())) << "the new picture";
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0640));
    // Only the link is here: no temporary was left in the link's folder.
    EXPECT_EQ(namesIn(top + "/links"), std::vector<std::string>{"link.png"});

    // 250 bytes, and the longest name a folder takes: the temporary beside them is cut short to fit.
    for (std::size_t length : {250, NAME_MAX}) {
        // The four letters of ".png" count towards the length, so 250 means 246 times 'p' and the
        // extension.
        const std::string name = std::string(length - 4, 'p') + ".png";
        ASSERT_EQ(SavePanelPicture(panel, (top + "/" + name).c_str()), 0) << length;
        // Saved twice, because the first call creates the file and the second has to replace one
        // that is there.
        ASSERT_EQ(SavePanelPicture(panel, (top + "/" + name).c_str()), 0) << "over it, " << length;
        EXPECT_TRUE(isWholePng(top + "/" + name, QSize(300, 180) * window->devicePixelRatioF()));
        std::filesystem::remove(top + "/" + name);
    }
    EXPECT_EQ(namesIn(top), (std::vector<std::string>{"links", "real.png"}));
}

TEST_F(PanelExport, AChildKilledWhileSavingPicturesLeavesAWholeOne)
{
    const std::string target = folder.filePath("picture.png").toStdString();
    for (int round = 0; round < 30; ++round) {
        // The child saves to the same target in a loop until it is killed. The result must be
        // Killed: a child that ended in another way would prove nothing about an interrupted save.
        ASSERT_EQ(testsupport::killSaverAtRandom({PICTURE_SAVE_LOOP, UI_TEST_PANELS, target},
                                                 std::chrono::milliseconds(80), true),
                  testsupport::KilledSaver::Killed)
            << "round " << round;
        // The target is kept from round to round, so from the second round on this also shows that
        // an interrupted save leaves the earlier picture whole. The size is the one the child
        // draws, not that of this test's window.
        ASSERT_TRUE(isWholePng(target, QSize(1000, 700))) << "round " << round;
        for (const std::string &name : namesIn(folder.path().toStdString()))
            if (name != "picture.png" && name != "bench") {
                // A killed child cannot tidy up, so a temporary is allowed, provided that its name
                // starts with the picture's own. It is removed so that the next round starts
                // without it.
                EXPECT_EQ(name.rfind("picture.png.", 0), 0u) << name;
                std::filesystem::remove(folder.filePath(QString::fromStdString(name)).toStdString());
            }
    }
}

TEST_F(PanelExport, ReadoutsAreTheTitleThenEachReadoutWithItsCaption)
{
    SetCtrlVal(panel, EXPORT_FREQUENCY, 1012.06);
    SetCtrlVal(panel, EXPORT_SETTING, 0.5);
    // The first line is the panel's title, then one line for each readout: caption, value and,
    // where it has one, the unit. The setting is given 0.5 just above so that its absence here
    // means something.
    const std::string expected = "Export test\nMeasured frequency: 1012.06 Hz\nState: Running\n";
    EXPECT_EQ(PanelReadoutsText(panel), expected) << "editable settings and captions are not readouts";

    // Emptied first, so that text left by something else cannot pass for the result of the menu
    // command.
    QApplication::clipboard()->clear();
    const QList<QAction *> actions = menuActions();
    ASSERT_EQ(actions.size(), 4);
    actions[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);

    // The value changes between the two copies, so the second must read the controls again and
    // replace the text on the clipboard.
    SetCtrlVal(panel, EXPORT_FREQUENCY, 21.53);
    EXPECT_EQ(CopyPanelReadouts(panel), 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Export test\nMeasured frequency: 21.53 Hz\nState: Running\n");
    EXPECT_EQ(CopyPanelReadouts(panel + 100), UIEInvalidPanel);
}

TEST_F(PanelExport, FileCommandNamingNoCallbackRefusesThePanel)
{
    testing::internal::CaptureStderr();
    // LoadPanel returns the error code in place of a handle, and the message names the missing
    // callback so that the mistake can be found in the panel file.
    EXPECT_EQ(LoadPanel(0, "bad_file_command.uir", 1), UIECallbackNotFound);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("NoSuchExportCommand"), std::string::npos) << printed;
}

}  // namespace

// Settings files the bench did not write, on the real function generator panel: corrupt text, values of
// types the bench never writes, files far too large, FIFOs, devices and sockets in the file's place, lock
// files left behind, an unreadable folder, numbers that are none. Each gives the panel's own values and
// one line on stderr, blocks nothing, and loses nothing: a bad file is kept aside, a device is never
// replaced, and what the user set is saved at Quit at the latest.
#include "settings_fixture.h"
#include "ui/settings_file.h"

#include <QLockFile>
#include <cstring>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace settingstest;

namespace {

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const char kFrequencyKey[] = "generator.uir/GENERATOR_FRECVENTA_CANAL1";

// A quit as the user's Quit does it, then the run-time started again for the next case.
void quitAndRestart()
{
    QuitUserInterface(0);
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
}

// A settings file as the bench writes it, with the user's frequency (1500 Hz) and the rest changed too.
std::string savedByTheBench()
{
    changeEverything();
    HidePanel(generator);
    return readText(uitest::settingsFile());
}

struct CorruptFile {
    const char *name;
    std::function<std::string(const std::string &saved)> make;
};

// 700 bytes of noise, the same each run.
std::string binaryGarbage(const std::string &)
{
    std::string noise;
    unsigned state = 12345;
    for (int i = 0; i < 700; ++i) {
        state = state * 1103515245u + 12345u;
        noise += char(state >> 16);
    }
    return noise;
}

// A value QSettings would read as a serialised object claiming 2^31-1 entries.
std::function<std::string(const std::string &)> hugeObject(const std::string &typeByte)
{
    return [typeByte](const std::string &) {
        return "[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=@Variant(\\0\\0\\0" + typeByte + "\\x7f\\xff\\xff\\xff)\n";
    };
}

// A file of short keys just over the largest size read.
std::string oneByteTooLarge(const std::string &)
{
    std::string text = "[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=1500\n[filler]\n";
    for (int key = 0; int(text.size()) <= kSettingsFileLimit; ++key)
        text += "k" + std::to_string(key) + "=1\n";
    return text.substr(0, kSettingsFileLimit) + "\n";
}

void PrintTo(const CorruptFile &file, std::ostream *out) { *out << file.name; }

const CorruptFile kCorruptFiles[] = {
    {"BinaryGarbage", binaryGarbage},
    {"NulBytes", [](const std::string &saved) { return std::string(saved).insert(saved.find("1500") + 2, 1, '\0'); }},
    {"CutShort", [](const std::string &saved) { return saved.substr(0, saved.find("1500") + 2); }},
    {"InvalidUtf8Key", [](const std::string &) { return std::string("[generator.uir]\nGENERATOR_\xff\xfe=1\n"); }},
    {"UnterminatedSectionHeader",
     [](const std::string &) { return std::string("[generator.uir\nGENERATOR_FRECVENTA_CANAL1=1500\n"); }},
    {"HugeVariantList", hugeObject("\\t")},
    {"HugeStringList", hugeObject("\\v")},
    {"HugePolygon", hugeObject("G")},
    {"ListOfValues", [](const std::string &) { return std::string("[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=1500, 1600\n"); }},
    {"EscapedTypedValue",
     [](const std::string &) { return std::string("[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=\\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"); }},
    {"FarTooLarge", oneByteTooLarge},
};

class CorruptSettings : public Settings, public ::testing::WithParamInterface<CorruptFile> {};

TEST_P(CorruptSettings, GiveThePanelsOwnValuesOneLineAndAreKeptAsideNotOverwritten)
{
    const std::string file = uitest::settingsFile();
    const std::string corrupt = GetParam().make(savedByTheBench());
    writeText(file, corrupt);

    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string start = "bench: settings file " + file + " is corrupt (";
    const std::string end = "); kept aside as " + file + ".bad; using the panels' own values\n";
    EXPECT_EQ(printed.rfind(start, 0), 0u) << printed;
    ASSERT_GE(printed.size(), end.size()) << printed;
    EXPECT_EQ(printed.substr(printed.size() - end.size()), end) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency);
    EXPECT_EQ(readText(file + ".bad"), corrupt) << "the bad file is kept as it was";

    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    const double typed = shownOnGenerator().frequency;
    testing::internal::CaptureStderr();
    quitAndRestart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readText(file + ".bad"), corrupt) << "no save overwrites it";
    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the save at Quit wrote a good file";
    EXPECT_EQ(shownOnGenerator().frequency, typed);
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptSettings, ::testing::ValuesIn(kCorruptFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// The largest file read is read, however many keys it has.
TEST_F(Settings, AFileOfTheLargestSizeReadIsRead)
{
    const std::string file = uitest::settingsFile();
    std::string text = "[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=1500\n[filler]\n";
    for (int key = 0; int(text.size()) < kSettingsFileLimit - 40; ++key)
        text += "k" + std::to_string(key) + "=1\n";
    text += "k=" + std::string(size_t(kSettingsFileLimit) - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), size_t(kSettingsFileLimit));
    writeText(file, text);
    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NEAR(shownOnGenerator().frequency, 1500, 15) << "1500 Hz, rounded to whole periods";
    EXPECT_NE(shownOnGenerator().frequency, fileValues.frequency);
}

// Values the bench writes with WriteSetting, awkward ones included, read back as they were and silently.
TEST_F(Settings, EveryValueTheBenchWritesReadsBackSilently)
{
    const char *values[] = {"hw:CARD=PCH,DEV=0", "@Variant(\\0\\0\\0\\t)", "@@", "@", "a;b", "\"quoted\"", " spaces ",
                            "G\xc3\xa9n\xc3\xa9rique", "tab\tand\nline", "back\\slash\\", "%U1234", "", "x=y",
                            "[section]", "\\x40", "nan"};
    int index = 0;
    for (const char *value : values)
        ASSERT_EQ(WriteSetting(("devices/value" + std::to_string(index++)).c_str(), value), 0) << value;
    testing::internal::CaptureStderr();
    uitest::forgetSettings();
    index = 0;
    for (const char *value : values) {
        char read[64] = "unchanged";
        EXPECT_EQ(ReadSetting(("devices/value" + std::to_string(index++)).c_str(), read, sizeof read), 1) << value;
        EXPECT_STREQ(read, value);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Settings, NumbersThatAreNoneAreRefusedAndThePanelKeepsItsValue)
{
    const std::string file = uitest::settingsFile();
    for (const char *none : {"nan", "inf", "-inf", "NaN", "1e999", "fifteen"}) {
        writeText(file, std::string("[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=") + none +
                            "\nGENERATOR_AMPLITUDINE_CANAL2=0.25\n");
        testing::internal::CaptureStderr();
        ASSERT_GT(loadGeneratorAsInANewRun(), 0);
        ASSERT_EQ(DisplayPanel(generator), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "bench: settings file " + file + " holds a corrupt value for " + kFrequencyKey + " (" + none +
                      "); keeping the panel's value\n");
        EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency) << none;
        EXPECT_EQ(shownOnGenerator().amplitude, 0.25) << "the other values are read";
    }
}

// A socket file the test owns (anyone may make one).
void makeSocket(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << path;
    close(fd);
}

struct NotRegular {
    const char *name;
    const char *kind;  // as the line names it
    bool linked;       // bench.ini is a symbolic link to it
};

void PrintTo(const NotRegular &file, std::ostream *out) { *out << file.name; }

const NotRegular kNotRegular[] = {
    {"Fifo", "a FIFO", false},
    {"LinkToFifo", "a symbolic link to a FIFO", true},
    {"LinkToSocket", "a symbolic link to a socket", true},
    {"LinkToCharacterDevice", "a symbolic link to a character device", true},
};

class NotARegularFile : public Settings, public ::testing::WithParamInterface<NotRegular> {};

// Nothing but a regular file is opened, and nothing else is ever replaced: a save at a close or at Quit
// leaves the FIFO, socket or device where it was.
TEST_P(NotARegularFile, IsRefusedWithOneLineAndLeftUntouched)
{
    const NotRegular &kind = GetParam();
    const std::string file = uitest::settingsFile();
    const std::string other = fs::path(file).parent_path() / "other";
    fs::remove(file);
    const std::string node = kind.linked ? other : file;
    mode_t expected = S_IFIFO;
    if (std::string(kind.name) == "LinkToSocket") {
        makeSocket(node);
        expected = S_IFSOCK;
    } else if (std::string(kind.name) == "LinkToCharacterDevice") {
        // A node of the system's zero device in the test's own folder: the system's is never put at risk.
        if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
            GTEST_SKIP() << "making a device node needs root (" << std::strerror(errno) << ")";
        expected = S_IFCHR;
    } else {
        ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    }
    if (kind.linked)
        fs::create_symlink(other, file);

    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    HidePanel(generator);
    DisplayPanel(generator);
    quitAndRestart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bench: settings file " + file + " is " + kind.kind +
                  ", not a regular file; using the panels' own values and saving nothing there\n");
    struct stat status {};
    ASSERT_EQ(lstat(node.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IFMT, expected) << "replaced";
    EXPECT_EQ(fs::is_symlink(file), kind.linked);
}

INSTANTIATE_TEST_SUITE_P(Files, NotARegularFile, ::testing::ValuesIn(kNotRegular),
                         [](const auto &info) { return std::string(info.param.name); });

// The file turns into a link to something else while the bench runs (a device node where root may make
// one, a socket otherwise): the save refuses to replace it.
TEST_F(Settings, ASaveNeverReplacesWhatIsNoLongerARegularFile)
{
    const std::string file = uitest::settingsFile();
    const std::string node = fs::path(file).parent_path() / "node";
    const bool device = mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (!device)
        makeSocket(node);
    fs::remove(file);
    fs::create_symlink(node, file);
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    testing::internal::CaptureStderr();
    HidePanel(generator);
    DisplayPanel(generator);
    quitAndRestart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bench: settings not saved: " + file + " is a symbolic link to " +
                                                          (device ? "a character device" : "a socket") +
                                                          ", not to a regular file\n");
    EXPECT_TRUE(device ? fs::is_character_file(node) : fs::is_socket(node));
    EXPECT_TRUE(fs::is_symlink(file));
}

// A link to a regular file (settings kept with other dotfiles) is followed: the file it points to is
// replaced, the link stays; a corrupt file behind it is kept aside beside that file.
TEST_F(Settings, ALinkToARegularFileIsFollowedForReadingSavingAndKeepingAside)
{
    const std::string file = uitest::settingsFile();
    const std::string target = fs::path(file).parent_path() / "dotfiles.ini";
    fs::rename(file, target);
    fs::create_symlink(target, file);
    changeEverything();
    const Shown changed = shownOnGenerator();
    HidePanel(generator);
    EXPECT_TRUE(fs::is_symlink(file));
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(shownOnGenerator().frequency, changed.frequency);

    writeText(target, "garbage");
    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kept aside as " + target + ".bad;"), std::string::npos);
    EXPECT_EQ(readText(target + ".bad"), "garbage");
    HidePanel(generator);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_NE(readText(target).find("[generator.uir]"), std::string::npos);
}

// A lock file that no program holds the way a lock is held: a panel's close does not wait for it and
// says so; Quit takes it over and saves.
class LeftLock : public Settings, public ::testing::WithParamInterface<const char *> {};

TEST_P(LeftLock, DoesNotStallAPanelsCloseAndTheSettingsAreSavedAtQuit)
{
    const std::string file = uitest::settingsFile();
    writeText(file + ".lock", GetParam());
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    const double typed = shownOnGenerator().frequency;
    testing::internal::CaptureStderr();
    HidePanel(generator);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bench: settings not saved yet to " + file + ": the lock file " + file +
                  ".lock is empty or not a lock file; they are saved at Quit\n");
    EXPECT_EQ(readText(file), "") << "saved under a lock it did not take";
    DisplayPanel(generator);
    testing::internal::CaptureStderr();
    quitAndRestart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(file + ".lock"));
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(shownOnGenerator().frequency, typed);
}

INSTANTIATE_TEST_SUITE_P(Files, LeftLock, ::testing::Values("", "garbage\n", "no pid\nbench\nhost\n"),
                         [](const auto &info) { return std::to_string(info.index); });

// A lock another program really holds is never taken from it: the settings are not saved, and say so.
TEST_F(Settings, ALockHeldByAnotherSaveIsRespected)
{
    const std::string file = uitest::settingsFile();
    QLockFile held(QString::fromStdString(file + ".lock"));
    ASSERT_TRUE(held.tryLock(0));
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    testing::internal::CaptureStderr();
    HidePanel(generator);
    DisplayPanel(generator);
    quitAndRestart();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("bench: settings not saved yet to " + file + ": the lock file " + file + ".lock is held by "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("bench: settings not saved to " + file + ": the lock file " + file + ".lock is held by "),
              std::string::npos)
        << printed;
    EXPECT_EQ(readText(file), "");
    EXPECT_TRUE(held.isLocked());
}

// Two runs at once: what the other one saved meanwhile stays, with this run's changes over it.
TEST_F(Settings, ASaveKeepsWhatAnotherRunSavedMeanwhile)
{
    const std::string file = uitest::settingsFile();
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    const double typed = shownOnGenerator().frequency;
    writeText(file, "[devices]\ninput=hw:1\n[generator.uir]\nGENERATOR_FRECVENTA_CANAL1=1000\n");
    HidePanel(generator);
    uitest::forgetSettings();
    char input[16] = "";
    EXPECT_EQ(ReadSetting("devices/input", input, sizeof input), 1);
    EXPECT_STREQ(input, "hw:1");
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(shownOnGenerator().frequency, typed);
}

// The folder cannot be read: it is named, not called empty. Root reads any folder, so a root run reads it
// with the effective user and group of nobody meanwhile.
TEST_F(Settings, AFolderThatCannotBeReadIsNamed)
{
    const fs::path folder = fs::path(uitest::settingsFile()).parent_path();
    const fs::path config = folder.parent_path();
    ASSERT_EQ(chmod(config.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    const bool root = geteuid() == 0;
    testing::internal::CaptureStderr();
    if (root) {
        ASSERT_EQ(setegid(65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    const int shown = DisplayPanel(generator);
    const Shown values = shownOnGenerator();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
        ASSERT_EQ(setegid(0), 0);
    }
    chmod(folder.c_str(), 0755);
    chmod(config.c_str(), 0700);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bench: settings folder " + folder.string() +
                  " cannot be read (Permission denied); using the panels' own values\n");
    EXPECT_EQ(values.frequency, fileValues.frequency);
}

}  // namespace

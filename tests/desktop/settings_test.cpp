// Settings kept between runs, on the real function generator panel: what the user set and where the
// window stood come back at the panel's first show of a later run and drive the program as if set again;
// Defaults brings back the panel file's values; a missing, corrupt or unreadable settings file gives the
// file's values and one line on stderr; a save writes a new file and renames it over the old one.
#include "settings_fixture.h"

#include <QAction>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace settingstest;

namespace {

TEST_F(Settings, WhatTheUserSetComesBackAtTheFirstShowOfALaterRunAndDrivesTheProgram)
{
    changeEverything();
    const Shown changed = shownOnGenerator();
    ASSERT_NE(changed.frequency, fileValues.frequency);
    ASSERT_NE(changed.waveform, fileValues.waveform);
    const double frequencyPlayed = frecventaGenerareCanal1;
    const QRect placed = uitest::panelWindow(generator)->geometry();
    HidePanel(generator);  // a close keeps them

    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency) << "nothing is restored before the first show";
    frecventaGenerareCanal1 = 0;
    amplitudineGenerareCanal2 = 0;
    ASSERT_EQ(DisplayPanel(generator), 0);
    const Shown restored = shownOnGenerator();
    EXPECT_EQ(restored.frequency, changed.frequency);
    EXPECT_EQ(restored.amplitude, changed.amplitude);
    EXPECT_EQ(restored.waveform, changed.waveform);
    EXPECT_EQ(restored.hold, changed.hold);
    EXPECT_EQ(frecventaGenerareCanal1, frequencyPlayed) << "the restored frequency is the one the generator uses";
    EXPECT_EQ(amplitudineGenerareCanal2, 0.25);
    EXPECT_EQ(uitest::panelWindow(generator)->geometry(), placed);
}

TEST_F(Settings, QuitKeepsTheValuesOfEveryShownPanel)
{
    changeEverything();
    const Shown changed = shownOnGenerator();
    QuitUserInterface(0);
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(shownOnGenerator().frequency, changed.frequency);
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);  // clears the quit
}

TEST_F(Settings, DefaultsBringsBackThePanelFilesValuesForThisRunAndTheNext)
{
    changeEverything();
    auto *defaults = uitest::panelWindow(generator)->findChild<QAction *>("panelDefaults");
    ASSERT_NE(defaults, nullptr) << "every instrument panel has Defaults";
    defaults->trigger();
    const Shown back = shownOnGenerator();
    EXPECT_NEAR(back.frequency, fileValues.frequency, 0.01) << "the file's frequency, rounded to whole periods";
    EXPECT_EQ(back.amplitude, fileValues.amplitude);
    EXPECT_EQ(back.waveform, fileValues.waveform);
    EXPECT_EQ(back.hold, fileValues.hold);
    EXPECT_EQ(amplitudineGenerareCanal2, fileValues.amplitude) << "the program follows the panel";

    HidePanel(generator);
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(shownOnGenerator().frequency, back.frequency) << "the next run shows the panel as Defaults left it";
    EXPECT_EQ(shownOnGenerator().waveform, fileValues.waveform);
}

TEST_F(Settings, CorruptFileGivesThePanelFilesValuesOneLineAndIsReplacedByTheNextSave)
{
    changeEverything();
    HidePanel(generator);
    const std::string file = uitest::settingsFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "[generator.uir\n\x01\xff=\n[[[";

    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    HidePanel(generator);
    DisplayPanel(generator);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "bench: settings file " + file + " is corrupt (cut short: its last line has no end); kept aside as " +
                           file + ".bad; using the panels' own values\n");
    EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency);

    HidePanel(generator);
    std::ifstream saved(file);
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("[generator.uir]"), std::string::npos) << text;
    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    DisplayPanel(generator);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the next save replaced it";
}

TEST_F(Settings, MissingFileGivesThePanelFilesValuesAndOneLineUntilASaveWritesIt)
{
    changeEverything();
    HidePanel(generator);
    const std::string file = uitest::settingsFile();
    ASSERT_TRUE(fs::remove(file));

    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    HidePanel(generator);  // saves, and reads nothing again
    DisplayPanel(generator);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bench: no settings kept yet in " + file + "; using the panels' own values\n")
        << "one line, however often the settings are used";
    EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency);
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    const double typed = shownOnGenerator().frequency;
    HidePanel(generator);
    ASSERT_TRUE(fs::is_regular_file(file));

    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the saved file is there at the next run";
    EXPECT_EQ(shownOnGenerator().frequency, typed);
}

TEST_F(Settings, EmptyFileIsNotMissing)
{
    const std::string file = uitest::settingsFile();
    std::ofstream(file, std::ios::trunc);
    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency);
}

TEST_F(Settings, UnreadableFileGivesThePanelFilesValuesAndOneLine)
{
    changeEverything();
    HidePanel(generator);
    const std::string file = uitest::settingsFile();
    fs::remove(file);
    fs::create_directory(file);  // no file can be read there, whoever runs the test
    testing::internal::CaptureStderr();
    ASSERT_GT(loadGeneratorAsInANewRun(), 0);
    ASSERT_EQ(DisplayPanel(generator), 0);
    HidePanel(generator);
    const std::string printed = testing::internal::GetCapturedStderr();
    fs::remove_all(file);
    EXPECT_EQ(printed, "bench: settings file " + file +
                           " is a folder, not a regular file; using the panels' own values and saving nothing there\n");
    EXPECT_EQ(shownOnGenerator().frequency, fileValues.frequency);
}

// A crash while saving cannot leave half a file: each save writes a new file beside the old one and
// renames it over it (a new inode each time), and leaves nothing else behind.
TEST_F(Settings, EachSaveReplacesTheFileWhole)
{
    changeEverything();
    HidePanel(generator);
    const std::string file = uitest::settingsFile();
    struct stat first {};
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    const std::ifstream keepOpen(file);  // the old file lives on under a reader that has it open
    DisplayPanel(generator);
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "2500");
    HidePanel(generator);
    struct stat second {};
    ASSERT_EQ(stat(file.c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino) << "written in place";
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(fs::path(file).parent_path()))
        if (entry.path().filename() != "bench.ini" && entry.path().extension() != ".lock")
            left.push_back(entry.path().filename());
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

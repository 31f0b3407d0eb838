// The shell tests' fixture (see shell_fixture.h).
#include "shell_fixture.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// These globals outlive a test within one process, so SetUp and TearDown both clear them;
// otherwise a test could start with handles to panels already discarded.
void resetShellGlobals()
{
    for (int *global : {&bench, &generator, &analizor, &osciloscop, &ma, &mfmp, &mia, &panelGeneratorIsHided,
                        &panelAnalizorIsHided, &panelOsciloscopIsHided, &panelMAIsHided, &panelMFMPIsHided,
                        &panelMIAIsHided, &IDTaskGenerare, &IDTaskAchizitie})
        *global = 0;
}

}  // namespace

void Shell::SetUp()
{
    char name[] = "/tmp/bench_shell_XXXXXX";
    // mkdtemp replaces the X's in place, so name must be a writable array and is copied to folder
    // only afterwards.
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    fs::copy_file(fs::path(PROJECT_PANELS) / "general.uir", fs::path(folder) / "general.uir");
    usePanelsFrom(SHELL_TEST_PANELS);
    uitest::setPanelFolder(folder);
    resetShellGlobals();
}

void Shell::TearDown()
{
    // The timers go first, so no pending step can run against discarded panels or a removed
    // folder.
    watchdog_.reset();
    stepOwner_.reset();
    uitest::discardPanels();
    resetShellGlobals();
    fs::remove_all(folder);
}

void Shell::usePanelsFrom(const std::string &instrumentFolder)
{
    sourceFolder = instrumentFolder;
    for (const char *file : {"generator.uir", "analizor.uir", "osciloscop.uir", "MA.uir", "MF_MP.uir", "MIA.uir"})
        fs::copy_file(fs::path(sourceFolder) / file, fs::path(folder) / file, fs::copy_options::overwrite_existing);
}

void Shell::removePanelFile(const std::string &name)
{
    fs::remove(fs::path(folder) / name);
}

void Shell::restorePanelFile(const std::string &name)
{
    // The copy comes from the folder last given to usePanelsFrom, whereas SetUp takes general.uir
    // from PROJECT_PANELS.
    fs::copy_file(fs::path(sourceFolder) / name, fs::path(folder) / name, fs::copy_options::overwrite_existing);
}

int Shell::runBench(std::vector<std::function<void()>> steps, const std::vector<std::string> &arguments)
{
    steps_ = std::move(steps);
    // Replacing the owner also cancels steps left from an earlier run, whose indices referred to
    // the old list.
    stepOwner_ = std::make_unique<QObject>();
    if (!steps_.empty())
        schedule(0);
    // A script that fails to reach its quit must not hang the test.
    watchdog_ = std::make_unique<QTimer>();
    watchdog_->setSingleShot(true);
    QObject::connect(watchdog_.get(), &QTimer::timeout, [] {
        ADD_FAILURE() << "the script did not end the program; quitting";
        QuitUserInterface(0);
    });
    watchdog_->start(20000);
    std::vector<std::string> words = {"bench"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers refer into words, which must not grow or change from here on.
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return benchMain(static_cast<int>(words.size()), argv.data());
}

// The next step is scheduled before this one runs, because a first launch does not return until quit.
void Shell::schedule(size_t step)
{
    // With three steps, the timer for 0 arms 1 and then runs step 0; if that step blocks in a
    // nested event loop, step 1 fires inside it. The timer for 2 arms nothing.
    QTimer::singleShot(15, stepOwner_.get(), [this, step] {
        if (step + 1 < steps_.size())
            schedule(step + 1);
        steps_[step]();
    });
}

int Shell::launch(CtrlCallbackPtr callback, const char *name)
{
    const int result = callback(bench, 0, EVENT_COMMIT, nullptr, 0, 0);
    // Names are recorded in order of return, so a launch that blocks comes after those made while
    // it was blocked.
    launchesReturned.emplace_back(name);
    return result;
}

std::vector<int> Shell::dimmedLaunchers() const
{
    std::vector<int> dimmed;
    // This relies on the launchers' IDs being consecutive, and yields them in ascending order.
    for (int launcher = GENERAL_GENERATOR; launcher <= GENERAL_MFMP; ++launcher)
        if (!uitest::control(bench, launcher)->isEnabled())
            dimmed.push_back(launcher);
    return dimmed;
}

bool Shell::shown(int panel) const
{
    QWidget *window = uitest::panelWindow(panel);
    // A panel without a window counts as not shown.
    return window && window->isVisible();
}

void RealPanelFile::SetUp()
{
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
    uitest::setPanelFolder(PROJECT_PANELS);
    panel = LoadPanel(0, GetParam(), 1);
    ASSERT_GT(panel, 0);
    window = uitest::panelWindow(panel);
}

void RealPanelFile::TearDown()
{
    uitest::discardPanels();
}

std::vector<std::string> panelFiles()
{
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(PROJECT_PANELS))
        if (entry.path().extension() == ".uir")
            files.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so sorting keeps the list stable.
    std::sort(files.begin(), files.end());
    return files;
}

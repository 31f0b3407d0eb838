// The GUI tests' run (see gui_test_run.h).
#include "gui_test_run.h"

#include "uitest.h"
#include "ui/userint.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Prepares the process for GUI cases and runs them. The settings folder is made and put in the
// environment before the display and the run-time start, so both start with it in place. The
// listener then puts an empty settings file there before each case.
class FreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettings(const std::filesystem::path &configFolder) : file_(configFolder / "bench" / "bench.ini")
    {
    }
    void OnTestStart(const ::testing::TestInfo &) override
    {
        uitest::forgetSettings();
        std::filesystem::remove_all(file_);
        std::filesystem::create_directories(file_.parent_path());
        // The unnamed stream creates the empty file and closes it within this statement.
        std::ofstream(file_, std::ios::trunc);
    }

private:
    std::filesystem::path file_;
};

}  // namespace

namespace uitest {

int runGuiTests(int argc, char *argv[], const std::function<bool()> &startDisplay)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();  // listing for ctest needs no user interface
    // The 0 keeps a platform the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // An array, not a pointer to a literal: mkdtemp writes the folder's name over the X's.
    char settings[] = "/tmp/bench-ui-settings-XXXXXX";
    if (!mkdtemp(settings))
        return 1;
    setenv("XDG_CONFIG_HOME", settings, 1);
    if (startDisplay && !startDisplay()) {
        std::filesystem::remove_all(settings);
        return 1;
    }
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(settings));
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(settings);
    return result;
}

}  // namespace uitest

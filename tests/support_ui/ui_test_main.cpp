// GoogleTest main for GUI tests: starts the run-time (offscreen unless the environment chooses a
// platform), reads panel files from the project's panels/ folder, and keeps the settings in a private
// folder of the process that every test case starts without, so each case sees the panels' own values.
#include "ui/uitest.h"
#include "ui/userint.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class FreshSettings : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        std::filesystem::remove(uitest::settingsFile());
        uitest::forgetSettings();
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();  // listing for ctest needs no user interface
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char settings[] = "/tmp/bench-ui-settings-XXXXXX";
    if (!mkdtemp(settings))
        return 1;
    setenv("XDG_CONFIG_HOME", settings, 1);
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(settings);
    return result;
}

// GoogleTest main for GUI tests: starts the run-time (offscreen unless the environment chooses a
// platform) and reads panel files from the project's panels/ folder.
#include "ui/uitest.h"
#include "ui/userint.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char *argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();  // listing for ctest needs no user interface
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    return RUN_ALL_TESTS();
}

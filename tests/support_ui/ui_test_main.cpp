// GoogleTest main for GUI tests, headless (see gui_test_run.h).
#include "gui_test_run.h"

int main(int argc, char *argv[])
{
    return uitest::runGuiTests(argc, argv);
}

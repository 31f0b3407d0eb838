// Saves a panel's picture over one file for ever, so that a test can kill it at any point of a save. Writes
// one byte to stdout once the first save is done.
// Usage: picture_save_loop <panel folder> <target>
#include "ui/panel_export.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QWidget>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The panel's own File command, which the panel file names.
BENCH_CALLBACK ExportTestCommand(int, int, int, void *, int, int) { return 0; }

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string target = argv[2];
    setenv("XDG_CONFIG_HOME", target.substr(0, target.rfind('/')).c_str(), 1);
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 3;
    uitest::setPanelFolder(argv[1]);
    const int panel = LoadPanel(0, "export.uir", 1);
    if (panel <= 0)
        return 4;
    DisplayPanel(panel);
    uitest::panelWindow(panel)->resize(1000, 700);  // a picture large enough to take a while to write
    for (int saves = 0;; ++saves) {
        if (SavePanelPicture(panel, target.c_str()) != 0)
            return 1;
        if (saves == 0 && write(STDOUT_FILENO, "s", 1) != 1)
            return 5;
    }
}

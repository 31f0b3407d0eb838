// InitUIRunTimeEx, RunUserInterface and QuitUserInterface: the application object and the nested event
// loops. A quit request ends every loop running at that moment and every loop started after it.
#include "event_loops.h"

#include "display_check.h"
#include "panel_settings.h"
#include "platform_warnings.h"
#include "run_state.h"
#include "userint.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// QApplication keeps references to argc and argv for its whole life.
int applicationArgc = 0;
std::vector<std::string> argumentStorage;
std::vector<char *> applicationArgv;

int quitCode = 0;
std::vector<QEventLoop *> runningLoops;  // innermost last

void keepArguments(const std::vector<std::string> &arguments, const std::string &extraPlatform)
{
    argumentStorage = arguments;
    if (argumentStorage.empty())
        argumentStorage.emplace_back("bench");
    if (!extraPlatform.empty()) {
        argumentStorage.emplace_back("-platform");
        argumentStorage.push_back(extraPlatform);
    }
    applicationArgv.clear();
    for (std::string &argument : argumentStorage)
        applicationArgv.push_back(argument.data());
    applicationArgv.push_back(nullptr);
    applicationArgc = static_cast<int>(argumentStorage.size());
}

}  // namespace

int runningEventLoops() { return static_cast<int>(runningLoops.size()); }

int InitUIRunTimeEx(void *, char *argv[], void *)
{
    setQuitRequested(false);
    quitCode = 0;
    if (QApplication::instance()) {
        setRuntimeStarted();
        return 1;
    }
    std::vector<std::string> args;
    for (int i = 0; argv && argv[i]; ++i)
        args.emplace_back(argv[i]);
    const DisplayChoice display = chooseDisplay(args);
    if (!display.usable) {
        std::fprintf(stderr, "bench: cannot start the user interface: %s\n", display.reason.c_str());
        return 0;
    }
    keepArguments(args, display.platform);
    // Nothing here draws with OpenGL, yet Qt on xcb loads its GLX integration (and with it Mesa's LLVM,
    // tens of megabytes and half the start-up) unless told otherwise; a user's own choice is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    new QApplication(applicationArgc, applicationArgv.data());  // lives until the process ends
    closeDisplayProbe();
    filterPlatformWarnings();
    QApplication::setQuitOnLastWindowClosed(false);  // only the quit command ends the program
    setRuntimeStarted();
    return 1;
}

int RunUserInterface(void)
{
    if (!runtimeStarted())
        return UIENotStarted;
    if (quitRequested())
        return quitCode;
    QEventLoop loop;
    runningLoops.push_back(&loop);
    loop.exec();
    runningLoops.pop_back();
    return quitCode;
}

int QuitUserInterface(int returnCode)
{
    if (!quitRequested())
        settingsSaveAll();
    setQuitRequested(true);
    quitCode = returnCode;
    for (QEventLoop *loop : runningLoops)
        loop->exit(returnCode);
    return 0;
}

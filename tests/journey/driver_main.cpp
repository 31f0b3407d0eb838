// A user for the real bench program, for tests and pictures: preloaded into bench (LD_PRELOAD), it starts
// when bench creates its application object and plays the session BENCH_DRIVER names (scenarios.h)
// on bench's own windows. Qt's messages go to stdout with a "qt: " prefix, so stderr keeps only the
// program's own lines. A watchdog ends the process with code 2 if the session has not ended after
// BENCH_DRIVER_TIMEOUT seconds (default 90), so a test never hangs.
#include "driver_script.h"
#include "scenarios.h"

#include <QCoreApplication>

#include <cstdlib>
#include <unistd.h>

namespace {

void forwardQtMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    report("qt: " + message.toStdString());
}

void startWatchdog()
{
    const char *setting = std::getenv("BENCH_DRIVER_TIMEOUT");
    const int seconds = setting && std::atoi(setting) > 0 ? std::atoi(setting) : 90;
    endWithin(seconds, "watchdog: the session did not end within " + std::to_string(seconds) + " s");
}

void startDriver()
{
    const char *session = std::getenv("BENCH_DRIVER");
    if (!session)
        return;
    qInstallMessageHandler(forwardQtMessage);
    startWatchdog();
    auto *script = new Script;
    script->setParent(QCoreApplication::instance());
    std::string problem;
    if (!buildScenario(session, *script, problem)) {
        report("FAIL driver: " + problem);
        _exit(2);
    }
    report(std::string("SESSION ") + session);
    script->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)

// Runs a program as a child process with a chosen environment and working folder, output captured, and
// runs the real bench with the driver preloaded (driver_main.cpp) playing a named session.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;       // exit status, 128 + signal number when killed by a signal
    bool timedOut = false;   // killed after the time limit
    std::string out, err;    // what it wrote on stdout and stderr
};

// A private temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// The environment changes for a child: a value sets a variable, nullopt removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

// Unless `changes` name XDG_CONFIG_HOME, the child keeps its settings in a private folder removed after it,
// which starts with an empty settings file.
ProgramRun runProgram(const std::string &program, const std::vector<std::string> &args, const Environment &changes,
                      const std::string &workingFolder, int timeoutSeconds);

// Runs `bench` headless on the loopback cable with the driver `driver` preloaded playing `session`;
// `changes` go on top (e.g. another WAVORA_DEVICE); `arguments` are bench's command line.
ProgramRun runBenchSession(const std::string &bench, const std::string &driver, const std::string &session,
                           const Environment &changes = {}, const std::string &workingFolder = "/",
                           const std::vector<std::string> &arguments = {});

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string &text);

// The driver's session ended as it should: bench exited with 0 after the session's summary, and every
// check passed. The failure message shows the session's log and bench's stderr.
::testing::AssertionResult sessionPassed(const ProgramRun &run);

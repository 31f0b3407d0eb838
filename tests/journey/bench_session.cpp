// Child processes for the journey and install tests (see bench_session.h).
#include "bench_session.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a child process under a time limit and judges what it wrote. runProgram builds the child's
// environment, sends its output to files in a temporary folder, polls until it ends or is killed,
// and only then reads the files back; files, unlike pipes, cannot fill up and block the child
// meanwhile. runBenchSession puts the caller's changes over its headless defaults and goes through
// runProgram, and sessionPassed reads the PASS/FAIL log in the result.
extern char **environ;

namespace {

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Inherited variables named in changes are dropped first and those with a value added afterwards,
// so no name appears twice and a nullopt entry simply stays out.
std::vector<std::string> childEnvironment(const Environment &changes)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        // Cut at the first '=', since a value may hold more of them.
        const std::string name = variable.substr(0, variable.find('='));
        if (!changes.count(name))
            result.push_back(variable);
    }
    for (const auto &[name, value] : changes)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

}  // namespace

TempFolder::TempFolder()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_session_XXXXXX";
    // mkdtemp needs the six X at the end and overwrites them in place, so pattern then holds the
    // real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ProgramRun runProgram(const std::string &program, const std::vector<std::string> &args, const Environment &changes,
                      const std::string &workingFolder, int timeoutSeconds)
{
    const TempFolder capture;
    const std::string outPath = capture.path() + "/stdout", errPath = capture.path() + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading stdin gives end of file at once, so a child that asks for input does not wait.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The folder change happens before the program is executed, so a relative program path would
    // be looked up from workingFolder.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    // argv and envp only borrow their strings: program, args and environment must stay unchanged
    // until posix_spawn returns.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // A child never reads or writes the developer's settings: unless told, it keeps them in a private
    // folder that holds an empty settings file, so a first run says nothing of missing settings.
    Environment withSettings = changes;
    if (!withSettings.count("XDG_CONFIG_HOME")) {
        const std::filesystem::path config = capture.path() + "/config";
        std::filesystem::create_directories(config / "bench");
        std::ofstream(config / "bench" / "bench.ini");
        withSettings["XDG_CONFIG_HOME"] = config.string();
    }
    std::vector<std::string> environment = childEnvironment(withSettings);
    std::vector<char *> envp;
    for (std::string &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProgramRun run;
    pid_t pid = -1;
    // posix_spawn does not search PATH, so callers give a path. It returns an error number, and on
    // failure exitCode keeps its -1, which no check for 0 accepts.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "cannot start " + program;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            // This blocking wait collects the killed child and fills status, which the exit code
            // below is made from.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

ProgramRun runBenchSession(const std::string &bench, const std::string &driver, const std::string &session,
                           const Environment &changes, const std::string &workingFolder,
                           const std::vector<std::string> &arguments)
{
    // Must outlive the runProgram call, as the child uses the folder while it runs.
    const TempFolder runtime;  // Qt wants a private runtime folder
    const char *asan = std::getenv("ASAN_OPTIONS");
    Environment environment = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"WAVORA_DEVICE", "loopback"},
        {"XDG_RUNTIME_DIR", runtime.path()},
        {"LD_PRELOAD", driver},
        {"BENCH_DRIVER", session},
        // A sanitized bench must accept the preloaded driver ahead of its sanitizer runtime.
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0"},
    };
    // Assigning replaces a default outright, and a nullopt from the caller removes the variable
    // from the child.
    for (const auto &[name, value] : changes)
        environment[name] = value;
    return runProgram(bench, arguments, environment, workingFolder, 120);
}

// A final line end adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

::testing::AssertionResult sessionPassed(const ProgramRun &run)
{
    int failed = 0;
    bool summary = false;
    for (const std::string &line : linesOf(run.out)) {
        // rfind with position 0 matches only at the start of the line.
        failed += line.rfind("FAIL ", 0) == 0;
        summary = summary || line.rfind("SUMMARY ", 0) == 0;
    }
    const std::string log = "\n--- session ---\n" + run.out + "--- stderr ---\n" + run.err;
    // Tested first, because a killed session usually lacks its summary too and would be reported
    // as that instead.
    if (run.timedOut)
        return ::testing::AssertionFailure() << "bench was still running at the time limit" << log;
    // A bench that quits early with code 0 and no FAIL line is still caught by the missing
    // summary.
    if (failed || !summary)
        return ::testing::AssertionFailure() << failed << " checks failed" << (summary ? "" : ", no summary") << log;
    if (run.exitCode != 0)
        return ::testing::AssertionFailure() << "bench exited with " << run.exitCode << log;
    return ::testing::AssertionSuccess();
}

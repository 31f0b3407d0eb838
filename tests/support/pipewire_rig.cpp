// The private PipeWire of pipewire_rig.h: its folder, configurations, processes and readiness check.
#include "pipewire_rig.h"

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

// Runs a private PipeWire sound server out of one temporary folder. start() makes the folder,
// writes both configurations and sets this process's environment before any process is spawned, so
// each child inherits the private paths. Control then goes from the bus to startServer(), which
// waits for pipewire's socket before starting its clients, and on to waitForDefaults(). The pids
// in bus_ and server_ are the shared state: failed starts leave them there for the destructor, and
// endServer() empties server_ so that startServer() can fill it again.
extern char **environ;

namespace {
using namespace std::chrono_literals;

// pw-metadata is no server, but waitForDefaults() runs it to see whether the rig is ready.
const char *const kPrograms[] = {"/usr/bin/dbus-daemon", "/usr/bin/pipewire", "/usr/bin/wireplumber",
                                 "/usr/bin/pipewire-pulse", "/usr/bin/pw-metadata"};
const char *const kAlsaPlugin = "/usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so";

// The server's own settings: one clock at 44100 frames/s (nothing resampled), and a null sink whose
// monitor WirePlumber makes the default source, since there is no other.
const char *const kServerConfiguration = R"(context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
}
context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = "bench-null"
          node.description = "Bench test null sink"
          media.class = "Audio/Sink"
          audio.position = [ FL FR ]
          audio.rate = 44100
      }
    }
]
)";

// The machine's configuration, then PipeWire as "default" and as "pipewire".
const char *const kAlsaConfiguration = R"(</usr/share/alsa/alsa.conf>
pcm.!default { type pipewire playback_node "-1" capture_node "-1"
               hint { show on description "The tests' private PipeWire" } }
ctl.!default { type pipewire }
pcm.pipewire { type pipewire hint { show on description "PipeWire Sound Server" } }
ctl.pipewire { type pipewire }
)";

bool pluginInstalled()
{
    // Zeroed so that globfree() has a valid structure to work on even when glob() finds nothing.
    glob_t found{};
    bool any = glob(kAlsaPlugin, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

// Starts command[0] with its arguments and the environment given, its output in `log`; it dies with the test.
pid_t spawn(const std::vector<std::string> &command, const std::vector<std::string> &environment,
            const std::string &log)
{
    // Both arrays are built before fork() and only borrow the strings' memory, so the child has
    // nothing left to allocate. execve needs the closing null pointer in each.
    std::vector<char *> argv, envp;
    for (const std::string &word : command) argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    for (const std::string &entry : environment) envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is not sent for a parent that died before prctl ran. A changed parent
        // pid reveals that case, and the child leaves by itself.
        if (getppid() != parent) _exit(127);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        int none = open("/dev/null", O_RDONLY);
        if (none >= 0) dup2(none, 0);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test; the parent notices the failure only when its wait for the socket times
        // out.
        _exit(127);
    }
    return child;
}

// Ends a process: `signal`, then SIGKILL if it has not gone within 2 s; reaps it.
void end(pid_t pid, int signal)
{
    // Covers a bus that was never started (-1) and a failed fork. kill() with -1 would signal
    // every process the user may signal.
    if (pid <= 0) return;
    // A server stopped by pauseServer() would not act on SIGTERM until continued.
    kill(pid, SIGCONT);
    kill(pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // waitpid gives 0 while the child still runs; its pid (now reaped) or -1 (no such child) ends
    // the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

// Returns an empty text when the command cannot be started, which waitForDefaults() treats as not
// ready yet.
std::string commandOutput(const std::string &command)
{
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
        pclose(pipe);
    }
    return text;
}
}  // namespace

std::string PipeWireRig::missing()
{
    for (const char *program : kPrograms) {
        if (access(program, X_OK) != 0) return std::string(program) + " is not installed";
    }
    if (!pluginInstalled()) return "ALSA's PipeWire plugin (package pipewire-alsa) is not installed";
    return "";
}

PipeWireRig::~PipeWireRig()
{
    // The sound server goes before the bus it uses, and the folder goes last, when none of these
    // processes can still write into it.
    endServer(SIGTERM);
    end(bus_, SIGTERM);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> PipeWireRig::environment() const
{
    return {"XDG_RUNTIME_DIR=" + folder_ + "/run", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_ + "/bus",
            "ALSA_CONFIG_PATH=" + folder_ + "/asound.conf"};
}

bool PipeWireRig::start(std::string *error)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/bench-pipewire-XXXXXX";
    if (!mkdtemp(pattern)) {
        *error = std::string("cannot make a folder: ") + std::strerror(errno);
        return false;
    }
    folder_ = pattern;
    std::filesystem::create_directories(folder_ + "/config/pipewire/pipewire.conf.d");
    std::filesystem::create_directories(folder_ + "/state");
    mkdir((folder_ + "/run").c_str(), 0700);
    std::ofstream(folder_ + "/config/pipewire/pipewire.conf.d/bench-null-sink.conf") << kServerConfiguration;
    std::ofstream(folder_ + "/asound.conf") << kAlsaConfiguration;
    for (const std::string &entry : environment()) {
        // Splits at the first equals sign only: "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/..."
        // gives the value "unix:path=/tmp/...", with its own equals sign kept.
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }

    bus_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                  "--address=unix:path=" + folder_ + "/bus"},
                 currentEnvironment(), folder_ + "/bus.log");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The daemon runs in the foreground and reports nothing back, so its socket appearing in the
    // folder is the sign that it is up.
    while (access((folder_ + "/bus").c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "the session bus did not start (" + folder_ + "/bus.log)";
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return startServer(error);
}

bool PipeWireRig::startServer(std::string *error)
{
    std::vector<std::string> environment = currentEnvironment();
    // Added to the servers' copy only, not with setenv, so the test process keeps its own
    // configuration and state folders.
    environment.push_back("XDG_CONFIG_HOME=" + folder_ + "/config");
    environment.push_back("XDG_STATE_HOME=" + folder_ + "/state");
    // Must be the first entry, since pauseServer() and continueServer() signal server_.front().
    server_.push_back(spawn({"/usr/bin/pipewire"}, environment, folder_ + "/pipewire.log"));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (access((folder_ + "/run/pipewire-0").c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "pipewire did not start (" + folder_ + "/pipewire.log)";
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    // These two are clients of pipewire, so they start only once its socket exists.
    server_.push_back(spawn({"/usr/bin/wireplumber"}, environment, folder_ + "/wireplumber.log"));
    server_.push_back(spawn({"/usr/bin/pipewire-pulse"}, environment, folder_ + "/pipewire-pulse.log"));
    return waitForDefaults(error);
}

// Ready once WirePlumber has made the null sink the default sink and source.
bool PipeWireRig::waitForDefaults(std::string *error)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        const std::string metadata = commandOutput("/usr/bin/pw-metadata 0 2>/dev/null");
        // The match is on the exact printed text. Both entries name bench-null because the default
        // source is that sink's own monitor.
        if (metadata.find("'default.audio.sink' value:'{\"name\":\"bench-null\"}'") != std::string::npos &&
            metadata.find("'default.audio.source' value:'{\"name\":\"bench-null\"}'") != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "WirePlumber did not make the null sink the default (" + folder_ + "/wireplumber.log)";
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

void PipeWireRig::endServer(int signal)
{
    // Runs backwards so that the clients end before pipewire. Each may take 2 s before it is
    // killed, so three processes can take about 6 s.
    for (auto it = server_.rbegin(); it != server_.rend(); ++it) end(*it, signal);
    // Forgets the reaped pids, which the system may give to other processes; a later pause or
    // continue then does nothing.
    server_.clear();
    // A killed server leaves its sockets behind; the next one makes them anew.
    std::error_code ignored;
    // Without a folder the paths below would start at the root, as in "/run/pipewire-0".
    if (folder_.empty()) return;
    // startServer() takes this file's existence as proof that pipewire is up, so a stale one would
    // end its wait at once.
    std::filesystem::remove(folder_ + "/run/pipewire-0", ignored);
    std::filesystem::remove(folder_ + "/run/pipewire-0.lock", ignored);
}

void PipeWireRig::pauseServer()
{
    // Stops pipewire alone; its socket and connections stay in place, but nothing answers on them.
    if (!server_.empty()) kill(server_.front(), SIGSTOP);
}

void PipeWireRig::continueServer()
{
    if (!server_.empty()) kill(server_.front(), SIGCONT);
}

void PipeWireRig::killServer() { endServer(SIGKILL); }

bool PipeWireRig::restartServer(std::string *error)
{
    // After killServer() the list is empty, so this ends nothing and the call simply starts a new
    // server on the same bus and folder.
    endServer(SIGTERM);
    return startServer(error);
}

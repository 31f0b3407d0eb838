// A private PipeWire sound server for a test program, as plain processes (no systemd): a session bus
// (dbus-daemon), pipewire, wireplumber and pipewire-pulse, in a temporary XDG_RUNTIME_DIR of their own,
// with a null sink as the default sink and its monitor as the default source, at 44100 frames/s so what
// is played comes back on the input sample for sample. ALSA's "default" and "pipewire" name it through a
// private ALSA configuration (ALSA_CONFIG_PATH), so the machine's own configuration, which keeps
// PipeWire out of "default" (scripts/install-deps.sh), is left alone for every other test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PipeWireRig {
public:
    // Why the rig cannot run on this machine (a program or ALSA's PipeWire plugin missing), or "".
    static std::string missing();

    PipeWireRig() = default;
    PipeWireRig(const PipeWireRig &) = delete;
    PipeWireRig &operator=(const PipeWireRig &) = delete;
    ~PipeWireRig();  // ends every process it started and removes its folder

    // Makes the folder, the configurations and the session bus, starts the server and waits until its
    // null sink is the default; points this process's environment at it (XDG_RUNTIME_DIR,
    // DBUS_SESSION_BUS_ADDRESS, ALSA_CONFIG_PATH), which must happen before the process first uses ALSA.
    // False with the reason in `error` when it did not come up.
    bool start(std::string *error);

    // The sound server alone (pipewire, wireplumber, pipewire-pulse; the bus stays): stopped and continued
    // with SIGSTOP / SIGCONT, killed with SIGKILL, and started again.
    void pauseServer();
    void continueServer();
    void killServer();
    bool restartServer(std::string *error);

    // The environment a child process needs to use the rig, as NAME=value entries.
    std::vector<std::string> environment() const;
    const std::string &folder() const { return folder_; }

private:
    bool startServer(std::string *error);
    bool waitForDefaults(std::string *error);
    void endServer(int signal);

    std::string folder_;
    pid_t bus_ = -1;
    std::vector<pid_t> server_;  // pipewire first
};

// The table of backends, the device each direction uses, the device lists and the last open failure of
// each direction.
#include "backend.h"
#include "alsa/alsa.h"
#include "loopback/loopback.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {
// The loopback cable first: it serves one name only, and is listed first because it is always there.
const WaveBackend *const kBackends[] = {&gLoopbackBackend, &gAlsaBackend};

std::atomic<const WaveBackend *> gOverride{nullptr};

std::mutex gChoiceMutex;  // guards the two tables below
std::string gChosen[2];
std::string gOpenError[2];

int index(WaveDirection direction) { return direction == WaveDirection::In ? 0 : 1; }

// WAVORA_DEVICE when set; else ALSA's "default" when it opens (a card or a sound server); else the cable.
const std::string &startingDevice()
{
    static const std::string name = [] {
        const char *setting = std::getenv("WAVORA_DEVICE");
        if (setting && *setting) return std::string(setting);
        return std::string(alsaDefaultOpens() ? "default" : kLoopbackDeviceName);
    }();
    return name;
}

const WaveBackend *backendServing(const std::string &name)
{
    for (const WaveBackend *backend : kBackends) {
        if (backend->serves(name.c_str())) return backend;
    }
    return &gLoopbackBackend;
}
}  // namespace

std::string waveDeviceName(WaveDirection direction)
{
    {
        std::lock_guard<std::mutex> lock(gChoiceMutex);
        if (!gChosen[index(direction)].empty()) return gChosen[index(direction)];
    }
    return startingDevice();
}

void waveDeviceChoose(WaveDirection direction, const char *deviceName)
{
    std::lock_guard<std::mutex> lock(gChoiceMutex);
    gChosen[index(direction)] = deviceName ? deviceName : "";
    gOpenError[index(direction)].clear();  // it told of the device chosen before
}

const WaveBackend *waveDeviceBackend(WaveDirection direction)
{
    if (const WaveBackend *chosen = gOverride.load()) return chosen;
    return backendServing(waveDeviceName(direction));
}

std::vector<WaveDeviceEntry> waveDeviceList(WaveDirection direction)
{
    std::vector<WaveDeviceEntry> devices;
    for (const WaveBackend *backend : kBackends) {
        if (backend->list) backend->list(direction, devices);
    }
    return devices;
}

std::string waveDeviceOpenError(WaveDirection direction)
{
    std::lock_guard<std::mutex> lock(gChoiceMutex);
    return gOpenError[index(direction)];
}

void waveDeviceRecordOpen(WaveDirection direction, const std::string &error)
{
    std::lock_guard<std::mutex> lock(gChoiceMutex);
    gOpenError[index(direction)] = error;
}

void waveDeviceUseBackend(const WaveBackend *backend) { gOverride.store(backend); }

// The table of backends and the choice of the one the wave devices use.
#include "backend.h"
#include "alsa/alsa.h"
#include "loopback/loopback.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {
// In order of preference when WAVORA_DEVICE is unset: the sound card, then the loopback cable.
const WaveBackend *const kBackends[] = {&gAlsaBackend, &gLoopbackBackend};

std::atomic<const WaveBackend *> gOverride{nullptr};

const WaveBackend *chooseBackend()
{
    const char *setting = std::getenv("WAVORA_DEVICE");
    if (setting && !*setting) setting = nullptr;
    for (const WaveBackend *backend : kBackends) {
        if (backend->select(setting)) return backend;
    }
    return &gLoopbackBackend;
}
}  // namespace

const WaveBackend *waveDeviceBackend()
{
    if (const WaveBackend *chosen = gOverride.load()) return chosen;
    static const WaveBackend *const chosen = chooseBackend();
    return chosen;
}

void waveDeviceUseBackend(const WaveBackend *backend) { gOverride.store(backend); }

// The ALSA backend's table: which PCMs it serves and lists, what it reports, and the opening, closing and
// resetting of one AlsaStream per wave device.
#include "alsa.h"
#include "alsa_open.h"
#include "alsa_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {
int firstCard()
{
    alsaSilenceErrors();
    int card = -1;
    return snd_card_next(&card) == 0 ? card : -1;
}

// Every name but the loopback cable's is an ALSA PCM.
bool servesAlsa(const char *deviceName) { return std::strcmp(deviceName, kLoopbackDeviceName) != 0; }

// The card's name for "default", else the PCM's own name; the plug layer converts every format.
MMRESULT alsaCaps(WaveDirection, const char *deviceName, WaveDeviceCaps *caps)
{
    std::string name = deviceName;
    int card = name == "default" ? firstCard() : -1;
    char *cardName = nullptr;
    if (card >= 0 && snd_card_get_name(card, &cardName) == 0 && cardName) {
        name = cardName;
        free(cardName);
    }
    std::strncpy(caps->name, name.c_str(), sizeof caps->name - 1);
    caps->name[sizeof caps->name - 1] = '\0';
    caps->driverVersion = (SND_LIB_MAJOR << 8) | SND_LIB_MINOR;
    caps->formats = 0xFFF;
    caps->channels = 2;
    caps->support = WAVECAPS_VOLUME | WAVECAPS_PLAYBACKRATE;
    return MMSYSERR_NOERROR;
}

std::string hint(void *entry, const char *field)
{
    char *value = snd_device_name_get_hint(entry, field);
    std::string text = value ? value : "";
    free(value);
    return text;
}

// The PCMs ALSA names for the direction (its hints), "default" first; the lines of a description are
// joined into one. A machine with a card always offers "default", named by ALSA or not.
void listAlsa(WaveDirection direction, std::vector<WaveDeviceEntry> &devices)
{
    alsaSilenceErrors();
    std::vector<WaveDeviceEntry> found;
    void **hints = nullptr;
    // The hints come from ALSA's configuration: unread (a file that blocks), there are none.
    const auto deadline = std::chrono::steady_clock::now() + kAlsaOpenDeadline;
    if (alsaConfigurationRead(deadline) && snd_device_name_hint(-1, "pcm", &hints) == 0) {
        const std::string wanted = direction == WaveDirection::In ? "Input" : "Output";
        for (void **entry = hints; *entry; ++entry) {
            const std::string name = hint(*entry, "NAME");
            const std::string ioid = hint(*entry, "IOID");
            if (name.empty() || (!ioid.empty() && ioid != wanted)) continue;
            std::string description = hint(*entry, "DESC");
            for (char &c : description) {
                if (c == '\n') c = ',';
            }
            found.push_back({name, description});
        }
        snd_device_name_free_hint(hints);
    }
    auto isDefault = [](const WaveDeviceEntry &device) { return device.name == "default"; };
    auto named = std::find_if(found.begin(), found.end(), isDefault);
    if (named != found.end()) {
        devices.push_back(*named);
        found.erase(named);
    } else if (firstCard() >= 0) {
        devices.push_back({"default", "The system's default sound device"});
    }
    devices.insert(devices.end(), found.begin(), found.end());
}

MMRESULT alsaOpen(WaveStream *stream)
{
    auto *alsa = new (std::nothrow) AlsaStream;
    if (!alsa) return MMSYSERR_NOMEM;
    MMRESULT result = alsaStreamOpen(*alsa, stream, waveStreamDeviceName(stream));
    if (result != MMSYSERR_NOERROR) {
        delete alsa;
        return result;
    }
    waveStreamSetBackendData(stream, alsa);
    return MMSYSERR_NOERROR;
}

MMRESULT alsaClose(WaveStream *stream)
{
    auto *alsa = static_cast<AlsaStream *>(waveStreamBackendData(stream));
    alsaStreamClose(*alsa);
    delete alsa;
    return MMSYSERR_NOERROR;
}

// Asks the device thread to discard what the PCM holds, so the reset is heard at once.
MMRESULT alsaReset(WaveStream *stream)
{
    static_cast<AlsaStream *>(waveStreamBackendData(stream))->dropRequested.store(true);
    waveStreamWake(stream);
    return MMSYSERR_NOERROR;
}
}  // namespace

bool alsaDefaultOpens()
{
    alsaSilenceErrors();
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 2, 2, 8, 0};
    AlsaOpened opened = alsaOpenConfigured("default", SND_PCM_STREAM_PLAYBACK, format);
    if (!opened.pcm) return false;
    snd_pcm_close(opened.pcm);
    return true;
}

const WaveBackend gAlsaBackend = {
    "alsa",  servesAlsa, alsaCaps, listAlsa,  alsaOpen, alsaClose, nullptr, nullptr, nullptr,
    nullptr, nullptr,    alsaReset, nullptr,   nullptr,  nullptr,   nullptr, nullptr,
};

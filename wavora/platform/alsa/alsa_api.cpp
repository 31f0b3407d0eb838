// The ALSA backend's table: which PCM it serves, what it reports, and the opening, closing and resetting
// of one AlsaStream per wave device.
#include "alsa.h"
#include "alsa_stream.h"

#include <cstring>
#include <new>
#include <string>

namespace {
std::string gPcmName = "default";

int firstCard()
{
    int card = -1;
    return snd_card_next(&card) == 0 ? card : -1;
}

// Named: every name but the loopback cable's is an ALSA PCM. Unnamed: "default", when a card exists.
bool selectAlsa(const char *deviceName)
{
    alsaSilenceErrors();
    if (deviceName) {
        if (std::strcmp(deviceName, "loopback") == 0) return false;
        gPcmName = deviceName;
        return true;
    }
    gPcmName = "default";
    return firstCard() >= 0;
}

// The card's name for "default", else the PCM's own name; the plug layer converts every format.
MMRESULT alsaCaps(WaveDirection, WaveDeviceCaps *caps)
{
    std::string name = gPcmName;
    int card = gPcmName == "default" ? firstCard() : -1;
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

MMRESULT alsaOpen(WaveStream *stream)
{
    auto *alsa = new (std::nothrow) AlsaStream;
    if (!alsa) return MMSYSERR_NOMEM;
    MMRESULT result = alsaStreamOpen(*alsa, stream, gPcmName.c_str());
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

const WaveBackend gAlsaBackend = {
    "alsa",  selectAlsa, alsaCaps, alsaOpen, alsaClose, nullptr, nullptr, nullptr,
    nullptr, nullptr,    alsaReset, nullptr, nullptr,   nullptr, nullptr, nullptr,
};

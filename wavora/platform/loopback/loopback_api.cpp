// The loopback cable's backend table: its name, capabilities and the formats it opens.
#include "loopback.h"
#include "loopback_cable.h"

#include <cstring>

namespace {
bool servesLoopback(const char *deviceName) { return std::strcmp(deviceName, kLoopbackDeviceName) == 0; }

void listLoopback(WaveDirection, std::vector<WaveDeviceEntry> &devices)
{
    devices.push_back({kLoopbackDeviceName, "Loopback cable"});
}

MMRESULT loopbackCaps(WaveDirection, const char *, WaveDeviceCaps *caps)
{
    std::strcpy(caps->name, "Loopback cable");
    caps->driverVersion = 0x0100;
    caps->formats = 0xFFF;  // every rate, channel count and sample size of the format bits
    caps->channels = 2;
    caps->support = WAVECAPS_VOLUME | WAVECAPS_PLAYBACKRATE;
    return MMSYSERR_NOERROR;
}

MMRESULT loopbackOpen(WaveStream *stream)
{
    const DWORD rate = waveStreamFormat(stream).nSamplesPerSec;
    if (rate < kCableMinRate || rate > kCableMaxRate) return WAVERR_BADFORMAT;
    return cableConnect(stream);
}

MMRESULT loopbackClose(WaveStream *stream)
{
    cableDisconnect(stream);
    return MMSYSERR_NOERROR;
}
}  // namespace

const WaveBackend gLoopbackBackend = {
    "loopback", servesLoopback, loopbackCaps, listLoopback, loopbackOpen, loopbackClose,
    nullptr,    nullptr,        nullptr,      nullptr,      nullptr,      nullptr,
    nullptr,    nullptr,        nullptr,      nullptr,      nullptr,
};

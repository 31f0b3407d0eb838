// Output controls: pitch, playback rate and volume of the default output device, each call opening the
// device if needed, checking that the device offers the control, and closing the device again.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <cmath>

namespace {

// The 16.16 word for a factor of 0.0 or more; bits of the whole part beyond 16 are dropped. A factor that
// is not finite has no such word, so it gets the nominal 1.0, which leaves the sound as it is.
DWORD fixedPointWord(double factor)
{
    if (!std::isfinite(factor))
        return 0x10000u;
    double whole = 0.0;
    double fraction = std::modf(factor, &whole);
    DWORD wholeBits = DWORD(std::fmod(whole, 65536.0)) << 16;
    return wholeBits + DWORD(fraction * 65536.0);
}

bool validVolume(double level) { return level >= 0.0 && level < 1.0; }

// Runs one control on the output device: `valid` tests the arguments, `apply` makes the platform call.
// The device is closed when this returns after having been opened or found open.
template <typename Valid, typename Apply> int withOutputControl(DWORD supportBit, int missingCode, Valid valid,
                                                                Apply apply)
{
    WavoraCall call;
    char name[32];
    short driverVersion = 0;
    int formats = 0, channels = 0, support = 0;
    int status = woInfo(name, &driverVersion, &formats, &channels, &support);
    if (status != 0)
        return status;
    if (!gbWaveOutOpened) {
        status = woOpen(channels, 8000, 8);
        if (status != 0)
            return status;
    }
    if ((DWORD(support) & supportBit) == 0) {
        woClose();
        return missingCode;
    }
    if (!valid()) {
        woClose();
        return WaveErrBadParam;
    }
    MMRESULT result = apply(ghWaveOutDevice);
    woClose();
    return WaveErrHandler(int(result));
}

}  // namespace

int woSetPitch(double pitch)
{
    return withOutputControl(
        WAVECAPS_PITCH, WaveErrNoPitch, [pitch] { return !(pitch < 0.0); },
        [pitch](HWAVEOUT device) { return waveOutSetPitch(device, fixedPointWord(pitch)); });
}

int woSetPlayRate(double rate)
{
    return withOutputControl(
        WAVECAPS_PLAYBACKRATE, WaveErrNoPlayRate, [rate] { return !(rate < 0.0); },
        [rate](HWAVEOUT device) { return waveOutSetPlaybackRate(device, fixedPointWord(rate)); });
}

int woSetVolume(double left, double right)
{
    return withOutputControl(
        WAVECAPS_VOLUME, WaveErrNoVolume, [left, right] { return validVolume(left) && validVolume(right); },
        [left, right](HWAVEOUT device) {
            DWORD word = (DWORD(right * 65536.0) << 16) + DWORD(left * 65536.0);
            return waveOutSetVolume(device, word);
        });
}

int woGetVolume(double *left, double *right)
{
    return withOutputControl(
        WAVECAPS_VOLUME, WaveErrNoVolume, [] { return true; },
        [left, right](HWAVEOUT device) {
            // A refused query leaves the word 0, so both outputs read as silent rather than as garbage.
            DWORD word = 0;
            MMRESULT result = waveOutGetVolume(device, &word);
            wavoraStore(right, double((word >> 16) & 0xFFFFu) / 65536.0);
            wavoraStore(left, double(word & 0xFFFFu) / 65536.0);
            return result;
        });
}

// System sounds: sound files played, looped or stopped through the platform's sound player, beside the
// wave devices.
#include "wavora_state.h"

extern "C" {

int mmPlaySound(const char *fileName, short async)
{
    return sndPlaySoundA(fileName, async ? SND_ASYNC : SND_SYNC) ? 0 : WaveErrSoundFailed;
}

int mmPlaySoundEx(const char *fileName, short async, short loop, short useDefault, short interrupt)
{
    UINT flags = loop ? (SND_ASYNC | SND_LOOP) : async ? SND_ASYNC : SND_SYNC;
    if (!useDefault)
        flags |= SND_NODEFAULT;
    if (!interrupt)
        flags |= SND_NOSTOP;
    return sndPlaySoundA(fileName, flags) ? 0 : WaveErrSoundFailed;
}

int mmStopSound(void) { return sndPlaySoundA(nullptr, SND_SYNC); }

}  // extern "C"

// The device the wave layer chooses from WAVORA_DEVICE, once per process; ctest runs this test with the
// variable set to "loopback", to an ALSA PCM name, and unset.
#include "wave_test_support.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
TEST(DeviceChoice, FollowsWavoraDevice)
{
    const char *setting = std::getenv("WAVORA_DEVICE");
    WAVEOUTCAPSA out{};
    WAVEINCAPSA in{};
    ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &out, sizeof out), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &in, sizeof in), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.szPname, out.szPname);
    EXPECT_EQ(out.wChannels, 2);
    EXPECT_EQ(out.dwSupport, WAVECAPS_VOLUME | WAVECAPS_PLAYBACKRATE);
    if (setting && std::string(setting) == "loopback") {
        EXPECT_STREQ(out.szPname, "Loopback cable");
    } else if (setting && *setting) {
        EXPECT_EQ(std::string(out.szPname), std::string(setting).substr(0, 31));
    } else {
        // The cable exactly when ALSA's "default" does not open (no card and no sound server behind it).
        snd_pcm_t *pcm = nullptr;
        const bool opens = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0;
        if (opens) snd_pcm_close(pcm);
        EXPECT_EQ(std::string(out.szPname) == "Loopback cable", !opens) << out.szPname;
    }
}
}  // namespace

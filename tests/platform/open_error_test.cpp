// The last open failure of each direction, as the wave layer words it: the device's name and why, kept
// until an open of that direction succeeds, whether the backend gave its own reason or not.
#include "scripted_backend.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

namespace {

// Each case runs once per direction, and openAndClose hides which wave calls that takes, so a case
// only compares the returned result with the text from waveDeviceOpenError. A failure text
// outlives the call that caused it, and can outlive a test, so SetUp resets both directions before
// a case begins. Refusals are scripted per direction and operation, and MMSYSERR_NOERROR lets the
// operation succeed again.
class OpenError : public ::testing::TestWithParam<WaveDirection> {
protected:
    void SetUp() override
    {
        scripted::install();
        for (WaveDirection direction : {WaveDirection::In, WaveDirection::Out})
            waveDeviceChoose(direction, nullptr);  // forgets failures of earlier cases
    }
    void TearDown() override { scripted::remove(); }

    // Closes what it opened, so a later open never meets a handle left over from this one. A
    // refused open leaves nothing to close, and its result goes back unchanged.
    MMRESULT openAndClose()
    {
        WAVEFORMATEX format = pcmFormat(2, 44100, 8);
        if (GetParam() == WaveDirection::In) {
            HWAVEIN in = nullptr;
            MMRESULT result = waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
            if (result == MMSYSERR_NOERROR) {
                EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
            }
            return result;
        }
        HWAVEOUT out = nullptr;
        MMRESULT result = waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        if (result == MMSYSERR_NOERROR) {
            EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
        }
        return result;
    }
    WaveDirection other() const { return GetParam() == WaveDirection::In ? WaveDirection::Out : WaveDirection::In; }
};

TEST_P(OpenError, NamesTheDeviceAndTheRefusalUntilAnOpenSucceeds)
{
    ASSERT_EQ(openAndClose(), MMSYSERR_NOERROR);
    EXPECT_EQ(waveDeviceOpenError(GetParam()), "");

    const struct {
        MMRESULT result;
        const char *text;
    } refusals[] = {
        {MMSYSERR_BADDEVICEID, "loopback: cannot open (no such device)"},
        {MMSYSERR_ALLOCATED, "loopback: cannot open (device busy)"},
        {WAVERR_BADFORMAT, "loopback: cannot open (format not supported)"},
        {MMSYSERR_NODRIVER, "loopback: cannot open (no driver)"},
    };
    // No open succeeds between the refusals, so each text has to replace the one before it: "no
    // such device" gives way to "device busy".
    for (const auto &refusal : refusals) {
        scripted::refuse(GetParam(), scripted::Op::Open, refusal.result);
        EXPECT_EQ(openAndClose(), refusal.result);
        EXPECT_EQ(waveDeviceOpenError(GetParam()), refusal.text);
        EXPECT_EQ(waveDeviceOpenError(other()), "") << "the other direction did not fail";
    }
    scripted::refuse(GetParam(), scripted::Op::Open, MMSYSERR_NOERROR);
    ASSERT_EQ(openAndClose(), MMSYSERR_NOERROR);
    EXPECT_EQ(waveDeviceOpenError(GetParam()), "") << "the device opened at last";
}

TEST_P(OpenError, ChoosingADeviceForgetsTheFailureOfTheOneBefore)
{
    scripted::refuse(GetParam(), scripted::Op::Open, MMSYSERR_BADDEVICEID);
    waveDeviceChoose(GetParam(), "plughw:7,0");
    EXPECT_EQ(openAndClose(), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveDeviceOpenError(GetParam()), "plughw:7,0: cannot open (no such device)");
    // No open follows this choice, so the choice alone must clear the text.
    waveDeviceChoose(GetParam(), nullptr);
    EXPECT_EQ(waveDeviceOpenError(GetParam()), "");
    EXPECT_EQ(waveDeviceName(GetParam()), "loopback");
}

// The suffix must be unique and made of characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(BothDirections, OpenError, ::testing::Values(WaveDirection::In, WaveDirection::Out),
                         [](const auto &info) { return info.param == WaveDirection::In ? "In" : "Out"; });

}  // namespace

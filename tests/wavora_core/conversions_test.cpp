// The device-free parts of Wavora: status mapping, format records, rate choice, splitting interleaved raw
// samples and scaling them.
#include "wavora_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct HandlerCase {
    int platformResult;
    int status;
};

TEST(WaveErrHandler, MapsEveryPlatformResult)
{
    // The first nine rows are the results with a status of their own. The others lie in the gaps
    // and beyond the ends, and must all fall to WaveErrUnknown.
    const HandlerCase cases[] = {
        {0, 0},
        {2, WaveErrBadDeviceId},
        {4, WaveErrAllocated},
        {5, WaveErrInvalidHandle},
        {6, WaveErrNoDriver},
        {7, WaveErrNoMemory},
        {8, WaveErrNotSupported},
        {32, WaveErrBadFormat},
        {33, WaveErrStillPlaying},
        {1, WaveErrUnknown},
        {3, WaveErrUnknown},
        {9, WaveErrUnknown},
        {34, WaveErrUnknown},
        {-1, WaveErrUnknown},
        {11, WaveErrUnknown},
    };
    for (const HandlerCase &c : cases)
        EXPECT_EQ(WaveErrHandler(c.platformResult), c.status) << "platform result " << c.platformResult;
}

struct FormatCase {
    int channels, rate, bits;
    WORD blockAlign;
    DWORD bytesPerSecond;
};

TEST(FormatRecord, HoldsPcmLayoutForEachFormat)
{
    // Block align is channels * bits / 8, and bytes per second is that times the rate: two
    // channels of 16 bits make 4 bytes a frame, and 4 * 11025 = 44100.
    const FormatCase cases[] = {
        {2, 44100, 8, 2, 88200}, {1, 8000, 8, 1, 8000}, {1, 22050, 16, 2, 44100}, {2, 11025, 16, 4, 44100}};
    for (const FormatCase &c : cases) {
        WAVEFORMATEX f = wavoraPcmFormat(c.channels, c.rate, c.bits);
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.nSamplesPerSec, DWORD(c.rate));
        EXPECT_EQ(f.nBlockAlign, c.blockAlign);
        EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSecond);
        EXPECT_EQ(f.wBitsPerSample, c.bits);
        // Plain PCM carries no extra bytes after the record, so the size of the extension must be
        // zero.
        EXPECT_EQ(f.cbSize, 0);
    }
}

TEST(NearestRate, PicksClosestSupportedRateWithTiesGoingLow)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The midpoint of 8000 and 11025 is 9512.5 and goes to 8000, while 33076 is just past the
    // midpoint 33075 and goes to 44100. Either infinity is equally far from every rate and so
    // counts as a tie that goes low; a value that is not a number ends at the highest rate.
    const std::pair<double, double> cases[] = {
        {44000.0, 44100.0}, {(8000.0 + 11025.0) / 2, 8000.0},    {(22050.0 + 44100.0) / 2, 22050.0},
        {0.0, 8000.0},      {1.0e9, 44100.0},                   {(11025.0 + 22050.0) / 2, 11025.0},
        {11026.0, 11025.0}, {-5.0, 8000.0},                     {inf, 8000.0},
        {-inf, 8000.0},     {std::nan(""), 44100.0},            {33076.0, 44100.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wavoraNearestRate(c.first), c.second) << "requested " << c.first;
}

// Runs wiToBuffers on bytes with arrays pre-filled by a marker, so untouched values show.
struct Split {
    int status;
    std::vector<short> left, right;
};
// No sample expected in these tests has this value, so finding it means that the slot was not
// written.
constexpr short kUntouched = 12345;
// Both arrays hold four samples, so a call that succeeds may ask for at most four frames. An empty
// raw vector is passed as a null pointer, which is how the tests reach the missing-buffer status.
Split split(const std::vector<unsigned char> &raw, int frames, int channels, int bits, bool withLeft = true,
            bool withRight = true)
{
    Split s{0, std::vector<short>(4, kUntouched), std::vector<short>(4, kUntouched)};
    s.status = wiToBuffers(raw.empty() ? nullptr : raw.data(), withLeft ? s.left.data() : nullptr,
                           withRight ? s.right.data() : nullptr, frames, channels, bits);
    return s;
}

TEST(WiToBuffers, SplitsEightBitStereo)
{
    // Bytes alternate left and right, and 8-bit samples are unsigned around 128: 0x80 becomes 0,
    // 0xFF becomes 127, 0x00 becomes -128 and 0x7F becomes -1.
    Split s = split({0x80, 0xFF, 0x00, 0x7F}, 2, 2, 8);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.left, (std::vector<short>{0, -128, kUntouched, kUntouched}));
    EXPECT_EQ(s.right, (std::vector<short>{127, -1, kUntouched, kUntouched}));
}

TEST(WiToBuffers, ReadsSixteenBitMonoAsSignedLittleEndian)
{
    // The low byte comes first, so 00 80 is 0x8000, or -32768, and FF 7F is 0x7FFF, or 32767.
    // These are the two ends of the range.
    Split s = split({0x00, 0x80, 0xFF, 0x7F}, 2, 1, 16);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.left, (std::vector<short>{-32768, 32767, kUntouched, kUntouched}));
    EXPECT_EQ(s.right, std::vector<short>(4, kUntouched)) << "one channel never touches the right array";
}

TEST(WiToBuffers, ReadsEightBitMonoAsUnsignedLessHalf)
{
    Split s = split({0x00, 0x80, 0xFF}, 3, 1, 8);
    EXPECT_EQ(s.left, (std::vector<short>{-128, 0, 127, kUntouched}));
    EXPECT_EQ(s.right, std::vector<short>(4, kUntouched));
}

TEST(WiToBuffers, SplitsSixteenBitStereoFrames)
{
    // A frame is four bytes, left sample first: 01 00 and FF FF give 1 and -1, then 00 80 and 34
    // 12 give -32768 and 0x1234.
    Split s = split({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12}, 2, 2, 16);
    EXPECT_EQ(s.left, (std::vector<short>{1, -32768, kUntouched, kUntouched}));
    EXPECT_EQ(s.right, (std::vector<short>{-1, 0x1234, kUntouched, kUntouched}));
}

TEST(WiToBuffers, TakesOtherChannelCountsAndBitsAsStereoSixteen)
{
    // Three channels of 12 bits are not refused. The four bytes are read as one stereo frame of
    // 16-bit samples, so a caller must check the format itself.
    Split s = split({0x02, 0x00, 0x03, 0x00}, 1, 3, 12);
    EXPECT_EQ(s.left[0], 2);
    EXPECT_EQ(s.right[0], 3);
}

TEST(WiToBuffers, SkipsNullChannelArrays)
{
    // Leaving out the left array must not shift the reading: the right sample still comes from the
    // second byte, 0x81 - 128 = 1.
    Split noLeft = split({0x80, 0x81}, 1, 2, 8, false, true);
    EXPECT_EQ(noLeft.status, 0);
    EXPECT_EQ(noLeft.left[0], kUntouched);
    EXPECT_EQ(noLeft.right[0], 1);
    Split noRight = split({0x80, 0x81}, 1, 2, 8, true, false);
    EXPECT_EQ(noRight.left[0], 0);
    EXPECT_EQ(noRight.right[0], kUntouched);
}

TEST(WiToBuffers, RefusesZeroFramesBeforeMissingRaw)
{
    EXPECT_EQ(split({}, 0, 2, 8).status, WaveErrNoFrames);
    EXPECT_EQ(split({0x80, 0x80}, 0, 2, 8).status, WaveErrNoFrames);
    // Only a frame count other than zero gets as far as the test for the raw pointer. The count of
    // 5 exceeds the arrays, but the call is refused before it writes.
    EXPECT_EQ(split({}, 5, 2, 8).status, WaveErrNoRawBuffer);
}

TEST(WiToBuffers, NegativeFramesWriteNothing)
{
    // Only a count of exactly zero is an error; a negative one succeeds and does nothing.
    Split s = split({0x00, 0x00}, -3, 2, 8);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.left, std::vector<short>(4, kUntouched));
    EXPECT_EQ(s.right, std::vector<short>(4, kUntouched));
}

// Scales a single sample. If wiScale refuses, the expectation fails and the result stays at -999,
// which no case here expects.
double scaleOne(short raw, int bits, double gain, double offset)
{
    double out = -999.0;
    EXPECT_EQ(wiScale(1, bits, gain, offset, &raw, &out), 0);
    return out;
}

TEST(WiScale, DividesByFullScaleThenGain)
{
    EXPECT_EQ(scaleOne(127, 8, 1.0, 0.0), 1.0);
    // Full scale is the largest positive sample, 127 or 32767, so the most negative sample lands
    // slightly below -1.
    EXPECT_EQ(scaleOne(-128, 8, 1.0, 0.0), -128.0 / 127.0);
    EXPECT_EQ(scaleOne(64, 8, 1.0, 0.0), 64.0 / 127.0);
    // The gain divides the result: a full-scale sample at gain 2 gives 0.5.
    EXPECT_EQ(scaleOne(127, 8, 2.0, 0.0), 0.5);
    EXPECT_EQ(scaleOne(64, 8, 2.0, 0.0), (64.0 / 127.0) * 0.5);
    EXPECT_EQ(scaleOne(1, 8, 1.0, 1.0), 0.0);
    EXPECT_EQ(scaleOne(32767, 16, 1.0, 0.0), 1.0);
    EXPECT_EQ(scaleOne(-32768, 16, 4.0, 0.0), (-32768.0 / 32767.0) * 0.25);
    // The offset is subtracted in raw units before the scaling: (10 - 3) / 127 divided by a gain
    // of -1 is -7/127.
    EXPECT_EQ(scaleOne(10, 8, -1.0, 3.0), -7.0 / 127.0);
}

TEST(WiScale, ScalesEveryValueOfTheCount)
{
    const short input[] = {0, 127, -127, 50};
    // One slot more than the count, so that a write past the end would change the last 9.
    double output[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(wiScale(4, 8, 1.0, 0.0, input, output), 0);
    EXPECT_EQ(output[0], 0.0);
    EXPECT_EQ(output[1], 1.0);
    EXPECT_EQ(output[2], -1.0);
    EXPECT_EQ(output[3], 50.0 / 127.0);
    EXPECT_EQ(output[4], 9.0);
}

TEST(WiScale, RefusesBadGainOrBitsWithoutWriting)
{
    const short input[] = {100};
    struct Case {
        int bits;
        double gain;
    };
    // Each row has one fault. Negative zero counts as zero, a gain that is not a number is
    // refused, and bit sizes other than 8 and 16 are refused even with a good gain.
    const Case cases[] = {{8, 0.0}, {8, -0.0}, {16, std::nan("")}, {12, 1.0}, {0, 1.0}, {24, 2.0}};
    for (const Case &c : cases) {
        double out = -7.0;
        EXPECT_EQ(wiScale(1, c.bits, c.gain, 0.0, input, &out), WaveErrBadParam) << c.bits << " " << c.gain;
        EXPECT_EQ(out, -7.0);
    }
}

TEST(WiScale, CountBelowOneWritesNothingEvenWithoutArrays)
{
    // With a count below one the arrays are not needed, so null is accepted; the same null
    // pointers with a count of 3 are refused.
    EXPECT_EQ(wiScale(0, 8, 1.0, 0.0, nullptr, nullptr), 0);
    EXPECT_EQ(wiScale(-4, 16, 1.0, 0.0, nullptr, nullptr), 0);
    EXPECT_EQ(wiScale(3, 8, 1.0, 0.0, nullptr, nullptr), WaveErrBadParam);
}

}  // namespace

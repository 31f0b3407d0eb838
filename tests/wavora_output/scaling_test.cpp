// Sample conversion of playback, without a device: normalised doubles to 16 bits, and channel arrays
// interleaved into raw bytes.
#include "wavora_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// input and expected need equal lengths, since the output is sized from input and compared whole.
struct ScaleCase {
    int bits;
    std::vector<double> input;
    std::vector<short> expected;
};

// Test names carry the case, so ctest lists it instead of the case's bytes.
void PrintTo(const ScaleCase &value, std::ostream *out)
{
    *out << value.bits << " bits:";
    for (double x : value.input)
        *out << ' ' << x;
}

class WoScaleTable : public ::testing::TestWithParam<ScaleCase> {};

// Full scale is 127 for 8 bits and 32767 for 16. The product is cut toward zero, not rounded, and
// its low 16 bits are kept.
TEST_P(WoScaleTable, TruncatesTowardZeroAndWrapsBeyondFullScale)
{
    const ScaleCase &c = GetParam();
    // The filler makes an element that woScale skipped show up as 0x5A5A.
    std::vector<short> output(c.input.size(), 0x5A5A);
    ASSERT_EQ(woScale(int(c.input.size()), c.bits, c.input.data(), output.data()), 0);
    EXPECT_EQ(output, c.expected);
}

// 0.5 x 127 = 63.5 gives 63, and 0.999 x 127 = 126.873 gives 126. 1.5 x 127 = 190.5 gives 190,
// which passes 8 bits but fits a short, so it does not wrap here. -1.5 x 32767 = -49150.5 is cut
// to -49150, and adding 65536 gives 16386.
INSTANTIATE_TEST_SUITE_P(
    Values, WoScaleTable,
    ::testing::Values(ScaleCase{8, {1.0, -1.0, 0.5}, {127, -127, 63}},
                      ScaleCase{16, {1.0, -0.5}, {32767, -16383}},
                      ScaleCase{8, {1.5}, {190}},
                      // 1.5 x 32767 = 49150.5, truncated 49150, whose low 16 bits read as signed are -16386.
                      ScaleCase{16, {1.5}, {-16386}},
                      ScaleCase{16, {-1.5}, {16386}},
                      ScaleCase{8, {0.0, -0.0, 0.999, -0.999}, {0, 0, 126, -126}},
                      // 4 x 32767 = 131068 = 2 x 65536 - 4.
                      ScaleCase{16, {4.0}, {-4}},
                      // Non-numbers and infinities have no low bits and give silence; 1e300 x 32767 is a multiple of 65536.
                      ScaleCase{16, {NAN, INFINITY, -INFINITY, 1e300}, {0, 0, 0, 0}}));

TEST(WoScale, RefusesOtherBitsAndWritesNothing)
{
    const double input[2] = {0.5, -0.5};
    for (int bits : {0, 7, 12, 24, 32}) {
        // The two values differ from each other and from any scaled result, so an early write
        // would be noticed.
        short output[2] = {11, 22};
        EXPECT_EQ(woScale(2, bits, input, output), WaveErrBadParam) << bits;
        EXPECT_EQ(output[0], 11);
        EXPECT_EQ(output[1], 22);
    }
}

TEST(WoScale, CountZeroOrBelowWritesNothing)
{
    const double input[1] = {1.0};
    short output[1] = {5};
    EXPECT_EQ(woScale(0, 8, input, output), 0);
    EXPECT_EQ(woScale(-3, 16, input, output), 0);
    EXPECT_EQ(output[0], 5);
    // The count is tested before the arrays, so null pointers are accepted when there is nothing
    // to convert.
    EXPECT_EQ(woScale(0, 8, nullptr, nullptr), 0);
}

TEST(WoScale, MissingArraysAreRefused)
{
    const double input[1] = {1.0};
    short output[1] = {5};
    EXPECT_EQ(woScale(1, 8, nullptr, output), WaveErrBadParam);
    EXPECT_EQ(woScale(1, 8, input, nullptr), WaveErrBadParam);
    EXPECT_EQ(output[0], 5);
}

// An empty right is passed to woFromBuffers as a null pointer. The length of left sets the number
// of frames.
struct InterleaveCase {
    const char *name;
    int channels;
    int bits;
    std::vector<short> left;
    std::vector<short> right;
    std::vector<unsigned char> expected;
};

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const InterleaveCase &value, std::ostream *out) { *out << value.name; }

class WoFromBuffersTable : public ::testing::TestWithParam<InterleaveCase> {};

TEST_P(WoFromBuffersTable, InterleavesLeftFirst)
{
    const InterleaveCase &c = GetParam();
    const int frames = int(c.left.size());
    // Four guard bytes follow the expected ones, so a write past the last frame is seen without
    // leaving the vector.
    std::vector<unsigned char> raw(c.expected.size() + 4, 0xEE);
    ASSERT_EQ(woFromBuffers(c.left.data(), c.right.empty() ? nullptr : c.right.data(), raw.data(), frames,
                            c.channels, c.bits),
              0);
    std::vector<unsigned char> written(raw.begin(), raw.begin() + std::ptrdiff_t(c.expected.size()));
    EXPECT_EQ(written, c.expected);
    for (std::size_t i = c.expected.size(); i < raw.size(); ++i)
        EXPECT_EQ(raw[i], 0xEE) << "byte " << i << " written past the frames";
}

// 8-bit samples are stored with 128 added: 0 becomes 0x80 and -1 becomes 0x7F, and 190 + 128 = 318
// keeps only its low byte, 62. 16-bit samples go low byte first, so 0x1234 is stored as 34 12.
// ThreeChannels8 yields two bytes for its frame, 1 + 128 and 2 + 128.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WoFromBuffersTable,
    ::testing::Values(
        InterleaveCase{"Stereo8", 2, 8, {0, -128}, {127, -1}, {0x80, 0xFF, 0x00, 0x7F}},
        InterleaveCase{"Mono16", 1, 16, {-32768, 32767}, {}, {0x00, 0x80, 0xFF, 0x7F}},
        InterleaveCase{"Mono8", 1, 8, {127, -127, 0, 190}, {}, {255, 1, 128, 62}},
        InterleaveCase{"Stereo16", 2, 16, {0x1234, -2}, {-32768, 1}, {0x34, 0x12, 0x00, 0x80, 0xFE, 0xFF, 0x01, 0x00}},
        // Channel counts other than 1 are laid out as stereo; bits other than 8 as 16.
        InterleaveCase{"ThreeChannels8", 3, 8, {1}, {2}, {129, 130}},
        InterleaveCase{"Mono12", 1, 12, {0x0102}, {}, {0x02, 0x01}}),
    [](const ::testing::TestParamInfo<InterleaveCase> &info) { return std::string(info.param.name); });

TEST(WoFromBuffers, NullChannelKeepsItsBytes)
{
    const short left[2] = {1, 2};
    const short right[2] = {-1, -2};
    unsigned char raw[4] = {9, 9, 9, 9};
    // Left fills bytes 0 and 2 only; bytes 1 and 3 keep their 9, so the two channels can be
    // written in separate calls.
    ASSERT_EQ(woFromBuffers(left, nullptr, raw, 2, 2, 8), 0);
    EXPECT_EQ(raw[0], 129);
    EXPECT_EQ(raw[1], 9);
    EXPECT_EQ(raw[2], 130);
    EXPECT_EQ(raw[3], 9);
    // The second call adds the right channel, -1 + 128 = 127 and -2 + 128 = 126, and leaves the
    // left bytes of the first call alone.
    ASSERT_EQ(woFromBuffers(nullptr, right, raw, 2, 2, 8), 0);
    EXPECT_EQ(raw[0], 129);
    EXPECT_EQ(raw[1], 127);
    EXPECT_EQ(raw[2], 130);
    EXPECT_EQ(raw[3], 126);
}

TEST(WoFromBuffers, MonoNeverReadsTheRightArray)
{
    const short left[1] = {0};
    // The address is aligned and not null, so a null test would let it through and a read would
    // crash the test.
    const short *poisoned = reinterpret_cast<const short *>(alignof(short));  // never a readable array
    unsigned char raw[2] = {7, 7};
    ASSERT_EQ(woFromBuffers(left, poisoned, raw, 1, 1, 8), 0);
    EXPECT_EQ(raw[0], 128);
    EXPECT_EQ(raw[1], 7);
}

TEST(WoFromBuffers, ZeroFramesIsTestedBeforeTheRawPointer)
{
    const short left[1] = {0};
    // Both the frame count and the raw pointer are bad here, so the code returned shows which one
    // is tested first.
    EXPECT_EQ(woFromBuffers(left, left, nullptr, 0, 2, 8), WaveErrNoFramesOut);
    // Five frames are claimed for one-element arrays, which is harmless only because the call is
    // refused before it reads them.
    EXPECT_EQ(woFromBuffers(left, left, nullptr, 5, 2, 8), WaveErrNoRawBuffer);
}

TEST(WoFromBuffers, NegativeFramesWriteNothing)
{
    const short left[1] = {0};
    unsigned char raw[2] = {7, 7};
    // A negative count is accepted as nothing to do, unlike zero, which has an error code of its
    // own.
    EXPECT_EQ(woFromBuffers(left, left, raw, -4, 2, 16), 0);
    EXPECT_EQ(raw[0], 7);
    EXPECT_EQ(raw[1], 7);
}

TEST(WoScaleThenFromBuffers, EightBitBytesAreTruncatedScaledPlus128)
{
    const double input[5] = {1.0, -1.0, 0.0, 0.5, -0.25};
    short samples[5];
    ASSERT_EQ(woScale(5, 8, input, samples), 0);
    unsigned char raw[5];
    ASSERT_EQ(woFromBuffers(samples, nullptr, raw, 5, 1, 8), 0);
    // The order of the steps matters: 0.5 x 127 = 63.5 is cut to 63 before 128 is added, giving
    // 191, and -0.25 x 127 = -31.75 is cut to -31, giving 97. Cutting after the addition would
    // turn the last into 96.
    const unsigned char expected[5] = {255, 1, 128, 128 + 63, 128 - 31};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(raw[i], expected[i]) << i;
}

}  // namespace

// The capture a backend makes for one start of an input, driven by hand on an input the scripted backend
// keeps unfilled: frames heard for a start reach only that start's blocks.
#include "platform/wave_stream.h"
#include "scripted_backend.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr UINT kHeaderSize = sizeof(WAVEHDR);
constexpr DWORD kFrames = 64;

// What happens to the input between the instant a device reads its start and the capture it then makes.
struct Between {
    const char *name;
    MMRESULT (*end)(HWAVEIN);  // ends the start (a stop or a reset), or null
    bool startAgain;
    bool stored;  // whether the start the capture was made for still lasts
};

void PrintTo(const Between &value, std::ostream *out) { *out << value.name; }

class CaptureForAStart : public ::testing::TestWithParam<Between> {
protected:
    void SetUp() override
    {
        scripted::install();
        scripted::setRecordCompletes(false);
        const WAVEFORMATEX format = pcmFormat(2, 44100, 8);
        ASSERT_EQ(waveInOpen(&in_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    void TearDown() override
    {
        EXPECT_EQ(waveInReset(in_), MMSYSERR_NOERROR);
        for (auto &block : blocks_) {
            EXPECT_EQ(waveInUnprepareHeader(in_, &block->header, kHeaderSize), MMSYSERR_NOERROR);
        }
        EXPECT_EQ(waveInClose(in_), MMSYSERR_NOERROR);
        scripted::remove();
    }
    Block &queue()
    {
        blocks_.push_back(std::make_unique<Block>(kFrames * 2, 0));
        Block &block = *blocks_.back();
        EXPECT_EQ(waveInPrepareHeader(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInAddBuffer(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        return block;
    }

    HWAVEIN in_ = nullptr;
    std::vector<std::unique_ptr<Block>> blocks_;
};

TEST_P(CaptureForAStart, ReachesOnlyThatStartsBlocks)
{
    const Between &c = GetParam();
    Block *filled = &queue();
    ASSERT_EQ(waveInStart(in_), MMSYSERR_NOERROR);
    std::chrono::steady_clock::time_point since;
    ASSERT_TRUE(waveStreamStartedSince(in_, &since));
    if (c.end) {
        ASSERT_EQ(c.end(in_), MMSYSERR_NOERROR);
        filled = &queue();  // the next recording's block
    }
    if (c.startAgain) {
        ASSERT_EQ(waveInStart(in_), MMSYSERR_NOERROR);
    }

    std::vector<BYTE> heard(kFrames * 2);
    for (std::size_t i = 0; i < heard.size(); ++i) heard[i] = BYTE(1 + i % 200);
    EXPECT_EQ(waveStreamCaptureSince(in_, since, heard.data(), kFrames), c.stored);
    if (c.stored) {
        EXPECT_TRUE(filled->done());
        EXPECT_EQ(filled->bytes, heard);
    } else {
        EXPECT_EQ(waveHdrBytesRecorded(&filled->header), 0u);
        EXPECT_EQ(filled->bytes, std::vector<BYTE>(heard.size(), 0));
    }
}

const Between betweenCases[] = {
    {"nothing", nullptr, false, true},
    {"a start while started", nullptr, true, true},
    {"a stop", waveInStop, false, false},
    {"a reset", waveInReset, false, false},
    {"a stop and a start", waveInStop, true, false},
    {"a reset and a start", waveInReset, true, false},
};

INSTANTIATE_TEST_SUITE_P(Between, CaptureForAStart, ::testing::ValuesIn(betweenCases),
                         [](const ::testing::TestParamInfo<Between> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });
}  // namespace

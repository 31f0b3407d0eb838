// A device stopped for good under the wave devices (waveStreamFail, through the scripted backend): what its
// queued blocks and later ones become, what its position keeps, and that a new open starts afresh.
#include "platform/wave_stream.h"
#include "scripted_backend.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Stops an input and an output for good while blocks are still queued, then checks the blocks, the
// stop reason and the output position. The fixture turns automatic completion off, so the tests
// move the sound themselves with waveStreamCapture and waveStreamRender and know how much of a
// block is done when failDevice strikes. Both tests then queue one more block on the stopped
// handle; the input test also closes and reopens.
constexpr UINT kHeaderSize = sizeof(WAVEHDR);
constexpr DWORD kFrames = 64;

class StreamFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted::install();
        scripted::setRecordCompletes(false);
        scripted::setPlayCompletes(false);
    }
    void TearDown() override { scripted::remove(); }
    // A failed ASSERT leaves only this helper, not the test that called it, which is also why the
    // helper returns void.
    static void queueInput(HWAVEIN in, Block &block)
    {
        ASSERT_EQ(waveInPrepareHeader(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    }
    // Asks for samples, so the result counts frames whatever the channel count; EXPECT is used
    // because a function returning a value cannot hold an ASSERT.
    static DWORD positionOf(HWAVEOUT out)
    {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        EXPECT_EQ(waveOutGetPosition(out, &time, sizeof time), MMSYSERR_NOERROR);
        return time.u.sample;
    }
};

TEST_F(StreamFailure, InputBlocksComeBackWithWhatTheyHoldAndLaterOnesAtOnce)
{
    const WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Two channels of 8 bits make a 2-byte frame, so 64 frames take 128 bytes.
    Block first(kFrames * 2), second(kFrames * 2);
    queueInput(in, first);
    queueInput(in, second);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    const std::vector<BYTE> heard(kFrames, 0x42);  // half a block
    // The count is in frames: 32 frames of 2 bytes use all 64 bytes of heard.
    ASSERT_EQ(waveStreamCapture(in, heard.data(), kFrames / 2), kFrames / 2);
    EXPECT_FALSE(waveInStoppedForGood(in, nullptr));

    ASSERT_TRUE(scripted::failDevice(WaveDirection::In, "stopped (No such device)"));
    std::string why;
    EXPECT_TRUE(waveInStoppedForGood(in, &why));
    EXPECT_EQ(why, "loopback: stopped (No such device)");
    EXPECT_TRUE(first.done());
    EXPECT_FALSE(first.flags() & WHDR_INQUEUE);
    // Bytes, not frames: the 32 captured frames make 64 bytes, which happens to equal kFrames.
    EXPECT_EQ(waveHdrBytesRecorded(&first.header), kFrames) << "the frames it holds";
    EXPECT_TRUE(second.done());
    EXPECT_EQ(waveHdrBytesRecorded(&second.header), 0u);

    Block later(kFrames * 2);
    queueInput(in, later);
    EXPECT_TRUE(later.done()) << "handed back as it is queued";
    EXPECT_FALSE(later.flags() & WHDR_INQUEUE);
    EXPECT_EQ(waveHdrBytesRecorded(&later.header), 0u);
    EXPECT_EQ(waveInWaitForDone(in, &later.header, 5000), MMSYSERR_NOERROR);
    EXPECT_EQ(waveStreamCapture(in, heard.data(), kFrames / 2), 0u) << "nothing more is stored";

    ASSERT_TRUE(scripted::failDevice(WaveDirection::In, "stopped (something else)"));
    EXPECT_TRUE(waveInStoppedForGood(in, &why));
    EXPECT_EQ(why, "loopback: stopped (No such device)") << "the first reason stays";

    // Unpreparing succeeds without a reset first, since the failure has already taken the blocks
    // off the queue.
    for (Block *block : {&first, &second, &later})
        EXPECT_EQ(waveInUnprepareHeader(in, &block->header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_FALSE(waveInStoppedForGood(in, nullptr)) << "a closed handle";
    EXPECT_FALSE(scripted::failDevice(WaveDirection::In, "stopped")) << "nothing open on the side";

    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_FALSE(waveInStoppedForGood(in, &why)) << "a new open tries the device again";
    Block fresh(kFrames * 2);
    queueInput(in, fresh);
    EXPECT_FALSE(fresh.done());
    // This block is still queued on a working input, so the reset must hand it back before it can
    // be unprepared.
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInUnprepareHeader(in, &fresh.header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(StreamFailure, OutputKeepsItsPositionAndPlaysNothingMore)
{
    const WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Block looped(kFrames * 2, 0xC0);
    // Must come before the prepare, because loop() overwrites dwFlags and would wipe the prepared
    // flag. The huge count leaves loops pending when the device stops.
    looped.loop(0xFFFFFFFFu);
    ASSERT_EQ(waveOutPrepareHeader(out, &looped.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &looped.header, kHeaderSize), MMSYSERR_NOERROR);
    std::vector<BYTE> rendered(kFrames * 2 * 3);
    // One and a half passes of the 64-frame block: 96 frames.
    ASSERT_EQ(waveStreamRender(out, rendered.data(), kFrames * 3 / 2), kFrames * 3 / 2);
    waveStreamSetLatency(out, kFrames / 4);
    const DWORD before = positionOf(out);
    // 96 frames rendered less 16 of latency gives 80.
    ASSERT_EQ(before, kFrames * 3 / 2 - kFrames / 4);

    ASSERT_TRUE(scripted::failDevice(WaveDirection::Out, ""));
    std::string why;
    EXPECT_TRUE(waveOutStoppedForGood(out, &why));
    EXPECT_EQ(why, "loopback: stopped");
    EXPECT_TRUE(looped.done());
    const DWORD after = positionOf(out);
    // The stop may count the 16 latent frames as played or not, so anything from 80 to 96 passes.
    EXPECT_GE(after, before);
    EXPECT_LE(after, kFrames * 3 / 2) << "the loops never played are not counted as played";
    EXPECT_EQ(waveStreamRender(out, rendered.data(), kFrames), 0u);
    // Unsigned 8-bit sound rests at 0x80, while the block holds 0xC0, so the buffer is silenced
    // even though no frames are reported.
    EXPECT_EQ(rendered[0], 0x80) << "silence";

    Block later(kFrames * 2, 0xC0);
    ASSERT_EQ(waveOutPrepareHeader(out, &later.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &later.header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_TRUE(later.done());
    // The 64 frames of the later block add nothing to the position.
    EXPECT_EQ(positionOf(out), after);

    for (Block *block : {&looped, &later})
        EXPECT_EQ(waveOutUnprepareHeader(out, &block->header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

}  // namespace

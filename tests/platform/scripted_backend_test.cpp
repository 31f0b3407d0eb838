// The scripted backend, and through it the checks the wave-device layer makes before any backend call.
#include "scripted_backend.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

namespace {
// Drives the waveIn and waveOut calls against a scripted device, which finishes a queued block at
// once or holds it until a reset, and which can refuse an operation with a chosen result. The
// fixture installs the backend around each test, and openIn and openOut supply the handles that go
// through prepare, queue, reset, unprepare and close. The call counts, kept per direction and
// operation, tell a refusal by the backend from one made before it was asked. A block still queued
// keeps its device from closing, so tests that hold blocks reset first.
constexpr UINT kHeaderSize = sizeof(WAVEHDR);

// Tests compare exact call counts, so install has to start them from zero when several tests share
// a process.
class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override { scripted::install(); }
    void TearDown() override { scripted::remove(); }

    HWAVEIN openIn(int channels = 2, int bits = 8)
    {
        HWAVEIN in = nullptr;
        WAVEFORMATEX format = pcmFormat(channels, 44100, bits);
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed open is
        // reported here and the test goes on with whatever handle it got.
        EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        return in;
    }
    HWAVEOUT openOut()
    {
        HWAVEOUT out = nullptr;
        WAVEFORMATEX format = pcmFormat(2, 44100, 8);
        EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        return out;
    }
};

TEST_F(ScriptedTest, RecordedBlockFillsAtOnceWithThePattern)
{
    // The pattern runs over bytes, not frames: the block starts 1, 2, 3, 1, 2, and since 4096 is 3
    // * 1365 + 1, it ends on a 1.
    scripted::setRecordPattern({1, 2, 3});
    HWAVEIN in = openIn();
    Block block(4096);
    ASSERT_EQ(waveInPrepareHeader(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    // Queuing alone must not fill the block; the start does.
    EXPECT_FALSE(block.done());
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    EXPECT_TRUE(block.done());
    EXPECT_FALSE(block.flags() & WHDR_INQUEUE);
    EXPECT_EQ(waveHdrBytesRecorded(&block.header), 4096u);
    for (std::size_t i = 0; i < block.bytes.size(); ++i) ASSERT_EQ(block.bytes[i], BYTE(1 + i % 3)) << i;
    EXPECT_EQ(waveInUnprepareHeader(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(scripted::calls(WaveDirection::In, scripted::Op::Start), 1);
    EXPECT_EQ(scripted::calls(WaveDirection::Out, scripted::Op::Start), 0);
}

TEST_F(ScriptedTest, RecordingCanBeHeldUnfilled)
{
    scripted::setRecordCompletes(false);
    HWAVEIN in = openIn();
    Block block(100);
    waveInPrepareHeader(in, &block.header, kHeaderSize);
    waveInAddBuffer(in, &block.header, kHeaderSize);
    waveInStart(in);
    EXPECT_FALSE(block.done());
    // Close and unprepare are both refused while the device holds the block. Neither refusal harms
    // the handle, which the reset below still uses.
    EXPECT_EQ(waveInClose(in), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(in, &block.header, kHeaderSize), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_TRUE(block.done());
    // Reset hands the block back as done although nothing was recorded, so done alone does not
    // mean there is data.
    EXPECT_EQ(waveHdrBytesRecorded(&block.header), 0u);
    EXPECT_EQ(waveInUnprepareHeader(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(ScriptedTest, PlayedBlockIsDoneAtOnceWithItsLoopsCounted)
{
    HWAVEOUT out = openOut();
    Block block(400);
    block.loop(3);
    waveOutPrepareHeader(out, &block.header, kHeaderSize);
    ASSERT_EQ(waveOutWrite(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_TRUE(block.done());
    MMTIME time{TIME_SAMPLES, {}};
    ASSERT_EQ(waveOutGetPosition(out, &time, sizeof time), MMSYSERR_NOERROR);
    // 400 bytes of 8-bit stereo are 200 frames, and three passes make 600. The position counts
    // frames, not bytes or single channel samples.
    EXPECT_EQ(time.u.sample, 600u);
    waveOutUnprepareHeader(out, &block.header, kHeaderSize);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(ScriptedTest, PlayedBlockCanKeepPlayingUntilReset)
{
    // Holds the block in the queue after the write, so the close below has something to refuse
    // for.
    scripted::setPlayCompletes(false);
    HWAVEOUT out = openOut();
    Block block(400);
    waveOutPrepareHeader(out, &block.header, kHeaderSize);
    waveOutWrite(out, &block.header, kHeaderSize);
    EXPECT_FALSE(block.done());
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_TRUE(block.done());
    waveOutUnprepareHeader(out, &block.header, kHeaderSize);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// One operation to refuse and the result the caller must then see. Some results do not fit their
// operation, such as WAVERR_BADFORMAT for the volume, so a match shows that the backend's answer
// is passed through.
struct Refusal {
    const char *what;
    scripted::Op op;
    MMRESULT result;
};

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const Refusal &value, std::ostream *out) { *out << value.what; }

// ScriptedTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ScriptedRefusalTest : public ScriptedTest, public ::testing::WithParamInterface<Refusal> {};

// Each output operation, refused, returns the chosen result and leaves the device as it was.
TEST_P(ScriptedRefusalTest, RefusedOutputOperationReturnsTheResult)
{
    const Refusal refusal = GetParam();
    // With blocks held, the written one is still queued when the refusal comes, which the flag
    // check after the switch depends on.
    scripted::setPlayCompletes(false);
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    // A refused open yields no handle, so this case ends here with nothing to clean up.
    if (refusal.op == scripted::Op::Open) {
        scripted::refuse(WaveDirection::Out, refusal.op, refusal.result);
        EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), refusal.result);
        EXPECT_EQ(out, nullptr);
        return;
    }
    out = openOut();
    Block block(400);
    block.loop(2);
    // The setup stops just short of the refused operation: nothing is done for Prepare, the header
    // is prepared for Queue, and for the others the block is also written.
    if (refusal.op != scripted::Op::Prepare) waveOutPrepareHeader(out, &block.header, kHeaderSize);
    if (refusal.op != scripted::Op::Prepare && refusal.op != scripted::Op::Queue) {
        waveOutWrite(out, &block.header, kHeaderSize);
    }
    // Set only now, so that the open, prepare and write above still succeed.
    scripted::refuse(WaveDirection::Out, refusal.op, refusal.result);
    MMTIME time{TIME_SAMPLES, {}};
    DWORD volume = 0;
    MMRESULT got = MMSYSERR_NOERROR;
    // The backend's operations have other names than the calls that reach them: Queue is reached
    // by waveOutWrite, Stop by waveOutPause and Start by waveOutRestart.
    switch (refusal.op) {
    case scripted::Op::Prepare: got = waveOutPrepareHeader(out, &block.header, kHeaderSize); break;
    case scripted::Op::Queue: got = waveOutWrite(out, &block.header, kHeaderSize); break;
    case scripted::Op::Stop: got = waveOutPause(out); break;
    case scripted::Op::Start: got = waveOutRestart(out); break;
    case scripted::Op::Reset: got = waveOutReset(out); break;
    case scripted::Op::GetPosition: got = waveOutGetPosition(out, &time, sizeof time); break;
    case scripted::Op::SetPitch: got = waveOutSetPitch(out, 0x18000); break;
    case scripted::Op::SetPlaybackRate: got = waveOutSetPlaybackRate(out, 0x8000); break;
    case scripted::Op::SetVolume: got = waveOutSetVolume(out, 0x40008000); break;
    case scripted::Op::GetVolume: got = waveOutGetVolume(out, &volume); break;
    // An operation added to the list without a case here fails, instead of passing without being
    // tried.
    default: FAIL() << refusal.what;
    }
    EXPECT_EQ(got, refusal.result) << refusal.what;
    // A refused call is counted too. Exactly one also shows that the setup did not reach this
    // operation by itself.
    EXPECT_EQ(scripted::calls(WaveDirection::Out, refusal.op), 1);
    const DWORD flags = block.flags();
    if (refusal.op == scripted::Op::Prepare) {
        EXPECT_FALSE(flags & WHDR_PREPARED);
    } else if (refusal.op == scripted::Op::Queue) {
        EXPECT_FALSE(flags & WHDR_INQUEUE);
    } else {
        EXPECT_TRUE(flags & WHDR_INQUEUE);  // still playing: no refusal hands the block back
    }
    // A refused read must not write to the caller's variable, which still holds its initial 0.
    if (refusal.op == scripted::Op::GetVolume) {
        EXPECT_EQ(volume, 0u);
    }
    // Must come before the cleanup: in the reset case the block would otherwise stay queued and
    // the close would answer WAVERR_STILLPLAYING.
    scripted::refuse(WaveDirection::Out, refusal.op, MMSYSERR_NOERROR);
    waveOutReset(out);
    waveOutUnprepareHeader(out, &block.header, kHeaderSize);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ScriptedRefusalTest,
    ::testing::Values(Refusal{"open", scripted::Op::Open, MMSYSERR_ALLOCATED},
                      Refusal{"prepare", scripted::Op::Prepare, MMSYSERR_NOMEM},
                      Refusal{"write", scripted::Op::Queue, MMSYSERR_INVALHANDLE},
                      Refusal{"pause", scripted::Op::Stop, MMSYSERR_NOTSUPPORTED},
                      Refusal{"restart", scripted::Op::Start, MMSYSERR_NODRIVER},
                      Refusal{"reset", scripted::Op::Reset, MMSYSERR_ERROR},
                      Refusal{"position", scripted::Op::GetPosition, MMSYSERR_NOTENABLED},
                      Refusal{"pitch", scripted::Op::SetPitch, MMSYSERR_NOTSUPPORTED},
                      Refusal{"rate", scripted::Op::SetPlaybackRate, 9},
                      Refusal{"volume", scripted::Op::SetVolume, WAVERR_BADFORMAT},
                      Refusal{"get volume", scripted::Op::GetVolume, 34}),
    [](const ::testing::TestParamInfo<Refusal> &info) {
        // GoogleTest allows no spaces in a test name, so "get volume" becomes "get_volume".
        std::string name = info.param.what;
        for (char &c : name) c = c == ' ' ? '_' : c;
        return name;
    });

TEST_F(ScriptedTest, RefusedInputOperationsLeaveTheBlockQueued)
{
    scripted::setRecordCompletes(false);
    HWAVEIN in = openIn();
    Block block(200);
    waveInPrepareHeader(in, &block.header, kHeaderSize);
    waveInAddBuffer(in, &block.header, kHeaderSize);
    // The three refusals stand side by side, one for each operation; setting one does not replace
    // another.
    scripted::refuse(WaveDirection::In, scripted::Op::Stop, MMSYSERR_NOMEM);
    scripted::refuse(WaveDirection::In, scripted::Op::Reset, MMSYSERR_NODRIVER);
    scripted::refuse(WaveDirection::In, scripted::Op::Close, MMSYSERR_ERROR);
    EXPECT_EQ(waveInStop(in), MMSYSERR_NOMEM);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NODRIVER);
    EXPECT_TRUE(block.flags() & WHDR_INQUEUE);
    // Only the reset is allowed again. The block has to leave the queue first, or the close would
    // fail with WAVERR_STILLPLAYING and never show the backend's own refusal.
    scripted::refuse(WaveDirection::In, scripted::Op::Reset, MMSYSERR_NOERROR);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_ERROR);
    scripted::refuse(WaveDirection::In, scripted::Op::Close, MMSYSERR_NOERROR);
    // A refused close leaves the handle open, so the same handle can be closed once the refusal is
    // lifted.
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(ScriptedTest, ControlWordsAreRecordedInOrder)
{
    HWAVEOUT out = openOut();
    EXPECT_EQ(waveOutSetPitch(out, 0x18000), MMSYSERR_NOERROR);
    // A second, different pitch shows that the words are kept as a list in call order, not just
    // the latest one.
    EXPECT_EQ(waveOutSetPitch(out, 0x20000), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutSetPlaybackRate(out, 0x8000), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutSetVolume(out, 0x40008000), MMSYSERR_NOERROR);
    DWORD volume = 0;
    EXPECT_EQ(waveOutGetVolume(out, &volume), MMSYSERR_NOERROR);
    // The two halves of the word differ, so exchanging them on the way in or out would show.
    EXPECT_EQ(volume, 0x40008000u);
    EXPECT_EQ(scripted::words(scripted::Op::SetPitch), (std::vector<DWORD>{0x18000, 0x20000}));
    EXPECT_EQ(scripted::words(scripted::Op::SetPlaybackRate), (std::vector<DWORD>{0x8000}));
    EXPECT_EQ(scripted::words(scripted::Op::SetVolume), (std::vector<DWORD>{0x40008000}));
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(ScriptedTest, CapsReportTheChosenChannelsAndSupport)
{
    scripted::setChannels(1);
    scripted::setSupport(WAVECAPS_VOLUME);
    WAVEOUTCAPSA out{};
    ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Scripted device");
    EXPECT_EQ(out.wChannels, 1);
    EXPECT_EQ(out.dwSupport, WAVECAPS_VOLUME);
    scripted::setVolumeWord(0xFFFFFFFF);
    scripted::refuse(WaveDirection::In, scripted::Op::Caps, MMSYSERR_NODRIVER);
    WAVEINCAPSA in{};
    // A marker the device would not report here, since it was set to one channel: if the refused
    // call wrote to the structure, the 7 would be gone.
    in.wChannels = 7;
    EXPECT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &in, sizeof in), MMSYSERR_NODRIVER);
    EXPECT_EQ(in.wChannels, 7);
}

// The common layer's checks answer before the backend is asked.
TEST_F(ScriptedTest, MisuseIsRefusedBeforeTheBackend)
{
    HWAVEOUT out = nullptr;
    // Three channels, then 12 bits: each format breaks one rule and is otherwise the same as the
    // good one below.
    WAVEFORMATEX bad = pcmFormat(3, 44100, 8);
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    bad = pcmFormat(2, 44100, 12);
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    WAVEFORMATEX good = pcmFormat(2, 44100, 8);
    EXPECT_EQ(waveOutOpen(&out, 5, &good, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    // Checked before openOut, which makes a real open and would raise the count to 1.
    EXPECT_EQ(scripted::calls(WaveDirection::Out, scripted::Op::Open), 0);

    out = openOut();
    HWAVEIN in = openIn();
    Block block(400);
    EXPECT_EQ(waveOutWrite(out, &block.header, kHeaderSize), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutPrepareHeader(out, nullptr, kHeaderSize), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInUnprepareHeader(in, nullptr, kHeaderSize), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutUnprepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);  // never prepared
    // A size of 8 is less than a WAVEHDR, so the header is refused although the pointer is valid.
    EXPECT_EQ(waveOutPrepareHeader(out, &block.header, 8), MMSYSERR_INVALPARAM);
    // The handle is open but belongs to an input, so the check covers the direction of a handle as
    // well as whether it exists.
    EXPECT_EQ(waveOutPause(reinterpret_cast<HWAVEOUT>(in)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(nullptr), MMSYSERR_INVALHANDLE);
    MMTIME time{TIME_SAMPLES, {}};
    EXPECT_EQ(waveOutGetPosition(out, nullptr, sizeof time), MMSYSERR_INVALPARAM);
    // The output is open by now, so these calls could have reached the backend; zero shows that
    // the checks stopped them.
    EXPECT_EQ(scripted::calls(WaveDirection::Out, scripted::Op::Prepare), 0);
    EXPECT_EQ(scripted::calls(WaveDirection::Out, scripted::Op::Queue), 0);
    EXPECT_EQ(scripted::calls(WaveDirection::Out, scripted::Op::Stop), 0);

    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    // The old handle value must be recognised as closed, not used again.
    EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}
}  // namespace

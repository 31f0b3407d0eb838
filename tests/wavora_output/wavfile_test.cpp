// WAV files: the exact bytes wfSaveBuffer writes, loading them back and playing them on the loopback cable,
// and a table of malformed files that must be refused with the right code and without harm.
#include "output_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty vector, so callers assert the size before they index
// into it.
std::vector<unsigned char> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // These iterators read raw characters, so bytes that happen to be white space are not skipped.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening for output empties a file that is already there, so a shorter one leaves no old tail
// behind.
void writeFile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::uint32_t le32(const std::vector<unsigned char> &b, std::size_t at)
{
    // Each byte is widened to 32 unsigned bits first. Without that, a byte of 0x80 or more shifted
    // by 24 would run into the sign bit of an int. The four bytes must exist; nothing checks the
    // range.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<unsigned char> &b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::string tag(const std::vector<unsigned char> &b, std::size_t at)
{
    // The length is given, so a zero byte inside the tag does not end the string early.
    return std::string(reinterpret_cast<const char *>(b.data() + at), 4);
}

// Builds RIFF files piece by piece, for the malformed ones.
struct RiffBuilder {
    // Only the chunks gathered so far; the RIFF header is added by riff(), and a test that wants a
    // file without one takes this member directly.
    std::vector<unsigned char> bytes;
    // Exactly four characters are read, so the tag must have at least four; short names are padded
    // with spaces, as in "fmt ". Each piece returns the builder so that calls can be chained.
    RiffBuilder &text(const char *four)
    {
        bytes.insert(bytes.end(), four, four + 4);
        return *this;
    }
    RiffBuilder &u32(std::uint32_t v)
    {
        // Low byte first, whatever the host's byte order: 44100 is 0xAC44 and is stored as 44 AC
        // 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back((unsigned char)(v >> (8 * i)));
        return *this;
    }
    RiffBuilder &u16(std::uint16_t v)
    {
        bytes.push_back((unsigned char)(v & 0xFF));
        bytes.push_back((unsigned char)(v >> 8));
        return *this;
    }
    RiffBuilder &fill(std::size_t count, unsigned char value)
    {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
    // A format chunk: the 16 PCM fields, then `extra` more bytes of the declared size.
    RiffBuilder &fmt(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate, std::uint16_t align,
                     std::uint16_t bits, std::uint32_t declared = 16)
    {
        // The byte rate is derived from the block alignment, for example 44100 x 2 = 88200. The
        // alignment is not checked against channels and bits, which is what lets the tables below
        // build contradictory formats.
        text("fmt ").u32(declared).u16(formatTag).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
        // A declared size below 16 would not shorten the fields, so the case with a 14-byte chunk
        // is built by hand.
        if (declared > 16)
            fill(declared - 16, 0);
        // RIFF chunks start at even offsets, and the pad byte is not part of the declared size: 41
        // declared gives 16 fields, 25 zeros and one pad byte.
        if (declared & 1)
            fill(1, 0);
        return *this;
    }
    // The declared size and the bytes really present are separate, so a file can promise more than
    // it holds. No pad byte is added, so callers with an odd size that put it right add one with
    // fill(1, 0).
    RiffBuilder &data(std::uint32_t declared, std::size_t present, unsigned char first = 10)
    {
        text("data").u32(declared);
        // The bytes count up from first and wrap at 256; counting() yields the same sequence for
        // the comparison.
        for (std::size_t i = 0; i < present; ++i)
            bytes.push_back((unsigned char)(first + i));
        return *this;
    }
    // Wraps everything so far in a RIFF chunk of the form type given, sized to what follows.
    std::vector<unsigned char> riff(const char *form = "WAVE") const
    {
        RiffBuilder whole;
        // The size covers the form type and the chunks but not the 8 bytes before them. A 24-byte
        // format chunk and a 16-byte data chunk give 44.
        whole.text("RIFF").u32(std::uint32_t(bytes.size() + 4)).text(form);
        whole.bytes.insert(whole.bytes.end(), bytes.begin(), bytes.end());
        return whole.bytes;
    }
};

// recordSignal() leaves the input open with the block still recorded, and that is what
// wfSaveBuffer needs in the tests that follow.
class WavFileTest : public OutputTest {
protected:
    // Records a block on the loopback while a known signal loops, so the saved data are not silence.
    std::vector<unsigned char> recordSignal(int channels, int rate, int bits, int frames)
    {
        std::vector<double> left(512), right(512);
        // Left makes one cycle in 512 samples and right makes three at another level, so swapped
        // or merged channels would give different bytes.
        for (int i = 0; i < 512; ++i) {
            left[i] = 0.9 * std::sin(2 * M_PI * i / 512.0);
            right[i] = 0.6 * std::cos(2 * M_PI * 3 * i / 512.0);
        }
        double actual = 0;
        int task = 0;
        // EXPECT is used because gtest's ASSERT returns without a value and cannot stand in a
        // function that returns one. A failure here lets the recording go on.
        EXPECT_EQ(woGenerateWaveform(channels, 512, rate, bits, -1, &actual, left.data(), right.data(), &task), 0);
        EXPECT_EQ(wiOpen(channels, rate, bits), 0);
        // The block is taken while the output is still looping; stopping first would leave only
        // silence to record.
        std::vector<unsigned char> raw = recordRaw(frames);
        EXPECT_EQ(woStopWaveform(channels, task), 0);
        return raw;
    }
};

TEST_F(WavFileTest, SavedStereoBlockHasTheExactLayout)
{
    const std::vector<unsigned char> raw = recordSignal(2, 44100, 8, 2048);
    // 2048 frames of two 8-bit samples.
    ASSERT_EQ(raw.size(), 4096u);
    const std::string path = tempPath("stereo.wav");
    ASSERT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), 0);
    const std::vector<unsigned char> file = readFile(path);
    // The header takes 12 bytes for RIFF and WAVE, 24 for the format chunk and 8 for the start of
    // the data chunk: 44 + 4096 = 4140. The size is asserted because the checks below index into
    // the file.
    ASSERT_EQ(file.size(), 4140u);
    EXPECT_EQ(tag(file, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field: 4140 - 8 = 4132.
    EXPECT_EQ(le32(file, 4), 4132u);
    EXPECT_EQ(tag(file, 8), "WAVE");
    EXPECT_EQ(tag(file, 12), "fmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1);
    EXPECT_EQ(le16(file, 22), 2);
    EXPECT_EQ(le32(file, 24), 44100u);
    // 44100 frames of 2 bytes each second.
    EXPECT_EQ(le32(file, 28), 88200u);
    EXPECT_EQ(le16(file, 32), 2);
    EXPECT_EQ(le16(file, 34), 8);
    EXPECT_EQ(tag(file, 36), "data");
    EXPECT_EQ(le32(file, 40), 4096u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + 44));
}

TEST_F(WavFileTest, OddDataSizeGetsOneZeroPadByte)
{
    const std::vector<unsigned char> raw = recordSignal(1, 8000, 8, 8001);
    ASSERT_EQ(raw.size(), 8001u);
    const std::string path = tempPath("odd.wav");
    ASSERT_EQ(wfSaveBuffer(path.c_str(), 1, 8000, 8), 0);
    const std::vector<unsigned char> file = readFile(path);
    // 44 + 8001 + 1 pad byte. The pad counts in the RIFF size, 8046 - 8 = 8038, but not in the
    // data size, which stays 8001.
    ASSERT_EQ(file.size(), 8046u);
    EXPECT_EQ(le32(file, 4), 8038u);
    EXPECT_EQ(le32(file, 28), 8000u);
    EXPECT_EQ(le16(file, 32), 1);
    EXPECT_EQ(le32(file, 40), 8001u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + 44));
    EXPECT_EQ(file.back(), 0);
}

TEST_F(WavFileTest, FormatComesFromTheArgumentsNotTheDevice)
{
    // 100 frames of 8-bit stereo are 200 bytes.
    recordSignal(2, 44100, 8, 100);
    const std::string path = tempPath("relabelled.wav");
    // The same 200 bytes are saved as 16-bit mono, also 2 bytes a frame. They are relabelled and
    // not converted: the data stay 200 bytes, and the byte rate becomes 22050 x 2 = 44100.
    ASSERT_EQ(wfSaveBuffer(path.c_str(), 1, 22050, 16), 0);
    const std::vector<unsigned char> file = readFile(path);
    ASSERT_EQ(file.size(), 44u + 200u);
    EXPECT_EQ(le16(file, 22), 1);
    EXPECT_EQ(le32(file, 24), 22050u);
    EXPECT_EQ(le32(file, 28), 44100u);
    EXPECT_EQ(le16(file, 32), 2);
    EXPECT_EQ(le16(file, 34), 16);
}

TEST_F(WavFileTest, SaveRefusals)
{
    const std::string path = tempPath("refused.wav");
    EXPECT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), WaveErrInputClosed);
    // With the input closed and the path null, the code is the one for the closed input, so the
    // state of the device is tested before the path.
    EXPECT_EQ(wfSaveBuffer(nullptr, 2, 44100, 8), WaveErrInputClosed);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    // An open input is not enough: a block must have been recorded. Like the closed case, this
    // refusal creates no file.
    EXPECT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), WaveErrNothingRecorded);
    EXPECT_FALSE(std::filesystem::exists(path));
    // From here on there is something to save, so the next two refusals can come only from the
    // path.
    recordRaw(64);
    EXPECT_EQ(wfSaveBuffer(tempPath("missing-folder/x.wav").c_str(), 2, 44100, 8), WaveErrFileCreate);
    EXPECT_EQ(wfSaveBuffer(nullptr, 2, 44100, 8), WaveErrFileCreate);
    // After the block was released the recorded bytes can still be saved; a closed input has none.
    EXPECT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), 0);
    ASSERT_EQ(wiClose(), 0);
    EXPECT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), WaveErrInputClosed);
}

TEST_F(WavFileTest, LoadGivesBackWhatWasSaved)
{
    const std::vector<unsigned char> raw = recordSignal(2, 22050, 16, 1000);
    const std::string path = tempPath("round.wav");
    ASSERT_EQ(wfSaveBuffer(path.c_str(), 2, 22050, 16), 0);
    // The output is opened in a format that differs from the file's in channels, rate and bits, so
    // the values checked below can only have come from the load.
    ASSERT_EQ(woOpen(1, 8000, 8), 0);
    int channels = 0, rate = 0, bits = 0, frames = 0;
    ASSERT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), 0);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(frames, 1000);
    // 1000 frames of 4 bytes. The raw block is resized to exactly that, not merely made large
    // enough.
    EXPECT_EQ(gdwBytesToPlay, 4000u);
    EXPECT_EQ(GlobalSize(ghWaveOutRawData), 4000u);
    EXPECT_EQ(std::vector<unsigned char>(glpRawDataOutBuffer, glpRawDataOutBuffer + 4000), raw);
    // The comparison covers the whole structure, so the derived fields, byte rate and block
    // alignment, must follow the file as well as the ones returned to the caller.
    const WAVEFORMATEX expected = wavoraPcmFormat(2, 22050, 16);
    EXPECT_EQ(std::memcmp(&gWaveOutFmtEx, &expected, sizeof expected), 0);
}

TEST_F(WavFileTest, SavedLoadedAndPlayedBlockComesBackByteForByte)
{
    const std::vector<unsigned char> recorded = recordSignal(2, 44100, 8, 2048);
    const std::string path = tempPath("replay.wav");
    ASSERT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), 0);
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    int channels = 0, rate = 0, bits = 0, frames = 0;
    ASSERT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), 0);
    ASSERT_EQ(frames, 2048);
    int task = 0;
    // The null channel arrays leave the raw block as the load filled it, so the file's bytes are
    // what is played. The recording is four times as long as the block, to hold all of it wherever
    // it starts. The ASSERT inside the lambda leaves only the lambda.
    std::vector<unsigned char> heard =
        recordWhile(4 * frames, [&] { ASSERT_EQ(woStart(frames, 1, nullptr, nullptr, &task), 0); });
    // The moment at which playback reaches the input is not fixed, so the block is searched for
    // and not expected at an offset.
    EXPECT_TRUE(containsRun(heard, recorded));
    // The block is cleared only after the output has finished with it.
    waitForOutputDone(task);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(WavFileTest, LoadRefusals)
{
    recordSignal(2, 44100, 8, 256);
    const std::string path = tempPath("good.wav");
    ASSERT_EQ(wfSaveBuffer(path.c_str(), 2, 44100, 8), 0);
    // The values stay at -1 through the refusals below, which shows that the outputs are not
    // touched until a file has been accepted that far.
    int channels = -1, rate = -1, bits = -1, frames = -1;
    // The file itself is good, so the closed output is the only reason for this refusal.
    EXPECT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), WaveErrOutputClosed);
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    EXPECT_EQ(wfLoadBuffer(tempPath("absent.wav").c_str(), &channels, &rate, &bits, &frames), WaveErrFileOpen);
    EXPECT_EQ(wfLoadBuffer(nullptr, &channels, &rate, &bits, &frames), WaveErrFileOpen);
    EXPECT_EQ(wfLoadBuffer(tempPath("").c_str(), &channels, &rate, &bits, &frames), WaveErrFileOpen)
        << "a folder is not a file";
    EXPECT_EQ(channels, -1);

    // While a block is current the device reads the raw block, which a load would resize.
    std::vector<short> samples(512, 40);
    int task = 0;
    // 100000 repetitions keep the block playing until woClear, however slowly the test runs.
    ASSERT_EQ(woStart(512, 100000, samples.data(), samples.data(), &task), 0);
    EXPECT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), WaveErrStillPlaying);
    EXPECT_EQ(channels, -1);
    // 512 frames of 2 bytes are 1024. The refused file holds 512 bytes, so a resize would show.
    EXPECT_EQ(GlobalSize(ghWaveOutRawData), 1024u);
    ASSERT_EQ(woClear(task), 0);
    // The same call succeeds once the block has been cleared, so the earlier refusal left nothing
    // behind that blocks a load.
    EXPECT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), 0);
    EXPECT_EQ(frames, 256);
}

// A file and the code that both wfLoadBuffer and wfReadFrames must return for it.
struct BrokenFile {
    const char *name;
    std::vector<unsigned char> bytes;
    int expected;
    bool formatWritten;  // channels, rate and bits reach the outputs before the failure
};

std::vector<BrokenFile> brokenFiles()
{
    std::vector<BrokenFile> files;
    // No bytes at all: even the first chunk header is missing.
    files.push_back({"Empty", {}, WaveErrChunk, false});
    files.push_back({"NotRiff", RiffBuilder().text("JUNK").u32(4).text("WAVE").bytes, WaveErrChunk, false});
    // The chunks are complete and valid; only the form type is not WAVE.
    files.push_back({"NoWaveForm", RiffBuilder().fmt(1, 2, 44100, 2, 8).data(4, 4).riff("AVI "), WaveErrChunk, false});
    // The size promises four bytes of form type, but the file ends after eight bytes.
    files.push_back({"HeaderOnly", RiffBuilder().text("RIFF").u32(4).bytes, WaveErrChunk, false});
    files.push_back({"NoFormatChunk", RiffBuilder().data(4, 4).riff(), WaveErrChunk, false});
    // 14 bytes hold the tag, channels, rate, byte rate and alignment, but not the bits per sample:
    // 2 + 2 + 4 + 4 + 2.
    files.push_back({"ShortFormatChunk", RiffBuilder().text("fmt ").u32(14).u16(1).u16(2).u32(44100).u32(88200).u16(2)
                                             .data(4, 4).riff(),
                     WaveErrChunk, false});
    // The chunk declares 16 bytes, but the file ends after 8 of them.
    files.push_back({"FormatCutByEndOfFile", RiffBuilder().text("fmt ").u32(16).u16(1).u16(2).u32(44100).riff(),
                     WaveErrChunk, false});
    // The layout is consistent, 2 channels x 4 bytes = 8, so the format tag alone causes the
    // refusal.
    files.push_back({"FloatFormat", RiffBuilder().fmt(3, 2, 44100, 8, 32).data(8, 8).riff(), WaveErrNotPcm, false});
    // The frame count comes from dividing by the block alignment, so a zero has to be refused
    // before that.
    files.push_back({"BlockAlignZero", RiffBuilder().fmt(1, 2, 44100, 0, 8).data(4, 4).riff(), WaveErrChunk, false});
    // Two 16-bit channels need 4 bytes a frame, and 2 are declared.
    files.push_back({"BlockAlignSmallerThanAFrame", RiffBuilder().fmt(1, 2, 44100, 2, 16).data(4, 4).riff(),
                     WaveErrChunk, false});
    files.push_back({"NoDataChunk", RiffBuilder().fmt(1, 2, 44100, 2, 8).riff(), WaveErrChunk, true});
    // The format is read but the data chunk stands before it, so the format reaches the outputs
    // and the search for data still fails.
    files.push_back({"DataBeforeFormat", RiffBuilder().data(4, 4).fmt(1, 2, 44100, 2, 8).riff(), WaveErrChunk, true});
    // Nearly 4 GiB are declared and 16 bytes are there. This is the case that would show a block
    // allocated from the declared size.
    files.push_back({"HugeDataSize", RiffBuilder().fmt(1, 2, 44100, 2, 8).data(0xFFFFFFF0u, 16).riff(),
                     WaveErrFileRead, true});
    // The data chunk is found but ends early: 50 of 100 bytes, which is a read error and not a
    // missing chunk.
    files.push_back({"TruncatedData", RiffBuilder().fmt(1, 2, 44100, 2, 8).data(100, 50).riff(), WaveErrFileRead, true});
    // A RIFF size too small to reach the data chunk: the chunk lies outside the form and is not found.
    {
        std::vector<unsigned char> bytes = RiffBuilder().fmt(1, 2, 44100, 2, 8).data(4, 4).riff();
        // 28 is the form type's 4 bytes plus the 24 of the format chunk, so the form ends exactly
        // where the data chunk begins. The size was 40 before.
        bytes[4] = 28;
        bytes[5] = bytes[6] = bytes[7] = 0;
        files.push_back({"RiffSizeEndsBeforeData", bytes, WaveErrChunk, true});
    }
    return files;
}

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const BrokenFile &value, std::ostream *out) { *out << value.name; }

class BrokenWavFiles : public WavFileTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenWavFiles, AreRefusedWithTheirCodeAndLeaveTheLibraryAsItWas)
{
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    // The library's playback state is copied before the load, so the checks below can show that a
    // refused file changed none of it.
    const WAVEFORMATEX formatBefore = gWaveOutFmtEx;
    const DWORD bytesBefore = gdwBytesToPlay;
    const std::size_t rawBefore = GlobalSize(ghWaveOutRawData);
    const std::string path = tempPath("broken.wav");
    writeFile(path, GetParam().bytes);
    // -7 is no valid value for any of the four, so an output that was written stands out.
    int channels = -7, rate = -7, bits = -7, frames = -7;
    EXPECT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), GetParam().expected);
    EXPECT_EQ(frames, -7);
    // The entries marked formatWritten were all built as 2 channels, 44100 and 8 bits, so fixed
    // numbers can be used here. A new entry with another format would need its values in the
    // table.
    if (GetParam().formatWritten) {
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(rate, 44100);
        EXPECT_EQ(bits, 8);
    } else {
        EXPECT_EQ(channels, -7);
        EXPECT_EQ(rate, -7);
        EXPECT_EQ(bits, -7);
    }
    EXPECT_EQ(std::memcmp(&gWaveOutFmtEx, &formatBefore, sizeof formatBefore), 0);
    EXPECT_EQ(gdwBytesToPlay, bytesBefore);
    // The block may stay as it was or grow to the size of the file, but not to a size that is only
    // declared.
    EXPECT_LE(GlobalSize(ghWaveOutRawData), std::max<std::size_t>(rawBefore, GetParam().bytes.size()))
            << "nothing is allocated from a size the file cannot hold";
    // The output is still open after the refusal, so the caller can go on to load another file.
    EXPECT_EQ(gbWaveOutOpened, 1);
}

TEST_P(BrokenWavFiles, AreRefusedByTheReaderWithTheSameCodeAndNoOutput)
{
    const std::string path = tempPath("broken.wav");
    writeFile(path, GetParam().bytes);
    int channels = -7, rate = -7, bits = -7, frames = -7;
    unsigned char data[64] = {};
    unsigned int bytesRead = 99;
    // The output is not opened in this test, because wfReadFrames works without a device.
    EXPECT_EQ(wfReadFrames(path.c_str(), &channels, &rate, &bits, &frames, data, sizeof data, &bytesRead),
              GetParam().expected);
    // Unlike wfLoadBuffer, this reader gives back no format on failure, even for files whose
    // format chunk is good.
    EXPECT_EQ(channels, -7);
    EXPECT_EQ(frames, -7);
    // The count is set to 0 on failure, replacing the 99, so a caller that ignores the code finds
    // no bytes to use.
    EXPECT_EQ(bytesRead, 0u);
}

// The table is shared: each file runs through both tests above, once by loading and once by
// reading.
INSTANTIATE_TEST_SUITE_P(Files, BrokenWavFiles, ::testing::ValuesIn(brokenFiles()),
                         [](const ::testing::TestParamInfo<BrokenFile> &info) { return std::string(info.param.name); });

// data holds all the bytes of the data chunk, which may be more than frames whole frames.
struct AcceptedFile {
    const char *name;
    std::vector<unsigned char> bytes;
    int channels, rate, bits, frames;
    std::vector<unsigned char> data;
};

// Must start at the same default as RiffBuilder::data, 10, or every comparison with a built file
// fails.
std::vector<unsigned char> counting(std::size_t count, unsigned char first = 10)
{
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back((unsigned char)(first + i));
    return bytes;
}

std::vector<AcceptedFile> acceptedFiles()
{
    std::vector<AcceptedFile> files;
    files.push_back({"Plain", RiffBuilder().fmt(1, 2, 44100, 2, 8).data(8, 8).riff(), 2, 44100, 8, 4, counting(8)});
    // Unknown chunks stand before, between and after the two needed ones. The junk chunk declares
    // 3 bytes and is followed by 4, the last being its pad; the 5 data bytes are padded by hand. A
    // reader that forgets either pad would look for the next tag one byte too early.
    files.push_back({"ExtraChunksAnywhere",
                     RiffBuilder().text("LIST").u32(4).text("INFO").fmt(1, 1, 8000, 1, 8).text("junk").u32(3)
                         .fill(4, 0xAA).data(5, 5).fill(1, 0).text("cue ").u32(0).riff(),
                     1, 8000, 8, 5, counting(5)});
    // 18 declared bytes are the 16 fields and two zeros. The 6 data bytes make 3 frames of 2.
    files.push_back({"EighteenByteFormat", RiffBuilder().fmt(1, 1, 11025, 2, 16, 18).data(6, 6).riff(), 1, 11025, 16,
                     3, counting(6)});
    // The odd size 41 brings a pad byte as well, so both the extra bytes and the pad must be
    // skipped to reach the data.
    files.push_back({"LongFormatChunkIsSkipped", RiffBuilder().fmt(1, 2, 22050, 4, 16, 41).data(8, 8).riff(), 2, 22050,
                     16, 2, counting(8)});
    // 9 bytes at 4 a frame are 2 whole frames and one byte over. The frame count drops the rest,
    // while the loaded block keeps all 9.
    files.push_back({"PartialLastFrame", RiffBuilder().fmt(1, 2, 8000, 4, 16).data(9, 9).fill(1, 0).riff(), 2, 8000,
                     16, 2, counting(9)});
    // A data chunk of size 0 is a valid file with no frames, not an error.
    files.push_back({"EmptyData", RiffBuilder().fmt(1, 2, 44100, 2, 8).data(0, 0).riff(), 2, 44100, 8, 0, {}});
    files.push_back({"TrailingBytesAfterRiff", [] {
                         std::vector<unsigned char> b = RiffBuilder().fmt(1, 1, 8000, 1, 8).data(3, 3).riff();
                         // The five bytes are appended after the RIFF size was set, so they lie
                         // outside the form and are ignored.
                         b.insert(b.end(), {1, 2, 3, 4, 5});
                         return b;
                     }(),
                     1, 8000, 8, 3, counting(3)});
    return files;
}

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const AcceptedFile &value, std::ostream *out) { *out << value.name; }

class AcceptedWavFiles : public WavFileTest, public ::testing::WithParamInterface<AcceptedFile> {};

TEST_P(AcceptedWavFiles, LoadTheirFormatAndData)
{
    // Some entries differ from this format and some share it; the ones that differ show that the
    // load replaces it.
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    const AcceptedFile &f = GetParam();
    const std::string path = tempPath("accepted.wav");
    writeFile(path, f.bytes);
    int channels = 0, rate = 0, bits = 0, frames = -1;
    ASSERT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), 0);
    EXPECT_EQ(channels, f.channels);
    EXPECT_EQ(rate, f.rate);
    EXPECT_EQ(bits, f.bits);
    EXPECT_EQ(frames, f.frames);
    // All the data bytes count, an incomplete last frame included: 9 for PartialLastFrame,
    // although it has 2 frames of 4.
    EXPECT_EQ(gdwBytesToPlay, DWORD(f.data.size()));
    EXPECT_EQ(GlobalSize(ghWaveOutRawData), f.data.size());
    EXPECT_EQ(std::vector<unsigned char>(glpRawDataOutBuffer, glpRawDataOutBuffer + f.data.size()), f.data);
    EXPECT_EQ(gWaveOutFmtEx.nChannels, f.channels);
    EXPECT_EQ(gWaveOutFmtEx.nSamplesPerSec, DWORD(f.rate));
}

TEST_P(AcceptedWavFiles, ReadTheirFormatAndFirstWholeFramesWithNoDevice)
{
    const AcceptedFile &f = GetParam();
    const std::string path = tempPath("accepted.wav");
    writeFile(path, f.bytes);
    int channels = 0, rate = 0, bits = 0, frames = -1;
    unsigned int bytesRead = 99;
    // With no memory and no room the call is a query: it gives the format and the frame count, and
    // bytesRead drops from 99 to 0.
    ASSERT_EQ(wfReadFrames(path.c_str(), &channels, &rate, &bits, &frames, nullptr, 0, &bytesRead), 0);
    EXPECT_EQ(channels, f.channels);
    EXPECT_EQ(rate, f.rate);
    EXPECT_EQ(bits, f.bits);
    EXPECT_EQ(frames, f.frames);
    EXPECT_EQ(bytesRead, 0u);
    EXPECT_EQ(gbWaveOutOpened, 0);

    // Room for a frame and a half (a frame, for one-byte frames): one whole frame is copied.
    const unsigned int frameBytes = f.frames > 0 ? unsigned(f.data.size() / unsigned(f.frames)) : 1;
    // One byte more than the room given, so that there is a guard byte even when the room is
    // filled. For 4-byte frames the vector has 7 bytes, the room is 6 and 4 are copied.
    std::vector<unsigned char> data(frameBytes + frameBytes / 2 + 1, 0xEE);
    const unsigned int room = frameBytes + frameBytes / 2;
    ASSERT_EQ(wfReadFrames(path.c_str(), &channels, &rate, &bits, &frames, data.data(), room, &bytesRead), 0);
    // The file without frames copies nothing, and the first byte then serves as the guard.
    const std::size_t expected = f.frames > 0 ? frameBytes : 0;
    ASSERT_EQ(bytesRead, expected);
    EXPECT_TRUE(std::equal(f.data.begin(), f.data.begin() + std::ptrdiff_t(expected), data.begin()));
    EXPECT_EQ(data[expected], 0xEE) << "nothing past the whole frames is written";
}

INSTANTIATE_TEST_SUITE_P(Files, AcceptedWavFiles, ::testing::ValuesIn(acceptedFiles()),
                         [](const ::testing::TestParamInfo<AcceptedFile> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(WavFileTest, FloatFileLeavesTheOutputsUntouchedAndTheNextLoadWorks)
{
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    const std::string bad = tempPath("float.wav"), good = tempPath("plain.wav");
    // The rate and the other fields differ from the values preset below, so a format that leaked
    // out before the refusal would be seen.
    writeFile(bad, RiffBuilder().fmt(3, 2, 48000, 8, 32).data(16, 16).riff());
    writeFile(good, RiffBuilder().fmt(1, 1, 8000, 1, 8).data(4, 4).riff());
    int channels = 11, rate = 12, bits = 13, frames = 14;
    EXPECT_EQ(wfLoadBuffer(bad.c_str(), &channels, &rate, &bits, &frames), WaveErrNotPcm);
    EXPECT_EQ(channels, 11);
    EXPECT_EQ(rate, 12);
    EXPECT_EQ(bits, 13);
    EXPECT_EQ(frames, 14);
    // The same variables and the same open output are used again, which shows that the refusal
    // left no state that stops the next load.
    EXPECT_EQ(wfLoadBuffer(good.c_str(), &channels, &rate, &bits, &frames), 0);
    EXPECT_EQ(frames, 4);
}

TEST_F(WavFileTest, DataOfMoreFramesThanAnIntHoldsIsRefusedBeforeAnythingIsAllocated)
{
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    const WAVEFORMATEX formatBefore = gWaveOutFmtEx;
    // The size of the raw block is noted before the load, because an allocation of 2 GiB might
    // succeed and would otherwise go unseen.
    const std::size_t rawBefore = GlobalSize(ghWaveOutRawData);
    // 8-bit mono, so 2^31 + 16 bytes are 2^31 + 16 frames; the file really is that long, but sparse, so it
    // takes no room on disk.
    const std::uint32_t dataBytes = 0x80000010u;
    // The header declares the data but carries none of it, so riff() computes a size that leaves
    // them out; it is corrected just below.
    std::vector<unsigned char> header = RiffBuilder().fmt(1, 1, 8000, 1, 8).data(dataBytes, 0).riff();
    // 44 - 8 + 0x80000010 = 0x80000034, which still fits the 32-bit field, so the file is well
    // formed and only its length is the trouble.
    const std::uint32_t riffSize = std::uint32_t(header.size()) - 8 + dataBytes;
    for (int i = 0; i < 4; ++i)
        header[4 + i] = (unsigned char)(riffSize >> (8 * i));
    const std::string path = tempPath("huge.wav");
    writeFile(path, header);
    // truncate lengthens the file to the size its header declares. Without this the load would
    // fail because the data are missing, and the frame count would go untested.
    ASSERT_EQ(truncate(path.c_str(), off_t(header.size()) + off_t(dataBytes)), 0);

    int channels = 0, rate = 0, bits = 0, frames = -7;
    // 0x80000010 is 2147483664, while an int ends at 2147483647: the count could not be returned
    // in frames.
    EXPECT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), WaveErrFileRead);
    EXPECT_EQ(frames, -7);
    EXPECT_EQ(GlobalSize(ghWaveOutRawData), rawBefore) << "nothing is allocated for the data";
    EXPECT_EQ(std::memcmp(&gWaveOutFmtEx, &formatBefore, sizeof formatBefore), 0);
    EXPECT_EQ(gdwBytesToPlay, 0u);
}

}  // namespace

TEST_F(WavFileTest, SavedFramesHaveTheBlockLayoutAndReadBackWithoutADevice)
{
    std::vector<unsigned char> frames(2 * 2048);
    // 7 has no factor in common with 256, so each run of 256 bytes holds 256 different values, and
    // shifted or repeated data would not match.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = (unsigned char)(i * 7 + 3);
    const std::string path = tempPath("frames.wav");
    // The frames come from the caller's memory, so neither an input nor a recording is needed,
    // unlike with wfSaveBuffer.
    ASSERT_EQ(wfSaveFrames(path.c_str(), 2, 44100, 8, frames.data(), unsigned(frames.size())), 0);
    const std::vector<unsigned char> file = readFile(path);
    // The same 44 + 4096 bytes as the saved recording, so both ways of saving share one layout.
    ASSERT_EQ(file.size(), 4140u);
    EXPECT_EQ(le32(file, 4), 4132u);
    EXPECT_EQ(le16(file, 22), 2);
    EXPECT_EQ(le32(file, 24), 44100u);
    EXPECT_EQ(le16(file, 32), 2);
    EXPECT_EQ(le16(file, 34), 8);
    EXPECT_EQ(le32(file, 40), 4096u);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), file.begin() + 44));

    int channels = 0, rate = 0, bits = 0, count = 0;
    unsigned int bytesRead = 0;
    // There are ten bytes more room than the file needs, so bytesRead must be the amount copied
    // and not the room given.
    std::vector<unsigned char> back(frames.size() + 10, 0);
    ASSERT_EQ(wfReadFrames(path.c_str(), &channels, &rate, &bits, &count, back.data(), unsigned(back.size()),
                           &bytesRead), 0);
    EXPECT_EQ(count, 2048);
    EXPECT_EQ(bytesRead, 4096u);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), back.begin()));
}

TEST_F(WavFileTest, SaveFramesRefusals)
{
    const unsigned char frames[6] = {1, 2, 3, 4, 5, 6};
    const std::string path = tempPath("refused.wav");
    EXPECT_EQ(wfSaveFrames(path.c_str(), 2, 44100, 8, nullptr, 6), WaveErrNoFrames);
    EXPECT_EQ(wfSaveFrames(path.c_str(), 2, 44100, 8, frames, 0), WaveErrNoFrames);
    // Six bytes would be two whole frames of three 8-bit channels, so the channel count alone is
    // refused.
    EXPECT_EQ(wfSaveFrames(path.c_str(), 3, 44100, 8, frames, 6), WaveErrBadParam);
    EXPECT_EQ(wfSaveFrames(path.c_str(), 2, 44100, 12, frames, 6), WaveErrBadParam);
    EXPECT_EQ(wfSaveFrames(path.c_str(), 2, 44100, 16, frames, 6), WaveErrBadParam) << "one and a half frames";
    // The arguments are checked before the path. With good frames and a good format, a null path
    // is reported as a file that cannot be created.
    EXPECT_EQ(wfSaveFrames(nullptr, 2, 44100, 8, frames, 6), WaveErrFileCreate);
    EXPECT_EQ(wfSaveFrames(tempPath("no/such/folder.wav").c_str(), 2, 44100, 8, frames, 6), WaveErrFileCreate);
    // None of the refused calls with a usable path left a file there.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(wfSaveFrames(path.c_str(), 1, 8000, 16, frames, 6), 0);
    // The 44 header bytes and 6 bytes of data, three 16-bit mono frames. The same bytes were
    // refused as 16-bit stereo.
    EXPECT_EQ(readFile(path).size(), 50u);
}

TEST_F(WavFileTest, ReadFramesRefusals)
{
    int channels = -1;
    unsigned int bytesRead = 5;
    // Outputs the caller does not want may be null, and bytesRead is still reset from 5 to 0 when
    // the file is missing.
    EXPECT_EQ(wfReadFrames(tempPath("absent.wav").c_str(), &channels, nullptr, nullptr, nullptr, nullptr, 0,
                           &bytesRead), WaveErrFileOpen);
    EXPECT_EQ(bytesRead, 0u);
    EXPECT_EQ(wfReadFrames(nullptr, &channels, nullptr, nullptr, nullptr, nullptr, 0, nullptr), WaveErrFileOpen);
    const std::string path = tempPath("plain.wav");
    writeFile(path, RiffBuilder().fmt(1, 1, 8000, 1, 8).data(4, 4).riff());
    // The file is good and 4 bytes of room are claimed, so the missing buffer is the only fault.
    // The channel count stays unwritten although the format could be read.
    EXPECT_EQ(wfReadFrames(path.c_str(), &channels, nullptr, nullptr, nullptr, nullptr, 4, nullptr), WaveErrBadParam)
        << "room promised but no memory";
    EXPECT_EQ(channels, -1);
}

namespace {

// A format chunk in the extensible layout: the 16 PCM fields, the extra size 22, the valid bits, a channel
// mask and the sub-format GUID, whose first two bytes are `subTag` (with `knownGuid` false, another GUID).
RiffBuilder &extensibleFmt(RiffBuilder &b, std::uint16_t channels, std::uint16_t align, std::uint16_t bits,
                           std::uint16_t validBits, std::uint16_t subTag, bool knownGuid = true)
{
    // The declared 40 bytes are 16 PCM fields, 2 for the extra size and 22 extra: 2 valid bits, 4
    // mask and 16 GUID. Any field added or dropped has to be matched here.
    b.text("fmt ").u32(40).u16(0xFFFE).u16(channels).u32(48000).u32(48000u * align).u16(align).u16(bits);
    // The mask has one bit for each of three channels, 0x7; other channel counts get 0x3.
    b.u16(22).u16(validBits).u32(channels == 3 ? 0x7u : 0x3u).u16(subTag).u16(0);
    const unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // XOR with a value that is not zero changes each of the 12 bytes, so the GUID is unknown
    // although its first two bytes still carry a familiar tag. A reader that looked only at the
    // tag would accept it.
    for (unsigned char byte : tail)
        b.bytes.push_back(knownGuid ? byte : (unsigned char)(byte ^ 0x5A));
    return b;
}

// Little-endian bytes of the low `count` bytes of a value.
std::vector<unsigned char> le(std::uint64_t value, int count)
{
    std::vector<unsigned char> bytes;
    // A count below 8 cuts the value: le(0x800000, 3) gives 00 00 80, a 24-bit sample.
    for (int i = 0; i < count; ++i)
        bytes.push_back((unsigned char)(value >> (8 * i)));
    return bytes;
}

std::vector<unsigned char> floatBytes(float value)
{
    std::uint32_t bits = 0;
    // memcpy takes the bits of the float unchanged, and le() then fixes the byte order, so the
    // file is the same on any host.
    std::memcpy(&bits, &value, 4);
    return le(bits, 4);
}

std::vector<unsigned char> doubleBytes(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    return le(bits, 8);
}

// The frames of a file, each frame's samples' bytes back to back, padded to `align` bytes.
std::vector<unsigned char> framesOf(const std::vector<std::vector<std::vector<unsigned char>>> &frames,
                                    std::size_t align)
{
    std::vector<unsigned char> bytes;
    for (const auto &frame : frames) {
        const std::size_t start = bytes.size();
        for (const auto &sample : frame)
            bytes.insert(bytes.end(), sample.begin(), sample.end());
        // Missing bytes up to align are filled with 0xEE, so a reader that takes padding for a
        // sample gives a wrong value. Samples longer than align would be cut, so align must be at
        // least their total size.
        bytes.resize(start + align, 0xEE);
    }
    return bytes;
}

// Appends to the builder passed in and returns that same one. The declared size is the real one
// and an odd size is padded, so unlike RiffBuilder::data it makes only well-formed chunks.
RiffBuilder &dataOf(RiffBuilder &b, const std::vector<unsigned char> &bytes)
{
    b.text("data").u32(std::uint32_t(bytes.size()));
    b.bytes.insert(b.bytes.end(), bytes.begin(), bytes.end());
    if (bytes.size() & 1)
        b.fill(1, 0);
    return b;
}

struct ReadableFile {
    const char *name;
    std::vector<unsigned char> bytes;
    // Counted from 0, so 1 is the right channel of a stereo file.
    int channel;
    std::vector<double> expected;  // the channel's samples, exactly
    // Written in the order format tag, sample tag, channels, rate, bits, valid bits, block
    // alignment.
    WavoraFileFormat format;
};

void PrintTo(const ReadableFile &value, std::ostream *out) { *out << value.name; }

std::vector<ReadableFile> readableFiles()
{
    // Integers are divided by the largest positive value, so that value gives exactly 1.0 and the
    // lowest one falls just below -1: -8388608 / 8388607.
    constexpr double max24 = 8388607.0, max32 = 2147483647.0;
    const double nan = std::nan(""), inf = HUGE_VAL;
    std::vector<ReadableFile> files;
    auto add = [&files](const char *name, RiffBuilder &b, const std::vector<unsigned char> &frames, int channel,
                        std::vector<double> expected, WavoraFileFormat format) {
        // The frames are added to the caller's builder, which already holds the format chunk, so
        // each block needs a new builder.
        dataOf(b, frames);
        files.push_back({name, b.riff(), channel, std::move(expected), format});
    };
    {
        RiffBuilder b;
        b.fmt(1, 2, 8000, 2, 8);
        // 8-bit samples are unsigned with silence at 128: 0 gives -128 / 127, 128 gives 0 and 191
        // gives 63 / 127. The left samples differ in each frame, so reading the wrong channel
        // fails.
        add("Unsigned8BitStereoRight", b, framesOf({{{255}, {0}}, {{1}, {128}}, {{128}, {191}}}, 2), 1,
            {-128 / 127.0, 0.0, 63 / 127.0}, {1, 1, 2, 8000, 8, 8, 2});
    }
    {
        RiffBuilder b;
        b.fmt(1, 1, 44100, 3, 24);
        // The third byte carries the sign: 0xFFFFFF is -1 and 0x800000 is -8388608.
        add("Signed24BitMono", b, framesOf({{le(0x7FFFFF, 3)}, {le(0x800000, 3)}, {le(1, 3)}, {le(0xFFFFFF, 3)}}, 3),
            0, {1.0, -8388608 / max24, 1 / max24, -1 / max24}, {1, 1, 1, 44100, 24, 24, 3});
    }
    {
        RiffBuilder b;
        b.fmt(1, 2, 96000, 8, 32);
        // The right channel is a constant 5, which scales to almost nothing, so a slip of one
        // sample cannot pass.
        add("Signed32BitStereo", b,
            framesOf({{le(0x7FFFFFFF, 4), le(5, 4)}, {le(0x80000000u, 4), le(5, 4)}, {le(0x40000000, 4), le(5, 4)}}, 8),
            0, {1.0, -2147483648.0 / max32, 1073741824 / max32}, {1, 1, 2, 96000, 32, 32, 8});
    }
    {
        // 12 bits stand at the top of a 16-bit container.
        RiffBuilder b;
        b.fmt(1, 1, 8000, 2, 12);
        // 0x7FF0 is 32752 and is divided by 32767, the full scale of the 16-bit container and not
        // of 12 bits. The spaces in the name are taken out where the test names are made.
        add("Twelve bits in 16", b, framesOf({{le(0x7FF0, 2)}, {le(0x8000, 2)}}, 2), 0, {32752 / 32767.0, -32768 / 32767.0},
            {1, 1, 1, 8000, 12, 12, 2});
    }
    {
        RiffBuilder b;
        // A frame of 4 bytes holds one 2-byte sample. The reader has to step by the block
        // alignment and pass over the two 0xEE bytes.
        b.fmt(1, 1, 8000, 4, 16);
        add("PaddedFrames", b, framesOf({{le(0x4000, 2)}, {le(0xC000, 2)}}, 4), 0, {16384 / 32767.0, -16384 / 32767.0},
            {1, 1, 1, 8000, 16, 16, 4});
    }
    {
        RiffBuilder b;
        b.fmt(3, 1, 44100, 4, 32, 18);
        add("Float32Mono", b,
            framesOf({{floatBytes(0.25f)}, {floatBytes(-1.5f)}, {floatBytes(float(nan))}, {floatBytes(float(inf))}}, 4),
            0, {0.25, -1.5, 0.0, 0.0}, {3, 3, 1, 44100, 32, 32, 4});
    }
    {
        RiffBuilder b;
        b.fmt(3, 2, 44100, 16, 64);
        // The doubles are expected back unchanged; 0.1 would not survive a detour through a 32-bit
        // float.
        add("Float64StereoRight", b, framesOf({{doubleBytes(9.0), doubleBytes(0.1)}, {doubleBytes(9.0), doubleBytes(-0.7)}}, 16),
            1, {0.1, -0.7}, {3, 3, 2, 44100, 64, 64, 16});
    }
    {
        RiffBuilder b;
        // The outer tag is 0xFFFE and the sample type comes from the sub-format, 1, so the two
        // tags reported differ.
        extensibleFmt(b, 3, 9, 24, 24, 1);
        add("Extensible24BitThreeChannels", b,
            framesOf({{le(0x400000, 3), le(0x7FFFFF, 3), le(0x7FFFFF, 3)}, {le(0xC00000, 3), le(0, 3), le(0, 3)}}, 9), 0,
            {4194304 / max24, -4194304 / max24}, {0xFFFE, 1, 3, 48000, 24, 24, 9});
    }
    {
        // 20 valid bits at the top of a 24-bit container: scaled as the container's values.
        RiffBuilder b;
        extensibleFmt(b, 2, 6, 24, 20, 1);
        // 0x800000 read from the second channel gives -8388608 / 8388607. The format reports 24
        // bits with 20 valid.
        add("Extensible20In24Stereo", b, framesOf({{le(0x7FFFF0, 3), le(0x800000, 3)}}, 6), 1, {-8388608 / max24},
            {0xFFFE, 1, 2, 48000, 24, 20, 6});
    }
    {
        RiffBuilder b;
        // Zero valid bits are taken as the whole container, so 16 is reported. 0x8001 is -32767,
        // which gives exactly -1.0.
        extensibleFmt(b, 2, 4, 16, 0, 1);
        add("Extensible16BitStereoValidBitsZero", b, framesOf({{le(0x8001, 2), le(1, 2)}}, 4), 0, {-1.0},
            {0xFFFE, 1, 2, 48000, 16, 16, 4});
    }
    {
        RiffBuilder b;
        // Sub-format 3 makes the samples floats, so the same 4-byte container is not read as
        // integers.
        extensibleFmt(b, 2, 8, 32, 32, 3);
        add("ExtensibleFloat32Stereo", b, framesOf({{floatBytes(-0.125f), floatBytes(1.0f)}}, 8), 0, {-0.125},
            {0xFFFE, 3, 2, 48000, 32, 32, 8});
    }
    return files;
}

class ReadableChannels : public WavFileTest, public ::testing::WithParamInterface<ReadableFile> {};

TEST_P(ReadableChannels, AreReadInFullScaleWithTheirFormat)
{
    const ReadableFile &f = GetParam();
    const std::string path = tempPath("readable.wav");
    writeFile(path, f.bytes);
    // One element more than the frames, preset to 99, so that a write past the end is seen inside
    // the vector.
    std::vector<double> samples(f.expected.size() + 1, 99.0);
    int frames = -1;
    WavoraFileFormat format{};
    ASSERT_EQ(wfReadChannel(path.c_str(), f.channel, samples.data(), int(samples.size()), &frames, &format), 0);
    EXPECT_EQ(frames, int(f.expected.size()));
    // Exact equality is intended: the expected values are written as the same divisions the reader
    // has to perform.
    for (std::size_t i = 0; i < f.expected.size(); ++i)
        EXPECT_EQ(samples[i], f.expected[i]) << "sample " << i;
    EXPECT_EQ(samples.back(), 99.0) << "nothing past the frames is written";
    EXPECT_EQ(format.formatTag, f.format.formatTag);
    EXPECT_EQ(format.sampleTag, f.format.sampleTag);
    EXPECT_EQ(format.channels, f.format.channels);
    EXPECT_EQ(format.rate, f.format.rate);
    EXPECT_EQ(format.bits, f.format.bits);
    EXPECT_EQ(format.validBits, f.format.validBits);
    EXPECT_EQ(format.blockAlign, f.format.blockAlign);
    EXPECT_EQ(gbWaveOutOpened, 0) << "no device is needed";

    // Less room than frames: the first ones are written and the count is still the file's.
    std::fill(samples.begin(), samples.end(), 99.0);
    // With room for one sample the second element keeps its 99, while frames still gives the
    // file's full count. The format pointer may be null.
    ASSERT_EQ(wfReadChannel(path.c_str(), f.channel, samples.data(), 1, &frames, nullptr), 0);
    EXPECT_EQ(frames, int(f.expected.size()));
    EXPECT_EQ(samples[0], f.expected[0]);
    EXPECT_EQ(samples[1], 99.0);
    // No memory and no room is a valid question for the frame count alone, which lets a caller
    // size its array first.
    ASSERT_EQ(wfReadChannel(path.c_str(), f.channel, nullptr, 0, &frames, nullptr), 0);
    EXPECT_EQ(frames, int(f.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadableChannels, ::testing::ValuesIn(readableFiles()),
                         [](const ::testing::TestParamInfo<ReadableFile> &info) {
                             std::string name = info.param.name;
                             // gtest accepts no spaces in a parameter's name, so "Twelve bits in
                             // 16" becomes Twelvebitsin16.
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

struct RefusedChannel {
    const char *name;
    std::vector<unsigned char> bytes;  // empty: no file at all
    int channel;
    int expected;
    // Tells whether the format is reported in spite of the refusal, so that a caller can say what
    // kind of file it was.
    bool formatRead;
    // Compared only when formatRead is set; otherwise both tags must keep the test's preset value.
    int formatTag, sampleTag;
};

void PrintTo(const RefusedChannel &value, std::ostream *out) { *out << value.name; }

std::vector<RefusedChannel> refusedChannels()
{
    const std::vector<unsigned char> someFrames(24, 0x11);
    // The builder is taken by value, so the data chunk goes into a copy and the caller's builder
    // stays as it was.
    auto file = [&someFrames](RiffBuilder b) { return dataOf(b, someFrames).riff(); };
    auto extensible = [&file](std::uint16_t channels, std::uint16_t align, std::uint16_t bits, std::uint16_t valid,
                              std::uint16_t subTag, bool knownGuid = true) {
        RiffBuilder b;
        extensibleFmt(b, channels, align, bits, valid, subTag, knownGuid);
        return file(b);
    };
    std::vector<unsigned char> cut = file(RiffBuilder().fmt(1, 1, 8000, 3, 24));
    // 24 data bytes are declared and 19 remain. Both sizes in the headers still give the full
    // length, so the end is met only while the data are read.
    cut.resize(cut.size() - 5);
    // For plain files both tags are the same. For the extensible layout the second comes from the
    // sub-format, and it is 0 when the GUID is unknown or, with a chunk of only 18 bytes, absent.
    // Channel 2 does not exist in a stereo file, whose channels are 0 and 1. Two 16-bit channels
    // need 4 bytes, so an alignment of 3 is refused.
    return {
        {"Missing", {}, 0, WaveErrFileOpen, false, 0, 0},
        {"NotRiff", RiffBuilder().text("JUNK").u32(4).text("WAVE").bytes, 0, WaveErrChunk, false, 0, 0},
        {"Adpcm", file(RiffBuilder().fmt(2, 1, 8000, 256, 4, 20)), 0, WaveErrNotPcm, true, 2, 2},
        {"MuLaw", file(RiffBuilder().fmt(7, 1, 8000, 1, 8)), 0, WaveErrNotPcm, true, 7, 7},
        {"ExtensibleAdpcm", extensible(1, 256, 4, 4, 2), 0, WaveErrNotPcm, true, 0xFFFE, 2},
        {"ExtensibleUnknownGuid", extensible(1, 2, 16, 16, 1, false), 0, WaveErrNotPcm, true, 0xFFFE, 0},
        {"ExtensibleWithoutItsFields", file(RiffBuilder().fmt(0xFFFE, 1, 8000, 2, 16, 18)), 0, WaveErrNotPcm, true,
         0xFFFE, 0},
        {"ExtensibleContainerNotWholeBytes", extensible(1, 3, 20, 20, 1), 0, WaveErrNotPcm, true, 0xFFFE, 1},
        {"ExtensibleValidBitsBeyondContainer", extensible(1, 2, 16, 20, 1), 0, WaveErrNotPcm, true, 0xFFFE, 1},
        {"FortyBitIntegers", file(RiffBuilder().fmt(1, 1, 8000, 5, 40)), 0, WaveErrNotPcm, true, 1, 1},
        {"SixteenBitFloat", file(RiffBuilder().fmt(3, 1, 8000, 2, 16)), 0, WaveErrNotPcm, true, 3, 3},
        {"ChannelNotInFile", file(RiffBuilder().fmt(1, 2, 8000, 4, 16)), 2, WaveErrBadParam, true, 1, 1},
        {"NoChannels", file(RiffBuilder().fmt(1, 0, 8000, 2, 16)), 0, WaveErrBadParam, true, 1, 1},
        {"BlockAlignSmallerThanItsSamples", file(RiffBuilder().fmt(1, 2, 8000, 3, 16)), 0, WaveErrChunk, true, 1, 1},
        {"CutShort", cut, 0, WaveErrFileRead, true, 1, 1},
    };
}

class RefusedChannels : public WavFileTest, public ::testing::WithParamInterface<RefusedChannel> {};

TEST_P(RefusedChannels, AreRefusedWithTheirCodeAndTheFormatFound)
{
    const RefusedChannel &f = GetParam();
    const std::string path = tempPath("refused.wav");
    // For the entry without bytes no file is written, so the path names nothing and the open
    // itself fails.
    if (!f.bytes.empty())
        writeFile(path, f.bytes);
    std::vector<double> samples(8, 99.0);
    int frames = -7;
    WavoraFileFormat format{};
    // -7 is not a tag any entry expects, so it shows whether the reader filled in the format.
    format.formatTag = format.sampleTag = -7;
    EXPECT_EQ(wfReadChannel(path.c_str(), f.channel, samples.data(), int(samples.size()), &frames, &format),
              f.expected);
    // The frame count is held back for every entry, even where the format is reported.
    EXPECT_EQ(frames, -7);
    EXPECT_EQ(format.formatTag, f.formatRead ? f.formatTag : -7);
    EXPECT_EQ(format.sampleTag, f.formatRead ? f.sampleTag : -7);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedChannels, ::testing::ValuesIn(refusedChannels()),
                         [](const ::testing::TestParamInfo<RefusedChannel> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(WavFileTest, ReadChannelRefusesBadArgumentsBeforeOpeningTheFile)
{
    const std::string path = tempPath("plain.wav");
    // The file is readable, so the first three refusals can only come from the arguments.
    writeFile(path, RiffBuilder().fmt(1, 1, 8000, 1, 8).data(4, 4).riff());
    double samples[4] = {};
    int frames = -7;
    EXPECT_EQ(wfReadChannel(path.c_str(), -1, samples, 4, &frames, nullptr), WaveErrBadParam);
    EXPECT_EQ(wfReadChannel(path.c_str(), 0, samples, -1, &frames, nullptr), WaveErrBadParam);
    // A null array is refused only when room is claimed for it; with a room of 0 it is allowed.
    EXPECT_EQ(wfReadChannel(path.c_str(), 0, nullptr, 4, &frames, nullptr), WaveErrBadParam);
    // The other arguments are good, so a null path is reported as a file that cannot be opened.
    EXPECT_EQ(wfReadChannel(nullptr, 0, samples, 4, &frames, nullptr), WaveErrFileOpen);
    EXPECT_EQ(frames, -7);
}

// Files sox writes (the extensible layout for 24 bits and for more than two channels), read back: each
// channel as sox converted it from 32-bit floats, within two steps of its sample size (sox scales by a power
// of two, the reader by the largest value).
TEST_F(WavFileTest, ReadChannelReadsWhatSoxWrites)
{
    constexpr int frames = 2048;
    std::vector<unsigned char> raw;
    // Three different signals, one for each channel, so a channel read from the wrong place misses
    // by far more than the tolerance. All stay inside full scale, so no conversion clips.
    auto levels = [](int i) { return std::vector<double>{0.9 * std::sin(2 * M_PI * i / 64.0), 0.5, -0.25}; };
    // The samples are interleaved frame by frame, as raw audio needs: 2048 x 3 x 4 = 24576 bytes.
    for (int i = 0; i < frames; ++i)
        for (double level : levels(i)) {
            const std::vector<unsigned char> bytes = floatBytes(float(level));
            raw.insert(raw.end(), bytes.begin(), bytes.end());
        }
    const std::string input = tempPath("levels.f32");
    writeFile(input, raw);
    struct Conversion {
        const char *encoding;
        int bits;
        int formatTag;
        double step;  // one step of the sample size, in full scale
    };
    // The expected tag depends on the encoding: the integer files come in the extensible layout
    // because of their three channels, the float file with the plain tag 3.
    for (const Conversion &c : {Conversion{"signed-integer", 24, 0xFFFE, 1.0 / 8388607},
                                Conversion{"signed-integer", 32, 0xFFFE, 1.0 / 2147483647},
                                Conversion{"signed-integer", 16, 0xFFFE, 1.0 / 32767},
                                Conversion{"unsigned-integer", 8, 0xFFFE, 1.0 / 127},
                                Conversion{"floating-point", 32, 3, 1e-7}}) {
        // Names the conversion in every failure below, since all five share the same checks.
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.bits));
        const std::string output = tempPath("sox.wav");
        // -D turns dithering off; its noise could pass the tolerance. Raw input has no header, so
        // rate, encoding, size, channels and byte order are all spelled out. The quotes keep a
        // path with spaces whole in the shell.
        const std::string command = "sox -D -t raw -r 44100 -e floating-point -b 32 -c 3 -L '" + input + "' -e " +
                                    c.encoding + " -b " + std::to_string(c.bits) + " '" + output + "'";
        // The sox program has to be installed: without it the shell returns a failure and the test
        // fails here and is not skipped.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (int channel = 0; channel < 3; ++channel) {
            std::vector<double> samples(frames);
            int count = 0;
            WavoraFileFormat format{};
            ASSERT_EQ(wfReadChannel(output.c_str(), channel, samples.data(), frames, &count, &format), 0);
            EXPECT_EQ(count, frames);
            EXPECT_EQ(format.formatTag, c.formatTag);
            EXPECT_EQ(format.channels, 3);
            EXPECT_EQ(format.rate, 44100);
            EXPECT_EQ(format.bits, c.bits);
            // Compared with the level rounded to a float, which is what sox was given. For 16
            // bits, 0.5 x 32768 = 16384 is read as 16384 / 32767, about 0.000015 too high, and the
            // tolerance is about 0.000061. ASSERT stops at the first bad frame, so a broken
            // channel does not print 2048 failures.
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR(samples[i], double(float(levels(i)[channel])), 2 * c.step) << "channel " << channel << ", frame " << i;
        }
    }
}

}  // namespace

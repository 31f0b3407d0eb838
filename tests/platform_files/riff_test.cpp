// Tests of RIFF file access: files written through chunks compared byte for byte with layouts built here,
// files built here read back through chunk searches, and broken files that must fail cleanly.
#include "platform/waveaudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// mmioFOURCC puts the first character in the lowest byte, so the code written as a little-endian
// number spells the tag in reading order.
constexpr FOURCC riffTag = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC waveTag = mmioFOURCC('W', 'A', 'V', 'E');
// Chunk names are four characters long, so the trailing space is part of the name.
constexpr FOURCC fmtTag = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC dataTag = mmioFOURCC('d', 'a', 't', 'a');

// Byte layouts written out by hand, independently of the code under test.
void appendTag(Bytes &bytes, const char (&tag)[5]) { bytes.insert(bytes.end(), tag, tag + 4); }

// Least significant byte first, as RIFF stores numbers: 0x11223344 becomes 44 33 22 11.
void append32(Bytes &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void append16(Bytes &bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

// A chunk with the given declared size and contents (the pad byte is the caller's).
Bytes chunk(const char (&tag)[5], std::uint32_t declaredSize, const Bytes &contents)
{
    // Four bytes of tag, four of size, then the contents. The declared size is not compared with
    // the contents, which lets the broken files claim any length.
    Bytes bytes;
    appendTag(bytes, tag);
    append32(bytes, declaredSize);
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    return bytes;
}

Bytes chunk(const char (&tag)[5], const Bytes &contents)
{
    // The honest form: the declared size is the true length of the contents.
    return chunk(tag, static_cast<std::uint32_t>(contents.size()), contents);
}

// Joins the parts in order. A part written as {0} is a single zero byte, which is how callers
// place a pad.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes pcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // Bytes for one sample on all channels. Stereo at 8 bits gives 2, so 44100 Hz gives 88200
    // bytes per second below.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    Bytes bytes;
    // Format tag 1 is PCM. The fields add up to 16 bytes, the size the chunk offsets in these
    // tests count on.
    append16(bytes, 1);
    append16(bytes, channels);
    append32(bytes, rate);
    append32(bytes, rate * blockAlign);
    append16(bytes, blockAlign);
    append16(bytes, bits);
    return bytes;
}

// Gives 5, 36, 67 and so on modulo 256. A byte depends only on its index, so a shorter run equals
// the start of a longer one, and partial reads can be compared with samples of the length read.
Bytes samples(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + 5);
    return bytes;
}

// A RIFF chunk of form "WAVE" whose declared size matches the body.
Bytes waveFile(const Bytes &body)
{
    // The form type counts towards the RIFF size: a body of n bytes declares n + 4 and makes a
    // file of n + 12.
    Bytes contents;
    appendTag(contents, "WAVE");
    contents.insert(contents.end(), body.begin(), body.end());
    return chunk("RIFF", contents);
}

class RiffFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and that
        // string then holds the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "riff-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string path(const char *name) const { return (directory / name).string(); }

    std::string writeRaw(const char *name, const Bytes &bytes) const
    {
        std::string file = path(name);
        // The stream is closed when this function returns, so the bytes are on file before the
        // caller opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    static Bytes readRaw(const std::string &file)
    {
        // A file that cannot be opened reads as empty.
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path directory;
};

// Writes a WAV file the way the library saves one, giving deliberately wrong sizes up front so that only
// the sizes written on ascent can make the result right.
void writeWave(HMMIO file, const Bytes &format, const Bytes &data)
{
    MMCKINFO riff{};
    riff.fccType = waveTag;
    riff.cksize = 12345;
    // A failed ASSERT leaves only this helper, not the test that called it. The chunks are created
    // from the outermost inwards.
    ASSERT_EQ(mmioCreateChunk(file, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, riffTag);
    // The RIFF data starts right after tag and size, so the form type at bytes 8 to 11 belongs to
    // it.
    EXPECT_EQ(riff.dwDataOffset, 8u);
    // The dirty flag marks a chunk whose size has yet to be settled. The data chunk is checked
    // below to have lost it after its ascent.
    EXPECT_NE(riff.dwFlags & MMIO_DIRTY, 0u);

    MMCKINFO fmt{};
    fmt.ckid = fmtTag;
    fmt.cksize = 16;
    ASSERT_EQ(mmioCreateChunk(file, &fmt, 0), MMSYSERR_NOERROR);
    // The form type ends at 12, and this chunk's own tag and size take 8 more.
    EXPECT_EQ(fmt.dwDataOffset, 20u);
    ASSERT_EQ(mmioWrite(file, reinterpret_cast<const char *>(format.data()), LONG(format.size())),
              LONG(format.size()));
    ASSERT_EQ(mmioAscend(file, &fmt, 0), MMSYSERR_NOERROR);

    MMCKINFO chunkInfo{};
    chunkInfo.ckid = dataTag;
    chunkInfo.cksize = 1;
    ASSERT_EQ(mmioCreateChunk(file, &chunkInfo, 0), MMSYSERR_NOERROR);
    // The 16 format bytes end at 36, and the data chunk's header takes 8 more.
    EXPECT_EQ(chunkInfo.dwDataOffset, 44u);
    ASSERT_EQ(mmioWrite(file, reinterpret_cast<const char *>(data.data()), LONG(data.size())),
              LONG(data.size()));
    ASSERT_EQ(mmioAscend(file, &chunkInfo, 0), MMSYSERR_NOERROR);
    // The ascent replaced the 1 given above with the number of bytes written, without the pad.
    EXPECT_EQ(chunkInfo.cksize, data.size());
    EXPECT_EQ(chunkInfo.dwFlags & MMIO_DIRTY, 0u);
    // The RIFF chunk is ascended last, because its size covers the chunks inside it and their
    // pads.
    ASSERT_EQ(mmioAscend(file, &riff, 0), MMSYSERR_NOERROR);
    // 4 for the form type, 24 for the format chunk and 8 for the data header make 36. The parent
    // counts the pad although the data chunk does not: 8001 data bytes give 36 + 8001 + 1 = 8038.
    EXPECT_EQ(riff.cksize, 36u + data.size() + data.size() % 2);
}

class RiffWrite : public RiffFiles, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RiffWrite, WaveFileHasTheExactLayoutWithPadAfterOddData)
{
    const std::size_t dataBytes = GetParam();
    const Bytes format = pcmFormat(2, 44100, 8);
    const Bytes data = samples(dataBytes);
    const std::string name = path("written.wav");

    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    writeWave(file, format, data);
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);

    // The declared size stays odd here. The pad is added behind the contents and is only seen in
    // the RIFF size.
    Bytes dataChunk = chunk("data", data);
    if (dataBytes % 2 != 0)
        dataChunk.push_back(0);
    const Bytes expected = waveFile(concat({chunk("fmt ", format), dataChunk}));
    // Checks the expected bytes themselves, so that a slip in the builders above cannot hide
    // behind an equal slip in the library.
    EXPECT_EQ(expected.size(), 44 + dataBytes + dataBytes % 2);
    EXPECT_EQ(readRaw(name), expected);
}

// No data, the shortest odd length, an even length and a longer odd one.
INSTANTIATE_TEST_SUITE_P(DataSizes, RiffWrite, ::testing::Values(0, 1, 4096, 8001));

TEST_F(RiffFiles, CreatingReplacesAnExistingFileOnlyWhenClosed)
{
    // The old file is far longer than the new one, so old bytes left behind the new contents would
    // show in the size.
    const std::string name = writeRaw("old.wav", Bytes(5000, 0xEE));
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    writeWave(file, pcmFormat(1, 8000, 8), samples(10));
    EXPECT_EQ(readRaw(name), Bytes(5000, 0xEE)) << "the old file stays until the close";
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
    // 44 bytes of headers and format plus 10 of data, which is even and needs no pad.
    EXPECT_EQ(readRaw(name).size(), 54u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1) << "no temporary is left";
}

TEST_F(RiffFiles, ACreatedFileClosedAsDiscardedLeavesTheOldOneAndNoTemporary)
{
    const std::string name = writeRaw("kept.wav", Bytes(300, 0x11));
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    writeWave(file, pcmFormat(1, 8000, 8), samples(10));
    ASSERT_EQ(mmioClose(file, MMIO_DISCARDNEW), MMSYSERR_NOERROR);
    EXPECT_EQ(readRaw(name), Bytes(300, 0x11));
    // The same with no old file: a discarded file must not appear under its name at all.
    file = mmioOpenA(path("never.wav").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(mmioClose(file, MMIO_DISCARDNEW), MMSYSERR_NOERROR);
    EXPECT_FALSE(std::filesystem::exists(path("never.wav")));
    // Only kept.wav may remain, so neither discarded file left a temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
}

// Reads a WAV file the way the library loads one: RIFF "WAVE", then "fmt ", then "data" inside it.
struct WaveReadResult {
    // Each step starts as not found, so one that is never reached because an earlier one failed
    // reads as missing. The table of broken files relies on this.
    MMRESULT riff = MMIOERR_CHUNKNOTFOUND;
    MMRESULT format = MMIOERR_CHUNKNOTFOUND;
    MMRESULT data = MMIOERR_CHUNKNOTFOUND;
    Bytes formatBytes;
    // The size the chunk declares, which may be far more than the bytes that follow it.
    DWORD dataSize = 0;
    Bytes dataBytes;  // what a read of the declared data size gave
};

WaveReadResult readWave(const std::string &name, std::size_t formatReadLimit = 64)
{
    WaveReadResult result;
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_ALLOCBUF);
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return result;
    MMCKINFO riff{};
    riff.fccType = waveTag;
    // The outermost search has no parent. The chunk found then serves as the parent that bounds
    // the two searches below.
    result.riff = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF);
    MMCKINFO fmt{};
    fmt.ckid = fmtTag;
    if (result.riff == MMSYSERR_NOERROR)
        result.format = mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK);
    if (result.format == MMSYSERR_NOERROR) {
        // The limit keeps a false chunk size from deciding how much is allocated.
        result.formatBytes.resize(std::min<std::size_t>(fmt.cksize, formatReadLimit));
        LONG got = mmioRead(file, reinterpret_cast<char *>(result.formatBytes.data()),
                            LONG(result.formatBytes.size()));
        // Shrinks to what was really read. A failed read gives a negative count and leaves no
        // bytes.
        result.formatBytes.resize(got < 0 ? 0 : std::size_t(got));
        // Reading does not always end where the next chunk begins: after a 17-byte format chunk
        // the pad is still ahead. The ascent moves past the rest and the pad before the next
        // search.
        EXPECT_EQ(mmioAscend(file, &fmt, 0), MMSYSERR_NOERROR);
        MMCKINFO data{};
        data.ckid = dataTag;
        result.data = mmioDescend(file, &data, &riff, MMIO_FINDCHUNK);
        if (result.data == MMSYSERR_NOERROR) {
            result.dataSize = data.cksize;
            // Never more than a test file holds, whatever the chunk declares.
            result.dataBytes.resize(std::min<std::size_t>(data.cksize, 1 << 20));
            LONG got = mmioRead(file, reinterpret_cast<char *>(result.dataBytes.data()),
                                LONG(result.dataBytes.size()));
            EXPECT_GE(got, 0);
            result.dataBytes.resize(got < 0 ? 0 : std::size_t(got));
        }
    }
    // Reached with any outcome once the file is open, so the handle does not leak when a search
    // fails.
    EXPECT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
    return result;
}

TEST_F(RiffFiles, WrittenFileReadsBack)
{
    const Bytes format = pcmFormat(1, 22050, 16);
    const Bytes data = samples(777);
    const std::string name = path("round.wav");
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    writeWave(file, format, data);
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);

    const WaveReadResult read = readWave(name);
    ASSERT_EQ(read.data, MMSYSERR_NOERROR);
    EXPECT_EQ(read.formatBytes, format);
    // The odd length shows that the pad written after the data is not taken for a sample.
    EXPECT_EQ(read.dataSize, 777u);
    EXPECT_EQ(read.dataBytes, data);
}

TEST_F(RiffFiles, DescendFillsTheChunkAndAscendStandsAfterItsPad)
{
    const Bytes format = pcmFormat(2, 11025, 8);
    // Declared as 5 bytes below although 6 follow, so the sixth is the pad.
    Bytes odd = samples(5);
    odd.push_back(0);  // pad
    const std::string name = writeRaw("walk.wav", waveFile(concat({chunk("fmt ", format), chunk("odd ", 5, odd),
                                                                   chunk("data", samples(8))})));
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    MMCKINFO riff{};
    riff.fccType = waveTag;
    ASSERT_EQ(mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, riffTag);
    EXPECT_EQ(riff.fccType, waveTag);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    // Form type 4, format chunk 8 + 16, odd chunk 8 + 5 + 1 and data chunk 8 + 8: 58 in all.
    EXPECT_EQ(riff.cksize, 4u + 24u + 14u + 16u);

    // No search flag: the next chunk, whatever it is.
    MMCKINFO any{};
    ASSERT_EQ(mmioDescend(file, &any, &riff, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(any.ckid, fmtTag);
    EXPECT_EQ(any.cksize, 16u);
    EXPECT_EQ(any.dwDataOffset, 20u);
    // Nothing was read from the chunk, so the ascent has to get to its end from its declared size.
    // The same structure is then filled anew by each descent.
    ASSERT_EQ(mmioAscend(file, &any, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(file, &any, &riff, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(any.ckid, mmioFOURCC('o', 'd', 'd', ' '));
    EXPECT_EQ(any.cksize, 5u);
    // The odd chunk's data runs from 44 to 49. The ascent must stop at 50, after the pad, or the
    // next header would be read one byte early.
    ASSERT_EQ(mmioAscend(file, &any, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(file, &any, &riff, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(any.ckid, dataTag);
    EXPECT_EQ(any.dwDataOffset, 8u + 4u + 24u + 14u + 8u);
    char first[3];
    ASSERT_EQ(mmioRead(file, first, 3), 3);
    EXPECT_EQ(Bytes(first, first + 3), Bytes(samples(3)));
    // Only 3 of the 8 bytes were read, so this ascent starts from the middle of the chunk. It ends
    // at the parent's end, where the next descent finds nothing.
    ASSERT_EQ(mmioAscend(file, &any, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioDescend(file, &any, &riff, 0), MMIOERR_CHUNKNOTFOUND);
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
}

TEST_F(RiffFiles, FindRiffSkipsOtherChunksAndOtherForms)
{
    Bytes avi;
    appendTag(avi, "AVI ");
    avi.push_back(1);  // odd body, padded below
    Bytes aviChunk = chunk("RIFF", avi);
    aviChunk.push_back(0);
    const Bytes wave = waveFile(concat({chunk("fmt ", pcmFormat(1, 8000, 8)), chunk("data", samples(4))}));
    // The junk chunk takes 12 bytes and the AVI one 14, each with a pad, so the wanted RIFF starts
    // at 26. A search that forgot either pad would miss it.
    const std::string name = writeRaw("forms.wav", concat({chunk("junk", samples(3)), {0}, aviChunk, wave}));

    const WaveReadResult read = readWave(name);
    ASSERT_EQ(read.data, MMSYSERR_NOERROR);
    EXPECT_EQ(read.dataBytes, samples(4));
}

TEST_F(RiffFiles, ListChunksAreCreatedAndFoundByTheirForm)
{
    const std::string name = path("list.wav");
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    MMCKINFO riff{};
    riff.fccType = waveTag;
    ASSERT_EQ(mmioCreateChunk(file, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    MMCKINFO list{};
    // A list is named by its form type. The MMIO_CREATELIST flag supplies the LIST tag, as
    // MMIO_CREATERIFF does for RIFF.
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioCreateChunk(file, &list, MMIO_CREATELIST), MMSYSERR_NOERROR);
    MMCKINFO note{};
    note.ckid = mmioFOURCC('I', 'C', 'M', 'T');
    ASSERT_EQ(mmioCreateChunk(file, &note, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(file, "abc", 3), 3);
    // Chunks are ascended from the innermost outwards, so each parent's size takes in its finished
    // children. The three bytes written get a pad here.
    ASSERT_EQ(mmioAscend(file, &note, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(file, &list, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(file, &riff, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);

    Bytes info;
    appendTag(info, "INFO");
    info = concat({info, chunk("ICMT", Bytes{'a', 'b', 'c'}), {0}});
    EXPECT_EQ(readRaw(name), waveFile(chunk("LIST", info)));

    // Found again in a file opened for reading and writing, whose found chunk is then overwritten in place.
    file = mmioOpenA(name.c_str(), nullptr, MMIO_READWRITE);
    ASSERT_NE(file, nullptr);
    MMCKINFO found{};
    found.fccType = waveTag;
    ASSERT_EQ(mmioDescend(file, &found, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    MMCKINFO foundList{};
    foundList.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioDescend(file, &foundList, &found, MMIO_FINDLIST), MMSYSERR_NOERROR);
    // Form type 4, then the note's header 8, its text 3 and its pad 1.
    EXPECT_EQ(foundList.cksize, 16u);
    MMCKINFO foundNote{};
    foundNote.ckid = mmioFOURCC('I', 'C', 'M', 'T');
    ASSERT_EQ(mmioDescend(file, &foundNote, &foundList, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(foundNote.cksize, 3u);
    // The descent left the position at the start of the note's data, so this replaces "ab".
    ASSERT_EQ(mmioWrite(file, "xy", 2), 2);
    char last;
    // Reading goes on where the write ended, with no seek between them.
    ASSERT_EQ(mmioRead(file, &last, 1), 1);
    EXPECT_EQ(last, 'c');
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
    const Bytes after = readRaw(name);
    // 12 bytes up to the RIFF form type and 8 of LIST header precede the 16 bytes of the list.
    // Overwriting in place must not change the length.
    ASSERT_EQ(after.size(), 36u);
    // The note's data starts at 12 + 8 + 4 + 8 = 32.
    EXPECT_EQ(after[32], 'x');
    EXPECT_EQ(after[33], 'y');
}

TEST_F(RiffFiles, ReadsStopAtTheEndOfTheFile)
{
    const Bytes contents = samples(10);
    const std::string name = writeRaw("short.bin", contents);
    HMMIO file = mmioOpenA(name.c_str(), nullptr, MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    char bytes[64] = {};
    EXPECT_EQ(mmioRead(file, bytes, 4), 4);
    // 4 of the 10 bytes are gone, so a request for 64 gives the remaining 6.
    EXPECT_EQ(mmioRead(file, bytes, 64), 6);
    EXPECT_EQ(Bytes(bytes, bytes + 6), Bytes(contents.begin() + 4, contents.end()));
    // The end of the file is no error: it reads as 0, while the bad arguments and the refused
    // write below give -1.
    EXPECT_EQ(mmioRead(file, bytes, 64), 0);
    EXPECT_EQ(mmioRead(file, bytes, -1), -1);
    EXPECT_EQ(mmioRead(file, nullptr, 4), -1);
    EXPECT_EQ(mmioWrite(file, bytes, 4), -1);
    // A chunk cannot be created in a file opened for reading, and the attempt must leave the
    // file's bytes alone.
    MMCKINFO created{};
    EXPECT_EQ(mmioCreateChunk(file, &created, 0), MMIOERR_CANNOTWRITE);
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(readRaw(name), contents);
}

TEST_F(RiffFiles, WriteOnlyFileRefusesReads)
{
    HMMIO file = mmioOpenA(path("out.wav").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(mmioWrite(file, bytes, 4), 4);
    // A negative length is refused even though the file accepts writes.
    EXPECT_EQ(mmioWrite(file, bytes, -2), -1);
    EXPECT_EQ(mmioRead(file, bytes, 4), -1);
    MMCKINFO found{};
    EXPECT_EQ(mmioDescend(file, &found, nullptr, 0), MMIOERR_CANNOTREAD);
    ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
}

TEST_F(RiffFiles, OpenFailsCleanly)
{
    // Each of these must return null: no name, no such file, no such directory, and a directory in
    // place of a file, for reading and for creating.
    EXPECT_EQ(mmioOpenA(nullptr, nullptr, MMIO_ALLOCBUF), nullptr);
    EXPECT_EQ(mmioOpenA(path("missing.wav").c_str(), nullptr, MMIO_ALLOCBUF), nullptr);
    EXPECT_EQ(mmioOpenA(path("no/such/dir.wav").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE), nullptr);
    EXPECT_EQ(mmioOpenA(directory.string().c_str(), nullptr, MMIO_ALLOCBUF), nullptr);
    EXPECT_EQ(mmioOpenA(directory.string().c_str(), nullptr, MMIO_CREATE | MMIO_WRITE), nullptr);
    // Creating without write access is refused, and must not leave an empty file behind.
    EXPECT_EQ(mmioOpenA(path("readonly-create.wav").c_str(), nullptr, MMIO_CREATE), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("readonly-create.wav")));
    EXPECT_NE(mmioClose(nullptr, 0), MMSYSERR_NOERROR);
}

// A broken or hostile file and how far the load gets. Readable data is what a read of the declared data
// size returns: never more than the file holds.
struct BrokenCase {
    // Also the source of the test's name, so names must still differ once their punctuation has
    // become underscores.
    const char *name;
    Bytes bytes;
    // The expected outcome of each step in readWave, in the order they run. Once one is missing,
    // those after it are missing too.
    MMRESULT riff;
    MMRESULT format;
    MMRESULT data;
    DWORD dataSize;
    std::size_t readableData;
};

// Prints the name alone, so a failure message is not filled with the file's bytes.
void PrintTo(const BrokenCase &brokenCase, std::ostream *out) { *out << brokenCase.name; }

std::vector<BrokenCase> brokenCases()
{
    const Bytes format = pcmFormat(2, 44100, 8);
    const Bytes fmtChunk = chunk("fmt ", format);
    // A sound file of 50 bytes that several cases alter: the format chunk is at 12, the data chunk
    // at 36 and its samples at 44.
    const Bytes good = waveFile(concat({fmtChunk, chunk("data", samples(6))}));
    constexpr MMRESULT ok = MMSYSERR_NOERROR;
    constexpr MMRESULT missing = MMIOERR_CHUNKNOTFOUND;

    // Ends after 8 bytes although it declares 100, so the form type cannot be read.
    Bytes riffOnly;
    appendTag(riffOnly, "RIFF");
    append32(riffOnly, 100);
    Bytes wrongForm;
    appendTag(wrongForm, "AVI ");
    // Copies everything after the form type, so the chunks inside are sound and only the form is
    // wrong.
    wrongForm.insert(wrongForm.end(), good.begin() + 12, good.end());
    Bytes riffTooShort;  // declares room for "fmt " only; "data" lies after its end
    appendTag(riffTooShort, "WAVE");
    riffTooShort.insert(riffTooShort.end(), fmtChunk.begin(), fmtChunk.end());
    Bytes riffTooShortFile = concat({chunk("RIFF", riffTooShort), chunk("data", samples(6))});
    Bytes zeroChunks;
    // An empty chunk still takes 8 bytes of header. A walk that moved on by the size alone would
    // stay at the first one for ever.
    for (int i = 0; i < 50; ++i)
        zeroChunks = concat({zeroChunks, chunk("zero", {})});
    Bytes oddFormat = format;
    oddFormat.push_back(0x77);
    Bytes truncatedHeader = good;
    // The data header starts at 36. Keeping 5 bytes of it leaves the tag and one byte of the size.
    truncatedHeader.resize(36 + 5);
    // The last chunk's 3 bytes end at 47, where the file ends too. The pad would lie beyond that,
    // and the walk must end there as not found.
    Bytes noPadAtEnd = waveFile(concat({fmtChunk, chunk("tail", samples(3))}));

    // A chunk at 36 whose size, added in 32 bits to its data offset 44, wraps back to the "fmt " chunk at 12:
    // the walk must go past the end of the file instead of cycling.
    Bytes wrapping = waveFile(concat({fmtChunk, chunk("wrap", 0xFFFFFFE0u, {}),
                                      chunk("data", samples(2))}));
    // A RIFF size near 2^32: the search end must not wrap in 32 bits.
    Bytes hugeRiff = good;
    // Bytes 4 to 7 hold the RIFF size. Added to the data offset 8 in 32 bits, 0xFFFFFFFF would
    // wrap to 7, and the search would end before the first chunk.
    hugeRiff[4] = hugeRiff[5] = hugeRiff[6] = hugeRiff[7] = 0xFF;

    // Columns after the bytes: outcome for RIFF, format and data, then the declared data size and
    // the bytes a read can give.
    return {
        {"empty file", {}, missing, missing, missing, 0, 0},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', '\n'}, missing, missing, missing, 0, 0},
        {"RIFF header without form type", riffOnly, missing, missing, missing, 0, 0},
        {"wrong form type", chunk("RIFF", wrongForm), missing, missing, missing, 0, 0},
        {"no format chunk", waveFile(chunk("data", samples(6))), ok, missing, missing, 0, 0},
        {"no data chunk", waveFile(fmtChunk), ok, ok, missing, 0, 0},
        {"data chunk header cut short", truncatedHeader, ok, ok, missing, 0, 0},
        {"data beyond the end of the file", waveFile(concat({fmtChunk, chunk("data", 0xFFFFFFF0u, samples(6))})),
         ok, ok, ok, 0xFFFFFFF0u, 6},
        {"data chunk after the RIFF chunk's end", riffTooShortFile, ok, ok, missing, 0, 0},
        {"chunk skipping past the end", waveFile(concat({fmtChunk, chunk("big ", 0xFFFFFFFFu, samples(4)),
                                                        chunk("data", samples(6))})),
         ok, ok, missing, 0, 0},
        {"offset wrapping in 32 bits", wrapping, ok, ok, missing, 0, 0},
        {"RIFF size near 2^32", hugeRiff, ok, ok, ok, 6, 6},
        {"zero-size chunks before data", waveFile(concat({zeroChunks, fmtChunk, zeroChunks, chunk("data", {})})),
         ok, ok, ok, 0, 0},
        {"odd format chunk with pad", waveFile(concat({chunk("fmt ", oddFormat), {0}, chunk("data", samples(6))})),
         ok, ok, ok, 6, 6},
        {"odd last chunk without pad", noPadAtEnd, ok, ok, missing, 0, 0},
    };
}

class RiffBrokenFiles : public RiffFiles, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(RiffBrokenFiles, LoadFailsCleanlyOrReadsOnlyWhatIsThere)
{
    const BrokenCase &broken = GetParam();
    const WaveReadResult read = readWave(writeRaw("broken.wav", broken.bytes));
    EXPECT_EQ(read.riff, broken.riff);
    EXPECT_EQ(read.format, broken.format);
    EXPECT_EQ(read.data, broken.data);
    // A format chunk that counts as found must give at least the 16 bytes of a PCM format. In the
    // other cases nothing was read from it.
    if (broken.format == MMSYSERR_NOERROR) {
        EXPECT_GE(read.formatBytes.size(), 16u);
    }
    EXPECT_EQ(read.dataSize, broken.dataSize);
    EXPECT_EQ(read.dataBytes.size(), broken.readableData);
    // The samples present must come back unchanged, even where the chunk declares nearly 4 GiB and
    // only 6 bytes follow.
    EXPECT_EQ(read.dataBytes, Bytes(samples(broken.readableData)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RiffBrokenFiles, ::testing::ValuesIn(brokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCase> &info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so "RIFF size near 2^32" becomes RIFF_size_near_2_32. The
                             // cast is needed because isalnum is undefined for negative character
                             // values.
                             for (const char *c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace

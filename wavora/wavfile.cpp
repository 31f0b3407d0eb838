// PCM WAV files: saving the last recorded input block or frames the caller holds, loading a file into the
// output raw block for playback, and reading a file's frames into the caller's memory.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr FOURCC kRiffWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmtChunk = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kDataChunk = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kFmtBytes = 16;  // the PCM format chunk: the record without its extra-size field
constexpr DWORD kExtensibleFmtBytes = 40;  // the record, valid bits, channel mask and sub-format
constexpr WORD kFormatFloat = 3;
constexpr WORD kFormatExtensible = 0xFFFE;
// An extensible file's sub-format names its sample coding by a tag in the first two bytes of a GUID whose
// other bytes are these.
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr LONG kLargestTransfer = 1 << 30;
constexpr int kHighestSaveRate = 384000;

// Reads or writes count bytes in pieces an mmio call can take; true when all of them were moved.
bool readAll(HMMIO file, unsigned char *bytes, std::uint64_t count)
{
    while (count > 0) {
        LONG piece = LONG(std::min<std::uint64_t>(count, kLargestTransfer));
        if (mmioRead(file, reinterpret_cast<char *>(bytes), piece) != piece)
            return false;
        bytes += piece;
        count -= std::uint64_t(piece);
    }
    return true;
}

bool writeAll(HMMIO file, const unsigned char *bytes, std::uint64_t count)
{
    while (count > 0) {
        LONG piece = LONG(std::min<std::uint64_t>(count, kLargestTransfer));
        if (mmioWrite(file, reinterpret_cast<const char *>(bytes), piece) != piece)
            return false;
        bytes += piece;
        count -= std::uint64_t(piece);
    }
    return true;
}

// Drops the file on a failure path, whose own status is what the caller reports; an earlier file of the
// same name stays as it was.
int closeAfterFailure(HMMIO file, int status)
{
    mmioClose(file, MMIO_DISCARDNEW);
    return status;
}

// The formats a saved file can describe so that readers accept it.
bool validSaveFormat(int channels, int rate, int bits)
{
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 1 &&
           rate <= kHighestSaveRate;
}

int saveOpened(HMMIO file, int channels, int rate, int bits, const unsigned char *data, DWORD bytes)
{
    MMCKINFO riff{};
    riff.fccType = kRiffWave;
    riff.cksize = bytes + kFmtBytes;
    if (mmioCreateChunk(file, &riff, MMIO_CREATERIFF) != MMSYSERR_NOERROR)
        return WaveErrChunkCreate;
    MMCKINFO format{};
    format.ckid = kFmtChunk;
    format.cksize = kFmtBytes;
    if (mmioCreateChunk(file, &format, 0) != MMSYSERR_NOERROR)
        return WaveErrChunkCreate;
    WAVEFORMATEX record = wavoraPcmFormat(channels, rate, bits);
    if (!writeAll(file, reinterpret_cast<const unsigned char *>(&record), kFmtBytes))
        return WaveErrFileWrite;
    if (mmioAscend(file, &format, 0) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    MMCKINFO samples{};
    samples.ckid = kDataChunk;
    samples.cksize = bytes;
    if (mmioCreateChunk(file, &samples, 0) != MMSYSERR_NOERROR)
        return WaveErrFileWrite;
    if (!writeAll(file, data, bytes))
        return WaveErrFileWrite;
    if (mmioAscend(file, &samples, 0) != MMSYSERR_NOERROR || mmioAscend(file, &riff, 0) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    return 0;
}

// The bytes one frame takes when playback interleaves the format's channels into the raw block.
int interleavedFrameBytes(const WAVEFORMATEX &format)
{
    return (format.nChannels == 1 ? 1 : 2) * (format.wBitsPerSample == 8 ? 1 : 2);
}

// The format chunk's first bytes: the format record and, for an extensible file, the fields after it.
struct FormatChunk {
    unsigned char bytes[kExtensibleFmtBytes];
    DWORD count;
};

unsigned loadLittleEndian16(const unsigned char *bytes) { return unsigned(bytes[0]) | (unsigned(bytes[1]) << 8); }

// Finds the RIFF chunk and reads the start of its format chunk. On success the file stands past the chunk.
int readFormatChunk(HMMIO file, MMCKINFO *riff, FormatChunk *chunk)
{
    *riff = MMCKINFO{};
    riff->fccType = kRiffWave;
    if (mmioDescend(file, riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    MMCKINFO format{};
    format.ckid = kFmtChunk;
    if (mmioDescend(file, &format, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    // A chunk shorter than the PCM fields leaves the record undefined; the rest of a longer one is skipped
    // when the chunk is left.
    if (format.cksize < kFmtBytes)
        return WaveErrChunk;
    *chunk = FormatChunk{};
    chunk->count = std::min<DWORD>(format.cksize, kExtensibleFmtBytes);
    if (!readAll(file, chunk->bytes, chunk->count))
        return WaveErrChunk;
    return mmioAscend(file, &format, 0) == MMSYSERR_NOERROR ? 0 : WaveErrChunk;
}

// Finds the RIFF chunk and reads its format record: a PCM format whose frames can be counted and
// interleaved. On success the file stands past the format chunk.
int readPcmFormat(HMMIO file, MMCKINFO *riff, WAVEFORMATEX *record)
{
    FormatChunk chunk{};
    int status = readFormatChunk(file, riff, &chunk);
    if (status != 0)
        return status;
    *record = WAVEFORMATEX{};
    std::memcpy(record, chunk.bytes, std::min<DWORD>(chunk.count, sizeof(WAVEFORMATEX)));
    if (record->wFormatTag != WAVE_FORMAT_PCM)
        return WaveErrNotPcm;
    // Frames cannot be counted without a block align, and playback must not interleave more bytes per frame
    // than the block align leaves room for.
    if (record->nBlockAlign == 0 || record->nBlockAlign < interleavedFrameBytes(*record))
        return WaveErrChunk;
    return 0;
}

// Finds the data chunk after the format and counts its whole frames. On success the file stands at the data.
int findData(HMMIO file, MMCKINFO *riff, std::uint64_t fileLength, const WAVEFORMATEX &record, MMCKINFO *samples,
             std::uint64_t *frameCount)
{
    *samples = MMCKINFO{};
    samples->ckid = kDataChunk;
    if (mmioDescend(file, samples, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    // A size the file cannot hold is a truncated file: refused before any memory is sized for it.
    if (samples->dwDataOffset > fileLength || samples->cksize > fileLength - samples->dwDataOffset)
        return WaveErrFileRead;
    // Frame counts are ints: more frames than one holds are refused.
    *frameCount = std::uint64_t(samples->cksize) / record.nBlockAlign;
    return *frameCount > std::uint64_t(INT_MAX) ? WaveErrFileRead : 0;
}

void writeFormat(const WAVEFORMATEX &record, int *channels, int *rate, int *bits)
{
    if (channels)
        *channels = record.nChannels;
    if (rate)
        *rate = int(record.nSamplesPerSec);
    if (bits)
        *bits = record.wBitsPerSample;
}

// Reads the format record and the data chunk into the output raw block. The record's outputs are written as
// soon as the format is accepted; the library's own format and byte count only once everything is read.
// The caller closes the file, whatever the result.
int loadOpened(HMMIO file, std::uint64_t fileLength, int *channels, int *rate, int *bits, int *frames)
{
    MMCKINFO riff{};
    WAVEFORMATEX record{};
    int status = readPcmFormat(file, &riff, &record);
    if (status != 0)
        return status;
    writeFormat(record, channels, rate, bits);
    MMCKINFO samples{};
    std::uint64_t frameCount = 0;
    status = findData(file, &riff, fileLength, record, &samples, &frameCount);
    if (status != 0)
        return status;
    status = wavoraResizeBlock(samples.cksize, &ghWaveOutRawData, &glpRawDataOutBuffer);
    if (status != 0)
        return status;
    if (!readAll(file, glpRawDataOutBuffer, samples.cksize))
        return WaveErrFileRead;

    gdwBytesToPlay = samples.cksize;
    gWaveOutFmtEx = record;
    if (frames)
        *frames = int(frameCount);
    return 0;
}

// Opens a file for buffered reading, with the length of the file opened (which bounds every chunk size):
// a file put in the name's place meanwhile is not mixed up with it.
HMMIO openForReading(const char *fileName, std::uint64_t *fileLength)
{
    HMMIO file = mmioOpenA(fileName, nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (file != nullptr && !mmioFileLength(file, fileLength)) {
        mmioClose(file, 0);
        return nullptr;
    }
    return file;
}

// Runs `read` (file, its length) on a file opened for reading and closes it after; WaveErrFileOpen when it
// does not open.
template <typename Read> int readOpened(const char *fileName, Read read)
{
    std::uint64_t fileLength = 0;
    HMMIO file = openForReading(fileName, &fileLength);
    if (file == nullptr)
        return WaveErrFileOpen;
    const int status = read(file, fileLength);
    mmioClose(file, 0);
    return status;
}

// The sample coding of a format chunk, whatever its tag, as wfReadChannel describes it.
WavoraFileFormat describeFormat(const FormatChunk &chunk)
{
    const unsigned char *b = chunk.bytes;
    WavoraFileFormat format{};
    format.formatTag = int(loadLittleEndian16(b));
    format.channels = int(loadLittleEndian16(b + 2));
    format.rate = int(std::min<DWORD>(DWORD(loadLittleEndian16(b + 4)) | DWORD(loadLittleEndian16(b + 6)) << 16,
                                      DWORD(INT_MAX)));
    format.blockAlign = int(loadLittleEndian16(b + 12));
    format.bits = int(loadLittleEndian16(b + 14));
    format.validBits = format.bits;
    format.sampleTag = format.formatTag;
    if (format.formatTag == kFormatExtensible) {
        const bool complete = chunk.count >= kExtensibleFmtBytes && loadLittleEndian16(b + 16) >= 22;
        const bool knownGuid = complete && std::memcmp(b + 26, kSubFormatTail, sizeof kSubFormatTail) == 0;
        format.sampleTag = knownGuid ? int(loadLittleEndian16(b + 24)) : 0;
        // Some writers leave the valid bits 0, meaning all of the container's.
        if (complete && loadLittleEndian16(b + 18) != 0)
            format.validBits = int(loadLittleEndian16(b + 18));
    }
    return format;
}

// The bytes each sample takes in a frame, or 0 for a coding that cannot be read: integers of 1 to 32 bits
// (an extensible file's container a whole number of bytes holding at least its valid bits), floating point
// of 32 or 64 bits.
int sampleBytes(const WavoraFileFormat &format)
{
    const bool extensible = format.formatTag == kFormatExtensible;
    if (format.sampleTag == WAVE_FORMAT_PCM) {
        if (format.bits < 1 || format.bits > 32 || (extensible && format.bits % 8 != 0) ||
            format.validBits < 1 || format.validBits > format.bits)
            return 0;
        return (format.bits + 7) / 8;
    }
    if (format.sampleTag == kFormatFloat && (format.bits == 32 || format.bits == 64) &&
        format.validBits == format.bits)
        return format.bits / 8;
    return 0;
}

// One sample in full scale: unsigned 8-bit (128 is 0) and signed integers divided by the container's largest
// value, so shorter valid bits, which stand at the top of the container, scale alike; floating point as
// stored, except that a sample that is not a finite number is silence.
double sampleValue(const unsigned char *at, int bytes, bool floating)
{
    if (floating) {
        double value = 0.0;
        if (bytes == 4) {
            float single = 0.0f;
            std::memcpy(&single, at, 4);
            value = single;
        } else {
            std::memcpy(&value, at, 8);
        }
        return std::isfinite(value) ? value : 0.0;
    }
    switch (bytes) {
    case 1: return (int(at[0]) - 128) / 127.0;
    case 2: return std::int16_t(loadLittleEndian16(at)) / 32767.0;
    case 3: return (std::int32_t(std::uint32_t(at[0]) << 8 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 24) >> 8) /
                   8388607.0;
    default:
        return std::int32_t(std::uint32_t(loadLittleEndian16(at)) | std::uint32_t(loadLittleEndian16(at + 2)) << 16) /
               2147483647.0;
    }
}

// Reads `frames` frames from where the file stands and converts one channel of each into samples, a piece of
// the file at a time.
bool readChannel(HMMIO file, const WavoraFileFormat &format, int bytes, int channel, double *samples, int frames)
{
    const std::size_t frameBytes = std::size_t(format.blockAlign);
    const std::size_t pieceFrames = std::max<std::size_t>(1, (std::size_t(1) << 16) / frameBytes);
    std::vector<unsigned char> piece(pieceFrames * frameBytes);
    const bool floating = format.sampleTag == kFormatFloat;
    for (int done = 0; done < frames;) {
        const std::size_t count = std::min<std::size_t>(pieceFrames, std::size_t(frames - done));
        if (!readAll(file, piece.data(), count * frameBytes))
            return false;
        for (std::size_t i = 0; i < count; ++i)
            samples[done + int(i)] = sampleValue(piece.data() + i * frameBytes + std::size_t(channel) * bytes, bytes, floating);
        done += int(count);
    }
    return true;
}

// Creates a file and writes a whole WAV file of the given frames into it; the file appears only when all of
// it is written. A failure of the file itself leaves the system's reason in errno.
int saveFile(const char *fileName, int channels, int rate, int bits, const unsigned char *data, DWORD bytes)
{
    if (!validSaveFormat(channels, rate, bits))
        return WaveErrBadParam;
    if (fileName == nullptr) {
        errno = EINVAL;
        return WaveErrFileCreate;
    }
    HMMIO file = mmioOpenA(fileName, nullptr, MMIO_CREATE | MMIO_WRITE);
    if (file == nullptr)
        return WaveErrFileCreate;
    int status = saveOpened(file, channels, rate, bits, data, bytes);
    if (status != 0)
        return closeAfterFailure(file, status);
    // The close puts the whole new file in the target's place.
    return mmioClose(file, 0) == MMSYSERR_NOERROR ? 0 : WaveErrFileClose;
}

}  // namespace

extern "C" {

int wfSaveBuffer(const char *fileName, int channels, int rate, int bits)
{
    WavoraCall call;
    if (!gbWaveInOpened)
        return WaveErrInputClosed;
    if (gdwBytesRecorded == 0)
        return WaveErrNothingRecorded;
    DWORD bytes = DWORD(std::min<std::size_t>(gdwBytesRecorded, GlobalSize(ghWaveInRawData)));
    return saveFile(fileName, channels, rate, bits, glpRawDataInBuffer, bytes);
}

int wfSaveFrames(const char *fileName, int channels, int rate, int bits, const void *data, unsigned int bytes)
{
    if (data == nullptr || bytes == 0)
        return WaveErrNoFrames;
    if (!validSaveFormat(channels, rate, bits) || bytes % unsigned(channels * bits / 8) != 0)
        return WaveErrBadParam;
    return saveFile(fileName, channels, rate, bits, static_cast<const unsigned char *>(data), bytes);
}

int wfLoadBuffer(const char *fileName, int *channels, int *rate, int *bits, int *frames)
{
    WavoraCall call;
    if (!gbWaveOutOpened)
        return WaveErrOutputClosed;
    // The raw block is resized by a load, which the device must not be reading.
    if (ghWaveOutHdr != 0)
        return WaveErrStillPlaying;
    return readOpened(fileName, [&](HMMIO file, std::uint64_t fileLength) -> int {
        return loadOpened(file, fileLength, channels, rate, bits, frames);
    });
}

int wfReadFrames(const char *fileName, int *channels, int *rate, int *bits, int *frames, void *data,
                 unsigned int capacity, unsigned int *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (capacity > 0 && data == nullptr)
        return WaveErrBadParam;
    return readOpened(fileName, [&](HMMIO file, std::uint64_t fileLength) -> int {
        MMCKINFO riff{};
        WAVEFORMATEX record{};
        MMCKINFO samples{};
        std::uint64_t frameCount = 0;
        int status = readPcmFormat(file, &riff, &record);
        if (status == 0)
            status = findData(file, &riff, fileLength, record, &samples, &frameCount);
        if (status != 0)
            return status;
        const std::uint64_t wholeFrames = std::uint64_t(capacity) / record.nBlockAlign * record.nBlockAlign;
        const std::uint64_t wanted = std::min<std::uint64_t>(wholeFrames, frameCount * record.nBlockAlign);
        if (!readAll(file, static_cast<unsigned char *>(data), wanted))
            return WaveErrFileRead;
        writeFormat(record, channels, rate, bits);
        if (frames)
            *frames = int(frameCount);
        if (bytesRead)
            *bytesRead = unsigned(wanted);
        return 0;
    });
}

int wfReadChannel(const char *fileName, int channel, double *samples, int capacity, int *frames,
                  WavoraFileFormat *format)
{
    if (channel < 0 || capacity < 0 || (capacity > 0 && samples == nullptr))
        return WaveErrBadParam;
    return readOpened(fileName, [&](HMMIO file, std::uint64_t fileLength) -> int {
        MMCKINFO riff{};
        FormatChunk chunk{};
        int status = readFormatChunk(file, &riff, &chunk);
        if (status != 0)
            return status;
        const WavoraFileFormat found = describeFormat(chunk);
        if (format != nullptr)
            *format = found;
        const int bytes = sampleBytes(found);
        if (bytes == 0)
            return WaveErrNotPcm;
        if (channel >= found.channels)
            return WaveErrBadParam;
        // Frames cannot be counted without a block align, nor read when they hold fewer bytes than their
        // samples.
        if (found.blockAlign < found.channels * bytes)
            return WaveErrChunk;
        WAVEFORMATEX record{};
        record.nBlockAlign = WORD(found.blockAlign);
        MMCKINFO data{};
        std::uint64_t frameCount = 0;
        status = findData(file, &riff, fileLength, record, &data, &frameCount);
        if (status != 0)
            return status;
        const int wanted = int(std::min<std::uint64_t>(frameCount, std::uint64_t(capacity)));
        if (!readChannel(file, found, bytes, channel, samples, wanted))
            return WaveErrFileRead;
        wavoraStore(frames, int(frameCount));
        return 0;
    });
}

}  // extern "C"

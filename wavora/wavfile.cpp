// PCM WAV files: saving the last recorded input block or frames the caller holds, loading a file into the
// output raw block for playback, and reading a file's frames into the caller's memory.
#include "wavora_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace {

constexpr FOURCC kRiffWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmtChunk = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kDataChunk = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kFmtBytes = 16;  // the PCM format chunk: the record without its extra-size field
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

// Finds the RIFF chunk and reads its format record: a PCM format whose frames can be counted and
// interleaved. On success the file stands past the format chunk.
int readPcmFormat(HMMIO file, MMCKINFO *riff, WAVEFORMATEX *record)
{
    *riff = MMCKINFO{};
    riff->fccType = kRiffWave;
    if (mmioDescend(file, riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    MMCKINFO format{};
    format.ckid = kFmtChunk;
    if (mmioDescend(file, &format, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return WaveErrChunk;
    // A chunk shorter than the PCM fields leaves the record undefined; a longer one keeps its first 18 bytes
    // and the rest is skipped when the chunk is left.
    if (format.cksize < kFmtBytes)
        return WaveErrChunk;
    *record = WAVEFORMATEX{};
    DWORD recordBytes = std::min<DWORD>(format.cksize, sizeof(WAVEFORMATEX));
    if (!readAll(file, reinterpret_cast<unsigned char *>(record), recordBytes))
        return WaveErrChunk;
    if (record->wFormatTag != WAVE_FORMAT_PCM)
        return WaveErrNotPcm;
    // Frames cannot be counted without a block align, and playback must not interleave more bytes per frame
    // than the block align leaves room for.
    if (record->nBlockAlign == 0 || record->nBlockAlign < interleavedFrameBytes(*record))
        return WaveErrChunk;
    return mmioAscend(file, &format, 0) == MMSYSERR_NOERROR ? 0 : WaveErrChunk;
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

// Opens a file for buffered reading, after checking that it exists (its length bounds every chunk size).
HMMIO openForReading(const char *fileName, std::uint64_t *fileLength)
{
    struct stat info {};
    if (fileName == nullptr || stat(fileName, &info) != 0)
        return nullptr;
    *fileLength = std::uint64_t(info.st_size);
    return mmioOpenA(fileName, nullptr, MMIO_READ | MMIO_ALLOCBUF);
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
    if (!gbWaveOutOpened)
        return WaveErrOutputClosed;
    // The raw block is resized by a load, which the device must not be reading.
    if (ghWaveOutHdr != 0)
        return WaveErrStillPlaying;
    std::uint64_t fileLength = 0;
    HMMIO file = openForReading(fileName, &fileLength);
    if (file == nullptr)
        return WaveErrFileOpen;
    int status = loadOpened(file, fileLength, channels, rate, bits, frames);
    mmioClose(file, 0);
    return status;
}

int wfReadFrames(const char *fileName, int *channels, int *rate, int *bits, int *frames, void *data,
                 unsigned int capacity, unsigned int *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (capacity > 0 && data == nullptr)
        return WaveErrBadParam;
    std::uint64_t fileLength = 0;
    HMMIO file = openForReading(fileName, &fileLength);
    if (file == nullptr)
        return WaveErrFileOpen;
    MMCKINFO riff{};
    WAVEFORMATEX record{};
    MMCKINFO samples{};
    std::uint64_t frameCount = 0;
    int status = readPcmFormat(file, &riff, &record);
    if (status == 0)
        status = findData(file, &riff, fileLength, record, &samples, &frameCount);
    if (status == 0) {
        const std::uint64_t wholeFrames = std::uint64_t(capacity) / record.nBlockAlign * record.nBlockAlign;
        const std::uint64_t wanted = std::min<std::uint64_t>(wholeFrames, frameCount * record.nBlockAlign);
        if (!readAll(file, static_cast<unsigned char *>(data), wanted)) {
            status = WaveErrFileRead;
        } else {
            writeFormat(record, channels, rate, bits);
            if (frames)
                *frames = int(frameCount);
            if (bytesRead)
                *bytesRead = unsigned(wanted);
        }
    }
    mmioClose(file, 0);
    return status;
}

}  // extern "C"

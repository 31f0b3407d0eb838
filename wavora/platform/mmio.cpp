// RIFF file access over ordinary files: open, create and find chunks, read and write their bytes.
// Files are untrusted: every declared size is only a number to compare and add in 64 bits; reads and
// searches end at the end of the file, and nothing is allocated from a size a file declares.
#include "platform/waveaudio.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

struct MmioFile {
    int descriptor;
    bool readable;
    bool writable;
    std::uint64_t position;  // where the next read, write or chunk search starts
};

namespace {

constexpr FOURCC riffId = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC listId = mmioFOURCC('L', 'I', 'S', 'T');
constexpr std::uint64_t chunkHeaderBytes = 8;  // identifier and size
constexpr std::uint64_t formTypeBytes = 4;     // after the header of a RIFF or LIST chunk
// Chunk offsets are 32-bit fields; past this a chunk's position cannot be recorded.
constexpr std::uint64_t largestOffset = UINT32_MAX;

DWORD loadLittleEndian32(const unsigned char *bytes)
{
    return DWORD(bytes[0]) | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) | (DWORD(bytes[3]) << 24);
}

void storeLittleEndian32(DWORD value, unsigned char *bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads up to count bytes at offset; returns the bytes read (fewer only at the end of the file) or -1.
long long readAt(const MmioFile *file, std::uint64_t offset, void *bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (offset + done > std::uint64_t(INT64_MAX))
            break;
        ssize_t got = pread(file->descriptor, static_cast<char *>(bytes) + done, count - done,
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool writeAt(const MmioFile *file, std::uint64_t offset, const void *bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (offset + done > std::uint64_t(INT64_MAX))
            return false;
        ssize_t put = pwrite(file->descriptor, static_cast<const char *>(bytes) + done, count - done,
                             static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool isListChunk(FOURCC id) { return id == riffId || id == listId; }

// The offset just past a chunk's data and its pad byte (data of odd size is followed by one).
std::uint64_t chunkEnd(std::uint64_t dataOffset, DWORD size) { return dataOffset + size + (size & 1u); }

}  // namespace

HMMIO mmioOpenA(const char *fileName, MMIOINFO *, DWORD openFlags)
{
    if (fileName == nullptr)
        return nullptr;
    const DWORD access = openFlags & (MMIO_WRITE | MMIO_READWRITE);
    int mode = O_RDONLY;
    if (access == MMIO_WRITE)
        mode = O_WRONLY;
    else if (access == MMIO_READWRITE)
        mode = O_RDWR;
    else if (access != MMIO_READ)
        return nullptr;
    if ((openFlags & MMIO_CREATE) != 0) {
        if (mode == O_RDONLY)
            return nullptr;
        mode |= O_CREAT | O_TRUNC;
    }
    // Non-blocking so that a FIFO in the file's place does not hang the open; it is refused below, and on a
    // regular file the flag changes nothing. MMIO_ALLOCBUF needs nothing here: every read goes to the file.
    int descriptor = open(fileName, mode | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    auto *file = new (std::nothrow) MmioFile{descriptor, mode != O_WRONLY, mode != O_RDONLY, 0};
    if (file == nullptr)
        close(descriptor);
    return file;
}

MMRESULT mmioClose(HMMIO file, UINT)
{
    if (file == nullptr)
        return MMSYSERR_INVALHANDLE;
    const int closed = close(file->descriptor);
    delete file;
    return closed == 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

LONG mmioRead(HMMIO file, char *bytes, LONG count)
{
    if (file == nullptr || count < 0 || (bytes == nullptr && count > 0) || !file->readable)
        return -1;
    long long got = readAt(file, file->position, bytes, static_cast<std::size_t>(count));
    if (got < 0)
        return -1;
    file->position += static_cast<std::uint64_t>(got);
    return static_cast<LONG>(got);
}

LONG mmioWrite(HMMIO file, const char *bytes, LONG count)
{
    if (file == nullptr || count < 0 || (bytes == nullptr && count > 0) || !file->writable)
        return -1;
    if (!writeAt(file, file->position, bytes, static_cast<std::size_t>(count)))
        return -1;
    file->position += static_cast<std::uint64_t>(count);
    return count;
}

MMRESULT mmioCreateChunk(HMMIO file, MMCKINFO *chunk, UINT flags)
{
    if (file == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr)
        return MMSYSERR_INVALPARAM;
    if ((flags & MMIO_CREATERIFF) != 0 && (flags & MMIO_CREATELIST) != 0)
        return MMSYSERR_INVALFLAG;
    if (!file->writable)
        return MMIOERR_CANNOTWRITE;
    if ((flags & MMIO_CREATERIFF) != 0)
        chunk->ckid = riffId;
    else if ((flags & MMIO_CREATELIST) != 0)
        chunk->ckid = listId;
    const bool withFormType = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;

    const std::uint64_t dataOffset = file->position + chunkHeaderBytes;
    if (dataOffset > largestOffset)
        return MMIOERR_CANNOTWRITE;
    unsigned char header[chunkHeaderBytes + formTypeBytes];
    storeLittleEndian32(chunk->ckid, header);
    storeLittleEndian32(chunk->cksize, header + 4);
    storeLittleEndian32(chunk->fccType, header + 8);
    const std::size_t headerBytes = withFormType ? sizeof header : chunkHeaderBytes;
    if (!writeAt(file, file->position, header, headerBytes))
        return MMIOERR_CANNOTWRITE;
    file->position += headerBytes;
    chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

// A chunk just written gets its true size (everything written since its header) and, after odd data, a
// zero pad byte. Either way the file then stands after the chunk.
MMRESULT mmioAscend(HMMIO file, MMCKINFO *chunk, UINT)
{
    if (file == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr)
        return MMSYSERR_INVALPARAM;
    if ((chunk->dwFlags & MMIO_DIRTY) == 0) {
        file->position = chunkEnd(chunk->dwDataOffset, chunk->cksize);
        return MMSYSERR_NOERROR;
    }
    if (chunk->dwDataOffset < chunkHeaderBytes || file->position < chunk->dwDataOffset)
        return MMIOERR_CANNOTSEEK;
    const std::uint64_t size = file->position - chunk->dwDataOffset;
    if (size > UINT32_MAX)
        return MMIOERR_CANNOTWRITE;
    if (size != chunk->cksize) {
        unsigned char sizeField[4];
        storeLittleEndian32(static_cast<DWORD>(size), sizeField);
        if (!writeAt(file, chunk->dwDataOffset - 4, sizeField, sizeof sizeField))
            return MMIOERR_CANNOTWRITE;
        chunk->cksize = static_cast<DWORD>(size);
    }
    if ((size & 1u) != 0) {
        const unsigned char pad = 0;
        if (!writeAt(file, file->position, &pad, 1))
            return MMIOERR_CANNOTWRITE;
        ++file->position;
    }
    chunk->dwFlags &= ~MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

// Walks the chunks from the current position, skipping each one that does not match, until the parent's
// data or the file ends. Every step moves forward by at least a header, so the walk always ends.
MMRESULT mmioDescend(HMMIO file, MMCKINFO *chunk, const MMCKINFO *parent, UINT flags)
{
    if (file == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr)
        return MMSYSERR_INVALPARAM;
    const UINT findFlags = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
    if ((findFlags & (findFlags - 1)) != 0)
        return MMSYSERR_INVALFLAG;
    if (!file->readable)
        return MMIOERR_CANNOTREAD;
    const std::uint64_t searchEnd =
        parent != nullptr ? std::uint64_t(parent->dwDataOffset) + parent->cksize : UINT64_MAX;

    std::uint64_t offset = file->position;
    for (;;) {
        if (offset > largestOffset || offset + chunkHeaderBytes > searchEnd)
            return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[chunkHeaderBytes + formTypeBytes];
        long long got = readAt(file, offset, header, chunkHeaderBytes);
        if (got < 0)
            return MMIOERR_CANNOTREAD;
        if (got < static_cast<long long>(chunkHeaderBytes))
            return MMIOERR_CHUNKNOTFOUND;
        const FOURCC id = loadLittleEndian32(header);
        const DWORD size = loadLittleEndian32(header + 4);
        const std::uint64_t dataOffset = offset + chunkHeaderBytes;
        const bool hasFormType = isListChunk(id);
        FOURCC formType = 0;
        if (hasFormType) {
            if (dataOffset + formTypeBytes > searchEnd)
                return MMIOERR_CHUNKNOTFOUND;
            got = readAt(file, dataOffset, header + chunkHeaderBytes, formTypeBytes);
            if (got < 0)
                return MMIOERR_CANNOTREAD;
            if (got < static_cast<long long>(formTypeBytes))
                return MMIOERR_CHUNKNOTFOUND;
            formType = loadLittleEndian32(header + chunkHeaderBytes);
        }

        bool found = false;
        if (findFlags == MMIO_FINDRIFF)
            found = id == riffId && formType == chunk->fccType;
        else if (findFlags == MMIO_FINDLIST)
            found = id == listId && formType == chunk->fccType;
        else if (findFlags == MMIO_FINDCHUNK)
            found = id == chunk->ckid;
        else
            found = true;
        if (found && dataOffset <= largestOffset) {
            chunk->ckid = id;
            chunk->cksize = size;
            chunk->fccType = formType;
            chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
            chunk->dwFlags = 0;
            file->position = dataOffset + (hasFormType ? formTypeBytes : 0);
            return MMSYSERR_NOERROR;
        }
        offset = chunkEnd(dataOffset, size);
    }
}

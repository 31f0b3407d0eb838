// RIFF file access over ordinary files: open, create and find chunks, read and write their bytes.
// Files are untrusted: every declared size is only a number to compare and add in 64 bits; reads and
// searches end at the end of the file, and nothing is allocated from a size a file declares. A created
// file replaces its target only once it is whole, so no failure or kill leaves a half-written target; when
// creating, writing or closing one fails, errno says why.
#include "platform/waveaudio.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct MmioFile {
    int descriptor;
    bool readable;
    bool writable;
    std::uint64_t position;  // where the next read, write or chunk search starts
    // A created file: the temporary written, the file it replaces on close, and the mode it then gets.
    // Both names are empty for a file opened as it stands.
    std::string temporary;
    std::string target;
    mode_t targetMode;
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
        if (offset + done > std::uint64_t(INT64_MAX)) {
            errno = EFBIG;
            return false;
        }
        ssize_t put = pwrite(file->descriptor, static_cast<const char *>(bytes) + done, count - done,
                             static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name finally stands for, following symbolic links also to a file that does not exist yet: a
// save through a link replaces the file it points to, and the link stays a link. False (errno set) for a
// loop or a link that cannot be read.
bool followLinks(std::string path, std::string *resolved)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            *resolved = path;
            return true;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length >= 0 && std::size_t(length) == sizeof link)
            errno = ENAMETOOLONG;
        if (length < 0 || std::size_t(length) == sizeof link)
            return false;
        std::string next(link, std::size_t(length));
        path = next[0] == '/' ? next : folderOf(path) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// The pattern of a temporary beside the target: the target's name and six random characters, the name cut
// short (at the start of a UTF-8 character) where the folder's longest name would not hold them all.
std::string temporaryPattern(const std::string &target)
{
    const std::string suffix = ".XXXXXX";
    const std::string::size_type slash = target.rfind('/');
    const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
    const long longestName = pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
    const std::size_t room = std::size_t(longestName > 0 ? longestName : NAME_MAX) - suffix.size();
    std::size_t nameLength = target.size() - nameStart;
    if (nameLength > room) {
        nameLength = room;
        while (nameLength > 0 && (static_cast<unsigned char>(target[nameStart + nameLength]) & 0xC0) == 0x80)
            --nameLength;
    }
    return target.substr(0, nameStart + nameLength) + suffix;
}

// Closes and removes a temporary on a failure path, keeping the errno of the failure.
void discardTemporary(int descriptor, const std::string &temporary)
{
    const int reason = errno;
    if (descriptor >= 0)
        close(descriptor);
    unlink(temporary.c_str());
    errno = reason;
}

// The mode a newly created file gets: 0666 less the umask. The umask is read from /proc, because setting it
// to learn it would race with other threads creating files.
mode_t newFileMode()
{
    unsigned mask = 022;
    if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return mode_t(0666 & ~mask);
}

// Opens a temporary file beside the target for a new version of it. Only a regular file the caller may
// write is replaced; a folder, a FIFO or a read-only file is refused as an in-place open would refuse it.
HMMIO createReplacement(const char *fileName, bool readable)
{
    std::string target;
    if (!followLinks(fileName, &target))
        return nullptr;
    mode_t mode = newFileMode();
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
            return nullptr;
        }
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return nullptr;
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return nullptr;
    }
    std::string temporary = temporaryPattern(target);
    int descriptor = mkostemp(&temporary[0], O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    auto *file = new (std::nothrow) MmioFile{descriptor, readable, true, 0, temporary, target, mode};
    if (file == nullptr) {
        errno = ENOMEM;
        discardTemporary(descriptor, temporary);
    }
    return file;
}

// Puts a created file in its target's place: its bytes and mode on disk first, then one rename, so the
// target is at every moment the old file or the whole new one; then the folder's new entry on disk.
MMRESULT replaceTarget(const MmioFile *file)
{
    if (fchmod(file->descriptor, file->targetMode) != 0 || fsync(file->descriptor) != 0) {
        discardTemporary(file->descriptor, file->temporary);
        return MMIOERR_CANNOTWRITE;
    }
    if (close(file->descriptor) != 0 || rename(file->temporary.c_str(), file->target.c_str()) != 0) {
        discardTemporary(-1, file->temporary);
        return MMIOERR_CANNOTWRITE;
    }
    int folder = open(folderOf(file->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = folder >= 0 && fsync(folder) == 0;
    if (folder >= 0)
        close(folder);
    return synced ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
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
    if ((openFlags & MMIO_CREATE) != 0)
        return mode == O_RDONLY ? nullptr : createReplacement(fileName, mode == O_RDWR);
    // Non-blocking so that a FIFO in the file's place does not hang the open; it is refused below, and on a
    // regular file the flag changes nothing. MMIO_ALLOCBUF needs nothing here: every read goes to the file.
    int descriptor = open(fileName, mode | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    auto *file = new (std::nothrow) MmioFile{descriptor, mode != O_WRONLY, mode != O_RDONLY, 0, {}, {}, 0};
    if (file == nullptr)
        close(descriptor);
    return file;
}

MMRESULT mmioClose(HMMIO file, UINT flags)
{
    if (file == nullptr)
        return MMSYSERR_INVALHANDLE;
    MMRESULT result = MMSYSERR_NOERROR;
    if (file->temporary.empty()) {
        result = close(file->descriptor) == 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
    } else if ((flags & MMIO_DISCARDNEW) != 0) {
        discardTemporary(file->descriptor, file->temporary);
    } else {
        result = replaceTarget(file);
    }
    delete file;
    return result;
}

bool mmioFileLength(HMMIO file, std::uint64_t *length)
{
    struct stat status;
    if (file == nullptr || fstat(file->descriptor, &status) != 0)
        return false;
    *length = std::uint64_t(status.st_size);
    return true;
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
    if (dataOffset > largestOffset) {
        errno = EFBIG;
        return MMIOERR_CANNOTWRITE;
    }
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
    if (size > UINT32_MAX) {
        errno = EFBIG;
        return MMIOERR_CANNOTWRITE;
    }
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

// Movable memory blocks: int handles naming heap blocks, with a lock count, resizing that keeps the
// contents, and zero-filling on request.
#include "platform/waveaudio.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
    unsigned char *bytes;  // never null: a block of 0 bytes still owns one byte, so locking it succeeds
    std::size_t size;
    unsigned lockCount;
};

std::mutex blocksMutex;
std::unordered_map<HGLOBAL, Block> blocks;
HGLOBAL lastHandle = 0;

// Handles count up and wrap within the positive ints, skipping live ones, so a freed handle's number comes
// back only after about two billion allocations and a stale handle rarely names a new block.
HGLOBAL nextHandle()
{
    do
        lastHandle = lastHandle == INT_MAX ? 1 : lastHandle + 1;
    while (blocks.count(lastHandle) != 0);
    return lastHandle;
}

std::size_t storageBytes(std::size_t bytes) { return bytes == 0 ? 1 : bytes; }

Block *findBlock(HGLOBAL handle)
{
    auto found = blocks.find(handle);
    return found == blocks.end() ? nullptr : &found->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    void *storage = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(storageBytes(bytes), 1)
                                                 : std::malloc(storageBytes(bytes));
    if (storage == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(blocksMutex);
    HGLOBAL handle = nextHandle();
    blocks.emplace(handle, Block{static_cast<unsigned char *>(storage), bytes, 0});
    return handle;
}

void *GlobalLock(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    Block *found = findBlock(block);
    if (found == nullptr)
        return nullptr;
    ++found->lockCount;
    return found->bytes;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    Block *found = findBlock(block);
    if (found == nullptr || found->lockCount == 0)
        return 0;
    --found->lockCount;
    return found->lockCount != 0;
}

// A locked block is not resized: its holder's pointer would dangle.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags)
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    Block *found = findBlock(block);
    if (found == nullptr || found->lockCount != 0)
        return 0;
    void *storage = std::realloc(found->bytes, storageBytes(bytes));
    if (storage == nullptr)
        return 0;
    found->bytes = static_cast<unsigned char *>(storage);
    if ((flags & GMEM_ZEROINIT) != 0 && bytes > found->size)
        std::memset(found->bytes + found->size, 0, bytes - found->size);
    found->size = bytes;
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    auto found = blocks.find(block);
    if (found == blocks.end())
        return block;
    std::free(found->second.bytes);
    blocks.erase(found);
    return 0;
}

std::size_t GlobalSize(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    Block *found = findBlock(block);
    return found == nullptr ? 0 : found->size;
}

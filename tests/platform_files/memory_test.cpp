// Tests of the movable memory blocks: handles, locking, resizing, zero-filling and release.
#include "platform/waveaudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

// An impossible request must come back as a failed allocation, also under AddressSanitizer or
// ThreadSanitizer, which would otherwise stop the process instead of letting the allocator fail.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
// The sanitizer runtime looks this function up by its unmangled name at startup. Nothing here
// calls it, so "used" keeps it from being dropped and default visibility lets the runtime find it.
extern "C" __attribute__((visibility("default"), used)) const char *__tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

// Flags for an ordinary block. A test that wants zeroed memory adds GMEM_ZEROINIT to these.
constexpr UINT libraryFlags = GMEM_MOVEABLE | GMEM_DDESHARE;
// Half the address range is more than any allocator can give, yet leaves room for code that adds a
// small header to the size without wrapping round to a small number.
constexpr std::size_t impossibleBytes = SIZE_MAX / 2;

// Allocates a block of the given size and locks it; the block is released at the end of the scope.
struct LockedBlock {
    // Must stay declared before bytes: members are initialised in declaration order, and the
    // initialiser of bytes locks this handle.
    HGLOBAL handle;
    unsigned char *bytes;
    explicit LockedBlock(std::size_t size, UINT flags = libraryFlags)
        : handle(GlobalAlloc(flags, size)), bytes(static_cast<unsigned char *>(GlobalLock(handle)))
    {
    }
    // Frees without unlocking first, so most blocks held this way are still locked when they are
    // released.
    ~LockedBlock() { GlobalFree(handle); }
};

// Writes 3, 10, 17 and so on modulo 256. As 7 is odd, the values repeat only after 256 bytes, so
// contents shifted by a few bytes do not pass hasPattern.
void fillPattern(unsigned char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
}

// A count of 0 gives true without touching the pointer, which the resize cases from or to 0 bytes
// rely on.
bool hasPattern(const unsigned char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] != static_cast<unsigned char>(i * 7 + 3))
            return false;
    return true;
}

TEST(MovableMemory, LiveHandlesArePositiveAndDistinct)
{
    std::vector<HGLOBAL> handles;
    std::set<HGLOBAL> distinct;
    // The index doubles as the size, so sizes 0 to 499 are covered, the empty block included. All
    // blocks stay allocated until the set is checked, because only live handles have to differ.
    for (std::size_t i = 0; i < 500; ++i) {
        HGLOBAL handle = GlobalAlloc(libraryFlags, i);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(GlobalSize(handle), i);
        handles.push_back(handle);
        distinct.insert(handle);
    }
    EXPECT_EQ(distinct.size(), handles.size());
    for (HGLOBAL handle : handles)
        EXPECT_EQ(GlobalFree(handle), 0);
}

TEST(MovableMemory, FreedHandleIsNotHandedOutAgainAtOnce)
{
    HGLOBAL first = GlobalAlloc(libraryFlags, 32);
    ASSERT_NE(first, 0);
    ASSERT_EQ(GlobalFree(first), 0);
    std::vector<HGLOBAL> later;
    // The blocks are the same size as the freed one and are all kept, so a table that recycles its
    // latest free slot would return the old handle within this loop.
    for (int i = 0; i < 100; ++i)
        later.push_back(GlobalAlloc(libraryFlags, 32));
    for (HGLOBAL handle : later) {
        EXPECT_NE(handle, first);
        GlobalFree(handle);
    }
}

TEST(MovableMemory, EmptyBlockIsValidAndLockable)
{
    LockedBlock block(0);
    // Zero is the failure value of GlobalAlloc, so an empty block needs a real handle and a
    // non-null address to be told apart from a failed allocation.
    ASSERT_NE(block.handle, 0);
    EXPECT_NE(block.bytes, nullptr);
    EXPECT_EQ(GlobalSize(block.handle), 0u);
}

TEST(MovableMemory, BytesWrittenWhileLockedAreSeenAtTheNextLock)
{
    LockedBlock block(300);
    ASSERT_NE(block.bytes, nullptr);
    fillPattern(block.bytes, 300);
    GlobalUnlock(block.handle);
    // The contents are checked through the new pointer, since an unlocked block may have moved.
    // The first lock was taken by the LockedBlock constructor.
    auto *again = static_cast<unsigned char *>(GlobalLock(block.handle));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(hasPattern(again, 300));
    GlobalUnlock(block.handle);
}

TEST(MovableMemory, LockCountDecidesWhenTheBlockIsUnlocked)
{
    HGLOBAL handle = GlobalAlloc(libraryFlags, 16);
    ASSERT_NE(GlobalLock(handle), nullptr);
    ASSERT_NE(GlobalLock(handle), nullptr);
    // The result tells whether locks remain: the count goes from 2 to 1 here, giving non-zero, and
    // from 1 to 0 on the next line, giving zero.
    EXPECT_NE(GlobalUnlock(handle), 0);  // still locked once
    EXPECT_EQ(GlobalUnlock(handle), 0);  // now unlocked
    EXPECT_EQ(GlobalUnlock(handle), 0);  // was not locked
    EXPECT_EQ(GlobalFree(handle), 0);
}

TEST(MovableMemory, ZeroInitFillsWithZeros)
{
    // Both blocks share this size to make it likely that the second gets the memory the first one
    // dirtied. Fresh pages from the system are zero anyway and would prove nothing.
    const std::size_t size = 64 * 1024;
    {  // leave non-zero bytes behind in memory the next block may reuse
        LockedBlock used(size);
        std::memset(used.bytes, 0xA5, size);
    }
    LockedBlock block(size, libraryFlags | GMEM_ZEROINIT);
    ASSERT_NE(block.bytes, nullptr);
    std::vector<unsigned char> zeros(size, 0);
    EXPECT_EQ(std::memcmp(block.bytes, zeros.data(), size), 0);
}

struct ResizeCase {
    std::size_t from;
    std::size_t to;
};

// Test names carry the case, so ctest lists it instead of the case's bytes.
void PrintTo(const ResizeCase &value, std::ostream *out) { *out << value.from << " to " << value.to << " bytes"; }

class MovableMemoryResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(MovableMemoryResize, KeepsContentsUpToTheSmallerSize)
{
    const ResizeCase sizes = GetParam();
    HGLOBAL handle = GlobalAlloc(libraryFlags, sizes.from);
    fillPattern(static_cast<unsigned char *>(GlobalLock(handle)), sizes.from);
    // The block has to be unlocked before the resize, because GlobalReAlloc refuses a locked one,
    // as LockedBlockIsNotResized checks.
    GlobalUnlock(handle);

    HGLOBAL resized = GlobalReAlloc(handle, sizes.to, 0);
    // The handle must survive the resize even if the bytes move, so whoever stored it need not be
    // told.
    ASSERT_EQ(resized, handle);
    EXPECT_EQ(GlobalSize(handle), sizes.to);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(handle));
    ASSERT_NE(bytes, nullptr);
    // For 200 to 4096 and for 4096 to 200 this compares 200 bytes. With 0 on either side it
    // compares none, and only the size and the lock count.
    EXPECT_TRUE(hasPattern(bytes, std::min(sizes.from, sizes.to)));
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalFree(handle), 0);
}

// Growing, shrinking, growing from empty, shrinking to empty, and growing from one byte to 1 MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, MovableMemoryResize,
                         ::testing::Values(ResizeCase{200, 4096}, ResizeCase{4096, 200}, ResizeCase{0, 100},
                                           ResizeCase{100, 0}, ResizeCase{1, 1 << 20}));

TEST(MovableMemory, ZeroInitOnGrowthZerosOnlyTheNewBytes)
{
    HGLOBAL handle = GlobalAlloc(libraryFlags, 100);
    fillPattern(static_cast<unsigned char *>(GlobalLock(handle)), 100);
    GlobalUnlock(handle);
    ASSERT_EQ(GlobalReAlloc(handle, 5000, GMEM_ZEROINIT), handle);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(handle));
    EXPECT_TRUE(hasPattern(bytes, 100));
    // 5000 bytes less the 100 that were there before leaves 4900 new ones.
    std::vector<unsigned char> zeros(4900, 0);
    EXPECT_EQ(std::memcmp(bytes + 100, zeros.data(), zeros.size()), 0);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

TEST(MovableMemory, LockedBlockIsNotResized)
{
    LockedBlock block(128);
    fillPattern(block.bytes, 128);
    EXPECT_EQ(GlobalReAlloc(block.handle, 4096, 0), 0);
    EXPECT_EQ(GlobalSize(block.handle), 128u);
    EXPECT_TRUE(hasPattern(block.bytes, 128));
    // A second lock must give the same address, which shows that the refused resize moved nothing.
    // It raises the lock count, so the next line takes it back.
    EXPECT_EQ(GlobalLock(block.handle), block.bytes);
    GlobalUnlock(block.handle);
}

TEST(MovableMemory, ImpossibleSizesFailAndLeaveTheBlockAsItWas)
{
    EXPECT_EQ(GlobalAlloc(libraryFlags, impossibleBytes), 0);
    EXPECT_EQ(GlobalAlloc(libraryFlags | GMEM_ZEROINIT, impossibleBytes), 0);

    HGLOBAL handle = GlobalAlloc(libraryFlags, 64);
    fillPattern(static_cast<unsigned char *>(GlobalLock(handle)), 64);
    GlobalUnlock(handle);
    // Failure returns 0, but the old handle stays valid and still has to be freed by its holder.
    EXPECT_EQ(GlobalReAlloc(handle, impossibleBytes, 0), 0);
    EXPECT_EQ(GlobalSize(handle), 64u);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(handle));
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(hasPattern(bytes, 64));
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalFree(handle), 0);
}

TEST(MovableMemory, UnknownAndFreedHandlesAreRefused)
{
    HGLOBAL handle = GlobalAlloc(libraryFlags, 8);
    ASSERT_EQ(GlobalFree(handle), 0);
    // A freed handle, the null handle, a negative one and a large one that was never handed out
    // must all be refused alike.
    for (HGLOBAL stale : {handle, 0, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(stale);
        // GlobalFree reports failure by returning the handle it was given and success by returning
        // 0. For the null handle the two look the same.
        EXPECT_EQ(GlobalFree(stale), stale);
        EXPECT_EQ(GlobalLock(stale), nullptr);
        EXPECT_EQ(GlobalUnlock(stale), 0);
        EXPECT_EQ(GlobalReAlloc(stale, 16, 0), 0);
        EXPECT_EQ(GlobalSize(stale), 0u);
    }
}

TEST(MovableMemory, ThreadsAllocatingTogetherGetDistinctHandles)
{
    constexpr int threadCount = 8;
    constexpr int blocksPerThread = 2000;
    // Sized before the threads start and never resized, so each thread appends only to its own
    // inner vector and no lock is needed.
    std::vector<std::vector<HGLOBAL>> handles(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&handles, t] {
            for (int i = 0; i < blocksPerThread; ++i) {
                HGLOBAL handle = GlobalAlloc(libraryFlags, 16);
                auto *bytes = static_cast<unsigned char *>(GlobalLock(handle));
                if (bytes != nullptr)
                    bytes[0] = static_cast<unsigned char>(t);
                GlobalUnlock(handle);
                // Even rounds free their block and odd ones keep it, so each thread ends with 1000
                // live handles.
                if (i % 2 == 0)
                    GlobalFree(handle);  // churn beside the blocks kept
                else
                    handles[t].push_back(handle);
            }
        });
    for (std::thread &thread : threads)
        thread.join();

    std::set<HGLOBAL> distinct;
    for (int t = 0; t < threadCount; ++t)
        for (HGLOBAL handle : handles[t]) {
            EXPECT_GT(handle, 0);
            distinct.insert(handle);
            auto *bytes = static_cast<unsigned char *>(GlobalLock(handle));
            ASSERT_NE(bytes, nullptr);
            // The first byte still holds the number of the thread that wrote it, so no two threads
            // were given the same memory.
            EXPECT_EQ(bytes[0], t);
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    // 8 threads times 2000 blocks, half of them kept, makes 8000 handles. A handle given out twice
    // would shrink the set.
    EXPECT_EQ(distinct.size(), std::size_t(threadCount) * blocksPerThread / 2);
}

}  // namespace

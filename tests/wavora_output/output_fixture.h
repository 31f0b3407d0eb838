// What the output tests share: a library brought back to its closed state around every test, a private
// temporary folder, and recording what the loopback input hears.
#pragma once

#include "wavora_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { resetLibrary(); }
    void TearDown() override
    {
        mmStopSound();
        resetLibrary();
        if (!tempDir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(tempDir_, ignored);
        }
    }

    static void resetLibrary()
    {
        woStopWaveform(2, ghWaveOutHdr);
        woInitBlaster();
        wiInitBlaster();
    }

    // A file name inside a folder of this test's own.
    std::string tempPath(const std::string &name)
    {
        if (tempDir_.empty()) {
            const char *base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/wavora-output-XXXXXX";
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (mkdtemp(buffer.data()) == nullptr)
                ADD_FAILURE() << "no temporary folder";
            tempDir_ = buffer.data();
        }
        return tempDir_ + "/" + name;
    }

    // Records one block of frames on the open input and returns its raw bytes.
    static std::vector<unsigned char> recordRaw(int frames)
    {
        std::vector<short> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
        int recorded = 0;
        EXPECT_EQ(wiRecord(frames, &recorded, left.data(), right.data()), 0);
        EXPECT_EQ(recorded, frames);
        return std::vector<unsigned char>(glpRawDataInBuffer, glpRawDataInBuffer + gdwBytesRecorded);
    }

    // Records frames on the open input in the background while `during` runs, and returns the raw bytes.
    static std::vector<unsigned char> recordWhile(int frames, const std::function<void()> &during)
    {
        int task = startRecording(frames);
        during();
        waitUntil([&] {
            int recorded = 0;
            short done = 0;
            return wiCheck(task, &recorded, &done) != 0 || done == 1;
        });
        std::vector<unsigned char> bytes(glpRawDataInBuffer, glpRawDataInBuffer + gdwBytesRecorded);
        EXPECT_EQ(wiClear(task), 0);
        return bytes;
    }

    // Starts a block of frames on the open input and returns once the input is taking frames, so that
    // everything played from then on is heard.
    static int startRecording(int frames)
    {
        int task = 0;
        EXPECT_EQ(wiStart(frames, &task), 0);
        waitUntil([&] {
            int recorded = 0;
            short done = 0;
            return wiCheck(task, &recorded, &done) != 0 || recorded > 0;
        });
        return task;
    }

    // Polls until the condition holds; a test fails rather than hangs when it never does.
    static void waitUntil(const std::function<bool()> &condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "waited 20 s in vain";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Waits until the current output block is marked done.
    static void waitForOutputDone(int task)
    {
        waitUntil([&] {
            int position = 0;
            short done = 0;
            return woCheck(task, &position, &done) != 0 || done == 1;
        });
    }

private:
    std::string tempDir_;
};

// The loopback input trails its outputs by up to one step of the cable's clock (10 ms), so a check of what
// the input has heard "by now" allows this many frames at 44100 frames per second.
constexpr int kCableStepFrames = 882;

// Writes a plain PCM WAV file, as any recorder would, without going through the library.
inline void writePcmWav(const std::string &path, int channels, int rate, int bits,
                        const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> b;
    auto text = [&](const char *four) { b.insert(b.end(), four, four + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((unsigned char)(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back((unsigned char)(v & 0xFF));
        b.push_back((unsigned char)(v >> 8));
    };
    const std::uint16_t align = std::uint16_t(channels * bits / 8);
    text("RIFF");
    u32(std::uint32_t(36 + data.size() + (data.size() & 1)));
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(std::uint16_t(channels));
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate) * align);
    u16(align);
    u16(std::uint16_t(bits));
    text("data");
    u32(std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

// True when needle occurs in haystack as one run of bytes.
inline bool containsRun(const std::vector<unsigned char> &haystack, const std::vector<unsigned char> &needle)
{
    if (needle.size() > haystack.size())
        return false;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + std::ptrdiff_t(start)))
            return true;
    }
    return false;
}

// True when block is a rotation of period: block[i] = period[(shift + i) mod size] for one shift.
inline bool isRotationOf(const std::vector<unsigned char> &block, const std::vector<unsigned char> &period,
                         std::size_t frameBytes)
{
    if (block.size() != period.size() || period.empty())
        return false;
    for (std::size_t shift = 0; shift < period.size(); shift += frameBytes) {
        bool same = true;
        for (std::size_t i = 0; i < block.size() && same; ++i)
            same = block[i] == period[(shift + i) % period.size()];
        if (same)
            return true;
    }
    return false;
}

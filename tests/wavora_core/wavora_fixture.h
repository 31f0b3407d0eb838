// Test helpers for Wavora on the loopback cable: a fixture that brings both sides back to the closed state
// and the output volume back to full around every test, and a pattern played on the cable through the platform, so recordings have known bytes.
#pragma once

#include "platform/wave_stream.h"
#include "wavora_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

class WavoraTest : public ::testing::Test {
protected:
    void SetUp() override { resetBothSides(); }
    void TearDown() override { resetBothSides(); }
    static void resetBothSides()
    {
        EXPECT_EQ(wiInitBlaster(), 0);
        EXPECT_EQ(woInitBlaster(), 0);
        // The volume is the process's, as a mixer's is the machine's: it outlives the device it was set on.
        waveSetOutputVolume(0xFFFFFFFFu);
    }
};

// Loops one block of raw frames on a loopback output of its own until destroyed.
class LoopedPattern {
public:
    LoopedPattern(const std::vector<unsigned char> &frames, int channels, int rate, int bits)
        : bytes_(frames)
    {
        WAVEFORMATEX format = wavoraPcmFormat(channels, rate, bits);
        EXPECT_EQ(waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), 0u);
        header_.lpData = reinterpret_cast<char *>(bytes_.data());
        header_.dwBufferLength = DWORD(bytes_.size());
        header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header_.dwLoops = 0xFFFFFFFFu;
        EXPECT_EQ(waveOutPrepareHeader(device_, &header_, sizeof header_), 0u);
        EXPECT_EQ(waveOutWrite(device_, &header_, sizeof header_), 0u);
    }
    ~LoopedPattern()
    {
        EXPECT_EQ(waveOutReset(device_), 0u);
        EXPECT_EQ(waveOutUnprepareHeader(device_, &header_, sizeof header_), 0u);
        EXPECT_EQ(waveOutClose(device_), 0u);
    }
    LoopedPattern(const LoopedPattern &) = delete;
    LoopedPattern &operator=(const LoopedPattern &) = delete;

private:
    std::vector<unsigned char> bytes_;
    HWAVEOUT device_ = nullptr;
    WAVEHDR header_{};
};

// Polls an input block with wiCheck until done; false if it is not done within five seconds.
inline bool waitForInputBlock(int task, int *framesRecorded)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        short done = 0;
        if (wiCheck(task, framesRecorded, &done) != 0)
            return false;
        if (done == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

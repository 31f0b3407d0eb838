// What the sound-server tests share: the private PipeWire each test program starts (skipped, with the
// reason, where it cannot run), and the frame counter they play and check: every frame carries the next
// count of 65536 (at 8 bits the low byte on the left and the high byte on the right; at 16 bits the count
// less 32768 on both), so a recording shows each frame lost or repeated.
#pragma once

#include "Wavora.h"
#include "pipewire_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace soundserver {

constexpr int kCounterFrames = 65536;
constexpr int kBlockFrames = 2048;

// The rig of this test program, started by the first test that asks for it and kept for the others.
inline PipeWireRig *rig(std::string *error)
{
    static std::unique_ptr<PipeWireRig> started;
    static std::string failure;
    if (!started && failure.empty()) {
        auto made = std::make_unique<PipeWireRig>();
        if (made->start(&failure)) started = std::move(made);
    }
    *error = failure;
    return started.get();
}

// Skips the test, saying why, where the rig's programs are missing; fails it when they are there but the
// server does not come up.
#define REQUIRE_SOUND_SERVER()                                                                           \
    do {                                                                                                 \
        const std::string missing = PipeWireRig::missing();                                              \
        if (!missing.empty()) GTEST_SKIP() << "no private PipeWire on this machine: " << missing;        \
        std::string rigError;                                                                            \
        ASSERT_NE(soundserver::rig(&rigError), nullptr) << "the private PipeWire did not start: " << rigError; \
    } while (0)

// The count a recorded frame carries.
inline int countOf(int bits, short left, short right)
{
    if (bits == 8) return (left + 128) | ((right + 128) << 8);
    return (left + 32768) & 0xFFFF;
}

inline int countsApart(int from, int to) { return ((to - from) % kCounterFrames + kCounterFrames) % kCounterFrames; }

// The counter's two channels, as woStart takes them at `bits`.
inline void counterChannels(int bits, std::vector<short> *left, std::vector<short> *right)
{
    left->resize(kCounterFrames);
    right->resize(kCounterFrames);
    for (int i = 0; i < kCounterFrames; ++i) {
        (*left)[i] = short(bits == 8 ? (i & 0xFF) - 128 : i - 32768);
        (*right)[i] = short(bits == 8 ? (i >> 8) - 128 : i - 32768);
    }
}

// Opens the output at `bits` and loops the counter on it; 0 or the first failing status.
inline int playCounter(int bits, int *task)
{
    std::vector<short> left, right;
    counterChannels(bits, &left, &right);
    if (int status = woOpen(2, 44100, bits)) return status;
    return woStart(kCounterFrames, -1, left.data(), right.data(), task);
}

// Follows the counter through the blocks of a recording. Silence comes first (the server's and the
// output's own); the counter is live from the first three frames that count up. From then on each frame
// must be the next count, and the first frame of a block must come as many counts after the previous
// block's last as the frames the recording says it dropped between them. (A server that stalls plays
// silence while it catches up, and may skip some of what was played: breaks, but no drop the recording
// could have told. So a told drop is wrong only where fewer frames are missing than it says.)
class CounterFollower {
public:
    explicit CounterFollower(int bits) : bits_(bits) {}

    void block(const short *left, const short *right, int frames, int dropped)
    {
        int i = 0;
        if (!live_) {
            for (; i + 2 < frames; ++i) {
                const int c = countOf(bits_, left[i], right[i]);
                if (countsApart(c, countOf(bits_, left[i + 1], right[i + 1])) == 1 &&
                    countsApart(c, countOf(bits_, left[i + 2], right[i + 2])) == 2)
                    break;
            }
            if (i + 2 >= frames) return;
            live_ = true;
            last_ = countOf(bits_, left[i], right[i]) - 1;
            dropped = 0;
        }
        for (; i < frames; ++i) {
            const int count = countOf(bits_, left[i], right[i]);
            const int expected = 1 + (i == 0 ? dropped : 0);
            const int apart = countsApart(last_, count);
            if (apart != expected % kCounterFrames) {
                ++breaks_;
                const int silence = countOf(bits_, 0, 0);
                if (i == 0 && dropped > 0 && last_ != silence && count != silence &&
                    apart < expected % kCounterFrames) {
                    ++wrongDrops_;
                    wrongDrop_ = std::to_string(dropped) + " said to be dropped where " + std::to_string(apart - 1) +
                                 " are missing";
                }
            }
            last_ = count;
            ++followed_;
        }
        droppedReported_ += dropped;
    }

    bool live() const { return live_; }
    long followed() const { return followed_; }          // frames checked since the counter went live
    int breaks() const { return breaks_; }               // frames that did not come as counted
    long droppedReported() const { return droppedReported_; }
    // Blocks whose reported drop the counter belies (between two frames of the counter, not of silence,
    // fewer frames missing than told), and the first of them.
    int wrongDrops() const { return wrongDrops_; }
    const std::string &wrongDrop() const { return wrongDrop_; }

private:
    int bits_;
    bool live_ = false;
    int last_ = 0;
    long followed_ = 0;
    int breaks_ = 0;
    long droppedReported_ = 0;
    int wrongDrops_ = 0;
    std::string wrongDrop_;
};

}  // namespace soundserver

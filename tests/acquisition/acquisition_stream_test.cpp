// The acquisition both instruments share, on their real panels (headless), hearing a frame counter through
// the loopback cable (every frame played is the next count): a tick never waits for the device, the blocks
// taken follow one another frame by frame with the previous one kept, whichever instrument takes them, and
// the analyser stays live once the oscilloscope is closed; each shown display draws every block once.
#include "acquisition_support.h"

#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "uitest.h"
#include "ui_driver.h"
#include "Wavora.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace acquisition;

constexpr int counterFrames = 65536;

// The count a frame carries: the left sample holds its low byte, the right sample its high byte.
int countOf(short left, short right)
{
    return (left + 128) | ((right + 128) << 8);
}

int scaledToRaw(double scaled)
{
    return static_cast<int>(std::lround(scaled * 127.0));
}

int countsApart(int from, int to)
{
    return ((to - from) % counterFrames + counterFrames) % counterFrames;
}

class SharedAcquisition : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        oscilloscopePanel();
        analyserPanel();
        mainPanel();
    }

    void SetUp() override
    {
        ASSERT_GT(osciloscop, 0);
        ASSERT_GT(analizor, 0);
        stopSignal();
        blocAchizContiguu = 0;  // what the last case's blocks left
        std::vector<short> low(counterFrames), high(counterFrames);
        for (int i = 0; i < counterFrames; i++) {
            low[static_cast<size_t>(i)] = static_cast<short>((i & 0xFF) - 128);
            high[static_cast<size_t>(i)] = static_cast<short>((i >> 8) - 128);
        }
        ASSERT_EQ(woOpen(2, 44100, 8), 0);
        ASSERT_EQ(woStart(counterFrames, -1, low.data(), high.data(), &counterTask_), 0);
    }

    void TearDown() override
    {
        HidePanel(osciloscop);
        HidePanel(analizor);
        woClear(counterTask_);
        woClose();
        wiClose();
        achizitieEnable = 0;
    }

    // Serves events until `count` further blocks have been taken, checking each as it comes: its frames
    // count on one by one, and when it follows the one before, the previous-block buffers hold that block
    // and the counts go on across the two. Returns how many of them followed the one before.
    static int checkBlocks(int count)
    {
        int contiguous = 0;
        std::vector<int> previous;
        for (int taken = 0; taken < count; taken++) {
            const int before = numarBlocuriAchizitionate;
            EXPECT_TRUE(uitest::waitUntil([before] { return numarBlocuriAchizitionate != before; }, 5000));
            const bool oneBlock = numarBlocuriAchizitionate == before + 1;
            std::vector<int> counts(LUNGIME_BLOC);
            for (int i = 0; i < LUNGIME_BLOC; i++) {
                counts[static_cast<size_t>(i)] = countOf(bufferAchizBinCanal1[i], bufferAchizBinCanal2[i]);
                EXPECT_EQ(scaledToRaw(bufferAchizCanal1[i]), bufferAchizBinCanal1[i]);
                if (i > 0 && countsApart(counts[static_cast<size_t>(i) - 1], counts[static_cast<size_t>(i)]) != 1) {
                    ADD_FAILURE() << "block " << taken << ", frame " << i << " does not follow the frame before";
                    return contiguous;
                }
            }
            if (blocAchizContiguu == 1) {
                contiguous++;
                const int last = countOf(static_cast<short>(scaledToRaw(bufferAchizAnteriorCanal1[LUNGIME_BLOC - 1])),
                                         static_cast<short>(scaledToRaw(bufferAchizAnteriorCanal2[LUNGIME_BLOC - 1])));
                EXPECT_EQ(countsApart(last, counts[0]), 1) << "block " << taken << " follows the previous block";
                if (oneBlock && !previous.empty()) {
                    EXPECT_EQ(last, previous.back()) << "the previous-block buffers hold the block before";
                }
            }
            previous = oneBlock ? counts : std::vector<int>();
        }
        return contiguous;
    }

    static void showBoth()
    {
        DisplayPanel(analizor);
        DisplayPanel(osciloscop);
        panelAnalizorIsHided = 0;
        panelOsciloscopIsHided = 0;
    }

private:
    int counterTask_ = 0;
};

TEST_F(SharedAcquisition, ATickTakesABlockOnlyWhenOneIsReadyAndNeverWaits)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    markRawBuffer();
    const int before = numarBlocuriAchizitionate;
    // The first tick starts the recording: no block can be ready yet, and none is waited for.
    EXPECT_EQ(AchizitioneazaBloc(), 0);
    EXPECT_FALSE(recordedSinceMark());
    EXPECT_EQ(numarBlocuriAchizitionate, before);
    EXPECT_TRUE(uitest::waitUntil([] { return AchizitioneazaBloc() == 1; }, 5000));
    EXPECT_TRUE(recordedSinceMark());
    EXPECT_EQ(blocAchizContiguu, 0) << "the first block of a recording follows no block held";
    EXPECT_TRUE(uitest::waitUntil([] { return AchizitioneazaBloc() == 1; }, 5000));
    EXPECT_EQ(blocAchizContiguu, 1);
}

TEST_F(SharedAcquisition, OscilloscopeBlocksFollowOneAnotherFrameByFrame)
{
    DisplayPanel(osciloscop);
    panelOsciloscopIsHided = 0;
    ASSERT_TRUE(uitest::waitUntil([] { return blocAchizContiguu == 1; }, 5000));
    EXPECT_EQ(checkBlocks(40), 40) << "about 2 s of signal with no frame lost";
}

TEST_F(SharedAcquisition, BothInstrumentsTakeFromTheOneRecordingWithoutAGap)
{
    showBoth();
    ASSERT_TRUE(uitest::waitUntil([] { return blocAchizContiguu == 1; }, 5000));
    EXPECT_EQ(checkBlocks(40), 40);
    EXPECT_EQ(achizitieEnable, 1);
}

// Both shown, each display draws every block once, as it is taken: none twice, none skipped; and nothing
// between blocks (the display timers tick only when blocks stop coming).
TEST_F(SharedAcquisition, EachShownDisplayDrawsEveryBlockOnceAsItIsTaken)
{
    showBoth();
    ASSERT_TRUE(uitest::waitUntil([] { return blocAchizContiguu == 1; }, 5000));
    constexpr double mark = -1.0;  // what no drawing leaves: each sets a frequency and a power >= 0
    frecventaAchizCanal1 = mark;
    bufferAchizSpectruCanal1[0] = mark;
    const int first = numarBlocuriAchizitionate;
    std::vector<int> oscilloscopeDrew, analyserDrew;
    EXPECT_TRUE(uitest::waitUntil(
        [&] {
            if (frecventaAchizCanal1 != mark)
                oscilloscopeDrew.push_back(numarBlocuriAchizitionate);
            if (bufferAchizSpectruCanal1[0] != mark)
                analyserDrew.push_back(numarBlocuriAchizitionate);
            frecventaAchizCanal1 = mark;
            bufferAchizSpectruCanal1[0] = mark;
            return numarBlocuriAchizitionate >= first + 30;
        },
        5000));
    std::vector<int> taken;
    for (int block = first + 1; block <= numarBlocuriAchizitionate; block++)
        taken.push_back(block);
    EXPECT_EQ(oscilloscopeDrew, taken);
    EXPECT_EQ(analyserDrew, taken);
}

// Once the oscilloscope had acquired and was closed, the analyser showed the last block for good.
TEST_F(SharedAcquisition, TheAnalyserGoesOnAcquiringOnceTheOscilloscopeIsClosed)
{
    showBoth();
    ASSERT_TRUE(uitest::waitUntil([] { return achizitieEnable == 1; }, 5000));
    uitest::click(osciloscop, OSCILOSCOP_ON_OFF);
    EXPECT_EQ(panelOsciloscopIsHided, 1);
    EXPECT_EQ(achizitieEnable, 0) << "the oscilloscope no longer acquires";

    ASSERT_TRUE(uitest::waitUntil([] { return blocAchizContiguu == 1; }, 5000)) << "the analyser acquires";
    EXPECT_EQ(checkBlocks(10), 10);
    EXPECT_TRUE(awaitAnalyserDisplays(1));
}

}  // namespace

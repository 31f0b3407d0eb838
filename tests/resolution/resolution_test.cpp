// The main panel's resolution on the real panels (headless) and the loopback cable: every instrument panel
// shows the one chosen; choosing another while both acquisition instruments and the generator run reopens
// both directions in it, and they go on; a 16-bit frame counter comes through the oscilloscope's
// acquisition for a minute of sound without one frame lost.
#include "resolution_fixture.h"

#include "ma.h"
#include "mfmp.h"
#include "stare_dispozitive.h"

#include <cstdint>

namespace {

using namespace acquisition;
using namespace resolution;

struct ShownOn {
    const char *file;
    int *handle;
    int indicator;
};

const ShownOn everyInstrumentPanel[] = {
    {"osciloscop.uir", &osciloscop, OSCILOSCOP_REZOLUTIE}, {"analizor.uir", &analizor, ANALIZOR_REZOLUTIE},
    {"generator.uir", &generator, GENERATOR_REZOLUTIE},    {"MA.uir", &ma, MA_REZOLUTIE},
    {"MF_MP.uir", &mfmp, MFMP_REZOLUTIE}};

TEST_F(Resolution, EveryInstrumentPanelShowsTheResolutionChosen)
{
    for (const ShownOn &panel : everyInstrumentPanel) {
        if (*panel.handle <= 0)
            *panel.handle = LoadPanel(0, panel.file, 1);
        ASSERT_GT(*panel.handle, 0) << panel.file;
        DisplayPanel(*panel.handle);
    }
    for (int bits : {16, 8}) {
        chooseBits(bits);
        EXPECT_EQ(RezolutieAleasa().biti, bits);
        const std::string text = RezolutieDe(bits).text;
        for (const ShownOn &panel : everyInstrumentPanel)
            EXPECT_TRUE(uitest::waitUntil([&] { return labelText(*panel.handle, panel.indicator) == text; }))
                << panel.file << " shows " << labelText(*panel.handle, panel.indicator);
    }
    HidePanel(ma);
    HidePanel(mfmp);
}

TEST_F(Resolution, ChangingItWhileBothAcquisitionInstrumentsAndTheGeneratorRunReopensBothDirectionsInIt)
{
    show(osciloscop, panelOsciloscopIsHided);
    show(analizor, panelAnalizorIsHided);
    startGenerator();
    ASSERT_TRUE(uitest::waitUntil([] { return hearsGeneratorAt(8); })) << "8 bits at first";
    for (int bits : {16, 8, 16}) {
        chooseBits(bits);
        EXPECT_TRUE(uitest::waitUntil([bits] { return hearsGeneratorAt(bits); }))
            << "the input records and the output plays in " << bits << " bits";
        EXPECT_EQ(generationEnable, 1) << "the generator goes on";
        EXPECT_EQ(labelText(generator, GENERATOR_STARE), "Running");
        EXPECT_EQ(achizitieEnable, 1);
        EXPECT_TRUE(awaitOscilloscopeDisplays(1));
        EXPECT_TRUE(awaitAnalyserDisplays(1));
        EXPECT_EQ(MotivIntrare(), "") << "the input delivers";
    }
}

// Frame i of the loop carries i less 32768 on the left and its complement on the right: a count of 16
// bits, which no 8-bit path keeps.
constexpr int counterFrames = 65536;

int countOf(short left) { return left + 32768; }

TEST_F(Resolution, SixteenBitFrameCounterComesThroughTheOscilloscopeWithoutAGapForAMinuteOfSound)
{
    chooseBits(16);
    std::vector<short> left(counterFrames), right(counterFrames);
    for (int i = 0; i < counterFrames; i++) {
        left[i] = static_cast<short>(i - 32768);
        right[i] = static_cast<short>(~left[i]);
    }
    ASSERT_EQ(woOpen(2, 44100, 16), 0);
    int task = 0;
    ASSERT_EQ(woStart(counterFrames, -1, left.data(), right.data(), &task), 0);
    show(osciloscop, panelOsciloscopIsHided);
    ASSERT_TRUE(uitest::waitUntil([] { return blocAchizContiguu == 1; }));

    // Each block taken counts on frame by frame, follows the block before it with no frame lost, and starts
    // as many frames after the last block looked at as the blocks taken since hold.
    const std::int64_t minute = 60 * 44100;
    std::int64_t followed = 0;
    int lastBlock = numarBlocuriAchizitionate;
    int lastFirstCount = countOf(bufferAchizBinCanal1[0]);
    while (followed < minute) {
        ASSERT_TRUE(uitest::waitUntil([lastBlock] { return numarBlocuriAchizitionate != lastBlock; }));
        const int taken = numarBlocuriAchizitionate - lastBlock;
        ASSERT_EQ(RezolutieBlocAchizitionat().biti, 16);
        ASSERT_EQ(blocAchizContiguu, 1) << "no frame lost before block " << numarBlocuriAchizitionate;
        for (int i = 0; i < LUNGIME_BLOC; i++) {
            ASSERT_EQ(countOf(bufferAchizBinCanal1[i]), (countOf(bufferAchizBinCanal1[0]) + i) % counterFrames)
                << "frame " << i << " of block " << numarBlocuriAchizitionate;
            ASSERT_EQ(bufferAchizBinCanal2[i], static_cast<short>(~bufferAchizBinCanal1[i]));
            ASSERT_EQ(bufferAchizCanal1[i], bufferAchizBinCanal1[i] / 32767.0);
        }
        const int firstCount = countOf(bufferAchizBinCanal1[0]);
        ASSERT_EQ((firstCount - lastFirstCount - taken * LUNGIME_BLOC) % counterFrames, 0)
            << taken << " blocks taken since the last looked at";
        ASSERT_EQ(static_cast<int>(std::lround(bufferAchizAnteriorCanal1[LUNGIME_BLOC - 1] * 32767.0)) + 32768,
                  (firstCount + counterFrames - 1) % counterFrames)
            << "the previous block ends on the frame before";
        followed += static_cast<std::int64_t>(taken) * LUNGIME_BLOC;
        lastBlock = numarBlocuriAchizitionate;
        lastFirstCount = firstCount;
    }
    woClear(task);
    woClose();
}

}  // namespace

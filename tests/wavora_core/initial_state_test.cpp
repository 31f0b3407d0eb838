// Wavora's state as the library is loaded, before any call: both sides closed, holding nothing, and both
// formats 8-bit mono PCM at 8000 frames per second. Its own executable, so no other test runs first.
#include "wavora_state.h"

#include <gtest/gtest.h>

namespace {

void expectInitialFormat(const WAVEFORMATEX &f)
{
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.nAvgBytesPerSec, 8000u);
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.wBitsPerSample, 8);
    EXPECT_EQ(f.cbSize, 0);
}

TEST(InitialState, BothSidesClosedAndEmpty)
{
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_EQ(ghWaveInDevice, nullptr);
    EXPECT_EQ(ghWaveInRawData, 0);
    EXPECT_EQ(glpRawDataInBuffer, nullptr);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(glpWaveInHdr, nullptr);
    EXPECT_EQ(gdwBytesRecorded, 0u);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghWaveOutDevice, nullptr);
    EXPECT_EQ(ghWaveOutRawData, 0);
    EXPECT_EQ(ghWaveOutHdr, 0);
    EXPECT_EQ(gdwBytesToPlay, 0u);
    EXPECT_EQ(ghLeftData, 0);
    EXPECT_EQ(ghRightData, 0);
    expectInitialFormat(gWaveInFmtEx);
    expectInitialFormat(gWaveOutFmtEx);
}

}  // namespace

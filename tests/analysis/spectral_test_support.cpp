// Tone blocks and spectra for the spectral measurement tests.
#include "spectral_test_support.h"

#include "spectral_windows.h"
#include "spectrum.h"

#include <cmath>

namespace spectraltest {

// Tones are summed sample by sample into one zeroed block, which is then windowed and turned into
// its power spectrum in place.
std::vector<double> Tones(const std::vector<Tone> &tones)
{
    std::vector<double> block(BlockSize, 0.0);
    for (const Tone &tone : tones)
        for (int t = 0; t < BlockSize; t++)
            block[t] += tone.amplitude * std::sin(2 * Pi * tone.bin * t / BlockSize + tone.phase);
    return block;
}

std::vector<double> PowerSpectrum(std::vector<double> block, int window)
{
    // The window goes first, because Spectrum replaces the samples with powers.
    ApplyWindow(block.data(), BlockSize, window);
    Spectrum(block.data(), BlockSize);
    return block;
}

}  // namespace spectraltest

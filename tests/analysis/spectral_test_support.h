// Blocks of known tones and noise for the spectral measurement tests, and their windowed power spectra.
#pragma once

#include <vector>

namespace spectraltest {

constexpr int BlockSize = 2048;
constexpr double Pi = 3.141592653589793238462643383279502884;

struct Tone {
    double bin;  // frequency in bins (cycles per block)
    double amplitude;
    double phase;  // radians
};

// Sum of the tones over one block of BlockSize samples.
std::vector<double> Tones(const std::vector<Tone> &tones);
// The power spectrum (Spectrum) of the block windowed by `window`.
std::vector<double> PowerSpectrum(std::vector<double> block, int window);

}  // namespace spectraltest

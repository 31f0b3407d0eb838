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

// The analyser's FFT lengths, one block to 65536 points.
constexpr int FftLengths[] = {2048, 4096, 8192, 16384, 32768, 65536};

// Sum of the tones over one block of n samples (bins are cycles per n samples).
std::vector<double> Tones(const std::vector<Tone> &tones, int n = BlockSize);
// The power spectrum (Spectrum) of the block (of any power-of-two length) windowed by `window`.
std::vector<double> PowerSpectrum(std::vector<double> block, int window);

}  // namespace spectraltest

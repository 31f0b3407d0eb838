// Tone blocks and spectra for the spectral measurement tests.
#include "spectral_test_support.h"

#include "spectral_windows.h"
#include "spectrum.h"

#include <cmath>

namespace spectraltest {

// Tones add onto a zeroed block, so an empty list gives silence; bin 47 completes its periods
// within n samples, bin 46.44 does not.
std::vector<double> Tones(const std::vector<Tone> &tones, int n)
{
    std::vector<double> block(static_cast<size_t>(n), 0.0);
    for (const Tone &tone : tones)
        for (int t = 0; t < n; t++)
            block[t] += tone.amplitude * std::sin(2 * Pi * tone.bin * t / n + tone.phase);
    return block;
}

std::vector<double> PowerSpectrum(std::vector<double> block, int window)
{
    const int n = static_cast<int>(block.size());
    // Windowing and transform both work in place, on the by-value copy, so the caller's samples
    // stay intact for a later fit.
    ApplyWindow(block.data(), n, window);
    Spectrum(block.data(), n);
    return block;
}

}  // namespace spectraltest

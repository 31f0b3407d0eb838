// THD, THD+N, SNR, SINAD and ENOB from the bins of a power spectrum.
#include "distortion.h"

#include "spectral_peak.h"
#include "spectral_windows.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double LimitDb = 300;

double Decibels(double powerRatio)
{
    if (!(powerRatio > 0))
        return -LimitDb;
    return std::clamp(10 * std::log10(powerRatio), -LimitDb, LimitDb);
}

struct Lobe {
    double power;
    int bins;
};

// Sums the unclaimed bins within `half` of `centre` and claims them.
Lobe ClaimLobe(const double *power, std::vector<char> &claimed, int centre, int half)
{
    Lobe lobe{0, 0};
    const int bins = static_cast<int>(claimed.size());
    for (int k = std::max(0, centre - half); k <= std::min(bins - 1, centre + half); k++) {
        if (claimed[k])
            continue;
        claimed[k] = 1;
        lobe.power += power[k];
        lobe.bins++;
    }
    return lobe;
}

}  // namespace

int MeasureDistortion(const double *power, int bins, int window, int n, DistortionFigures *figures)
{
    if (bins < 2 || n < 1)
        return CountBelowOneErr;
    WindowFigures shape;
    if (const int status = GetWindowFigures(window, &shape))
        return status;
    // DC's lobe (DC is always centred on bin 0) is never the tone: the search starts past it.
    SpectralPeak peak;
    if (const int status = FindSpectralPeak(power, bins, std::min(shape.mainLobeBins + 1, bins - 1), window, n, &peak))
        return status;

    // A tone's bins reach as far as the window's leakage needs, but no more than half the way to the next
    // harmonic, so low tones and their harmonics keep bins of their own.
    const int half = std::min(shape.lobeBins, std::max(shape.mainLobeBins + 1, static_cast<int>(peak.bin / 2)));
    std::vector<char> claimed(static_cast<size_t>(bins), 0);
    const Lobe fundamental = ClaimLobe(power, claimed, peak.peakBin, half);
    std::vector<Lobe> harmonics;
    for (int h = 2; h <= HighestHarmonic && h * peak.bin < bins; h++)
        harmonics.push_back(ClaimLobe(power, claimed, static_cast<int>(std::lround(h * peak.bin)), half));
    ClaimLobe(power, claimed, 0, shape.mainLobeBins);

    double noise = 0;
    int noiseBins = 0;
    for (int k = 0; k < bins; k++) {
        if (!claimed[k]) {
            noise += power[k];
            noiseBins++;
        }
    }
    const double density = noiseBins > 0 ? noise / noiseBins : 0;
    double distortion = 0;
    for (const Lobe &lobe : harmonics) {
        distortion += std::max(0.0, lobe.power - density * lobe.bins);
        noise += density * lobe.bins;
    }
    noise += density * fundamental.bins;
    // The fundamental's power from its interpolated, scalloping-corrected peak: a tone's bins add up to
    // its centred peak bin times the window's noise bandwidth, however far its leakage reaches.
    const double tone = peak.centredPower * shape.noiseBandwidth;

    figures->fundamentalBin = peak.bin;
    figures->fundamentalCentredPower = peak.centredPower;
    figures->harmonics = static_cast<int>(harmonics.size());
    figures->thdRatio = tone > 0 ? std::sqrt(distortion / tone) : 0;
    figures->thdPercent = 100 * figures->thdRatio;
    figures->thdDb = Decibels(tone > 0 ? distortion / tone : 0);
    figures->thdPlusNRatio = tone > 0 ? std::sqrt((distortion + noise) / tone) : 0;
    figures->thdPlusNDb = Decibels(tone > 0 ? (distortion + noise) / tone : 0);
    figures->snrDb = noise > 0 ? Decibels(tone / noise) : (tone > 0 ? LimitDb : -LimitDb);
    figures->sinadDb = distortion + noise > 0 ? Decibels(tone / (distortion + noise)) : (tone > 0 ? LimitDb : -LimitDb);
    figures->enob = (figures->sinadDb - 1.76) / 6.02;
    figures->toneAboveNoise = power[peak.peakBin] > 0 && power[peak.peakBin] >= ToneAboveNoiseRatio * density;
    return 0;
}

// Times the primitives the instruments run on every 2048-sample block, and the same power spectrum
// computed with FFTW, so one run shows how far the table-free split-radix transform is from FFTW; and the
// analyser's harmonic fit beside the spectrum.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <vector>

#include "harmonic_fit.h"
#include "spectrum.h"
#include "statistics.h"
#include "synthesis.h"

namespace {

constexpr int BlockSize = 2048;
constexpr double Frequency = 1000.0 / 44100.0;

std::vector<double> TestBlock()
{
    std::vector<double> x(BlockSize);
    double phase = 0.0;
    SineWave(BlockSize, 0.5, Frequency, &phase, x.data());
    std::vector<double> noise(BlockSize);
    WhiteNoise(BlockSize, 0.05, 0, noise.data());
    for (int i = 0; i < BlockSize; i++)
        x[i] += noise[i] + 0.1;
    return x;
}

// Each iteration copies the block first, as the analyser does, since the transforms work in place.
void BM_Spectrum(benchmark::State &state)
{
    const std::vector<double> block = TestBlock();
    std::vector<double> x(BlockSize);
    for (auto _ : state) {
        std::memcpy(x.data(), block.data(), BlockSize * sizeof(double));
        Spectrum(x.data(), BlockSize);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Spectrum);

// FFTW's real-to-halfcomplex transform has the same layout as SpReFFT; the squaring is Spectrum's.
void BM_SpectrumFFTW(benchmark::State &state)
{
    const std::vector<double> block = TestBlock();
    double *x = fftw_alloc_real(BlockSize);
    fftw_plan plan = fftw_plan_r2r_1d(BlockSize, x, x, FFTW_R2HC, FFTW_MEASURE);
    const int n = BlockSize;
    const double s = 1.0 / (static_cast<double>(n) * n);
    for (auto _ : state) {
        std::memcpy(x, block.data(), BlockSize * sizeof(double));
        fftw_execute(plan);
        x[0] = x[0] * x[0] * s;
        for (int k = 1; k < n / 2; k++) {
            const double p = (x[k] * x[k] + x[n - k] * x[n - k]) * s;
            x[n - k] = p;
            x[k] = p;
        }
        x[n / 2] = x[n / 2] * x[n / 2] * s;
        benchmark::DoNotOptimize(x);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(x);
}
BENCHMARK(BM_SpectrumFFTW);

void BM_HanWin(benchmark::State &state)
{
    const std::vector<double> block = TestBlock();
    std::vector<double> x(BlockSize);
    for (auto _ : state) {
        std::memcpy(x.data(), block.data(), BlockSize * sizeof(double));
        HanWin(x.data(), BlockSize);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HanWin);

void BM_ACDCEstimator(benchmark::State &state)
{
    const std::vector<double> block = TestBlock();
    double ac = 0.0;
    double dc = 0.0;
    for (auto _ : state) {
        ACDCEstimator(block.data(), BlockSize, &ac, &dc);
        benchmark::DoNotOptimize(ac);
        benchmark::DoNotOptimize(dc);
    }
}
BENCHMARK(BM_ACDCEstimator);

void BM_SineWave(benchmark::State &state)
{
    std::vector<double> y(BlockSize);
    double phase = 0.0;
    for (auto _ : state) {
        SineWave(BlockSize, 0.5, Frequency, &phase, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SineWave);

// The analyser's THD fit of one channel's block, beside BM_Spectrum of the same length: the noisy 1 kHz
// tone, and a sawtooth of 256 samples' period (the frame counter's 8-bit count: 8 bins, 9 harmonics).
void BM_FitHarmonics(benchmark::State &state)
{
    std::vector<double> x = TestBlock();
    double bin = Frequency * BlockSize;
    if (state.range(0) == 1) {
        for (int t = 0; t < BlockSize; t++)
            x[t] = (t % 256) / 127.5 - 1;
        bin = BlockSize / 256.0;
    }
    HarmonicFit fit{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitHarmonics(x.data(), BlockSize, bin, &fit));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FitHarmonics)->Arg(0)->Arg(1);

} // namespace

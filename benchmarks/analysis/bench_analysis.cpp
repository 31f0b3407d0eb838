// Times the primitives the instruments run on every 2048-sample block, and the power spectrum at each of
// the analyser's FFT lengths (2048 to 65536 points) beside the same power spectrum computed with FFTW's
// real-to-complex transform, so one run shows how far the split-radix transform is from FFTW at each length;
// and the analyser's harmonic fit beside the spectrum.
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

std::vector<double> TestBlock(int n = BlockSize)
{
    std::vector<double> x(static_cast<size_t>(n));
    double phase = 0.0;
    SineWave(n, 0.5, Frequency, &phase, x.data());
    std::vector<double> noise(static_cast<size_t>(n));
    WhiteNoise(n, 0.05, 0, noise.data());
    for (int i = 0; i < n; i++)
        x[i] += noise[i] + 0.1;
    return x;
}

// The analyser's FFT lengths.
void FftLengths(benchmark::internal::Benchmark *benchmark)
{
    for (int n = 2048; n <= 65536; n *= 2)
        benchmark->Arg(n);
}

// Each iteration copies the block first, as the analyser does, since the transforms work in place.
void BM_Spectrum(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> block = TestBlock(n);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto _ : state) {
        std::memcpy(x.data(), block.data(), sizeof(double) * static_cast<size_t>(n));
        Spectrum(x.data(), n);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Spectrum)->Apply(FftLengths);

// FFTW's real-to-complex transform (planned with FFTW_MEASURE, outside the timing), then the same power
// spectrum in Spectrum's two-sided layout: |X(k)|² / n² in bins k and n - k.
void BM_SpectrumFFTW(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> block = TestBlock(n);
    double *x = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex *transform = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, x, transform, FFTW_MEASURE);
    const double s = 1.0 / (static_cast<double>(n) * n);
    for (auto _ : state) {
        std::memcpy(x, block.data(), sizeof(double) * static_cast<size_t>(n));
        fftw_execute(plan);
        x[0] = transform[0][0] * transform[0][0] * s;
        for (int k = 1; k < n / 2; k++) {
            const double p = (transform[k][0] * transform[k][0] + transform[k][1] * transform[k][1]) * s;
            x[n - k] = p;
            x[k] = p;
        }
        x[n / 2] = transform[n / 2][0] * transform[n / 2][0] * s;
        benchmark::DoNotOptimize(x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftw_destroy_plan(plan);
    fftw_free(transform);
    fftw_free(x);
}
BENCHMARK(BM_SpectrumFFTW)->Apply(FftLengths);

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

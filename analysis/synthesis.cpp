// Sine, square, triangle and white-noise synthesis, and the Wichmann-Hill random generator.
#include "synthesis.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;

// Generator state, one set for the whole process.
int s1 = 1234;
int s2 = 2345;
int s3 = 3456;

// An angle in degrees brought into [0, 360). A tiny negative remainder would round up to 360
// when 360 is added; that angle is 0.
double ReducePhase(double phase)
{
    double q = std::fmod(phase, 360.0);
    if (q < 0.0) {
        q += 360.0;
        if (q >= 360.0)
            q = 0.0;
    }
    return q;
}

double SquareValue(double phase, double dutyFraction)
{
    return ReducePhase(phase) < dutyFraction * 360.0 ? 1.0 : -1.0;
}

double TriangleValue(double phase)
{
    const double u = ReducePhase(phase) * (1.0 / 180.0);
    if (u < 0.5)
        return 2.0 * u;
    if (u < 1.5)
        return 2.0 * (1.0 - u);
    return 2.0 * (u - 2.0);
}

// Fills y[i] = amplitude * unit(phase), growing the phase by f * 360 degrees per sample and reducing it
// only once, after the loop, so the samples follow the unreduced accumulated phase.
template <typename Unit>
int Periodic(int n, double amplitude, double f, double *phase, double *y, Unit unit)
{
    if (n < 1)
        return CountBelowOneErr;
    const double step = f * 360.0;
    double p = *phase;
    for (int i = 0; i < n; i++) {
        y[i] = amplitude * unit(p);
        p = p + step;
    }
    *phase = ReducePhase(p);
    return 0;
}

// One multiplicative congruential step, kept in 0..modulus-1 whatever the seed was.
int NextState(int s, int multiplier, int modulus)
{
    int next = static_cast<int>((static_cast<std::int64_t>(multiplier) * s) % modulus);
    return next < 0 ? next + modulus : next;
}

} // namespace

int SineWave(int n, double amplitude, double f, double *phase, double *y)
{
    return Periodic(n, amplitude, f, phase, y, [](double p) { return std::sin(p * DegreesToRadians); });
}

int SquareWave(int n, double amplitude, double f, double *phase, double duty, double *y)
{
    double d = duty * 0.01;
    if (d < 0.0)
        d = 0.0;
    if (d > 1.0)
        d = 1.0;
    return Periodic(n, amplitude, f, phase, y, [d](double p) { return SquareValue(p, d); });
}

int TriangleWave(int n, double amplitude, double f, double *phase, double *y)
{
    return Periodic(n, amplitude, f, phase, y, TriangleValue);
}

int WhiteNoise(int n, double amplitude, int seed, double *y)
{
    if (n < 1)
        return CountBelowOneErr;
    if (seed >= 0)
        srandnum(seed);
    const double scale = amplitude * (1.0 / 16384.0);
    for (int i = 0; i < n; i++)
        y[i] = (randnum() - 16383) * scale;
    return 0;
}

int randnum()
{
    s1 = NextState(s1, 171, 30269);
    s2 = NextState(s2, 172, 30307);
    s3 = NextState(s3, 170, 30323);
    const double sum = s2 * (1.0 / 30307.0) + s3 * (1.0 / 30323.0) + s1 * (1.0 / 30269.0);
    const double frac = sum - std::trunc(sum);
    return static_cast<int>(std::trunc(frac * 32768.0));
}

void srandnum(int seed)
{
    if (seed == 0)
        seed = 32767;
    // Only the low 14 bits of each 32-bit product are kept; unsigned arithmetic makes the wrap defined.
    const std::uint32_t low14 = 0x3FFF;
    s1 = seed;
    s2 = static_cast<int>((static_cast<std::uint32_t>(seed) * 8191u) & low14);
    s3 = static_cast<int>((static_cast<std::uint32_t>(s2) * 8191u) & low14);
}

// Known test signals: whole periods of a sine, square or triangle (or a constant) over a number of samples,
// computed in double precision, for checks of measurements against their exact values.
#pragma once

#include <cmath>
#include <vector>

namespace testsignals {

enum class Shape { Sine, Square, Triangle, Constant };

// `periods` periods over `n` samples of offset + amplitude * shape, starting `phase` of a period in; a
// square is high for the `duty` fraction of each period, a triangle rises from -1 over its first half.
inline std::vector<double> waveform(Shape shape, int n, double periods, double amplitude, double offset = 0.0,
                                    double duty = 0.5, double phase = 0.0)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        const double t = std::fmod(periods * i / n + phase, 1.0);
        double v = 0.0;
        switch (shape) {
        case Shape::Sine: v = std::sin(2.0 * M_PI * t); break;
        case Shape::Square: v = t < duty ? 1.0 : -1.0; break;
        case Shape::Triangle: v = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t; break;
        case Shape::Constant: v = 0.0; break;
        }
        x[static_cast<size_t>(i)] = offset + amplitude * v;
    }
    return x;
}

}  // namespace testsignals

// Timing helpers shared by the benchmark programs: milliseconds since a moment, and the median of a run.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchtiming {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value (the upper one of an even count); the values must not be empty.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace benchtiming

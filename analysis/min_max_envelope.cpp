// The peak-detect envelope (see min_max_envelope.h).
#include "min_max_envelope.h"

// Reduces a record to at most two points per column in one pass, finding each column's extremes
// within its own run and appending them to the caller's arrays in index order. The count is zeroed
// before the arguments are checked, so a rejected call reports no points.
int MinMaxEnvelope(const double *x, int n, int columns, double *positions, double *values, int *count)
{
    *count = 0;
    if (n < 1 || columns < 1)
        return CountBelowOneErr;
    // Without this cap some runs would be empty, and x[start] would belong to a later column.
    if (columns > n)
        columns = n;
    int written = 0;
    for (int column = 0; column < columns; column++) {
        // The product is taken in 64 bits because column * n can overflow an int.
        const int first = static_cast<int>(static_cast<long long>(column) * n / columns);
        const int end = static_cast<int>(static_cast<long long>(column + 1) * n / columns);
        // A NaN compares false and is never taken; the extremes start at the column's first number.
        int start = first;
        while (start + 1 < end && x[start] != x[start])
            start++;
        int lowest = start;
        int highest = start;
        double low = x[start];
        double high = x[start];
        for (int i = start + 1; i < end; i++) {
            const double v = x[i];
            if (v < low) {
                low = v;
                lowest = i;
            } else if (v > high) {
                high = v;
                highest = i;
            }
        }
        const int earlier = lowest < highest ? lowest : highest;
        const int later = lowest < highest ? highest : lowest;
        positions[written] = earlier;
        values[written++] = x[earlier];
        positions[written] = later;
        values[written++] = x[later];
    }
    *count = written;
    return 0;
}

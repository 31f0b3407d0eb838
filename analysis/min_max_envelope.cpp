// The peak-detect envelope (see min_max_envelope.h).
#include "min_max_envelope.h"

int MinMaxEnvelope(const double *x, int n, int columns, double *positions, double *values, int *count)
{
    *count = 0;
    if (n < 1 || columns < 1)
        return CountBelowOneErr;
    if (columns > n)
        columns = n;
    int written = 0;
    for (int column = 0; column < columns; column++) {
        const int first = static_cast<int>(static_cast<long long>(column) * n / columns);
        const int end = static_cast<int>(static_cast<long long>(column + 1) * n / columns);
        int lowest = first;
        int highest = first;
        for (int i = first + 1; i < end; i++) {
            // A NaN compares false and is never taken; one at the start gives way to the first number.
            if (x[i] < x[lowest] || x[lowest] != x[lowest])
                lowest = i;
            if (x[i] > x[highest] || x[highest] != x[highest])
                highest = i;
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

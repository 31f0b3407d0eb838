// Element-wise arithmetic on arrays of doubles.
#include "arrays.h"

// Every function checks its count before touching the output, then makes one forward pass; nothing
// is allocated or kept between calls, so a bad count is the only failure.
int Add1D(const double *x, const double *y, int n, double *z)
{
    if (n < 1)
        return CountBelowOneErr;
    for (int i = 0; i < n; i++)
        z[i] = x[i] + y[i];
    return 0;
}

int Mul1D(const double *x, const double *y, int n, double *z)
{
    if (n < 1)
        return CountBelowOneErr;
    for (int i = 0; i < n; i++)
        z[i] = x[i] * y[i];
    return 0;
}

int Copy1D(const double *x, int n, double *y)
{
    if (n < 1)
        return CountBelowOneErr;
    for (int i = 0; i < n; i++)
        y[i] = x[i];
    return 0;
}

int Set1D(double *x, int n, double value)
{
    if (n < 1)
        return CountBelowOneErr;
    for (int i = 0; i < n; i++)
        x[i] = value;
    return 0;
}

int LinEv1D(const double *x, int n, double a, double b, double *y)
{
    if (n < 1)
        return CountBelowOneErr;
    for (int i = 0; i < n; i++)
        y[i] = a * x[i] + b;
    return 0;
}

int Ramp(int n, double first, double last, double *y)
{
    if (n < 2)
        return CountBelowTwoErr;
    // n points have n - 1 gaps: 5 points from 0 to 1 step by 0.25. A count of 1 would divide by
    // zero.
    const double delta = (last - first) / (n - 1);
    y[0] = first;
    // Rounding accumulates along the additions, so the final element may differ slightly from
    // last.
    for (int k = 1; k < n; k++)
        y[k] = y[k - 1] + delta;
    return 0;
}

// Element-wise arithmetic on caller-owned arrays of doubles. Each function walks the indices in
// ascending order and reads only the input elements of the index it writes, so an output may be an input.
// Every function returns 0 or a status code of analysis_status.h; on an error nothing is written.
#pragma once

#include "analysis_status.h"

int Add1D(const double *x, const double *y, int n, double *z);            // z[i] = x[i] + y[i]
int Mul1D(const double *x, const double *y, int n, double *z);            // z[i] = x[i] * y[i]
int Copy1D(const double *x, int n, double *y);                            // y[i] = x[i]
int Set1D(double *x, int n, double value);                                // x[i] = value
int LinEv1D(const double *x, int n, double a, double b, double *y);      // y[i] = a * x[i] + b
// y[0] = first, then each element adds (last - first) / (n - 1) to the one before it; needs n >= 2.
int Ramp(int n, double first, double last, double *y);

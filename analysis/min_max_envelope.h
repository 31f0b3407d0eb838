// The peak-detect envelope of a long record drawn across a few columns: for each column, the lowest and
// the highest of the samples it covers, in the order they come, so a spike one sample wide still reaches
// its height however many samples share its column.
#pragma once

#include "analysis_status.h"

// Splits n samples into `columns` runs as even as whole samples allow (column k covers samples
// floor(k n / columns) up to the next column's first) and writes, for each, the positions (sample
// indices) and values of its minimum and its maximum, the earlier of the two first: 2 points per column,
// both the same sample where a column holds one, so `positions` and `values` hold 2 * columns each.
// More columns than samples gives one column per sample. Writes the number of points to `count`; status 0,
// or CountBelowOneErr when n or columns is below 1. NaNs are passed over as BlockExtremes passes them.
int MinMaxEnvelope(const double *x, int n, int columns, double *positions, double *values, int *count);

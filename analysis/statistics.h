// Summaries of an array of samples: mean, mean and population variance, and a Hann-windowed estimate
// of the AC (rms) and DC content that holds up when the block is not a whole number of periods.
// Status: 0, CountBelowOneErr when n < 1, OutOfMemoryErr from ACDCEstimator; nothing written on an error.
#pragma once

#include "analysis_status.h"

int Mean(const double *x, int n, double *mean);
int Variance(const double *x, int n, double *mean, double *variance);
int ACDCEstimator(const double *x, int n, double *acEstimate, double *dcEstimate);

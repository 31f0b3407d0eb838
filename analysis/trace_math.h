// The oscilloscope's math trace as a plain array operation: two channels' samples combined sample for
// sample into a third array (sum, either difference, product, or one channel negated).
#pragma once

#include "analysis_status.h"

// The operations, in the order the panel lists them.
enum TraceMathOperation {
    MATH_SUM,           // z[i] = x1[i] + x2[i]
    MATH_DIFFERENCE_12, // z[i] = x1[i] - x2[i]
    MATH_DIFFERENCE_21, // z[i] = x2[i] - x1[i]
    MATH_PRODUCT,       // z[i] = x1[i] * x2[i]
    MATH_NEGATE_1,      // z[i] = -x1[i]
    MATH_NEGATE_2,      // z[i] = -x2[i]
    MATH_OPERATIONS
};

// Writes the operation's result of x1 and x2 (n elements each) into z, which may be either input.
// 0, CountBelowOneErr, or UnknownMathOperationErr; on an error nothing is written.
int TraceMath(int operation, const double *x1, const double *x2, int n, double *z);

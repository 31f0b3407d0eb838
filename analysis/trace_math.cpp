// The math trace's operations (see trace_math.h).
#include "trace_math.h"

int TraceMath(int operation, const double *x1, const double *x2, int n, double *z)
{
    if (n < 1)
        return CountBelowOneErr;
    // MATH_OPERATIONS closes the enum, so an operation added before it passes this check at once
    // and negates x2 until it has its own case.
    if (operation < 0 || operation >= MATH_OPERATIONS)
        return UnknownMathOperationErr;
    for (int i = 0; i < n; i++) {
        // Both samples are read before z[i] is written, which lets z be x1 or x2; even a negation
        // needs both arrays.
        const double a = x1[i];
        const double b = x2[i];
        switch (operation) {
        case MATH_SUM:
            z[i] = a + b;
            break;
        case MATH_DIFFERENCE_12:
            z[i] = a - b;
            break;
        case MATH_DIFFERENCE_21:
            z[i] = b - a;
            break;
        case MATH_PRODUCT:
            z[i] = a * b;
            break;
        case MATH_NEGATE_1:
            z[i] = -a;
            break;
        // Only MATH_NEGATE_2 gets here, the range check having refused the rest.
        default:
            z[i] = -b;
            break;
        }
    }
    return 0;
}

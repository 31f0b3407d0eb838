// The math trace's six operations, sample for sample against each operation written out, in place on
// either input, and the errors that leave the output untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trace_math.h"

namespace {

// The expected result is written out on its own, apart from the code under test. The function
// takes channel 1 first and channel 2 second, which is what tells the two differences apart.
struct OperationCase {
    const char *name;
    int operation;
    std::function<double(double, double)> sample;
};

const OperationCase operations[] = {
    {"channel 1 + channel 2", MATH_SUM, [](double a, double b) { return a + b; }},
    {"channel 1 - channel 2", MATH_DIFFERENCE_12, [](double a, double b) { return a - b; }},
    {"channel 2 - channel 1", MATH_DIFFERENCE_21, [](double a, double b) { return b - a; }},
    {"channel 1 x channel 2", MATH_PRODUCT, [](double a, double b) { return a * b; }},
    {"-channel 1", MATH_NEGATE_1, [](double a, double) { return -a; }},
    {"-channel 2", MATH_NEGATE_2, [](double, double b) { return -b; }},
};

// Every pair of the 8-bit input's levels (raw / 127) the two channels can hold, the extremes included.
void inputLevels(std::vector<double> &x1, std::vector<double> &x2)
{
    // Channel 1 takes all 256 levels and channel 2 every fifth one, 52 of them, because -128 + 51
    // * 5 lands exactly on 127. That makes 13312 pairs, and level -128 gives slightly less than
    // -1.
    for (int a = -128; a <= 127; a++)
        for (int b = -128; b <= 127; b += 5) {
            x1.push_back(a / 127.0);
            x2.push_back(b / 127.0);
        }
}

TEST(TraceMath, EachOperationCombinesTheChannelsSampleForSample)
{
    std::vector<double> x1, x2;
    inputLevels(x1, x2);
    const int n = static_cast<int>(x1.size());
    for (const OperationCase &c : operations) {
        SCOPED_TRACE(c.name);
        // No operation on these levels can reach 99, so a sample left unwritten shows up as a
        // mismatch.
        std::vector<double> z(n, 99.0);
        ASSERT_EQ(TraceMath(c.operation, x1.data(), x2.data(), n, z.data()), 0);
        // The comparison is exact because both sides do the same single operation on the same
        // doubles. The assertion stops at the first wrong sample instead of reporting thousands.
        for (int i = 0; i < n; i++)
            ASSERT_EQ(z[i], c.sample(x1[i], x2[i])) << "sample " << i << " of " << x1[i] << ", " << x2[i];
    }
}

TEST(TraceMath, TheResultMayReplaceEitherInput)
{
    std::vector<double> x1, x2;
    inputLevels(x1, x2);
    const int n = static_cast<int>(x1.size());
    for (const OperationCase &c : operations)
        for (int replaced : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", written over channel " + std::to_string(replaced));
            // Fresh copies are needed on each pass because the call overwrites one of them. The
            // expected values are computed from x1 and x2, which stay as they were.
            std::vector<double> a = x1, b = x2;
            double *z = replaced == 1 ? a.data() : b.data();
            ASSERT_EQ(TraceMath(c.operation, a.data(), b.data(), n, z), 0);
            for (int i = 0; i < n; i++)
                ASSERT_EQ(z[i], c.sample(x1[i], x2[i])) << "sample " << i;
        }
}

TEST(TraceMath, RefusesACountBelowOneAndAnUnknownOperationWritingNothing)
{
    const double x1[3] = {0.5, -0.25, 1.0};
    const double x2[3] = {0.125, 0.75, -1.0};
    struct Case {
        const char *name;
        int operation, n, status;
    };
    // MATH_OPERATIONS serves as the first number past the valid operations, so together with -1 it
    // tests both ends of the range.
    const Case cases[] = {
        {"no samples", MATH_SUM, 0, CountBelowOneErr},
        {"a negative count", MATH_PRODUCT, -3, CountBelowOneErr},
        {"an operation before the first", -1, 3, UnknownMathOperationErr},
        {"an operation past the last", MATH_OPERATIONS, 3, UnknownMathOperationErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double z[3] = {7.0, 7.0, 7.0};
        EXPECT_EQ(TraceMath(c.operation, x1, x2, c.n, z), c.status);
        for (double v : z)
            EXPECT_EQ(v, 7.0);
    }
}

}  // namespace

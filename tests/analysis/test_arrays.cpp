// Element-wise array arithmetic: results, in-place use, the ramp's accumulation and the count errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arrays.h"

namespace {

// Checks the array functions by their return codes and by the contents of the output. The count
// and one-element tests wrap each call in a lambda of a common signature, so one loop covers
// functions whose parameters differ. Output elements that must not be written start as Untouched
// and are compared with it afterwards. Values are compared exactly, except where a ramp's
// accumulated rounding needs a tolerance.
constexpr double Untouched = -777.25;

struct CountCase {
    std::string name;
    int n;
    int expected;
    std::function<int(int, const double *, const double *, double *)> call;
};

// Pairs each function with the counts it must refuse and the error it must return. Unused inputs
// are left unnamed in the lambdas, so Set1D, which reads no array, fits the same signature as
// Add1D.
std::vector<CountCase> CountCases()
{
    std::vector<CountCase> cases;
    const std::vector<std::pair<std::string, std::function<int(int, const double *, const double *, double *)>>>
        functions = {
            {"Add1D", [](int n, const double *x, const double *y, double *z) { return Add1D(x, y, n, z); }},
            {"Mul1D", [](int n, const double *x, const double *y, double *z) { return Mul1D(x, y, n, z); }},
            {"Copy1D", [](int n, const double *x, const double *, double *z) { return Copy1D(x, n, z); }},
            {"Set1D", [](int n, const double *, const double *, double *z) { return Set1D(z, n, 4.0); }},
            {"LinEv1D", [](int n, const double *x, const double *, double *z) { return LinEv1D(x, n, 2.0, 1.0, z); }},
        };
    for (const auto &f : functions)
        for (int n : {0, -1, -100000})
            cases.push_back({f.first, n, CountBelowOneErr, f.second});
    // A ramp has two ends, so a count of 1 is refused here too, with its own error code.
    auto ramp = [](int n, const double *, const double *, double *z) { return Ramp(n, 1.0, 2.0, z); };
    for (int n : {1, 0, -1})
        cases.push_back({"Ramp", n, CountBelowTwoErr, ramp});
    return cases;
}

TEST(ArrayPrimitives, CountErrorsLeaveTheOutputUntouched)
{
    const double x[4] = {1, 2, 3, 4};
    const double y[4] = {5, 6, 7, 8};
    for (const CountCase &c : CountCases()) {
        SCOPED_TRACE(c.name + " n=" + std::to_string(c.n));
        double z[4] = {Untouched, Untouched, Untouched, Untouched};
        EXPECT_EQ(c.call(c.n, x, y, z), c.expected);
        for (double v : z)
            EXPECT_EQ(v, Untouched);
    }
}

TEST(ArrayPrimitives, OneElementIsProcessedAndNoMore)
{
    // The second elements are decoys: a loop running one step too far would write 33 or 27.5 into
    // z[1] instead of leaving Untouched.
    const double x[2] = {3.0, 30.0};
    const double y[2] = {-0.5, -5.0};
    struct Case {
        std::string name;
        std::function<int(double *)> call;
        double expected;
    };
    const std::vector<Case> cases = {
        {"Add1D", [&](double *z) { return Add1D(x, y, 1, z); }, 2.5},
        {"Mul1D", [&](double *z) { return Mul1D(x, y, 1, z); }, -1.5},
        {"Copy1D", [&](double *z) { return Copy1D(x, 1, z); }, 3.0},
        {"Set1D", [&](double *z) { return Set1D(z, 1, 9.5); }, 9.5},
        {"LinEv1D", [&](double *z) { return LinEv1D(x, 1, -2.0, 0.25, z); }, -5.75},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double z[2] = {Untouched, Untouched};
        EXPECT_EQ(c.call(z), 0);
        EXPECT_EQ(z[0], c.expected);
        EXPECT_EQ(z[1], Untouched);
    }
}

TEST(ArrayPrimitives, ElementWiseResults)
{
    const std::vector<double> x = {1.5, -2.0, 0.0, 1e300, -3.25};
    const std::vector<double> y = {2.0, 4.0, -7.0, 1e300, 0.5};
    const int n = static_cast<int>(x.size());
    std::vector<double> z(x.size());
    ASSERT_EQ(Add1D(x.data(), y.data(), n, z.data()), 0);
    EXPECT_EQ(z, (std::vector<double>{3.5, 2.0, -7.0, 2e300, -2.75}));
    ASSERT_EQ(Mul1D(x.data(), y.data(), n, z.data()), 0);
    // 0.0 * -7.0 is -0.0, which compares equal to 0.0, so the sign of zero is not checked. The
    // fourth product overflows to infinity, and equal infinities compare equal.
    EXPECT_EQ(z, (std::vector<double>{3.0, -8.0, -0.0, x[3] * y[3], -1.625}));
    ASSERT_EQ(Copy1D(x.data(), n, z.data()), 0);
    EXPECT_EQ(z, x);
    ASSERT_EQ(Set1D(z.data(), n, -0.125), 0);
    EXPECT_EQ(z, std::vector<double>(x.size(), -0.125));
    ASSERT_EQ(LinEv1D(x.data(), n, 2.0, -1.0, z.data()), 0);
    // Near 2e300 adjacent doubles are far more than 1 apart, so subtracting 1.0 leaves 2e300
    // unchanged.
    EXPECT_EQ(z, (std::vector<double>{2.0, -5.0, -1.0, 2e300 - 1.0, -7.5}));
}

TEST(ArrayPrimitives, InPlaceUseOverwritesTheInput)
{
    std::vector<double> x = {1.0, -2.0, 0.5};
    ASSERT_EQ(LinEv1D(x.data(), 3, 4.0, 1.0, x.data()), 0);
    EXPECT_EQ(x, (std::vector<double>{5.0, -7.0, 3.0}));
    const std::vector<double> y = {0.5, 0.5, 0.5};
    ASSERT_EQ(Add1D(x.data(), y.data(), 3, x.data()), 0);
    EXPECT_EQ(x, (std::vector<double>{5.5, -6.5, 3.5}));
    // Both inputs and the output are the same array here, so each element is squared: 5.5 becomes
    // 30.25.
    ASSERT_EQ(Mul1D(x.data(), x.data(), 3, x.data()), 0);
    EXPECT_EQ(x, (std::vector<double>{30.25, 42.25, 12.25}));
}

TEST(ArrayPrimitives, RampEndsAndDirection)
{
    struct Case {
        int n;
        double first, last;
    };
    for (const Case &c : {Case{2, 1.0, 3.0}, Case{2, 0.1, 0.7}, Case{5, 2.0, 2.0}, Case{9, 4.0, -4.0},
                          Case{2048, -1.0, 1.0}}) {
        SCOPED_TRACE("n=" + std::to_string(c.n));
        // One element more than the ramp needs, to catch a write past its end.
        std::vector<double> y(c.n + 1, Untouched);
        ASSERT_EQ(Ramp(c.n, c.first, c.last, y.data()), 0);
        EXPECT_EQ(y[0], c.first);
        EXPECT_NEAR(y[c.n - 1], c.last, 1e-12);
        EXPECT_EQ(y[c.n], Untouched);
        // From 4 to -4 in 9 points the step is -8 / 8 = -1: n points have n - 1 gaps.
        const double step = (c.last - c.first) / (c.n - 1);
        for (int k = 1; k < c.n; k++)
            EXPECT_NEAR(y[k] - y[k - 1], step, 1e-12) << "k=" << k;
    }
    double two[2];
    ASSERT_EQ(Ramp(2, 0.1, 0.7, two), 0);
    // With two points there is a single addition, so the end must equal this expression exactly,
    // whatever it rounds to.
    EXPECT_EQ(two[1], 0.1 + (0.7 - 0.1));
}

TEST(ArrayPrimitives, RampIsBuiltByRepeatedAddition)
{
    // Ten additions of 0.1 fall one unit short of 1.0, where 10 * 0.1 would not.
    double y[11];
    ASSERT_EQ(Ramp(11, 0.0, 1.0, y), 0);
    double sum = 0.0;
    for (int k = 1; k < 11; k++) {
        // The same additions in the same order give the same rounding, which permits an exact
        // comparison.
        sum += 0.1;
        EXPECT_EQ(y[k], sum) << "k=" << k;
    }
    EXPECT_EQ(y[10], 0.9999999999999999);
}

} // namespace

// The ACE estimation: the case orderings, the checks of its inputs, the
// iteration lines and the stopping rule, and inputs that must not give NaN.
#include "procedures/ace/estimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "memory_report.h"

namespace tavrin::ace {
namespace {

TEST(SingletonSort, TiesEndInTheOrderOfTheAlgorithm) {
    struct Case {
        std::vector<double> v;
        std::vector<int> order;
    } cases[] = {
        // Partitioning moves the first 1 behind the other two.
        {{1, 0, 1, 1}, {2, 3, 1, 4}},
        // The right part [3, 5] is finished by straight insertion.
        {{1, 2, 1, 2, 1}, {1, 3, 5, 2, 4}},
        {{2, 1, 2, 1, 2}, {2, 4, 1, 3, 5}},
        {{5}, {1}},
        {{}, {}},
    };
    for (Case& c : cases) {
        int n = static_cast<int>(c.v.size());
        std::vector<int> a(c.v.size());
        for (int i = 0; i < n; ++i) a[i] = i + 1;
        singleton_sort(c.v.data(), a.data(), n);
        EXPECT_TRUE(std::is_sorted(c.v.begin(), c.v.end()));
        EXPECT_EQ(a, c.order);
    }
}

TEST(SingletonSort, SortsAndCarriesTheCaseNumbers) {
    std::mt19937 random(12);
    for (int n : {2, 11, 12, 13, 50, 442, 2000}) {
        for (int levels : {3, 1000000}) {
            std::uniform_int_distribution<int> value(0, levels);
            std::vector<double> v(n), original(n);
            std::vector<int> a(n);
            for (int i = 0; i < n; ++i) {
                original[i] = v[i] = value(random);
                a[i] = i;
            }
            singleton_sort(v.data(), a.data(), n);
            EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
            std::vector<int> seen(a);
            std::sort(seen.begin(), seen.end());
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(seen[i], i);
                ASSERT_EQ(v[i], original[a[i]]);
            }
        }
    }
}

// The arrays of one estimation, owned here; weights 1 and codes 1 unless set.
struct Problem {
    Problem(int p_, int n_)
        : p(p_),
          n(n_),
          x(p * n),
          y(n),
          w(n, 1.0),
          codes(p + 1, 1),
          tx(p * n),
          ty(n),
          z(scratch_columns * n),
          order((p + 1) * n) {}

    double& X(int i, int j) { return x[(i - 1) * n + j - 1]; }
    double TX(int j, int i) const { return tx[(i - 1) * n + j - 1]; }

    Result estimate(tavrin::testing::MemoryReport& out, double span = 0.0) {
        Arrays a;
        a.p = p;
        a.n = n;
        a.x = {x.data(), n};
        a.y = y.data();
        a.w = w.data();
        a.codes = codes.data();
        a.tx = {tx.data(), n};
        a.ty = ty.data();
        a.z = {z.data(), n};
        a.order = order.data();
        return estimate_ace(a, tolerance, span, out.report);
    }

    int p, n;
    std::vector<double> x, y, w;
    std::vector<int> codes;
    std::vector<double> tx, ty, z;
    std::vector<int> order;
};

Problem linear_problem(int n) {
    Problem pr(1, n);
    for (int j = 1; j <= n; ++j) {
        pr.X(1, j) = j * 0.5;
        pr.y[j - 1] = 3 + 2 * j;
    }
    return pr;
}

TEST(EstimateAce, InputErrorsWriteTheirLinesAndNothingElse) {
    struct Case {
        std::vector<int> codes;
        bool constant_y;
        double weight;
        int error;
        std::string screen;
    } cases[] = {
        {{7, -6, 1},
         false,
         1,
         error_bad_code,
         "IERR=6: L( 1) =   7.000     MUST BE IN THE RANGE (-5, 5)."
         "\nIERR=6: L( 2) =  -6.000     MUST BE IN THE RANGE (-5, 5)."},
        {{1, 1, 0}, false, 1, error_unused_response, "IERR=4: L( 3) MUST BE NONZERO."},
        {{0, 0, 1},
         false,
         1,
         error_no_predictor,
         "IERR=5: AT LEAST ONE L(1)-L( 2) MUST BE NONZERO."},
        {{1, 1, 1}, false, 0, error_no_weight, "IERR=1: SUM OF WEIGHTS (W) NOT POSITIVE."},
        {{1, 1, 1}, true, 1, error_constant_y, "IERR=2: Y HAS ZERO VARIANCE."},
        {{1, 1, -1}, true, 1, error_constant_ty, "IERR=3: TY HAS ZERO VARIANCE."},
    };
    for (const Case& c : cases) {
        Problem pr(2, 10);
        for (int j = 1; j <= 10; ++j) {
            pr.X(1, j) = j;
            pr.X(2, j) = j * j;
            pr.y[j - 1] = c.constant_y ? 4.0 : j % 3;
            pr.ty[j - 1] = 2.0;  // the caller's start for a negative code
            pr.w[j - 1] = c.weight;
        }
        pr.codes = c.codes;
        tavrin::testing::MemoryReport out;
        EXPECT_EQ(pr.estimate(out).error, c.error);
        EXPECT_EQ(out.console.screen(), c.screen);
        EXPECT_EQ(out.file(), "");
    }
}

TEST(EstimateAce, ExactLineStopsAtTheThirdIteration) {
    // Both codes linear: R² is 1 from the first iteration on, and the three
    // history slots agree first at iteration 3.
    for (bool terminal : {true, false}) {
        Problem pr = linear_problem(30);
        pr.codes = {code_linear, code_linear};
        tavrin::testing::MemoryReport out;
        out.console.set_output_terminal(terminal);
        Result r = pr.estimate(out);
        EXPECT_EQ(r.error, 0);
        EXPECT_NEAR(r.rsq, 1.0, 1e-12);
        // On the screen the control character is not shown; at a terminal
        // the first line overprints the stand-by line (a carriage return
        // only), elsewhere it is a line like the others.
        const std::string line = "   R**2  = 1 - E**2  =   1.000    ";
        EXPECT_EQ(out.console.screen(), (terminal ? "\r" : "") + std::string("Iteration 1") + line +
                                            "\nIteration 2" + line + "\nIteration 3" + line);
        EXPECT_EQ(out.file(), " Iteration 1" + line + "\r\n Iteration 2" + line +
                                  "\r\n Iteration 3" + line + "\r\n");
        // TY is standardised; TX carries the fit's scale.
        double mean = 0, square = 0;
        for (int j = 1; j <= 30; ++j) {
            mean += pr.ty[j - 1] / 30;
            square += pr.ty[j - 1] * pr.ty[j - 1] / 30;
            EXPECT_NEAR(pr.TX(j, 1), pr.ty[j - 1], 1e-9);
        }
        EXPECT_NEAR(mean, 0, 1e-12);
        EXPECT_NEAR(square, 1, 1e-12);
    }
}

TEST(EstimateAce, NegativeCodesStartFromTheCallersTransformations) {
    Problem plain = linear_problem(25);
    for (int j = 1; j <= 25; ++j) plain.y[j - 1] += std::sin(j);  // not exactly linear
    Problem given = plain;
    plain.codes = {1, 1};
    given.codes = {-1, -1};
    for (int j = 1; j <= 25; ++j) {
        given.tx[j - 1] = given.X(1, j);
        given.ty[j - 1] = given.y[j - 1];
    }
    tavrin::testing::MemoryReport a, b;
    EXPECT_EQ(plain.estimate(a, small_data_span).rsq, given.estimate(b, small_data_span).rsq);
    EXPECT_EQ(a.file(), b.file());
}

TEST(EstimateAce, UnusableAndExcludedPredictorsGetZero) {
    Problem pr(3, 50);
    for (int j = 1; j <= 50; ++j) {
        pr.X(1, j) = std::cos(j);
        pr.X(2, j) = 1e25;  // every value excluded
        pr.X(3, j) = j;     // not used
        pr.y[j - 1] = pr.X(1, j) * pr.X(1, j) + 0.1 * std::sin(3 * j);
    }
    pr.codes = {1, 1, 0, 1};
    tavrin::testing::MemoryReport out;
    Result r = pr.estimate(out);
    EXPECT_EQ(r.error, 0);
    EXPECT_GT(r.rsq, 0.9);
    for (int j = 1; j <= 50; ++j) {
        EXPECT_EQ(pr.TX(j, 2), 0.0);
        EXPECT_EQ(pr.TX(j, 3), 0.0);
    }
}

// Data on a binary grid (multiples of 1/128, distinct in every variable), so
// that a shift by 2^45 and a scaling by a power of two are exact. R² and the
// transformations (TY standardised, TX in TY's units) do not depend on where
// the data lie or on their units, so the transformed copies must give the
// very values of the original: every step works on the data's differences in
// units near their size, which these transformations leave exactly as they
// are. Values stay below the exclusion threshold 1E20, which is absolute by
// definition (a value at or above it counts as missing).
Problem grid_problem(int n) {
    Problem pr(2, n);
    for (int j = 1; j <= n; ++j) {
        double x1 = ((7 * j) % n) / 16.0;
        double x2 = ((11 * j) % n - n / 2) / 8.0;
        pr.X(1, j) = x1;
        pr.X(2, j) = x2;
        double f = std::exp(x1 / 2 + 0.05 * x2 * x2) + 0.3 * std::sin(5.0 * j);
        pr.y[j - 1] = (std::floor(16 * f) * 64 + j) / 128;  // distinct: j < 64
    }
    return pr;
}

TEST(EstimateAce, ShiftsAndPowerOfTwoScalingsChangeNothing) {
    const double offset = std::ldexp(1.0, 45);
    struct Case {
        const char* what;
        int variable;  // 0 the response, 1 or 2 a predictor
        double scale, shift;
    } cases[] = {
        {"y times 2^60", 0, std::ldexp(1.0, 60), 0},
        {"y times 2^-60", 0, std::ldexp(1.0, -60), 0},
        {"y times 2^-600", 0, std::ldexp(1.0, -600), 0},
        {"y plus 2^45", 0, 1, offset},
        {"y minus 2^45", 0, 1, -offset},
        {"x1 times 2^60", 1, std::ldexp(1.0, 60), 0},
        {"x1 times 2^-600", 1, std::ldexp(1.0, -600), 0},
        {"x1 plus 2^45", 1, 1, offset},
        {"x2 times 2^-300", 2, std::ldexp(1.0, -300), 0},
        {"x1 times -2^600", 1, -std::ldexp(1.0, 600), 0},  // x1 >= 0: all below 1E20
        {"x2 minus 2^45", 2, 1, -offset},
    };
    for (int code : {code_unconstrained, code_monotone, code_linear}) {
        for (int n : {30, 50}) {  // a fixed span, and the span chosen by cross-validation
            const double span = n < small_data_cases ? small_data_span : 0.0;
            Problem base = grid_problem(n);
            base.codes = {code, code, code};
            tavrin::testing::MemoryReport base_out;
            Result want = base.estimate(base_out, span);
            ASSERT_EQ(want.error, 0);
            for (const Case& c : cases) {
                if (code != code_unconstrained && c.scale < 0) continue;  // flips a monotone fit
                Problem moved = grid_problem(n);
                moved.codes = base.codes;
                for (int j = 1; j <= n; ++j) {
                    double& v = c.variable == 0 ? moved.y[j - 1] : moved.X(c.variable, j);
                    v = v * c.scale + c.shift;
                }
                tavrin::testing::MemoryReport out;
                Result got = moved.estimate(out, span);
                ASSERT_EQ(got.error, 0) << c.what;
                EXPECT_EQ(out.file(), base_out.file()) << c.what;
                // A negative scale reverses the order of x1, and with it the
                // order in which the smoothers add their terms: equal up to
                // rounding then, and to the last bit otherwise.
                const double tol = c.scale < 0 ? 1e-9 : 0.0;
                EXPECT_NEAR(got.rsq, want.rsq, tol) << c.what << " code " << code << " n " << n;
                for (int j = 0; j < n; ++j) {
                    ASSERT_NEAR(moved.ty[j], base.ty[j], tol) << c.what << " code " << code;
                    ASSERT_NEAR(moved.tx[j], base.tx[j], tol) << c.what << " code " << code;
                    ASSERT_NEAR(moved.tx[n + j], base.tx[n + j], tol) << c.what << " " << j;
                }
            }
        }
    }
}

// With distinct values the case order does not enter the orderings; only
// sums over the cases are taken in another order, which changes rounding.
TEST(EstimateAce, ReorderedCasesGiveTheSameFit) {
    Problem base = grid_problem(50);
    Problem reversed = base;
    for (int j = 1; j <= 50; ++j) {
        reversed.y[j - 1] = base.y[50 - j];
        reversed.X(1, j) = base.X(1, 51 - j);
        reversed.X(2, j) = base.X(2, 51 - j);
    }
    tavrin::testing::MemoryReport a, b;
    Result want = base.estimate(a), got = reversed.estimate(b);
    ASSERT_EQ(got.error, 0);
    EXPECT_NEAR(got.rsq, want.rsq, 1e-12);
    EXPECT_EQ(a.file(), b.file());
    for (int j = 0; j < 50; ++j) EXPECT_NEAR(reversed.ty[j], base.ty[49 - j], 1e-9);
}

// Constant data are constant exactly, whatever their size: 0.1 has no
// finite binary form, and its computed mean is not 0.1.
TEST(EstimateAce, ConstantDataGiveTheirErrorsAtAnyOffset) {
    for (double value : {0.1, 1e15 + 0.1, -3e-300, 7e19}) {
        Problem pr(1, 8);
        for (int j = 1; j <= 8; ++j) {
            pr.X(1, j) = j;
            pr.y[j - 1] = value;
        }
        tavrin::testing::MemoryReport out;
        EXPECT_EQ(pr.estimate(out).error, error_constant_y) << value;
    }
    // A constant predictor explains nothing: the response's transformation,
    // the smooth of 0 against Y, has no variance.
    for (double value : {0.1, 1e15 + 0.1}) {
        for (int code : {code_unconstrained, code_linear, code_categorical}) {
            Problem pr(1, 45);
            for (int j = 1; j <= 45; ++j) {
                pr.X(1, j) = value;
                pr.y[j - 1] = std::sin(j);
            }
            pr.codes = {code, 1};
            tavrin::testing::MemoryReport out;
            EXPECT_EQ(pr.estimate(out).error, error_constant_ty) << value << " " << code;
        }
    }
}

// A relation far weaker than the data's spread but far above rounding is
// data. y = z + d x, with z = 1, -1, -1, 1 repeated (uncorrelated with x
// and with 1) and d = 1E-15, correlates with x = 1..400 at r = 1.2E-13.
// With linear codes the response's transformation is then y standardised,
// with the sign of r^2: the smooth of the predictor's transformation (of
// size r) against y has a spread of r^2, r = 500 units of rounding of its
// terms, which a bound of 16·n·ε times the largest sum took for none.
TEST(EstimateAce, WeakRelationAboveRoundingKeepsItsTransformation) {
    const int n = 400;
    Problem pr(1, n);
    long double mean = 0;
    for (int j = 1; j <= n; ++j) {
        const double z = j % 4 == 1 || j % 4 == 0 ? 1.0 : -1.0;
        pr.X(1, j) = j;
        pr.y[j - 1] = z + 1e-15 * j;
        mean += pr.y[j - 1];
    }
    mean /= n;
    long double ss = 0;
    for (double v : pr.y) ss += (v - mean) * (v - mean);
    const long double sd = std::sqrt(ss / n);
    pr.codes = {code_linear, code_linear};
    tavrin::testing::MemoryReport out;
    ASSERT_EQ(pr.estimate(out).error, 0) << out.console.screen();
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(pr.ty[j], static_cast<double>((pr.y[j] - mean) / sd), 1e-9) << j;
    }
}

TEST(EstimateAce, NeverMoreThanTwentyIterations) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise;
    Problem pr(2, 60);
    for (int j = 1; j <= 60; ++j) {
        pr.X(1, j) = noise(random);
        pr.X(2, j) = noise(random);
        pr.y[j - 1] = noise(random);  // nothing to find: R² wanders
    }
    tavrin::testing::MemoryReport out;
    EXPECT_EQ(pr.estimate(out).error, 0);
    std::string file = out.file();
    EXPECT_EQ(file.find("Iteration21"), std::string::npos);
    EXPECT_LE(std::count(file.begin(), file.end(), '\n'), max_iterations);
}

TEST(EstimateAce, ExtremeValuesGiveAnErrorOrFiniteResultsNeverNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double x_scale, y_scale;
        double odd_x, odd_y;  // put in case 3 when not 0
    } cases[] = {
        {"tiny x", 1e-160, 1, 0, 0},  {"tiny x and y", 1e-160, 1e-160, 0, 0},
        {"huge y", 1, 1e200, 0, 0},   {"huge x", 1e200, 1, 0, 0},
        {"a NaN x", 1, 1, nan, 0},    {"a NaN y", 1, 1, 0, nan},
        {"-inf in x", 1, 1, -inf, 0}, {"-inf in y", 1, 1, 0, -inf},
        {"+inf in y", 1, 1, 0, inf},  {"-1e300 in y", 1, 1, 0, -1e300},
    };
    for (const Case& c : cases) {
        for (int code : {1, 3, 4, 5}) {
            Problem pr(2, 45);
            for (int j = 1; j <= 45; ++j) {
                pr.X(1, j) = c.x_scale * std::sin(j);
                pr.X(2, j) = j;
                pr.y[j - 1] = c.y_scale * (std::sin(j) + 0.1 * std::cos(5 * j));
            }
            if (c.odd_x != 0) pr.X(1, 3) = c.odd_x;
            if (c.odd_y != 0) pr.y[2] = c.odd_y;
            pr.codes = {code, code, code};
            tavrin::testing::MemoryReport out;
            Result r = pr.estimate(out);
            std::string text = out.console.screen() + out.file();
            EXPECT_EQ(text.find("nan"), std::string::npos) << c.what << " " << code;
            EXPECT_EQ(text.find("****"), std::string::npos) << c.what << " " << code;
            if (r.error != 0) {
                EXPECT_TRUE(r.error == error_not_computable || r.error == error_constant_y)
                    << c.what << " " << code;
                continue;
            }
            EXPECT_TRUE(std::isfinite(r.rsq)) << c.what;
            for (int j = 0; j < 45; ++j) {
                ASSERT_TRUE(std::isfinite(pr.ty[j]) && std::isfinite(pr.tx[j]))
                    << c.what << " " << code;
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::ace

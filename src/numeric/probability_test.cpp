/*
 * Checks the probability functions four ways. First, against reference cases with per-case
 * tolerances, read from a JSON file of the conformance suite. Then at exact limit values, by the
 * status codes that bad arguments give with the result left unwritten, and over ranges of degrees
 * of freedom up to millions of cases. A table pairs each reference name with a lambda that unpacks
 * the JSON arguments and returns a status with a value, so functions with and without a status are
 * compared alike.
 */
#include "numeric/probability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "sysfile_harness.h"

namespace tavrin {
namespace {

using nlohmann::json;

// The file is read once, on the first call, and kept in a function-local static. An unreadable
// file records a failure and yields an empty object, and content that is not JSON makes parse
// throw.
const json& reference() {
    static const json data = [] {
        const std::string path = testing::conformance_suite() + "/data/probability.json";
        std::ifstream in(path);
        if (!in) {
            ADD_FAILURE() << "cannot read " << path;
            return json::object();
        }
        return json::parse(in);
    }();
    return data;
}

struct Evaluation {
    BetaStatus status;
    double value;
};

// A function that returns a plain value is reported with status ok, so the reference loop treats
// every entry alike.
Evaluation plain(double value) {
    return {BetaStatus::ok, value};
}

template <typename Function>
Evaluation with_status(Function function) {
    // The value starts as NaN, so a call that leaves its result unwritten cannot pass for a
    // number.
    double value = std::numeric_limits<double>::quiet_NaN();
    const BetaStatus status = function(value);
    return {status, value};
}

struct ReferenceFunction {
    const char* name;
    std::function<Evaluation(const json& args)> evaluate;
};

// Each name must match a key under "functions" in the reference file. The JSON arguments convert
// to double on use, and the second argument of NormalTail converts to bool.
const ReferenceFunction reference_functions[] = {
    {"NormalTail", [](const json& a) { return plain(normal_tail(a[0], a[1])); }},
    {"NormalQuantile", [](const json& a) { return plain(normal_quantile(a[0])); }},
    {"LogGamma", [](const json& a) { return plain(log_gamma(a[0])); }},
    {"IncompleteBeta",
     [](const json& a) {
         return with_status([&](double& r) { return incomplete_beta(a[0], a[1], a[2], r); });
     }},
    {"FUpperTail",
     [](const json& a) {
         return with_status([&](double& r) { return f_upper_tail(a[0], a[1], a[2], r); });
     }},
    {"InverseIncompleteBeta",
     [](const json& a) {
         return with_status(
             [&](double& r) { return inverse_incomplete_beta(a[0], a[1], a[2], r); });
     }},
};

// Every reference case within the tolerance recorded beside it.
TEST(ProbabilityTest, MatchesReferenceValues) {
    TAVRIN_NEEDS_CONFORMANCE_SUITE();
    // A file without "functions" gives an empty object, and the ASSERT_TRUE below then stops the
    // test at the first name.
    const json& functions = reference().value("functions", json::object());
    for (const ReferenceFunction& function : reference_functions) {
        SCOPED_TRACE(function.name);
        ASSERT_TRUE(functions.contains(function.name));
        const json& cases = functions[function.name]["cases"];
        // This is EXPECT rather than ASSERT, so a function with no cases is reported and the other
        // functions still run.
        EXPECT_FALSE(cases.empty());
        for (const json& c : cases) {
            SCOPED_TRACE(c["args"].dump());
            const Evaluation result = function.evaluate(c["args"]);
            // ASSERT_EQ returns from the whole test at the first failing status, skipping every
            // later case and function.
            ASSERT_EQ(result.status, BetaStatus::ok);
            // The tolerance is absolute, taken from the case's own "tol" entry.
            EXPECT_LE(std::fabs(result.value - c["value"].get<double>()), c["tol"].get<double>())
                << "result " << result.value;
        }
    }
}

// Values that hold exactly: the tail limits of AS 66, the conventions of the
// quantile, and the F tail at 0, where the beta argument is exactly 1.
TEST(ProbabilityTest, ExactValuesAtTheLimits) {
    struct Exact {
        const char* name;
        double value;
        double expected;
    };
    const Exact cases[] = {
        {"normal_tail(0, upper)", normal_tail(0.0, true), 0.5},
        {"normal_tail(0, lower)", normal_tail(0.0, false), 0.5},
        {"normal_tail(7.5, lower)", normal_tail(7.5, false), 1.0},
        {"normal_tail(8, lower)", normal_tail(8.0, false), 1.0},
        {"normal_tail(-8, upper)", normal_tail(-8.0, true), 1.0},
        {"normal_tail(20, upper)", normal_tail(20.0, true), 0.0},
        {"normal_tail(-20, lower)", normal_tail(-20.0, false), 0.0},
        {"normal_quantile(0.5)", normal_quantile(0.5), 0.0},
        {"normal_quantile(0)", normal_quantile(0.0), 0.0},
        {"normal_quantile(1)", normal_quantile(1.0), 0.0},
        {"log_gamma(0)", log_gamma(0.0), 0.0},
        {"log_gamma(-2.5)", log_gamma(-2.5), 0.0},
    };
    // Exact equality holds because each of these comes from a branch that returns a constant. At
    // zero it comes from 0.5 minus zero times a term.
    for (const Exact& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;

    // The upper tail at 8 still comes from the continued fraction.
    EXPECT_GT(normal_tail(8.0, true), 0.0);

    // With f = 0, x = d2/(d2 + d1·0) is exactly 1 for any positive d2, and incomplete_beta returns
    // x itself at 1. So P is exactly 1, even for d2 = 8400.
    for (double d1 : {1.0, 3.0, 17.3}) {
        for (double d2 : {1.0, 10.0, 8400.0}) {
            // p starts at -1, so a result that is never written shows up.
            double p = -1.0;
            ASSERT_EQ(f_upper_tail(0.0, d1, d2, p), BetaStatus::ok);
            EXPECT_EQ(p, 1.0) << d1 << " " << d2;
        }
    }
}

TEST(ProbabilityTest, InverseUndoesIncompleteBeta) {
    double a = 0.0;
    // a = I_0.3(2, 5); inverting it must give back 0.3 within 1E-8.
    ASSERT_EQ(incomplete_beta(0.3, 2.0, 5.0, a), BetaStatus::ok);
    double x = 0.0;
    ASSERT_EQ(inverse_incomplete_beta(a, 2.0, 5.0, x), BetaStatus::ok);
    EXPECT_NEAR(x, 0.3, 1E-8);
}

// Arguments outside the domains give the status of the old return codes, NaN
// included, and leave the result alone.
TEST(ProbabilityTest, DomainErrorsGiveAStatus) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct DomainCase {
        const char* name;
        std::function<BetaStatus(double&)> call;
        BetaStatus expected;
    };
    // "F f < 0" with f = -1, d1 = 1 and d2 = 10 gives x = 10/(10 - 1), about 1.11, hence
    // x_outside_unit. "F d1 = 0" gives x = 1 but a shape q of 0, which is caught first as
    // bad_shape.
    const DomainCase cases[] = {
        {"beta p = 0", [](double& r) { return incomplete_beta(0.5, 0.0, 1.0, r); },
         BetaStatus::bad_shape},
        {"beta q < 0", [](double& r) { return incomplete_beta(0.5, 1.0, -1.0, r); },
         BetaStatus::bad_shape},
        {"beta p NaN", [&](double& r) { return incomplete_beta(0.5, nan, 1.0, r); },
         BetaStatus::bad_shape},
        {"beta q infinite", [&](double& r) { return incomplete_beta(0.5, 1.0, inf, r); },
         BetaStatus::bad_shape},
        {"beta shape checked first", [](double& r) { return incomplete_beta(2.0, 0.0, 1.0, r); },
         BetaStatus::bad_shape},
        {"beta x < 0", [](double& r) { return incomplete_beta(-0.1, 2.0, 3.0, r); },
         BetaStatus::x_outside_unit},
        {"beta x > 1", [](double& r) { return incomplete_beta(1.1, 2.0, 3.0, r); },
         BetaStatus::x_outside_unit},
        {"beta x NaN", [&](double& r) { return incomplete_beta(nan, 2.0, 3.0, r); },
         BetaStatus::x_outside_unit},
        {"F d1 = 0", [](double& r) { return f_upper_tail(2.0, 0.0, 10.0, r); },
         BetaStatus::bad_shape},
        {"F d2 < 0", [](double& r) { return f_upper_tail(2.0, 1.0, -10.0, r); },
         BetaStatus::bad_shape},
        {"F f < 0", [](double& r) { return f_upper_tail(-1.0, 1.0, 10.0, r); },
         BetaStatus::x_outside_unit},
        {"F f NaN", [&](double& r) { return f_upper_tail(nan, 1.0, 10.0, r); },
         BetaStatus::x_outside_unit},
        {"inverse p = 0", [](double& r) { return inverse_incomplete_beta(0.5, 0.0, 1.0, r); },
         BetaStatus::inverse_bad_shape},
        {"inverse q NaN", [&](double& r) { return inverse_incomplete_beta(0.5, 1.0, nan, r); },
         BetaStatus::inverse_bad_shape},
        {"inverse a < 0", [](double& r) { return inverse_incomplete_beta(-0.1, 2.0, 2.0, r); },
         BetaStatus::a_outside_unit},
        {"inverse a > 1", [](double& r) { return inverse_incomplete_beta(1.5, 2.0, 2.0, r); },
         BetaStatus::a_outside_unit},
        {"inverse a NaN", [&](double& r) { return inverse_incomplete_beta(nan, 2.0, 2.0, r); },
         BetaStatus::a_outside_unit},
        // p + q overflows: the series can never settle and stops at its limit.
        {"beta p + q infinite", [](double& r) { return incomplete_beta(0.5, 1e308, 1e308, r); },
         BetaStatus::series_not_converged},
        {"inverse p + q infinite",
         [](double& r) { return inverse_incomplete_beta(0.5, 1e308, 1e308, r); },
         BetaStatus::series_not_converged},
    };
    for (const DomainCase& c : cases) {
        // 123 is a sentinel: any write to the result on a failing call would change it.
        double result = 123.0;
        EXPECT_EQ(c.call(result), c.expected) << c.name;
        EXPECT_EQ(result, 123.0) << c.name;
    }
}

// The degrees of freedom of a work area of 8400 values, fractional ones among
// them, never reach the iterations' safety stops, and the P values and
// critical values come out as probabilities.
TEST(ProbabilityTest, DegreesOfFreedomOfTheWorkAreaNeverReachTheLimits) {
    // Shapes d2/2 and d1/2 reach both paths of incomplete_beta. For example, 10 and 57 give p + q
    // = 33.5, under largest_series_shapes, while 2999.5 and 8400 give 5699.75, above it.
    const double degrees[] = {0.3, 1.0, 2.0, 3.5, 10.0, 57.0, 400.0, 2999.5, 8400.0};
    for (double d1 : degrees) {
        for (double d2 : degrees) {
            SCOPED_TRACE(::testing::Message() << "d1 " << d1 << " d2 " << d2);
            // previous starts at 1, the largest P. Each P may exceed the one for the smaller f by
            // no more than 1E-8, the series' accuracy, and may not fall below -1E-8.
            double previous = 1.0;
            for (double f : {1E-6, 0.01, 0.5, 1.0, 3.84, 10.0, 1000.0, 1E8}) {
                double p = -1.0;
                ASSERT_EQ(f_upper_tail(f, d1, d2, p), BetaStatus::ok) << f;
                EXPECT_LE(p, previous + 1E-8) << f;
                EXPECT_GE(p, -1E-8) << f;
                previous = p;
            }
            for (double a : {1E-6, 0.01, 0.05, 0.5, 0.95, 0.99, 1 - 1E-6}) {
                double x = -1.0;
                // The inverse runs with shapes d1/2 and d2/2 at levels from 1E-6 to 1 - 1E-6; only
                // the status and the range [0, 1] are checked here.
                ASSERT_EQ(inverse_incomplete_beta(a, d1 / 2.0, d2 / 2.0, x), BetaStatus::ok) << a;
                EXPECT_GE(x, 0.0) << a;
                EXPECT_LE(x, 1.0) << a;
            }
        }
    }
}

// Degrees of freedom of a million cases: P values of t (F with 1 and d) and
// of 2PHASE's U (F with 3 and d), and critical values of t, against R's pf
// and qt to eight significant digits.
TEST(ProbabilityTest, DegreesOfFreedomOfMillionsOfCases) {
    const struct {
        double d1, d2, f, p;
    } tails[] = {
        {1, 1e5, 1.0, 0.3173129276},       {1, 1e5, 3.84, 0.05004629487},
        {1, 999998, 1.0, 0.3173107498},    {1, 999998, 3.84, 0.05004379861},
        {1, 999998, 10.0, 0.001565449011}, {1, 999998, 0.5, 0.479500287},
        {1, 4e6, 1.0, 0.3173105684},       {1, 4e6, 100.0, 1.524942341e-23},
        {3, 999998, 1.0, 0.3916256388},    {3, 999998, 3.84, 0.009222329279},
    };
    for (const auto& c : tails) {
        double p = -1.0;
        ASSERT_EQ(f_upper_tail(c.f, c.d1, c.d2, p), BetaStatus::ok) << c.d2 << " " << c.f;
        // The tolerance is relative, 1E-8 of the expected P, so the 1.5E-23 tail at F = 100 must
        // hold to about 1.5E-31.
        EXPECT_NEAR(p, c.p, 1E-8 * c.p) << "F(" << c.d1 << ", " << c.d2 << ") > " << c.f;
    }
    const struct {
        double d, alpha, t;
    } critical[] = {
        {1e5, 0.05, 1.959987708},    {999998, 0.05, 1.959966357}, {999998, 0.01, 2.57583422},
        {999998, 0.5, 0.6744899955}, {4e6, 0.05, 1.959964578},
    };
    for (const auto& c : critical) {
        double x = -1.0;
        // x solves I_x(d/2, 1/2) = alpha, and since x = d/(d + t²) for a t with d degrees of
        // freedom, t = sqrt(d(1 - x)/x). For d = 999998, p + q = 499999.5 lies above
        // largest_series_shapes, so the inverse is polished.
        ASSERT_EQ(inverse_incomplete_beta(c.alpha, c.d / 2, 0.5, x), BetaStatus::ok) << c.d;
        EXPECT_NEAR(std::sqrt(c.d * (1 - x) / x), c.t, 1E-8 * c.t) << c.d << " " << c.alpha;
    }
}

}  // namespace
}  // namespace tavrin

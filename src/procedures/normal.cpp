// Normality tests: Lilliefors (1967) with the Dallal-Wilkinson (1986)
// approximation of the P value; Shapiro-Wilk in Royston's form (AS 181,
// 1982) with the normal scores of Royston's AS 177; D'Agostino's skewness
// test (1970) and Anscombe and Glynn's kurtosis test (1983).
#include "procedures/normal.h"

#include <algorithm>
#include <cmath>

#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

// c[0] + c[1] x + c[2] x^2 + ...
template <std::size_t N>
double poly(const double (&c)[N], double x) {
    double result = 0.0;
    // Horner's rule, from the highest coefficient down. For c = {1, 2, 3} and x = 2: result is 3,
    // then 3·2 + 2 = 8, then 8·2 + 1 = 17, which is 1 + 2·2 + 3·4.
    for (std::size_t i = N; i-- > 0;) result = result * x + c[i];
    return result;
}

// These are read only by the exact three-value P value in shapiro_wilk.
constexpr double six_over_pi = 1.90985932;
constexpr double pi_over_three = 1.04719755;

// A P value above 0.1 as the single-precision 0.1 sees it.
const double p_display_limit = static_cast<double>(0.1f);

}  // namespace

namespace {

// Equal values have no spread, whatever rounding does to their mean (eight
// values of 0.1 leave a variance of about 1e-34 behind).
bool all_equal(const double* x, int n) {
    // The comparison is exact, with no tolerance. With n of 0 or 1 the function returns true.
    for (int i = 1; i < n; ++i) {
        if (x[i] != x[0]) return false;
    }
    return true;
}

// Every statistic here is the same for the data plus a constant and for
// the data times a positive factor, so the sorted sample is replaced by its
// deviations from its middle value, brought near 1 by a power of two. The
// means and sums of powers that follow are then formed on deviations: an
// offset of 1E12 or 1E15 cancels in x - middle (exactly, for values within
// a factor 2 of each other) instead of rounding the mean to the offset's
// last place, and no third or fourth power overflows or vanishes. Extreme
// values are first brought near 1 so that the subtraction cannot overflow.
// The order stays ascending, and equal values stay equal (x - middle is 0
// exactly when x is the middle value).
void centre_and_scale(double* x, int n) {
    // The second scaling is needed because the deviations can be many powers of two smaller than
    // the values. With n even, the middle is the lower central value: for n = 4 it is x[1]. n must
    // be at least 1.
    scale_down(x, n, scaling_exponent(x, n));
    const double middle = x[(n - 1) / 2];
    for (int i = 0; i < n; ++i) x[i] -= middle;
    scale_down(x, n, scaling_exponent(x, n));
}

}  // namespace

// Returns zeros for equal values, so the second table shows sqrt_b1 and b2 as 0. The moments
// divide by n, not n - 1. For half zeros and half ones the mean is 0.5 and every d² is 0.25, so m2
// = 0.25, m4 = 0.0625 and b2 = 0.0625 / 0.0625 = 1.
Moments sample_moments(const double* x, int n) {
    if (all_equal(x, n)) return Moments{};
    double mean = 0.0;
    for (int i = 0; i < n; ++i) mean += x[i];
    mean /= n;
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = x[i] - mean;
        double d2 = d * d;
        m2 += d2;
        m3 += d2 * d;
        m4 += d2 * d2;
    }
    m2 /= n;
    m3 /= n;
    m4 /= n;
    Moments m;
    // Rounding can still leave m2 at zero. Then both statistics keep their default 0.
    if (m2 > 0.0) {
        // m2^1.5 as m2 sqrt(m2): a power-of-two scaling of the data then
        // scales it exactly, as it does m3.
        m.sqrt_b1 = m3 / (m2 * std::sqrt(m2));
        m.b2 = m4 / (m2 * m2);
    }
    return m;
}

// The factors n - 2 in the denominators need n > 2, and the caller passes n ≥ 8. The last line is
// asinh(ya) scaled by delta, so z has the sign of sqrt_b1 and is 0 when sqrt_b1 is 0.
double skewness_z(double sqrt_b1, int n_count) {
    const double n = n_count;
    double y = sqrt_b1 * std::sqrt((n + 1) * (n + 3) / (6 * (n - 2)));
    double beta2 =
        3 * ((n + 27) * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9));
    double w = std::sqrt(std::sqrt(2 * (beta2 - 1)) - 1);
    double delta = 1 / std::sqrt(std::log(w));
    double alpha = std::sqrt(2 / (w * w - 1));
    double ya = y / alpha;
    return delta * std::log(ya + std::sqrt(ya * ya + 1));
}

double kurtosis_z(double b2, int n_count, char& mark) {
    const double n = n_count;
    double e = 3 * (n - 1) / (n + 1);
    double v = 24 * n * (n - 2) * (n - 3) / ((n + 1) * (n + 1) * (n + 3) * (n + 5));
    double x = (b2 - e) / std::sqrt(v);
    double r = 6 * (n * n - 5 * n + 2) / ((n + 7) * (n + 9)) *
               std::sqrt(6 * (n + 3) * (n + 5) / (n * (n - 2) * (n - 3)));
    double a = 6 + (8 / r) * (2 / r + std::sqrt(1 + 4 / (r * r)));
    double t = 1 + x * std::sqrt(2 / (a - 4));
    // At t = 0 the cube root would divide by zero: the transformation
    // cannot be applied there either.
    if (t <= 0) {
        // The transformation cannot be applied; the standardised b2 stands.
        mark = '+';
        return x;
    }
    mark = ' ';
    // For n ≥ 8, r is positive, so a exceeds 6. Both 1 - 2/a and the divisor's square root are
    // then positive.
    return ((1 - 2 / (9 * a)) - std::cbrt((1 - 2 / a) / t)) / std::sqrt(2 / (9 * a));
}

// x must be sorted ascending and steps must hold n - 1 values. steps[i] is (i + 1)/n, the height
// of the empirical distribution just after the i-th value. The fitted normal uses the sample mean
// and the n - 1 standard deviation.
void lilliefors(double* x, int n, double* steps, double& d, double& p) {
    for (int i = 1; i <= n - 1; ++i) steps[i - 1] = static_cast<double>(i) / n;
    double mean = 0.0;
    for (int i = 0; i < n; ++i) mean += x[i];
    mean /= n;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) ss += (x[i] - mean) * (x[i] - mean);
    // When the values are equal, sd is 0 even if rounding left ss above zero. Every fitted
    // probability is then 0.5, which gives D = 0.5.
    double sd = all_equal(x, n) ? 0.0 : std::sqrt(ss / (n - 1));
    for (int i = 0; i < n; ++i) x[i] = sd == 0.0 ? 0.5 : normal_tail((x[i] - mean) / sd, false);
    // D starts with the gaps at both ends: from 0 up to the first fitted probability, and from the
    // last one up to 1. Each step (i + 1)/n is then compared with the fitted probabilities on both
    // sides of it, x[i] and x[i + 1].
    d = std::max(x[0], 1 - x[n - 1]);
    for (int i = 0; i < n - 1; ++i) {
        d = std::max({d, std::fabs(x[i] - steps[i]), std::fabs(x[i + 1] - steps[i])});
    }
    // Above n = 100, D is stretched by (n/100)^0.49 and the formula is evaluated at n = 100. At n
    // = 400 the factor is 4^0.49 ≈ 1.973.
    const int m = std::min(n, 100);
    double k = n > 100 ? d * std::pow(n / 100.0, 0.49) : d;
    double e = -7.01256 * k * k * (m + 2.78019) + 2.99587 * k * std::sqrt(m + 2.78019) - 0.122119 +
               0.974598 / std::sqrt(m) + 1.67997 / m;
    // Below e = -20, exp(e) is under about 2.1e-9, and P is set to 0. For n = 5 and D = 0.5 the
    // terms are -13.640 + 4.178 - 0.122 + 0.436 + 0.336, so e ≈ -8.812 and P ≈ 0.00015.
    p = e >= -20 ? std::exp(e) : 0.0;
}

// The caller subtracts this from the plotting position. The coefficients are floats, so they carry
// single-precision values. For i = 1 and n = 10: (9.5 + (-6195 + 933.8)/100)·1e-6 = -4.3112e-5, so
// t rises slightly.
double score_correction(int i, int n) {
    static const float c1[7] = {9.5f, 28.7f, 1.9f, 0.0f, -7.0f, -6.2f, -1.6f};
    static const float c2[7] = {-6195.0f, -9569.0f, -6728.0f, -17614.0f,
                                -8278.0f, -3570.0f, 1075.0f};
    static const float c3[7] = {93380.0f,   175160.0f,  410400.0f, 2157000.0f,
                                2376000.0f, 2065000.0f, 2065000.0f};
    // This is tested before the range check, so i = 1 with n = 4, i = 2 with n = 2, and i = 4 with
    // n = 1 all take the fixed value.
    if (i * n == 4) return 1.9e-5;
    // Corrections exist for i from 1 to 7 with n ≤ 20, and for i = 4 up to n = 40. Everything else
    // gets 0.
    if (i < 1 || i > 7 || (i != 4 && n > 20) || (i == 4 && n > 40)) return 0.0;
    const double nn = static_cast<double>(n) * n;
    const auto k = static_cast<std::size_t>(i - 1);
    return (c1[k] + (c2[k] + c3[k] / nn) / nn) * 1.0e-6;
}

// Rows 1 to 3 have their own constants. Every i ≥ 4 uses row 4, with lambda computed from i: at i
// = 4, lambda = -0.283833/3.893864 + 0.414093 ≈ 0.3412, and it approaches lam[3] as i grows. n = 2
// returns a fixed value for any i.
double normal_score(int i, int n) {
    static const double eps[4] = {0.419885, 0.450536, 0.456936, 0.468488};
    static const double d1[4] = {0.112063, 0.121770, 0.239299, 0.215159};
    static const double d2[4] = {0.080122, 0.111348, -0.211867, -0.115049};
    static const double gam[4] = {0.474798, 0.469051, 0.208597, 0.259784};
    static const double lam[4] = {0.282765, 0.304856, 0.407708, 0.414093};
    if (n == 2) return 0.5641896;
    const auto row = static_cast<std::size_t>(std::min(i, 4) - 1);
    double lambda = i >= 4 ? -0.283833 / (i - 0.106136) + 0.414093 : lam[row];
    double e1 = (i - eps[row]) / (n + gam[row]);
    double e2 = std::pow(e1, lambda);
    double t = e1 + e2 * (d1[row] + e2 * d2[row]) / n - score_correction(i, n);
    return -normal_quantile(t);
}

// Fills a[0..h-1] for the h = n/2 outer pairs, with a[0] for the outermost pair. Faults 1 and 2
// leave a and epsilon untouched.
int w_coefficients(int n, double* a, double& epsilon) {
    const int h = n / 2;
    if (n <= 2) return 1;
    if (n > 2000) return 2;
    if (n <= 6) {
        static const double fixed[4][3] = {
            {0.70710678, 0, 0}, {0.6869, 0.1678, 0}, {0.6647, 0.2412, 0}, {0.6431, 0.2806, 0.0875}};
        for (int i = 0; i < h; ++i) a[i] = fixed[n - 3][i];
    } else {
        // a1_star is chosen so that a1_star / (s + 2·a1_star) equals a1_squared, which makes a[0]²
        // exactly a1_squared. The other coefficients are 2·score/s_prime, and s already holds 8
        // times the sum of their squared scores. Together, 2·Σa² comes to (s + 2·a1_star)/s_prime²
        // = 1.
        for (int i = 1; i <= h; ++i) a[i - 1] = normal_score(i, n);
        double s = 0.0;
        for (int i = 2; i <= h; ++i) s += a[i - 1] * a[i - 1];
        s *= 8.0;
        const double an = n <= 20 ? n - 1 : n;
        double a1_squared =
            std::exp(std::log(6 * an + 7) - std::log(6 * an + 13) +
                     0.5 * (1 + (an - 2) * std::log(an + 1) - (an - 1) * std::log(an + 2)));
        double a1_star = s / (1 / a1_squared - 2);
        double s_prime = std::sqrt(s + 2 * a1_star);
        for (int i = 2; i <= h; ++i) a[i - 1] = 2 * a[i - 1] / s_prime;
        a[0] = std::sqrt(a1_star) / s_prime;
    }
    // This is the smallest W the coefficients allow. For n = 3: 0.70710678² ≈ 0.5, and 0.5 / (2/3)
    // = 0.75.
    epsilon = a[0] * a[0] / (1 - 1.0 / n);
    return 0;
}

// x must be sorted ascending, and a must come from w_coefficients for the same n. Each a[i-1]
// weights the gap between the i-th value from each end. A fault return keeps the defaults w = 1
// and p = 1.
ShapiroWilkResult shapiro_wilk(const double* x, int n, const double* a, double epsilon) {
    ShapiroWilkResult r;
    const int h = n / 2;
    if (n <= 2) {
        r.fault = 1;
        return r;
    }
    if (n > 2000) {
        r.fault = 2;
        return r;
    }
    double mean = 0.0;
    for (int i = 0; i < n; ++i) mean += x[i];
    mean /= n;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) ss += (x[i] - mean) * (x[i] - mean);
    // x is sorted: its ends are equal exactly when every value is.
    if (ss == 0.0 || x[0] == x[n - 1]) {
        r.fault = 4;
        return r;
    }
    double sum = 0.0;
    for (int i = 1; i <= h; ++i) sum += a[i - 1] * (x[n - i] - x[i - 1]);
    double w = sum * sum / ss;
    // W can reach 1 only through rounding. The result then keeps w = 1 and p = 1.
    if (w >= 1.0) return r;
    r.w = w;
    // y = (1 - W)^lambda is standardised by m and s to give a normal tail probability. lambda, log
    // m and log s are polynomials in log n - 3 (n ≤ 20) or log n - 5, with the constant term
    // first, as poly expects.
    if (n > 6) {
        static const double small_lambda[] = {0.118898, 0.133414, 0.327907};
        static const double small_m[] = {-0.37542, -0.492145, -1.124332, -0.199422};
        static const double small_s[] = {-3.15805, 0.729399, 3.01855, 1.558776};
        static const double large_lambda[] = {0.480385,   0.318828,   0.0,
                                              -0.0241665, 0.00879701, 0.002989646};
        static const double large_m[] = {-1.91487,  -1.37888,    -0.04183209,
                                         0.1066339, -0.03513666, -0.01504614};
        static const double large_s[] = {-3.73538,    -1.015807,   -0.331885,  0.1773538,
                                         -0.01638782, -0.03215018, 0.003852646};
        double lambda, m, s;
        if (n <= 20) {
            double xx = std::log(static_cast<double>(n)) - 3;
            lambda = poly(small_lambda, xx);
            m = std::exp(poly(small_m, xx));
            s = std::exp(poly(small_s, xx));
        } else {
            double xx = std::log(static_cast<double>(n)) - 5;
            lambda = poly(large_lambda, xx);
            m = std::exp(poly(large_m, xx));
            s = std::exp(poly(large_s, xx));
        }
        double y = std::pow(1 - w, lambda);
        r.p = normal_tail((y - m) / s, true);
        return r;
    }
    // Three to six values: exact or nearly exact probabilities.
    if (w <= epsilon) {
        r.p = 0.0;
        return r;
    }
    // The published constants are rounded: just above the smallest W of
    // three values the formula would give a P value a hair below 0.
    auto exact = [](double ww) {
        return std::clamp(six_over_pi * (std::atan(std::sqrt(ww / (1 - ww))) - pi_over_three), 0.0,
                          1.0);
    };
    if (n == 3) {
        r.p = exact(w);
        return r;
    }
    // w1 maps W in (epsilon, 1) onto the whole real line. Below lower[n-4], P = 0, and above
    // upper[n-4], P = 1. Between them, a polynomial in w1 (when w1 < 1.4) or in log w1 gives g.
    // The log is safe because w1 ≥ 1.4 in that branch.
    static const double lower[3] = {-3.8, -3.0, -1.0};
    static const double upper[3] = {8.6, 5.8, 5.4};
    static const double a4[] = {-1.26233, 1.87969, 0.0649583, -0.0475604, -0.0139682};
    static const double a5[] = {-2.28135, 2.26186, 0.0, 0.0, -0.00865763};
    static const double a6[] = {-3.30623, 2.76287, -0.83484, 1.20857, -0.50759};
    static const double b4[] = {-0.287696, 1.78953, -0.180114};
    static const double b5[] = {-1.63638, 5.60924, -3.63738, 1.08439};
    static const double b6[] = {-5.991908, 21.04575, -24.58061, 13.78661, -2.835295};
    const auto row = static_cast<std::size_t>(n - 4);
    double w1 = std::log((w - epsilon) / (1 - w));
    double g;
    if (w1 < lower[row]) {
        r.p = 0.0;
        return r;
    }
    if (w1 < 1.4) {
        g = std::exp(n == 4 ? poly(a4, w1) : n == 5 ? poly(a5, w1) : poly(a6, w1));
    } else if (w1 > upper[row]) {
        r.p = 1.0;
        return r;
    } else {
        double lw = std::log(w1);
        g = std::exp(std::exp(n == 4 ? poly(b4, lw) : n == 5 ? poly(b5, lw) : poly(b6, lw)));
    }
    // W' runs from 0.75 at g = 0 towards 1 as g grows, the range the three-value formula accepts.
    double w_prime = (g + 0.75) / (1 + g);
    r.p = exact(w_prime);
    return r;
}

// Fault 1 prints only the name and n. Otherwise D is always printed, but the Lilliefors P appears
// only up to the display limit. Above it, the over layouts print '>.1000' from their own text and
// take one item fewer. W and its P are added only for fault 0, and faults 2 and 4 print a message
// in their place.
void write_first_table_line(ReportWriter& report, const std::string& name, int n, double d,
                            double p, const ShapiroWilkResult& sw) {
    static const Layout too_few("(1X, 12A1, I4, 17X, 'Too few observations')");
    static const Layout over_many(
        "(1X, 12A1, I4, F11.4, '   >.1000', 6X, 'Too many observations')");
    static const Layout over_degenerate(
        "(1X, 12A1, I4, F11.4, '   >.1000', 6X, ' Degenerate variable ')");
    static const Layout over_w("(1X, 12A1, I4, F11.4, '   >.1000', F12.4, F11.4)");
    static const Layout under_many("(1X, 12A1, I4, F11.4, F9.4, 6X, 'Too many observations')");
    static const Layout under_degenerate(
        "(1X, 12A1, I4, F11.4, F9.4, 6X, ' Degenerate variable ')");
    static const Layout under_w("(1X, 12A1, I4, F11.4, F9.4, F12.4, F11.4)");
    Items items;
    append_chars(items, name);
    items.emplace_back(n);
    if (sw.fault == 1) {
        report.line(too_few, items);
        return;
    }
    items.emplace_back(d);
    // The limit is about 0.10000000149, so P = 0.1 prints as .1000. P = 0.1000000015 exceeds the
    // limit and prints as >.1000.
    bool over = p > p_display_limit;
    if (!over) items.emplace_back(Probability{p});
    if (sw.fault == 0) {
        items.emplace_back(sw.w);
        items.emplace_back(Probability{sw.p});
    }
    const Layout& line = sw.fault == 2   ? (over ? over_many : under_many)
                         : sw.fault == 4 ? (over ? over_degenerate : under_degenerate)
                                         : (over ? over_w : under_w);
    report.line(line, items);
}

void normality_tests(ReportWriter& report, WorkArea& work, int k, int n_cases,
                     const std::vector<std::string>& names) {
    static const Layout heading1("('             sample       Lilliefors           Wilk-Shapiro')");
    static const Layout heading2(
        "('              size       D     P value        W       P value')");
    static const Layout second1("(38X, 'D''Agostino-Pearson')");
    static const Layout second2(
        "(13X, 'sample', 12X, 'skewness', 16X, 'kurtosis', 10X, 'omnibus')");
    static const Layout second3(
        "(14X, 'size', 6X, '\u221Ab1   z(\u221Ab1)  P value', 5X, 'b2', 5X, 'z(b2) P value   P "
        "value')");
    static const Layout second_too_few("(1X, 12A1, I4, 20X, 'Too few observations')");
    static const Layout second_line(
        "(1X, 12A1, I4, 4X, F7.3, ' ', F7.3, '  ', F6.4, '   ', F7.3, ' ', F7.3, A1, F6.4, "
        "'   ', F7.4)");

    // The second table runs after the first and needs n and the moments for each variable, because
    // the sample column is reused.
    struct Kept {
        int n = 0;
        Moments moments;
    };
    std::vector<Kept> kept(static_cast<std::size_t>(k));
    double* sample = work.column(1);
    double* scratch = work.column(k + 1);

    report.line(heading1, {}, 0, 0);
    report.line(heading2, {}, 0, 1);
    for (int v = 1; v <= k; ++v) {
        const double* column = work.column(v);
        int n = 0;
        for (int i = 0; i < n_cases; ++i) {
            // Variable 1's column is the sample column itself. Compacting it in place works
            // because n never passes i, and it is read first, before later variables overwrite it.
            if (column[i] != missing_value) sample[n++] = column[i];
        }
        kept[static_cast<std::size_t>(v - 1)].n = n;
        // D and P of 0 are not printed when the fault is 1.
        if (n <= 2) {
            write_first_table_line(report, names[static_cast<std::size_t>(v - 1)], n, 0, 0,
                                   {.fault = 1});
            continue;
        }
        // Sorting is needed because shapiro_wilk pairs the two ends and lilliefors compares the
        // values with ascending steps. Values judged to have no spread become exact zeros, so the
        // equality checks downstream recognise them.
        sort_by_key(sample, n);
        if (without_spread(sample, n)) {
            std::fill_n(sample, n, 0.0);
        } else {
            centre_and_scale(sample, n);
        }
        double epsilon = 0.0;
        // The coefficients in scratch must be used by shapiro_wilk before lilliefors overwrites
        // scratch with its steps.
        int fault = w_coefficients(n, scratch, epsilon);
        ShapiroWilkResult sw = shapiro_wilk(sample, n, scratch, epsilon);
        // Faults 1 and 2 come from the same size checks in both calls. The shapiro_wilk code is
        // kept only when w_coefficients succeeded.
        if (fault == 0) fault = sw.fault;
        // The moments must be taken before lilliefors replaces the sample with fitted
        // probabilities.
        kept[static_cast<std::size_t>(v - 1)].moments = sample_moments(sample, n);
        double d = 0.0, p = 0.0;
        lilliefors(sample, n, scratch, d, p);
        sw.fault = fault;
        write_first_table_line(report, names[static_cast<std::size_t>(v - 1)], n, d, p, sw);
    }

    report.line(second1, {}, 2, 0);
    report.line(second2, {}, 0, 0);
    report.line(second3, {}, 0, 1);
    for (int v = 1; v <= k; ++v) {
        const Kept& kv = kept[static_cast<std::size_t>(v - 1)];
        Items items;
        append_chars(items, names[static_cast<std::size_t>(v - 1)]);
        items.emplace_back(kv.n);
        // Fewer than 8 values gives only the 'Too few observations' line.
        if (kv.n < 8) {
            report.line(second_too_few, items);
            continue;
        }
        char mark = ' ';
        double z1 = skewness_z(kv.moments.sqrt_b1, kv.n);
        double z2 = kurtosis_z(kv.moments.b2, kv.n, mark);
        // Both P values are two-sided. The omnibus value is the chi-square tail with two degrees
        // of freedom at z1² + z2². For z1 = z2 = 1 it is exp(-1) ≈ 0.368.
        double p1 = 2 * normal_tail(std::fabs(z1), true);
        double p2 = 2 * normal_tail(std::fabs(z2), true);
        double omnibus = std::exp(-(z1 * z1 + z2 * z2) / 2);
        items.emplace_back(kv.moments.sqrt_b1);
        items.emplace_back(z1);
        items.emplace_back(Probability{p1});
        items.emplace_back(kv.moments.b2);
        items.emplace_back(z2);
        // The mark is printed as a single character right after z(b2); '+' shows that the
        // standardised b2 was used.
        items.emplace_back(mark);
        items.emplace_back(Probability{p2});
        items.emplace_back(Probability{omnibus});
        report.line(second_line, items);
    }
}

}  // namespace tavrin

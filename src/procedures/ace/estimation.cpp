// The alternating conditional expectations of Breiman and Friedman (1985):
// backfit the predictor transformations to the response transformation, then
// smooth their sum against the response, until R² settles.
#include "procedures/ace/estimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "numeric/rounding.h"

namespace tavrin::ace {

void singleton_sort(double* values, int* companion, int n) {
    // 1-based positions, as the algorithm is published.
    auto v = [values](int i) -> double& { return values[i - 1]; };
    auto a = [companion](int i) -> int& { return companion[i - 1]; };
    auto swap = [&](int p, int q) {
        std::swap(v(p), v(q));
        std::swap(a(p), a(q));
    };
    // Always continuing with the smaller part keeps the stack below log2(n).
    int lower[20], upper[20];
    int pending = 0;
    int i = 1, j = n;
    enum class Step { check, partition, next, short_segment } step = Step::check;
    for (;;) {
        switch (step) {
            case Step::check:
                step = i < j ? Step::partition : Step::next;
                break;
            case Step::partition: {
                int middle = (i + j) / 2;
                if (v(i) > v(middle)) swap(i, middle);
                if (v(j) < v(middle)) {
                    swap(j, middle);
                    if (v(i) > v(middle)) swap(i, middle);
                }
                double pivot = v(middle);
                int k = i, l = j;
                for (;;) {
                    do --l;
                    while (v(l) > pivot);
                    do ++k;
                    while (v(k) < pivot);
                    if (k > l) break;
                    swap(k, l);
                }
                if (l - i <= j - k) {
                    lower[pending] = k;
                    upper[pending] = j;
                    j = l;
                } else {
                    lower[pending] = i;
                    upper[pending] = l;
                    i = k;
                }
                ++pending;
                step = Step::short_segment;
                break;
            }
            case Step::next:
                if (pending == 0) return;
                --pending;
                i = lower[pending];
                j = upper[pending];
                step = Step::short_segment;
                break;
            case Step::short_segment:
                if (j - i > 10) {
                    step = Step::partition;
                } else if (i == 1) {
                    // No smaller value stands before the first segment to stop
                    // the insertion: keep partitioning it.
                    step = Step::check;
                } else {
                    for (int s = i; s < j; ++s) {
                        double t = v(s + 1);
                        int ta = a(s + 1);
                        if (v(s) <= t) continue;
                        int k = s;
                        do {
                            v(k + 1) = v(k);
                            a(k + 1) = a(k);
                            --k;
                        } while (k >= 1 && t < v(k));
                        v(k + 1) = t;
                        a(k + 1) = ta;
                    }
                    step = Step::next;
                }
                break;
        }
    }
}

namespace {

// The estimation's working state and its steps, with the arrays indexed from
// 1 as the algorithm is written: X(i, j), TX(j, i), Z(j, k), M(j, i).
class Estimation {
public:
    Estimation(const Arrays& a, double tolerance, double span, ReportWriter& report)
        : a_(a), p_(a.p), n_(a.n), tolerance_(tolerance), span_(span), report_(report) {}

    Result run();

private:
    Result outcome();
    int L(int i) const { return a_.codes[i - 1]; }
    double X(int i, int j) const { return a_.x(i)[j - 1]; }
    double Y(int j) const { return a_.y[j - 1]; }
    double W(int j) const { return a_.w[j - 1]; }
    double& TX(int j, int i) const { return a_.tx(i)[j - 1]; }
    double& TY(int j) const { return a_.ty[j - 1]; }
    double& Z(int j, int k) const { return a_.z(k)[j - 1]; }
    int& M(int j, int i) const { return a_.order[(i - 1) * n_ + j - 1]; }

    bool validate();
    bool start();
    void centre_predictor(int i);
    void measure_for_smoothing(int variable, int i);
    double for_smoothing(int variable, double value) const;
    void order_cases(int column, int i);
    void scale_linearly();
    bool backfit();
    bool update_response();
    void smooth(int code);
    void centre_smooth();
    void fail(int code, const Layout& message, const Items& items = {});
    void not_computable();

    const Arrays& a_;
    int p_, n_;
    double tolerance_, span_;
    ReportWriter& report_;
    double sw_ = 0.0;
    double rsq_ = 0.0;
    // TX(., i) holds predictor i's transformation in units of 2^unit_[i - 1]
    // of the predictor's own until the linear scaling takes it into TY's.
    std::array<int, max_predictors> unit_{};
    // How each variable's values (predictors 1 .. p, the response p + 1)
    // reach the smoothers: times 2^-exponent, less the smallest so scaled.
    std::array<bool, max_predictors + 1> measured_{};
    std::array<int, max_predictors + 1> exponent_{};
    std::array<double, max_predictors + 1> origin_{};
    std::array<double, max_predictors + 1> factor_{};
    int used_ = 0;
    int error_ = 0;
    Result tally_;  // the counts of what was done
};

void Estimation::fail(int code, const Layout& message, const Items& items) {
    report_.screen().begin_failure();
    report_.screen().write(message, items);
    error_ = code;
}

// Values so large that their squares overflow, or that are not numbers.
void Estimation::not_computable() {
    static const Layout message("(' IERR=7: VALUES TOO LARGE OR NOT NUMBERS.')");
    fail(error_not_computable, message);
}

bool Estimation::validate() {
    static const Layout bad_code(
        "(' IERR=6: L(', I2, ') =', G12.4, ' MUST BE IN THE RANGE (-5, 5).')");
    static const Layout unused_response("(' IERR=4: L(', I2, ') MUST BE NONZERO.')");
    static const Layout no_predictor("(' IERR=5: AT LEAST ONE L(1)-L(', I2, ') MUST BE NONZERO.')");
    for (int i = 1; i <= p_ + 1; ++i) {
        if (L(i) < -5 || L(i) > 5) fail(error_bad_code, bad_code, {i, static_cast<double>(L(i))});
    }
    if (error_ != 0) return false;
    if (L(p_ + 1) == 0) {
        fail(error_unused_response, unused_response, {p_ + 1});
        return false;
    }
    for (int i = 1; i <= p_; ++i) {
        if (L(i) != 0) ++used_;
    }
    if (used_ == 0) {
        fail(error_no_predictor, no_predictor, {p_});
        return false;
    }
    return true;
}

// What the estimation leaves unchanged: R² and the transformations do not
// depend on where the data lie or on their units, and the arithmetic below
// keeps that so (centred sums, powers of two). Three parts of the method
// itself are tied to the units: a value at or above the exclusion threshold
// 1E20 counts as missing (an absolute code, so data scaled past it are other
// data); periodic values are wrapped over (0, 1); and the initial linear
// scaling stops on coefficients compared in the predictors' units.

// The power of two nearest the largest magnitude among the finite values
// below the exclusion threshold (0 when there is none, or only zeros).
template <typename Value>
int exponent_of_largest(int n, Value&& value) {
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double v = value(j);
        if (v < exclusion_threshold && std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    }
    return largest > 0.0 ? std::ilogb(largest) : 0;
}

// Subtracts the weighted mean of the values below the exclusion threshold and
// sets the excluded ones to 0. False when the kept values have no weight.
//
// The mean is formed about the smallest kept value (a data value), so that
// the centred values keep the digits in which the data differ however large
// their common part, and constant data centre to exactly 0; the values are
// brought near 1 by powers of two first (exact), so that no difference
// overflows, and the centred values again, so that their squares neither
// overflow nor vanish. `unit` receives the power of two of the result's
// units: the centred data are the values left times 2^unit.
template <typename Value>
bool centre(int n, const double* w, Value&& value, int& unit) {
    unit = 0;
    double weight = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (value(j) < exclusion_threshold) weight += w[j - 1];
    }
    if (weight <= 0.0) return false;
    const int e = exponent_of_largest(n, value);
    double origin = std::numeric_limits<double>::infinity();
    for (int j = 1; j <= n; ++j) {
        if (value(j) < exclusion_threshold) origin = std::min(origin, std::ldexp(value(j), -e));
    }
    double sum = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (value(j) < exclusion_threshold) sum += w[j - 1] * (std::ldexp(value(j), -e) - origin);
    }
    const double mean = sum / weight;
    for (int j = 1; j <= n; ++j) {
        value(j) =
            value(j) < exclusion_threshold ? (std::ldexp(value(j), -e) - origin) - mean : 0.0;
    }
    const int spread = exponent_of_largest(n, value);
    for (int j = 1; j <= n; ++j) value(j) = std::ldexp(value(j), -spread);
    unit = e + spread;
    return true;
}

void Estimation::centre_predictor(int i) {
    auto column = [&](int j) -> double& { return TX(j, i); };
    if (!centre(n_, a_.w, column, unit_[i - 1])) {
        for (int j = 1; j <= n_; ++j) TX(j, i) = 0.0;
    }
}

// The smooths of codes 1, 3 and 4 do not change when their x is shifted or
// scaled, so they are given x measured from the variable's smallest kept
// value in units near its largest magnitude: the running sums of the
// smoothers then keep the digits in which the values differ, and their
// squares stay in range. Periodic values (code 2) are smoothed as they are,
// since the method wraps them over (0, 1); categorical ones (code 5) need
// only their ties. Excluded values stay as they are and still sort last.
void Estimation::measure_for_smoothing(int variable, int i) {
    const int code = std::abs(L(variable));
    auto value = [&](int j) { return i == 0 ? Y(j) : X(i, j); };
    std::size_t k = static_cast<std::size_t>(variable - 1);
    measured_[k] = code == code_unconstrained || code == code_monotone || code == code_linear;
    if (!measured_[k]) return;
    exponent_[k] = exponent_of_largest(n_, value);
    // 2^-exponent as a factor where it is a normal number: the product is
    // then the same correctly rounded value as ldexp gives, at the cost of a
    // multiplication (the values are measured anew for every smooth).
    factor_[k] =
        exponent_[k] >= -1022 && exponent_[k] <= 1022 ? std::ldexp(1.0, -exponent_[k]) : 0.0;
    double origin = std::numeric_limits<double>::infinity();
    for (int j = 1; j <= n_; ++j) {
        if (value(j) < exclusion_threshold)
            origin = std::min(origin, std::ldexp(value(j), -exponent_[k]));
    }
    origin_[k] = std::isfinite(origin) ? origin : 0.0;
}

double Estimation::for_smoothing(int variable, double value) const {
    std::size_t k = static_cast<std::size_t>(variable - 1);
    if (!measured_[k] || !(value < exclusion_threshold)) return value;
    const double scaled = factor_[k] > 0.0 ? value * factor_[k] : std::ldexp(value, -exponent_[k]);
    return scaled - origin_[k];
}

// The cases in increasing order of a variable. Among equal values the order
// the sort leaves is part of the method (the smoothers' windows run over
// positions), so with tied values the result depends on the order of the
// cases by definition; with distinct values it does not.
void Estimation::order_cases(int column, int i) {
    for (int j = 1; j <= n_; ++j) {
        M(j, column) = j;
        Z(j, 2) = i == 0 ? Y(j) : X(i, j);
    }
    singleton_sort(a_.z(2), &M(1, column), n_);
}

bool Estimation::start() {
    static const Layout no_weight("(' IERR=1: SUM OF WEIGHTS (W) NOT POSITIVE.')");
    static const Layout constant_y("(' IERR=2: Y HAS ZERO VARIANCE.')");
    static const Layout constant_ty("(' IERR=3: TY HAS ZERO VARIANCE.')");
    for (int j = 1; j <= n_; ++j) sw_ += W(j);
    if (L(p_ + 1) > 0) {
        for (int j = 1; j <= n_; ++j) TY(j) = Y(j);
    }
    if (sw_ <= 0.0) {
        fail(error_no_weight, no_weight);
        return false;
    }
    for (int i = 1; i <= p_; ++i) {
        if (L(i) == 0) {
            for (int j = 1; j <= n_; ++j) TX(j, i) = 0.0;
            continue;
        }
        if (L(i) > 0) {
            for (int j = 1; j <= n_; ++j) TX(j, i) = X(i, j);
        }
        centre_predictor(i);
    }
    int unit = 0;  // TY is standardised below: its units do not matter
    auto response = [&](int j) -> double& { return TY(j); };
    // The weighted mean of the kept values in units of the largest, the
    // size their spread is measured against below.
    const int top = exponent_of_largest(n_, response);
    double level = 0.0, kept = 0.0;
    for (int j = 1; j <= n_; ++j) {
        if (TY(j) >= exclusion_threshold) continue;
        level += W(j) * std::ldexp(TY(j), -top);
        kept += W(j);
    }
    if (kept > 0.0) level /= kept;
    if (!centre(n_, a_.w, response, unit)) {
        fail(error_no_weight, no_weight);
        return false;
    }
    double v = 0.0;
    for (int j = 1; j <= n_; ++j) v += W(j) * TY(j) * TY(j);
    v /= sw_;
    if (!std::isfinite(v)) {
        not_computable();
        return false;
    }
    // Centred about a data value, constant data give exactly 0; values whose
    // spread is within the rounding of their mean (essentially constant, as
    // every procedure decides no spread) have zero variance too.
    if (v <= 0.0 || essentially_constant(level, std::ldexp(std::sqrt(v), unit - top))) {
        if (L(p_ + 1) > 0) {
            fail(error_constant_y, constant_y);
        } else {
            fail(error_constant_ty, constant_ty);
        }
        return false;
    }
    double root = std::sqrt(v);
    for (int j = 1; j <= n_; ++j) TY(j) /= root;

    order_cases(p_ + 1, 0);
    measure_for_smoothing(p_ + 1, 0);
    for (int i = 1; i <= p_; ++i) {
        if (L(i) != 0) {
            order_cases(i, i);
            measure_for_smoothing(i, i);
        }
    }
    scale_linearly();
    return true;
}

// The least-squares coefficients of TY on the columns of TX by conjugate
// gradients (at most p sweeps of p steps), then each column scaled by its own.
void Estimation::scale_linearly() {
    std::array<double, max_predictors> c{}, c_old{}, g{}, d{}, d_prev{};
    double* r = a_.z(5);
    double h = 0.0;
    for (int sweep = 1;; ++sweep) {
        c_old = c;
        for (int step = 1; step <= p_; ++step) {
            for (int j = 1; j <= n_; ++j) {
                double fit = 0.0;
                for (int i = 1; i <= p_; ++i) fit += c[i - 1] * TX(j, i);
                r[j - 1] = (TY(j) - fit) * W(j);
            }
            double gg = 0.0;
            for (int i = 1; i <= p_; ++i) {
                double s = 0.0;
                for (int j = 1; j <= n_; ++j) s += r[j - 1] * TX(j, i);
                g[i - 1] = -2.0 * s / sw_;
                gg += g[i - 1] * g[i - 1];
            }
            if (gg <= 0.0) break;
            if (step == 1) {
                for (int i = 0; i < p_; ++i) d[i] = -g[i];
            } else {
                double gamma = gg / h;
                for (int i = 0; i < p_; ++i) d[i] = -g[i] + gamma * d_prev[i];
            }
            h = gg;
            double s = 0.0, t = 0.0;
            for (int j = 1; j <= n_; ++j) {
                double u = 0.0;
                for (int i = 1; i <= p_; ++i) u += d[i - 1] * TX(j, i);
                s += u * r[j - 1];
                t += W(j) * u * u;
            }
            // A direction that does not change the fit (possible only with
            // weights of 0, or through rounding) ends the sweep.
            if (!(t > 0.0)) break;
            double alpha = s / t;
            for (int i = 0; i < p_; ++i) {
                c[i] += alpha * d[i];
                d_prev[i] = d[i];
            }
        }
        // The stopping test compares the coefficients in the predictors' own
        // units, as the method defines it, so how many sweeps are made (not
        // where they lead: p steps of conjugate gradients reach the least
        // squares fit) depends on those units. The columns are held in units
        // of 2^unit_ of the predictors' (exact powers of two near their
        // size, which also keeps the sums in range); a coefficient of a held
        // column is 2^unit_ times the coefficient in the predictor's units.
        double change = 0.0;
        for (int i = 0; i < p_; ++i) {
            change = std::max(change, std::ldexp(std::fabs(c[i] - c_old[i]),
                                                 -unit_[static_cast<std::size_t>(i)]));
        }
        if (change < tolerance_ || sweep >= p_) break;
    }
    for (int i = 1; i <= p_; ++i) {
        for (int j = 1; j <= n_; ++j) TX(j, i) = c[i - 1] * TX(j, i);
    }
}

// Subtracts from the smooth in Z(., 3) its weighted mean (weights Z(., 4)),
// formed about its first value so that a constant smooth centres to exactly 0.
void Estimation::centre_smooth() {
    const double origin = Z(1, 3);
    double sum = 0.0;
    for (int q = 1; q <= n_; ++q) sum += (Z(q, 3) - origin) * Z(q, 4);
    const double mean = sum / sw_;
    for (int q = 1; q <= n_; ++q) Z(q, 3) = (Z(q, 3) - origin) - mean;
}

void Estimation::smooth(int code) {
    ++tally_.smooths;
    smooth_by_code(std::abs(code), n_, a_.z(2), a_.z(1), a_.z(4), a_.z(3), {a_.z(6), a_.z.stride},
                   span_);
}

// Inner passes: each used predictor's transformation is refitted to the
// partial residual while that raises R². False when Ctrl-C stops them.
bool Estimation::backfit() {
    for (int pass = 1;; ++pass) {
        if (report_.screen().interrupted()) return false;
        ++tally_.inner_passes;
        double rsq_before = rsq_;
        for (int j = 1; j <= n_; ++j) {
            Z(j, 5) = TY(j);
            for (int i = 1; i <= p_; ++i) {
                if (L(i) != 0) Z(j, 5) -= TX(j, i);
            }
        }
        for (int i = 1; i <= p_; ++i) {
            if (L(i) == 0) continue;
            for (int q = 1; q <= n_; ++q) {
                int c = M(q, i);
                Z(q, 1) = Z(c, 5) + TX(c, i);
                Z(q, 2) = for_smoothing(i, X(i, c));
                Z(q, 4) = W(c);
            }
            smooth(L(i));
            centre_smooth();
            double sv = 0.0;
            for (int q = 1; q <= n_; ++q) {
                sv += (Z(q, 1) - Z(q, 3)) * (Z(q, 1) - Z(q, 3)) * Z(q, 4);
            }
            double rsq_i = 1.0 - sv / sw_;
            if (rsq_i > rsq_) {
                rsq_ = rsq_i;
                for (int q = 1; q <= n_; ++q) {
                    int c = M(q, i);
                    TX(c, i) = Z(q, 3);
                    Z(c, 5) = Z(q, 1) - Z(q, 3);
                }
            }
        }
        if (used_ == 1 || rsq_ - rsq_before <= tolerance_ || pass >= max_iterations) return true;
    }
}

// The response transformation: the smooth of the predictors' sum against Y,
// standardised. Leaves R² of the new fit in rsq_.
bool Estimation::update_response() {
    static const Layout constant_ty("(' IERR=3: TY HAS ZERO VARIANCE.')");
    // Beside each sum, the size of its terms, for the rounding of the
    // smooth's spread below.
    double terms_ss = 0.0;
    for (int q = 1; q <= n_; ++q) {
        int c = M(q, p_ + 1);
        Z(q, 1) = 0.0;
        double terms = 0.0;
        for (int i = 1; i <= p_; ++i) {
            if (L(i) != 0) {
                Z(q, 1) += TX(c, i);
                terms += std::fabs(TX(c, i));
            }
        }
        terms_ss += W(c) * terms * terms;
        Z(q, 2) = for_smoothing(p_ + 1, Y(c));
        Z(q, 4) = W(c);
    }
    smooth(L(p_ + 1));
    for (int q = 1; q <= n_; ++q) {
        int c = M(q, p_ + 1);
        Z(c, 2) = Z(q, 1);  // the predictors' sum, now in case order
    }
    centre_smooth();
    double v = 0.0;
    for (int q = 1; q <= n_; ++q) v += Z(q, 3) * Z(q, 3) * Z(q, 4);
    v /= sw_;
    if (!std::isfinite(v)) {
        not_computable();
        return false;
    }
    // No variance: the smooth is constant, or its spread (the root mean
    // square of its centred values) is within the rounding of its terms.
    // Each smoothed value is a weighted mean (or a straight line) of the
    // predictors' sums, whose terms are the transformations; their root mean
    // square size bounds the terms of the smooth's values as a whole. The
    // test is not R's "essentially constant" (a standard error within
    // rounding of the mean): the transformations are centred, so their
    // smooth's mean is near 0 whatever its spread, and ten units of
    // rounding of it would take only an exact 0 for no spread.
    if (v <= 0.0 || within_rounding(std::sqrt(v), std::sqrt(terms_ss / sw_))) {
        fail(error_constant_ty, constant_ty);
        return false;
    }
    double root = std::sqrt(v);
    for (int q = 1; q <= n_; ++q) TY(M(q, p_ + 1)) = Z(q, 3) / root;
    double sv = 0.0;
    for (int j = 1; j <= n_; ++j) sv += (TY(j) - Z(j, 2)) * (TY(j) - Z(j, 2)) * W(j);
    rsq_ = 1.0 - sv / sw_;
    return true;
}

Result Estimation::run() {
    Result r = outcome();
    r.iterations = tally_.iterations;
    r.inner_passes = tally_.inner_passes;
    r.smooths = tally_.smooths;
    return r;
}

Result Estimation::outcome() {
    static const Layout first_line("('+Iteration', I2, '   R**2  = 1 - E**2  =', G12.4)");
    static const Layout iteration_line("(' Iteration', I2, '   R**2  = 1 - E**2  =', G12.4)");
    if (!validate() || !start()) return {0.0, error_};
    rsq_ = 0.0;
    std::array<double, 3> history{100.0, 100.0, 100.0};
    // The first iteration line overwrites " Please stand by . . ." where that
    // was shown; elsewhere it is a line of its own.
    const Layout& first_shown = report_.screen().shows_progress() ? first_line : iteration_line;
    for (int k = 1;; ++k) {
        tally_.iterations = k;
        if (!backfit()) return {rsq_, stopped_by_interrupt};
        if (!update_response()) return {rsq_, error_};
        if (!std::isfinite(rsq_)) {
            not_computable();
            return {0.0, error_};
        }
        report_.screen().write(k == 1 ? first_shown : iteration_line, {k, rsq_});
        report_.output_unit().write(iteration_line, {k, rsq_});
        history[static_cast<std::size_t>(k % 3)] = rsq_;
        double low = 100.0, high = -100.0;
        for (double r : history) {
            low = std::min(low, r);
            high = std::max(high, r);
        }
        if (high - low <= tolerance_ || k >= max_iterations) break;
    }
    return {rsq_, 0};
}

}  // namespace

Result estimate_ace(const Arrays& a, double tolerance, double span, ReportWriter& report) {
    return Estimation(a, tolerance, span, report).run();
}

}  // namespace tavrin::ace

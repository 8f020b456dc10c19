// The dip statistic of Hartigan and Hartigan (1985), computed as in
// Hartigan's algorithm AS 217: the greatest convex minorant and the least
// concave majorant of the empirical distribution, fitted over a shrinking
// modal interval.
#include "procedures/dip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "procedures/pair_sums.h"

namespace tavrin {

DipResult dip_statistic(const double* xs, int n) {
    DipResult result;
    if (n <= 0) return result;
    result.high = n;
    // The dip does not change when the sample is scaled. Its differences of
    // values near the largest double overflow, and its slopes of subnormal
    // ones divide by rounding, so such samples are brought near 1 by a power
    // of two first (exact).
    std::vector<double> scaled;
    if (const int e = scaling_exponent(xs, n); e != 0) {
        scaled.assign(xs, xs + n);
        scale_down(scaled.data(), n, e);
        xs = scaled.data();
    }
    auto x = [xs](int i) { return xs[i - 1]; };  // 1-based, as the algorithm is written
    // Values without spread as far as their rounding can tell have no dip:
    // the statistic does not see scale, so 1 value a unit of its last place
    // from 11 equal ones would otherwise be a two-point sample (dip 1/24).
    if (n < 4 || x(n) <= x(1) || without_spread(xs, n)) return result;

    const double fn = n;
    std::vector<int> mn(static_cast<std::size_t>(n) + 1), mj(static_cast<std::size_t>(n) + 1);
    std::vector<int> g(static_cast<std::size_t>(n) + 2), m(static_cast<std::size_t>(n) + 2);
    auto at = [](std::vector<int>& v, int i) -> int& { return v[static_cast<std::size_t>(i)]; };

    int low = 1;
    int high = n;
    double dip = 1 / fn;

    // Predecessors on the convex minorant, successors on the concave majorant.
    at(mn, 1) = 1;
    for (int j = 2; j <= n; ++j) {
        at(mn, j) = j - 1;
        for (;;) {
            int a = at(mn, j);
            int b = at(mn, a);
            if (a == 1 || (x(j) - x(a)) * (a - b) < (x(a) - x(b)) * (j - a)) break;
            at(mn, j) = b;
        }
    }
    at(mj, n) = n;
    for (int k = n - 1; k >= 1; --k) {
        at(mj, k) = k + 1;
        for (;;) {
            int a = at(mj, k);
            int b = at(mj, a);
            if (a == n || (x(k) - x(a)) * (a - b) < (x(a) - x(b)) * (k - a)) break;
            at(mj, k) = b;
        }
    }

    for (;;) {
        // The convex-minorant chain from high down to low, the concave-majorant
        // chain from low up to high.
        int ig = 1;
        at(g, 1) = high;
        while (at(g, ig) > low) {
            at(g, ig + 1) = at(mn, at(g, ig));
            ++ig;
        }
        int ih = 1;
        at(m, 1) = low;
        while (at(m, ih) < high) {
            at(m, ih + 1) = at(mj, at(m, ih));
            ++ih;
        }

        // The largest distance between the two fits.
        int gs = ig;
        int ms = ih;
        int ix = ig - 1;
        int iv = 2;
        double d = 0.0;
        if (ig == 2 && ih == 2) {
            d = 1 / fn;
        } else {
            // Each step moves one chain on; the chains meet within ig + ih steps.
            for (int steps = 0; steps <= ig + ih; ++steps) {
                if (at(g, ix) > at(m, iv)) {
                    int gg = at(g, ix), g1 = at(g, ix + 1), mm = at(m, iv);
                    double dx =
                        (mm - g1 + 1) / fn - (x(mm) - x(g1)) * (gg - g1) / ((x(gg) - x(g1)) * fn);
                    ++iv;
                    if (dx >= d) {
                        d = dx;
                        gs = ix + 1;
                        ms = iv - 1;
                    }
                } else {
                    int gg = at(g, ix), mm = at(m, iv), m1 = at(m, iv - 1);
                    double dx =
                        (x(gg) - x(m1)) * (mm - m1) / ((x(mm) - x(m1)) * fn) - (gg - m1 - 1) / fn;
                    --ix;
                    if (dx >= d) {
                        d = dx;
                        gs = ix + 1;
                        ms = iv;
                    }
                }
                ix = std::max(ix, 1);
                iv = std::min(iv, ih);
                if (at(g, ix) == at(m, iv)) break;
            }
        }
        if (d <= dip) break;

        // The dips inside the convex and the concave fits.
        double dl = 0.0;
        for (int j = gs; j <= ig - 1; ++j) {
            double t = 1 / fn;
            int b = at(g, j + 1), e = at(g, j);
            if (e - b >= 2 && x(e) != x(b)) {
                double slope = (e - b) / ((x(e) - x(b)) * fn);
                for (int r = b; r <= e; ++r) {
                    double u = (r - b + 1) / fn - (x(r) - x(b)) * slope;
                    if (u > t) t = u;
                }
            }
            if (t > dl) dl = t;
        }
        double du = 0.0;
        for (int j = ms; j <= ih - 1; ++j) {
            double t = 1 / fn;
            int b = at(m, j), e = at(m, j + 1);
            if (e - b >= 2 && x(e) != x(b)) {
                double slope = (e - b) / ((x(e) - x(b)) * fn);
                for (int r = b; r <= e; ++r) {
                    double u = (x(r) - x(b)) * slope - (r - b - 1) / fn;
                    if (u > t) t = u;
                }
            }
            if (t > du) du = t;
        }
        double inside = du > dl ? du : dl;
        if (inside > dip) dip = inside;

        int new_low = at(g, gs);
        int new_high = at(m, ms);
        // A modal interval that no longer shrinks ends the cycle.
        if (new_low == low && new_high == high) break;
        low = new_low;
        high = new_high;
    }
    result.dip = dip / 2;
    result.low = low;
    result.high = high;
    return result;
}

namespace {

struct CriticalRow {
    int n;
    double c[4];
};

constexpr CriticalRow critical_table[] = {
    {4, {0.1878, 0.2077, 0.2319, 0.2443}},   {5, {0.1769, 0.1864, 0.1966, 0.1997}},
    {6, {0.1591, 0.1647, 0.1904, 0.2182}},   {7, {0.1441, 0.1597, 0.1846, 0.2032}},
    {8, {0.1421, 0.1542, 0.1735, 0.1976}},   {9, {0.1362, 0.1466, 0.1641, 0.1892}},
    {10, {0.1302, 0.1393, 0.1599, 0.1813}},  {15, {0.1102, 0.1187, 0.1361, 0.1557}},
    {20, {0.0970, 0.1049, 0.1203, 0.1378}},  {30, {0.0816, 0.0881, 0.1014, 0.1188}},
    {50, {0.0648, 0.0703, 0.0813, 0.0932}},  {100, {0.0472, 0.0510, 0.0589, 0.0686}},
    {200, {0.0339, 0.0369, 0.0426, 0.0501}},
};

}  // namespace

void dip_critical_values(int n, double (&c)[4]) {
    const std::size_t rows = std::size(critical_table);
    const CriticalRow& last = critical_table[rows - 1];
    if (n > last.n) {
        for (int k = 0; k < 4; ++k) c[k] = last.c[k] * std::sqrt(200.0) / std::sqrt(n);
        return;
    }
    for (std::size_t r = 0; r < rows; ++r) {
        const CriticalRow& row = critical_table[r];
        if (row.n == n) {
            for (int k = 0; k < 4; ++k) c[k] = row.c[k];
            return;
        }
        if (row.n > n && r > 0) {
            // T x sqrt(N) is interpolated linearly in n.
            const CriticalRow& below = critical_table[r - 1];
            double t = static_cast<double>(n - below.n) / (row.n - below.n);
            for (int k = 0; k < 4; ++k) {
                double lo = below.c[k] * std::sqrt(static_cast<double>(below.n));
                double hi = row.c[k] * std::sqrt(static_cast<double>(row.n));
                c[k] = (lo + t * (hi - lo)) / std::sqrt(static_cast<double>(n));
            }
            return;
        }
    }
    for (int k = 0; k < 4; ++k) c[k] = critical_table[0].c[k];
}

int dip_category(int n, double dip) {
    if (n < 4) return 1;
    double c[4];
    dip_critical_values(n, c);
    int category = 1;
    for (int k = 0; k < 4; ++k) {
        if (dip >= c[k]) category = k + 2;
    }
    return category;
}

void dip_test(ReportWriter& report, WorkArea& work, int k, int n_cases,
              const std::vector<std::string>& names) {
    static const Layout line(
        "(1X, 12A1, ' Sample size =', I4, 3X, 'Dip statistic = ', F6.4, 3X, A20)");
    static const char* const texts[5] = {"0.10  < P         ", "0.05  < P <= 0.10 ",
                                         "0.01  < P <= 0.05 ", "0.001 < P <= 0.01 ",
                                         "        P <= 0.001"};
    double* sample = work.column(1);
    for (int v = 1; v <= k; ++v) {
        const double* column = work.column(v);
        int n = 0;
        for (int i = 0; i < n_cases; ++i) {
            if (column[i] != missing_value) sample[n++] = column[i];
        }
        sort_by_key(sample, n);
        double d = dip_statistic(sample, n).dip;
        int category = dip_category(n, d);
        Items items;
        append_chars(items, names[static_cast<std::size_t>(v - 1)]);
        items.emplace_back(n);
        items.emplace_back(d);
        items.emplace_back(texts[category - 1]);
        report.line(line, items);
    }
}

}  // namespace tavrin

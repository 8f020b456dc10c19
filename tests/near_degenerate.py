#!/usr/bin/env python3
"""Near-degenerate data: every procedure on degenerate data sets moved by tiny amounts.

Each kind of exactly degenerate data set is run as it is and moved, at one
value or at every value with alternating signs, by 1, 4, 64 and 2^20 units
in the last place and by 1E-12, 1E-9 and 1E-5 of the value:

    constant   C = 97.3 in 12 cases (the response of ACE too)
    twin       B = A, and B = 2A + 0.3 typed in decimal
    shift      POST = PRE + 10 and POST = PRE + 0.1, typed in decimal
    line       Y = 3X - 7 exactly (the exact fit of LOWESS: every
               neighbourhood reproduces it)
    tied       X = 6.2 in 11 cases and 9.7 in one (the tied values move)
    two lines  Y1, Y2 (flat on the right) and Y3 (flat on the left): two
               lines meeting at a case's x, for 2PHASE and ZERO R, ZERO L
    slopes     two groups with equal slopes, for JN

through NORMAL, DIP, LOWESS, ISOTONE, 2PHASE, ZERO R and L, STRUCTURE,
COMPARE, PEARSON (three and four variables), PAIRED (all paired, Morrison,
two samples, Ekbohm and Lin & Stivers), REGRESS, JN and ACE, as each kind
concerns them. The same is then done for the table cases at the end of this
file: data sets reported as wrongly handled, with their expected texts.

The rules decided here, ε = 2^-52, "within rounding of T" meaning
|quantity| <= 10·ε·|T|, each worked on the exact values of the stored doubles:

 1. Values (a variable, a group of them, or the differences of paired
    values) have no spread when their standard deviation is within rounding
    of their mean, or 0 (the deviation, not its standard error, so that the
    bound does not grow with n). Then a paired t or a t of equal means is 0
    with P 1, and the variable is degenerate where the procedure has such an
    output (the dip of such values is 0, ACE's response has zero variance).
    Values take two values when they split into two runs without spread.
 2. Points lie on a line when every residual from the least-squares line is
    within rounding of the point's value plus the line's value there (for a
    correlation, both ways: y on x and x on y); then |r| = 1 and residual sums
    of squares are 0, otherwise every residual counts.
 3. Two slopes (JN, 2PHASE) or two candidate fits of 2PHASE and ZERO are
    equal when they differ by no more than rounding of the sum of their
    sizes; the first candidate is kept.
 4. A LOWESS residual is zero when it is within rounding of |y(i)| plus the
    size of the terms of the fitted value (the weighted values it sums).
 5. Statistics are printed as the exact method gives them.

Where a decision's quantity lies within a factor 4 of its threshold, a
correct floating-point decision may differ from the exact one: that run is
skipped and counted, so that every run compared is decided clearly. A LOWESS
run is skipped only when such residuals change a printed value.

LOWESS weights are held to 2^-256 (77 digits) so that their denominators do
not grow from pass to pass; nothing printed or decided can see that.

Expected fields are worked out here, never taken from the program: the
statistics in rational arithmetic on the doubles the data file stores
(Fraction(float(text))), square roots, logarithms and P values in 40-digit
decimal arithmetic (tests/accuracy_cases.py), every field edited by the F, G
and I rules of its layout. A field accepts every text of an interval: the
exact value widened by the effect of 4 units of rounding on each data value
(what a sound computation's own rounding amounts to, worked out by moving
each value in turn), by 1E-12 of the value, and for P values by 5E-7, for
what hangs on a critical value of t or F by 1E-6 of it (as in
accuracy_cases.py). Near degeneracy that interval can be wide: a field is
then checked only as far as the data determine it.

What is checked of each procedure:
  NORMAL     both tables (Lilliefors D and P, the moments and their z and P
             values), or the degenerate variable's lines; not W and its P
             (their coefficients come from approximations, not the data).
  DIP        the line: n, the dip (Hartigan and Hartigan's algorithm worked
             in rational arithmetic) and its P class.
  LOWESS     the MONITOR listing: x, y and the smoothed value of every case
             (the fit in rational arithmetic); not the plot.
  ISOTONE    the MONITOR listing (pool adjacent violators, exact); not the plot.
  2PHASE     the messages, the model lines, RSS, df, MS, the parameter table
  ZERO       and the tests; not the MONITOR table.
  STRUCTURE  the scatter plot cell by cell, r, both regressions with their
             intervals, the structural relation and its interval; not the
             residual plot (near a line its cells hang on rounding).
  COMPARE    the first plot's r (or the degenerate line), the structural
             report and the t test of the differences; not the plots and the
             histogram.
  PEARSON    the messages, or n, means, SDs, correlations and P values.
  PAIRED     every line of the branch the missing values choose.
  REGRESS    every line, or the degenerate lines.
  JN         every line: groups, means, intercepts, slopes, F and P, region.
  ACE        the degeneracy decision alone (" IERR=2: Y HAS ZERO VARIANCE."
             on the screen, or iterations whose R**2 lies in [0, 1]): the
             transformations are not evaluated.

usage: near_degenerate.py TAVRIN TAVRIN_DATA [--keep DIR] [--only REGEX]
Exit status 0 when every compared field is right, 1 otherwise; a failure
prints the data set, the command, the field, the expected and the printed text.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import time
from decimal import Decimal
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accuracy_cases import (FramedPlot, Num, beta_quantile_half, dec, disjoint_z, dsqrt, f_upper,  # noqa: E402
                            inverse, join_slopes, kurtosis_z, lilliefors_p, line, name12, normal_lines,
                            normal_upper_tail, overlap_z, t_critical, t_two_sided)

EPS = Fraction(1, 2 ** 52)
ROUNDING = 10 * EPS  # "within rounding": 10 units of ε of the terms
MARGIN = 4           # a decision within this factor of its threshold is not clear
PERTURB = 4          # units of rounding a sound computation may add to each value
REL = Decimal('1e-12')
P_SLACK = Decimal('5e-7')
T_SLACK = Decimal('1e-6')  # the program's critical values of t and F
ZERO = Fraction(0)


class Near(Exception):
    """A decision within a factor MARGIN of its threshold: the run is skipped."""


# ---------------------------------------------------------------- the rules

def within(quantity, terms):
    """|quantity| within rounding of terms (rule of all four kinds); Near when
    it lies within a factor MARGIN of that either way."""
    q, t = abs(quantity), ROUNDING * abs(terms)
    if q * MARGIN <= t:
        return True
    if q >= MARGIN * t:
        return False
    raise Near('%.3g units of rounding' % (q / t))


def mean(v):
    return sum(v, ZERO) / len(v)


def sum_squares(v, w=None):
    mv = mean(v)
    if w is None:
        return sum(((a - mv) ** 2 for a in v), ZERO)
    mw = mean(w)
    return sum(((a - mv) * (b - mw) for a, b in zip(v, w)), ZERO)


def no_spread(v):
    """Rule 1: the standard deviation within rounding of the mean (one value
    has no spread either)."""
    n = len(v)
    ss = sum_squares(v) if n > 1 else ZERO
    if ss == 0:
        return True
    var = ss / (n - 1)
    t2 = (ROUNDING * mean(v)) ** 2
    if var * MARGIN ** 2 <= t2:
        return True
    if var >= MARGIN ** 2 * t2:
        return False
    raise Near('spread')


def residuals_within(values, fitted):
    """Rule 2: every residual within rounding of its value plus the fitted
    value; one clearly beyond decides it."""
    near = False
    for v, f in zip(values, fitted):
        try:
            if not within(v - f, abs(v) + abs(f)):
                return False
        except Near:
            near = True
    if near:
        raise Near('residual')
    return True


def line_fit(x, y):
    """The least-squares line of y on x: its fitted values."""
    b = sum_squares(x, y) / sum_squares(x)
    mx, my = mean(x), mean(y)
    return [my + b * (a - mx) for a in x]


def on_line(x, y, both=True):
    """Rule 2 for a pair of variables; for a correlation the line both ways."""
    one = residuals_within(y, line_fit(x, y))
    if not both:
        return one
    other = residuals_within(x, line_fit(y, x))
    if one != other:
        raise Near('line one way only')
    return one


def equal_within(a, b):
    """Rule 3."""
    return within(a - b, abs(a) + abs(b))


# ---------------------------------------------------------------- expected intervals

def as_dec(v):
    return v if isinstance(v, Decimal) else dec(v)


def envelope(f, cols):
    """f(cols) -> {key: exact number}. The interval of each number: its value
    widened by the effect of moving each data value by PERTURB units of
    rounding either way (the effects added), and by REL of the value."""
    base = {k: as_dec(v) for k, v in f(cols).items() if isinstance(v, (int, Fraction, Decimal))}
    up = dict.fromkeys(base, Decimal(0))
    down = dict.fromkeys(base, Decimal(0))
    for name, col in cols.items():
        for i, v in enumerate(col):
            if v is None or v == 0:
                continue
            moved = []
            for sign in (1, -1):
                c = list(col)
                c[i] = v * (1 + sign * PERTURB * EPS)
                moved.append(f(dict(cols, **{name: c})))
            for k, b in base.items():
                if any(not isinstance(m.get(k), (int, Fraction, Decimal)) for m in moved):
                    raise Near('a decision changes within rounding of the data')
                d = [as_dec(m[k]) - b for m in moved]
                up[k] += max(Decimal(0), *d)
                down[k] += max(Decimal(0), *[-x for x in d])
    return {k: (b - down[k] - REL * abs(b), b + up[k] + REL * abs(b)) for k, b in base.items()}


def N(env, *keys):
    """The interval of one or more keys (their hull) as an expected field."""
    return Num(min(env[k][0] for k in keys), max(env[k][1] for k in keys))


def exact_num(v):
    v = as_dec(v)
    return Num(v - REL * abs(v), v + REL * abs(v))


ONE = Num(1)


def p_from_t(env, key, df):
    """The two-sided P of a t interval on df degrees of freedom."""
    lo, hi = env[key]
    small = Decimal(0) if lo <= 0 <= hi else min(abs(lo), abs(hi))
    large = max(abs(lo), abs(hi))
    if large == 0:
        return ONE
    p_small = t_two_sided(small, df) if small > 0 else Decimal(1)
    p_large = p_small if large - small <= large * Decimal('1e-9') else t_two_sided(large, df)
    return Num(p_large - P_SLACK, p_small + P_SLACK)


def p_from_f(env, key, d1, d2):
    lo, hi = env[key]
    p_hi = f_upper(lo, d1, d2) if lo > 0 else Decimal(1)
    p_lo = p_hi if hi - lo <= hi * Decimal('1e-9') else f_upper(hi, d1, d2)
    return Num(p_lo - P_SLACK, p_hi + P_SLACK)


def p_from_z(env, key):
    lo, hi = env[key]
    small = Decimal(0) if lo <= 0 <= hi else min(abs(lo), abs(hi))
    large = max(abs(lo), abs(hi))
    return Num(2 * normal_upper_tail(large) - P_SLACK, 2 * normal_upper_tail(small) + P_SLACK)


def corners(fn, *intervals):
    """The range of fn over the corners of the intervals (fn monotonic in each)."""
    vals = []

    def walk(chosen, rest):
        if not rest:
            vals.append(fn(*chosen))
            return
        for v in rest[0]:
            walk(chosen + [v], rest[1:])
    walk([], [list(i) for i in intervals])
    return Num(min(vals), max(vals))


def t_range(df):
    """The program's critical t: 1E-6 either way."""
    t = t_critical(df)
    return (t * (1 - T_SLACK), t * (1 + T_SLACK))


class AnyOf:
    """A report line that may rightly take either of several forms (a
    decision within rounding of its threshold that changes only the text)."""

    def __init__(self, alternatives):
        self.alternatives = alternatives
        self.label = alternatives[0].label

    def match(self, actual):
        return any(a.match(actual) for a in self.alternatives)

    def check(self, actual):
        results = [a.check(actual) for a in self.alternatives if a.match(actual)]
        return min(results, key=len) if results else self.alternatives[0].check(actual)

    def checked(self):
        return max(a.checked() for a in self.alternatives)

    def expected_text(self):
        return self.alternatives[0].expected_text()


class Listing:
    """A MONITOR listing: heading lines, then one row per case after the
    blank lines that follow the heading."""

    def __init__(self, label, heading, rows):
        self.label, self.heading, self.rows = label, heading, rows

    def checked(self):
        return sum(r.checked() for r in self.rows)

    def find(self, report, cursor):
        k = cursor
        for h in self.heading:
            while k < len(report) and not (report[k].strip() and h.match(report[k])):
                k += 1
            if k == len(report):
                return cursor, [(self.label, '"%s"' % h.expected_text().strip(), 'no such line')]
            k += 1
        while k < len(report) and not report[k].strip():
            k += 1
        wrong = []
        for j, row in enumerate(self.rows):
            text = report[k + j] if k + j < len(report) else ''
            if not text.strip() or not row.match(text):
                return k + j, wrong + [(row.label, row.expected_text().strip(), text.strip() or 'no row')]
            wrong += row.check(text)
        return k + len(self.rows), wrong


def check_lines(case, expected, report, failures):
    """check_report of accuracy_cases, with listings: every expected line in
    order, each field against its texts."""
    cursor = 0
    for ln in expected:
        if isinstance(ln, (FramedPlot, Listing)):
            cursor, wrong = ln.find(report, cursor)
            failures += [(case, field, want, got) for field, want, got in wrong]
            continue
        for k in range(cursor, len(report)):
            if report[k].strip() and ln.match(report[k]):
                failures += [(case, field, want, got) for field, want, got in ln.check(report[k])]
                cursor = k + 1
                break
        else:
            failures.append((case, ln.label, '"%s"' % ln.expected_text().strip(), 'no such line'))


def text_line(label, text):
    return line(label, "('%s')" % text.replace("'", "''"))


def widen(lines, rel):
    """The lines with every numeric field widened by rel of (|value| + 1)."""
    rel = Decimal(rel)
    for ln in lines:
        if isinstance(ln, FramedPlot):
            continue
        fields = []
        for start, end, kind, d, item in ln.fields:
            def w(it):
                if isinstance(it, Num):
                    m = (max(abs(it.lo), abs(it.hi)) + 1) * rel
                    return Num(it.lo - m, it.hi + m)
                return it
            if isinstance(item, list):
                item = [w(it) for it in item]
            fields.append((start, end, kind, d, w(item)))
        ln.fields = fields
    return lines


# ---------------------------------------------------------------- NORMAL and DIP

def normal_expected(name, values):
    xs = [v for v in values if v is not None]
    n = len(xs)
    if n <= 2:
        return [line('NORMAL', "(1X, A12, I4, 17X, 'Too few observations')", name12(name), ('n', n))]
    if no_spread(xs):
        # Every standardised value is taken as 0: D = 0.5, and moments of 0.
        p = lilliefors_p(Decimal('0.5'), n)
        first = line('NORMAL degenerate', "(1X, A12, I4, F11.4, F9.4, 6X, ' Degenerate variable ')",
                     name12(name), ('n', n), ('D', exact_num(Decimal('0.5'))), ('P', Num(p - P_SLACK, p + P_SLACK)))
        if n < 8:
            return [first, line('NORMAL', "(1X, A12, I4, 20X, 'Too few observations')", name12(name), ('n', n))]
        z2, mark = kurtosis_z(0, n)
        p2 = 2 * normal_upper_tail(abs(z2))
        omni = (-(z2 * z2) / 2).exp()
        second = line('NORMAL degenerate moments',
                      "(1X, A12, I4, 4X, F7.3, ' ', F7.3, '  ', F6.4, '   ', F7.3, ' ', F7.3, A1, F6.4, '   ', F7.4)",
                      name12(name), ('n', n), ('sqrt(b1)', Num(0)), ('z(sqrt(b1))', Num(0)), ('P(skewness)', ONE),
                      ('b2', Num(0)), ('z(b2)', exact_num(z2)), mark, ('P(kurtosis)', Num(p2 - P_SLACK, p2 + P_SLACK)),
                      ('P(omnibus)', Num(omni - P_SLACK, omni + P_SLACK)))
        return [first, second]
    # The moments and the standardised values hang on deviations from the
    # mean, whose rounding is that of the values: relative to the SD it is
    # largest where the values hardly spread.
    sd = dsqrt(sum_squares(xs) / (n - 1))
    rel = 8 * PERTURB * dec(EPS) * max(abs(dec(v)) for v in xs) / sd
    return widen(normal_lines(name, xs), rel)


DIP_TABLE = [(4, '0.1878 0.2077 0.2319 0.2443'), (5, '0.1769 0.1864 0.1966 0.1997'),
             (6, '0.1591 0.1647 0.1904 0.2182'), (7, '0.1441 0.1597 0.1846 0.2032'),
             (8, '0.1421 0.1542 0.1735 0.1976'), (9, '0.1362 0.1466 0.1641 0.1892'),
             (10, '0.1302 0.1393 0.1599 0.1813'), (15, '0.1102 0.1187 0.1361 0.1557'),
             (20, '0.0970 0.1049 0.1203 0.1378'), (30, '0.0816 0.0881 0.1014 0.1188'),
             (50, '0.0648 0.0703 0.0813 0.0932'), (100, '0.0472 0.0510 0.0589 0.0686'),
             (200, '0.0339 0.0369 0.0426 0.0501')]
DIP_TEXTS = ['0.10  < P         ', '0.05  < P <= 0.10 ', '0.01  < P <= 0.05 ', '0.001 < P <= 0.01 ',
             '        P <= 0.001']


def dip_statistic(x):
    """Hartigan and Hartigan's dip (AS 217) of ascending x, in exact arithmetic."""
    n = len(x)
    if n < 4 or x[-1] <= x[0]:
        return ZERO
    X = [None] + list(x)  # 1-based
    fn = Fraction(n)
    low, high, dip = 1, n, 1 / fn
    mn = [0] * (n + 1)
    mn[1] = 1
    for j in range(2, n + 1):
        mn[j] = j - 1
        while True:
            a = mn[j]
            b = mn[a]
            if a == 1 or (X[j] - X[a]) * (a - b) < (X[a] - X[b]) * (j - a):
                break
            mn[j] = b
    mj = [0] * (n + 1)
    mj[n] = n
    for k in range(n - 1, 0, -1):
        mj[k] = k + 1
        while True:
            a = mj[k]
            b = mj[a]
            if a == n or (X[k] - X[a]) * (a - b) < (X[a] - X[b]) * (k - a):
                break
            mj[k] = b
    while True:
        g = [None, high]
        while True:
            g.append(mn[g[-1]])
            if g[-1] <= low:
                break
        ig = len(g) - 1
        m = [None, low]
        while True:
            m.append(mj[m[-1]])
            if m[-1] >= high:
                break
        ih = len(m) - 1
        gs, ms, ix, iv, d = ig, ih, ig - 1, 2, ZERO
        if ig == 2 and ih == 2:
            d = 1 / fn
        else:
            while True:
                if g[ix] > m[iv]:
                    G, G1, M = g[ix], g[ix + 1], m[iv]
                    dx = (M - G1 + 1) / fn - (X[M] - X[G1]) * (G - G1) / ((X[G] - X[G1]) * fn)
                    iv += 1
                    if dx >= d:
                        d, gs, ms = dx, ix + 1, iv - 1
                else:
                    G, M, M1 = g[ix], m[iv], m[iv - 1]
                    dx = (X[G] - X[M1]) * (M - M1) / ((X[M] - X[M1]) * fn) - (G - M1 - 1) / fn
                    ix -= 1
                    if dx >= d:
                        d, gs, ms = dx, ix + 1, iv
                ix, iv = max(ix, 1), min(iv, ih)
                if g[ix] == m[iv]:
                    break
        if d <= dip:
            break
        dl = ZERO
        for j in range(gs, ig):
            t = 1 / fn
            b, e = g[j + 1], g[j]
            if e - b >= 2 and X[e] != X[b]:
                k = (e - b) / ((X[e] - X[b]) * fn)
                for r in range(b, e + 1):
                    t = max(t, (r - b + 1) / fn - (X[r] - X[b]) * k)
            dl = max(dl, t)
        du = ZERO
        for j in range(ms, ih):
            t = 1 / fn
            b, e = m[j], m[j + 1]
            if e - b >= 2 and X[e] != X[b]:
                k = (e - b) / ((X[e] - X[b]) * fn)
                for r in range(b, e + 1):
                    t = max(t, (X[r] - X[b]) * k - (r - b - 1) / fn)
            du = max(du, t)
        dip = max(dip, du if du > dl else dl)
        if (low, high) == (g[gs], m[ms]):
            break
        low, high = g[gs], m[ms]
    return dip / 2


def dip_category(n, d):
    if n < 4:
        return 1
    rows = [(size, [Decimal(v) for v in text.split()]) for size, text in DIP_TABLE]
    if n > 200:
        crit = [c * Decimal(200).sqrt() / Decimal(n).sqrt() for c in rows[-1][1]]
    else:
        crit = next((c for size, c in rows if size == n), None)
        if crit is None:
            (n1, c1), (n2, c2) = next((rows[i], rows[i + 1]) for i in range(len(rows) - 1) if rows[i][0] < n < rows[i + 1][0])
            t = Decimal(n - n1) / (n2 - n1)
            crit = [(a * Decimal(n1).sqrt() + t * (b * Decimal(n2).sqrt() - a * Decimal(n1).sqrt())) / Decimal(n).sqrt()
                    for a, b in zip(c1, c2)]
    category = 1
    for k, c in enumerate(crit):
        if abs(dec(d) - c) <= c * Decimal('1e-9'):
            raise Near('dip at a critical value')
        if dec(d) >= c:
            category = k + 2
    return category


def dip_expected(name, values):
    xs = sorted(v for v in values if v is not None)
    n = len(xs)
    d = ZERO if n > 1 and no_spread(xs) else dip_statistic(xs)
    category = 1 if d == 0 else dip_category(n, d)
    return [line('DIP', "(1X, A12, ' Sample size =', I4, 3X, 'Dip statistic = ', F6.4, 3X, A20)",
                 name12(name), ('n', n), ('dip', exact_num(d)), DIP_TEXTS[category - 1])]


# ---------------------------------------------------------------- LOWESS and ISOTONE

C999, C001 = Fraction(0.999), Fraction(0.001)
FINE = 2 ** 256


def fine(q):
    """q to 2^-256: a weight of the fit held to some 77 digits, so that the
    denominators do not grow without bound from pass to pass (exact to far
    beyond what any printed digit or decision can see)."""
    return Fraction(round(q * FINE), FINE)


def lowess_local_fit(x, y, n, xs, nleft, nright, rw, rng):
    """The fitted value at xs and the size of its terms (sum of |w y|), or
    None when the weights sum to 0; 1-based window."""
    right = min(nright, n)
    h = max(xs - x[nleft - 1], x[right - 1] - xs)
    h9, h1 = C999 * h, C001 * h
    weights = {}
    j = nleft
    while j <= n:
        r = abs(x[j - 1] - xs)
        if r <= h9:
            w = Fraction(1) if r <= h1 else fine((1 - (r / h) ** 3) ** 3)
            weights[j] = w if rw is None else rw[j - 1] * w
        elif x[j - 1] > xs:
            break
        j += 1
    total = sum(weights.values(), ZERO)
    if total <= 0:
        return None
    w = {k: fine(v / total) for k, v in weights.items()}
    if h > 0:
        a = sum((v * x[k - 1] for k, v in w.items()), ZERO)
        c = sum((v * (x[k - 1] - a) ** 2 for k, v in w.items()), ZERO)
        if c > (Fraction(0.001) * rng) ** 2:  # sqrt(c) > 0.001 × range
            b = (xs - a) / c
            w = {k: v * (b * (x[k - 1] - a) + 1) for k, v in w.items()}
    return sum((v * y[k - 1] for k, v in w.items()), ZERO), sum((abs(v * y[k - 1]) for k, v in w.items()), ZERO)


def lowess_passes(x, y, fraction, nsteps, near_as_zero):
    """LOWESS (Cleveland 1979) on ascending x in exact arithmetic: the smooth,
    and whether a residual was near the zero-residual threshold (rule 4),
    where near_as_zero says what it counts as."""
    n = len(x)
    ns = max(min(int(fraction * n), n), 2)
    delta = Fraction(0.01 * float(x[-1] - x[0]))
    rng = x[-1] - x[0]
    rw, near = None, False
    for step in range(nsteps + 1):
        ys, size = [None] * n, [None] * n
        nleft, nright, last, i = 1, ns, 0, 1
        while True:
            while nright < n and x[i - 1] - x[nleft - 1] > x[nright] - x[i - 1]:
                nleft, nright = nleft + 1, nright + 1
            fit = lowess_local_fit(x, y, n, x[i - 1], nleft, nright, rw, rng)
            ys[i - 1], size[i - 1] = fit if fit else (y[i - 1], abs(y[i - 1]))
            if last < i - 1:
                denom = x[i - 1] - x[last - 1]
                for j in range(last + 1, i):
                    al = (x[j - 1] - x[last - 1]) / denom
                    ys[j - 1] = al * ys[i - 1] + (1 - al) * ys[last - 1]
                    size[j - 1] = al * size[i - 1] + (1 - al) * size[last - 1]
            last, i = i, i + 1
            while i <= n:
                if x[i - 1] - x[last - 1] > delta:
                    break
                if x[i - 1] == x[last - 1]:
                    ys[i - 1], size[i - 1], last = ys[last - 1], size[last - 1], i
                i += 1
            i = max(last + 1, i - 1)
            if last >= n:
                break
        if step == nsteps:
            return ys, near
        r = []
        for k in range(n):
            res = y[k] - ys[k]
            try:
                zero = within(res, abs(y[k]) + size[k])
            except Near:
                near, zero = True, near_as_zero
            r.append(ZERO if zero else abs(res))
        srt = sorted(r)
        m1 = n // 2 + 1
        cmad = 3 * (srt[m1 - 1] + srt[n - m1])
        c9, c1 = C999 * cmad, C001 * cmad
        rw = [Fraction(1) if v <= c1 else (fine((1 - (v / cmad) ** 2) ** 2) if v <= c9 else ZERO) for v in r]


def tie_groups(x):
    """For each case of ascending x, the indexes of the cases tied with it."""
    groups, start = [], 0
    for k in range(1, len(x) + 1):
        if k == len(x) or x[k] != x[start]:
            groups += [list(range(start, k))] * (k - start)
            start = k
    return groups


def lowess_expected(xname, yname, xcol, ycol, fraction=0.5, nsteps=2):
    pts = sorted(((a, b) for a, b in zip(xcol, ycol) if a is not None and b is not None), key=lambda p: p[0])
    x, y = [p[0] for p in pts], [p[1] for p in pts]
    ys, near = lowess_passes(x, y, fraction, nsteps, True)
    if near:
        other, _ = lowess_passes(x, y, fraction, nsteps, False)
        if any(Num(dec(a)).texts(lambda v: '%.6f' % v) != Num(dec(b)).texts(lambda v: '%.6f' % v)
               for a, b in zip(ys, other)):
            raise Near('LOWESS residuals at the zero threshold change the smooth')
    # The rounding of the fit: a few units of its terms and of the values,
    # and where robustness weights are used, their rounding relative to the
    # residuals' scale.
    scale = max(abs(v) for v in y)
    spread = max(abs(a - b) for a, b in zip(y, ys))
    groups = tie_groups(x)
    rows = []
    for k in range(len(x)):
        slack = REL * abs(dec(ys[k])) + 64 * dec(EPS) * dec(scale) * (1 + dec(spread) * 1000)
        yalt = [exact_num(y[j]) for j in groups[k]]
        rows.append(line('LOWESS x = %s' % float(x[k]), '(2X, F16.6, F16.6, F16.6)', ('x', exact_num(x[k])),
                         ('Y', yalt), ('smoothed', Num(dec(ys[k]) - slack, dec(ys[k]) + slack))))
    heading = [line('LOWESS listing', '(8X, A12, 4X, A12, 4X, A12)', name12(xname), name12(yname), name12(yname)),
               line('LOWESS listing', "(42X, 'Smoothed')")]
    return [Listing('LOWESS listing', heading, rows)], (x, y, ys)


def isotone_expected(xname, yname, xcol, ycol):
    pts = sorted(((a, b) for a, b in zip(xcol, ycol) if a is not None and b is not None), key=lambda p: p[0])
    x, y = [p[0] for p in pts], [p[1] for p in pts]
    groups = tie_groups(x)
    pooled = [mean([y[j] for j in g]) for g in groups]  # tied x share their mean
    blocks = []  # [sum, count]
    for v in pooled:
        blocks.append([v, 1])
        while len(blocks) > 1 and blocks[-2][0] / blocks[-2][1] > blocks[-1][0] / blocks[-1][1]:
            s, c = blocks.pop()
            blocks[-1][0] += s
            blocks[-1][1] += c
    fitted = [s / c for s, c in blocks for _ in range(c)]
    scale = max(abs(v) for v in y)
    slack = 8 * PERTURB * dec(EPS) * dec(scale) * Decimal(len(y)).sqrt()
    rows = [line('ISOTONE x = %s' % float(x[k]), '(1X, F18.6, F18.6, F18.6, F18.6)', ('x', exact_num(x[k])),
                 ('Y', [exact_num(y[j]) for j in groups[k]]),
                 ('fitted', Num(dec(fitted[k]) - slack, dec(fitted[k]) + slack)), ('weight', Num(1)))
            for k in range(len(x))]
    heading = [line('ISOTONE listing', "('               X                 Y           Y-isotonized         weight')"),
               line('ISOTONE listing', '(1X, 8X, A12, 6X, A12, 25X, A12)', name12(xname), name12(yname), ' ' * 12)]
    return [Listing('ISOTONE listing', heading, rows)]


# ---------------------------------------------------------------- REGRESS

def regress_expected(postname, prename, post, pre):
    pairs = [(a, b) for a, b in zip(post, pre) if a is not None and b is not None]
    po, pr = [a for a, _ in pairs], [b for _, b in pairs]
    n = len(po)
    if n < 2 or no_spread(po) or no_spread(pr):
        return [text_line('REGRESS degenerate', ' The data set is degenerate.'),
                text_line('REGRESS degenerate', ' Processing ceases.')]
    collinear = on_line(po, pr)
    constant_differences = collinear or no_spread([b - a for a, b in pairs])

    def f(c):
        po, pr = c['post'], c['pre']
        vpo, vpr, cov = sum_squares(po) / (n - 1), sum_squares(pr) / (n - 1), sum_squares(pr, po) / (n - 1)
        spo, spr = dsqrt(vpo), dsqrt(vpr)
        s = dict(mpo=mean(po), mpr=mean(pr), vpo=vpo, vpr=vpr, spo=spo, spr=spr)
        s['r'] = Decimal(1 if cov > 0 else -1) if collinear else dec(cov) / (spo * spr)
        s['tm'] = ZERO
        if not constant_differences:
            d = [b - a for a, b in zip(po, pr)]
            s['tm'] = dec(mean(d)) * dsqrt(n) / dsqrt(sum_squares(d) / (n - 1))
        s['tv'] = ZERO
        if not collinear and n >= 3:
            unexplained = (vpr * vpo - cov * cov) / (vpr * vpo)  # 1 - r², exact
            s['tv'] = Decimal('0.5') * (spr / spo - spo / spr) * dsqrt(n - 2) / dsqrt(unexplained)
        return s

    e = envelope(f, {'post': po, 'pre': pr})
    return [
        line('REGRESS names', '(35X, A12, 5X, A12)', name12(postname), name12(prename)),
        line('REGRESS', "(14X, 'Mean     ', 11X, F12.3, 6X, F12.3)", ('POST mean', N(e, 'mpo')), ('PRE mean', N(e, 'mpr'))),
        line('REGRESS', "(14X, 'Variance ', 11X, F12.3, 6X, F12.3)",
             ('POST variance', N(e, 'vpo')), ('PRE variance', N(e, 'vpr'))),
        line('REGRESS', "(14X, 'Standard deviation  ', F12.3, 6X, F12.3)", ('POST SD', N(e, 'spo')), ('PRE SD', N(e, 'spr'))),
        line('REGRESS', "(14X, 'Pearson correlation ', 14X, F6.4)", ('r', N(e, 'r'))),
        line('REGRESS equal means', "(16X, 'Equal means', 7X, F9.3, '  ', I4, 3X, F6.4)",
             ('t', N(e, 'tm')), ('df', n - 1), ('P', ONE if constant_differences else p_from_t(e, 'tm', n - 1))),
        line('REGRESS equal variances', "(16X, 'Equal variances   ', F9.3, '  ', I4, 3X, F6.4)",
             ('t', N(e, 'tv')), ('df', n - 2), ('P', ONE if collinear or n < 3 else p_from_t(e, 'tv', n - 2))),
    ]


# ---------------------------------------------------------------- PAIRED

def paired_t(d):
    """mean, SD, SEM, t of differences, t 0 where they have no spread."""
    n = len(d)
    constant = no_spread(d)

    def f(c):
        d = c['d']
        s = dict(mean=mean(d), sd=ZERO, sem=ZERO, t=ZERO)
        if n > 1:
            s['sd'] = dsqrt(sum_squares(d) / (n - 1))
            s['sem'] = s['sd'] / dsqrt(n)
            if not constant and s['sem'] > 0:
                s['t'] = dec(s['mean']) / s['sem']
        return s
    return constant, f


def differences_envelope(f, x, y):
    """The envelope of a statistic of the differences x - y, each of x and y
    moved in turn."""
    return envelope(lambda c: f({'d': [a - b for a, b in zip(c['x'], c['y'])]}), {'x': x, 'y': y})


def paired_expected(xname, yname, xcol, ycol):
    xn, yn = name12(xname), name12(yname)
    both = [(a, b) for a, b in zip(xcol, ycol) if a is not None and b is not None]
    nx = sum(a is not None for a in xcol)
    ny = sum(b is not None for b in ycol)
    np_ = len(both)
    ox, oy = nx - np_, ny - np_
    if nx == 0 or ny == 0:
        return [line('PAIRED', "(1X, A12, ' contains no data.')", nm) for nm, k in ((xn, nx), (yn, ny)) if k == 0]
    if ox == 0 and oy == 0:
        x, y = [a for a, _ in both], [b for _, b in both]
        constant, f = paired_t([a - b for a, b in both])
        e = differences_envelope(f, x, y)
        df = np_ - 1
        return [
            line('PAIRED all paired', "(1X, A12, ' - ', A12, '   (All data are paired.)')", xn, yn),
            line('PAIRED all paired', "(19X, 'sample size   ', I6, '   |')", ('n', np_)),
            line('PAIRED all paired', "(19X, 'mean  ', F14.4, '   |', 4X, 't', 4X, F9.2)", ('mean', N(e, 'mean')), ('t', N(e, 't'))),
            line('PAIRED all paired', "(19X, 'SD', 4X, F14.4, '   |', 4X, 'df   ', I9)", ('SD', N(e, 'sd')), ('df', df)),
            line('PAIRED all paired', "(19X, 'SEM   ', F14.4, '   |', 4X, 'P-value ', F6.4)",
                 ('SEM', N(e, 'sem')), ('P', ONE if constant or df == 0 else p_from_t(e, 't', df))),
        ]
    if ox == 0:  # X is made the variable with extra cases
        xcol, ycol, xn, yn, ox, oy, nx, ny = ycol, xcol, yn, xn, oy, ox, ny, nx
    if oy == 0:
        return morrison_expected(xn, yn, xcol, ycol, nx, np_, ox)
    if np_ == 0:
        return two_sample_expected(xn, yn, [a for a in xcol if a is not None], [b for b in ycol if b is not None])
    return ekbohm_expected(xn, yn, xcol, ycol)


def morrison_expected(xn, yn, xcol, ycol, nx, np_, ox):
    paired = [(a, b) for a, b in zip(xcol, ycol) if a is not None and b is not None]
    valid = np_ > 1 and np_ + nx > 3
    differences_constant = valid and no_spread([a - b for a, b in paired])
    Nx, Np, Ox = Fraction(nx), Fraction(np_), Fraction(ox)

    def f(c):
        xcol, ycol = c['x'], c['y']
        xs = [a for a in xcol if a is not None]
        xo = [a for a, b in zip(xcol, ycol) if a is not None and b is None]
        xp = [a for a, b in zip(xcol, ycol) if a is not None and b is not None]
        yp = [b for a, b in zip(xcol, ycol) if a is not None and b is not None]
        s = dict(mx=mean(xs), myp=mean(yp), t=ZERO)
        ssxp, ssyp = sum_squares(xp), sum_squares(yp)
        if not valid or ssxp + ssyp <= 0 or differences_constant:
            return dict(s, valid=0)
        # 1 - r' is the spread of the paired differences over SSx + SSy.
        one_minus = sum_squares([a - b for a, b in zip(xp, yp)]) / (ssxp + ssyp)
        r = 1 - one_minus
        d = (mean(xp) - mean(xo)) * r * Ox / Nx + mean(xs) - mean(yp)
        V = ((r + 1) * Ox + 2 * Np) * (ssxp + ssyp + sum_squares(xo)) * one_minus / ((Np + Nx - 3) * Np * Nx)
        if V <= 0:
            return dict(s, valid=0)
        return dict(s, t=dec(d) / dsqrt(V), valid=1)

    e = envelope(f, {'x': xcol, 'y': ycol})
    ok = f({'x': xcol, 'y': ycol})['valid']
    return [
        line('PAIRED Morrison', "(1X, A12, ' - ', A12)", xn, yn),
        line('PAIRED Morrison', "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')",
             xn, ('X mean', N(e, 'mx')), ('paired', np_), ('extra', ox), ('n', nx)),
        line('PAIRED Morrison', "(1X, A12, ' mean =', F12.4, 11X, I4, 14X, 'observations')", yn,
             ('Y mean', N(e, 'myp')), ('n', np_)),
        line('PAIRED Morrison', "(6X, 'Morrison''s t =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)",
             ('t', N(e, 't')), ('df', Num(np_ - 1 if ok else 0)), ('P', p_from_t(e, 't', np_ - 1) if ok else ONE)),
    ]


def two_sample_expected(xn, yn, xs, ys):
    nx, ny = len(xs), len(ys)
    flat_x = nx < 2 or no_spread(xs)
    flat_y = ny < 2 or no_spread(ys)

    def f(c):
        xs, ys = c['x'], c['y']
        vx = ZERO if flat_x else sum_squares(xs) / (nx - 1)
        vy = ZERO if flat_y else sum_squares(ys) / (ny - 1)
        s = dict(mx=mean(xs), my=mean(ys), sdx=dsqrt(vx), sdy=dsqrt(vy), t=ZERO, F=ZERO)
        s['semx'], s['semy'] = s['sdx'] / dsqrt(nx), s['sdy'] / dsqrt(ny)
        if nx + ny > 2 and vx + vy > 0:
            pooled = ((nx - 1) * vx + (ny - 1) * vy) / (nx + ny - 2)
            s['t'] = dec(mean(xs) - mean(ys)) / (dsqrt(Fraction(1, nx) + Fraction(1, ny)) * dsqrt(pooled))
        if vx > 0 and vy > 0:
            s['F'] = max(vx / vy, vy / vx)
        return s

    e = envelope(f, {'x': xs, 'y': ys})
    base = f({'x': xs, 'y': ys})
    df = nx + ny - 2
    if base['F'] > 0:
        vx, vy = sum_squares(xs) / (nx - 1), sum_squares(ys) / (ny - 1)
        d1, d2 = (nx - 1, ny - 1) if vx >= vy else (ny - 1, nx - 1)
        if abs(vx - vy) <= (vx + vy) * Fraction(1, 10 ** 9):
            raise Near('F at 1')
        pf = p_from_f(e, 'F', d1, d2)
        pf = Num(2 * pf.lo, 2 * pf.hi)
    else:
        d1 = d2 = 0
        pf = ONE
    return [
        line('PAIRED two samples', "(17X, '(Every case is missing at least one variable.)')"),
        line('PAIRED two samples', '(10X, A11, 18X, A11)', xn[:11], yn[:11]),
        line('PAIRED two samples', "(16X, 'mean', F16.4, 10X, 'mean', F16.4)", ('X mean', N(e, 'mx')), ('Y mean', N(e, 'my'))),
        line('PAIRED two samples', "(16X, 'SD  ', F16.4, 10X, 'SD  ', F16.4)", ('X SD', N(e, 'sdx')), ('Y SD', N(e, 'sdy'))),
        line('PAIRED two samples', "(16X, 'SEM ', F16.4, 10X, 'SEM ', F16.4)", ('X SEM', N(e, 'semx')), ('Y SEM', N(e, 'semy'))),
        line('PAIRED two samples', "(16X, 'sample size', I9, 10X, 'sample size', I9)", ('nx', nx), ('ny', ny)),
        line('PAIRED two samples', "(20X, 't (pooled)  ', F9.2, 5X, F7.4, I6)",
             ('t', N(e, 't')), ('P', p_from_t(e, 't', df) if base['t'] != 0 and df > 0 else ONE), ('df', df)),
        line('PAIRED two samples', "(20X, 'F (variances)', F8.2, 5X, F7.4, I6, ',', I3)",
             ('F', N(e, 'F')), ('P', pf), ('d1', d1), ('d2', d2)),
    ]


def ekbohm_expected(xn, yn, xcol, ycol):
    paired = [(a, b) for a, b in zip(xcol, ycol) if a is not None and b is not None]
    xp, yp = [a for a, _ in paired], [b for _, b in paired]
    xo = [a for a, b in zip(xcol, ycol) if a is not None and b is None]
    yo = [b for a, b in zip(xcol, ycol) if b is not None and a is None]
    np_, ox, oy = len(paired), len(xo), len(yo)
    nx, ny = np_ + ox, np_ + oy
    NX, NY, NP, OX, OY = (Fraction(v) for v in (nx, ny, np_, ox, oy))
    ek_valid = np_ > 1 and ox + oy > 2 and sum_squares(xp) + sum_squares(yp) > 0
    if not (ek_valid and sum_squares(xp) * sum_squares(yp) > 0):
        raise Near('the correlation Lin & Stivers use is not defined')
    collinear = on_line(xp, yp)
    differences_constant = no_spread([a - b for a, b in paired])

    def f(c):
        xcol, ycol = c['x'], c['y']
        xs = [a for a in xcol if a is not None]
        ys = [b for b in ycol if b is not None]
        xp = [a for a, b in zip(xcol, ycol) if a is not None and b is not None]
        yp = [b for a, b in zip(xcol, ycol) if a is not None and b is not None]
        xo = [a for a, b in zip(xcol, ycol) if a is not None and b is None]
        yo = [b for a, b in zip(xcol, ycol) if b is not None and a is None]
        mx, my = mean(xs), mean(ys)
        s = dict(mx=mx, my=my)
        r = (Decimal(1) if sum_squares(xp, yp) > 0 else Decimal(-1)) if collinear else \
            dec(sum_squares(xp, yp)) / dsqrt(sum_squares(xp) * sum_squares(yp))
        vp = ZERO if differences_constant else sum_squares([a - b for a, b in zip(xp, yp)]) * NP / (NP - 1)
        vu = (OX + OY) * (sum_squares(xo) + sum_squares(yo)) / (OX + OY - 2)
        D = vu * vu / (OX + OY) + vp * vp / (NP + 1)
        s['T'], s['dfe'] = ZERO, ZERO
        if vp + vu > 0 and D > 0:
            s['T'] = dec(mx - my) * dsqrt(NX * NY) / dsqrt(vp + vu)
            s['dfe'] = (vp + vu) ** 2 / D - 2
        t0 = dec(mx - my) * dsqrt((NP + OX + OY - 2) * NX * NY)
        rest = dec(sum_squares(yo) + sum_squares(xs)) if oy > ox else dec(sum_squares(xo) + sum_squares(ys))
        B = ((1 - r) * dec(NP) * 2 + dec(OX + OY)) * rest
        s['tl'] = t0 / B.sqrt() if B > 0 and np_ + ox + oy > 4 else ZERO
        return s

    e = envelope(f, {'x': xcol, 'y': ycol})
    base = f({'x': xcol, 'y': ycol})
    dfe = base['dfe']
    dfl = np_ + ox + oy - 4 if base['tl'] != 0 else 0
    return [
        line('PAIRED Ekbohm', "(1X, A12, ' - ', A12)", xn, yn),
        line('PAIRED Ekbohm', "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')",
             xn, ('X mean', N(e, 'mx')), ('paired', np_), ('extra', ox), ('n', nx)),
        line('PAIRED Ekbohm', "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')",
             yn, ('Y mean', N(e, 'my')), ('paired', np_), ('extra', oy), ('n', ny)),
        line('PAIRED Ekbohm', "(7X, 'Ekbohm''s Se =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)",
             ('Se', N(e, 'T')), ('df', N(e, 'dfe')), ('P', p_from_t(e, 'T', dec(dfe)) if dfe else ONE)),
        line('PAIRED Lin & Stivers', "('   Lin & Stivers t =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)",
             ('t', N(e, 'tl')), ('df', Num(dfl)), ('P', p_from_t(e, 'tl', dfl) if dfl else ONE)),
    ]


# ---------------------------------------------------------------- STRUCTURE and COMPARE

def structure_expected(yname, xname, ycol, xcol, compare=False):
    """STRUCTURE Y X (Y the first named, vertical), or its part of COMPARE."""
    pairs = [(a, b) for a, b in zip(ycol, xcol) if a is not None and b is not None]
    ys, xs = [a for a, _ in pairs], [b for _, b in pairs]
    n = len(xs)
    label = 'COMPARE' if compare else 'STRUCTURE'
    n1, n2 = name12(yname), name12(xname)
    out = [text_line(label + ' file', ' SYSTAT/MYSTAT file DS')]
    if no_spread(xs) or no_spread(ys):
        return out + [text_line(label + ' degenerate', ' The data set is degenerate.'),
                      text_line(label + ' degenerate', ' Processing ceases.')]
    collinear = on_line(xs, ys)

    def f(c):
        ys, xs = c['y'], c['x']
        sxx, syy, sxy = sum_squares(xs) / n, sum_squares(ys) / n, sum_squares(xs, ys) / n
        mx, my = mean(xs), mean(ys)
        unexplained = ZERO if collinear else (sxx * syy - sxy * sxy) / (sxx * syy)
        s = dict(r=Decimal(1 if sxy > 0 else -1) if collinear else dec(sxy) / dsqrt(sxx * syy))
        for tag, sdd, sii, mdep, mind in (('1', sxx, syy, mx, my), ('2', syy, sxx, my, mx)):
            b = sxy / sii
            a = mdep - b * mind
            s.update({'b' + tag: b, 'a' + tag: a, 's' + tag: dsqrt(unexplained / (n - 2) * sdd / sii)})
            if b != 0:
                s.update({'sa' + tag: -a / b, 'sb' + tag: 1 / b})
        D = syy - sxx
        root = dsqrt(D * D + 4 * sxy * sxy)
        beta = (dec(D) + root) / (2 * dec(sxy))
        s.update(beta=beta, alpha=dec(my) - beta * dec(mx), salpha=dec(mx) - dec(my) / beta, sbeta=1 / beta)
        s['w0'] = ZERO if collinear else 2 * dsqrt((sxx * syy - sxy * sxy) / ((D * D + 4 * sxy * sxy) * (n - 2)))
        return s

    e = envelope(f, {'y': ys, 'x': xs})
    base = f({'y': ys, 'x': xs})
    t = t_range(n - 2)
    if not compare:
        out += [FramedPlot(label + ' scatter plot', xs, ys, '1e-9'),
                line(label, "(4X, A12, ' (vertical), ', A12, ' (horizontal)')", n1, n2),
                line(label + ' r', "(14X, 'Correlation coefficient =', F7.4)", ('r', N(e, 'r')))]
    for tag, dname, iname in (('1', n2, n1), ('2', n1, n2)):
        reg = '%s %s on %s' % (label, dname.strip(), iname.strip())
        out.append(line(reg, "(' Regression of ', A12, ' on ', A12, ':')", dname, iname))
        out.append(line(reg, "(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)", dname,
                        ('intercept', N(e, 'a' + tag)), ('slope', N(e, 'b' + tag)), iname))
        if base['b' + tag] != 0:
            out.append(line(reg + ' solved', "(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')", iname,
                            ('intercept', N(e, 'sa' + tag)), ('slope', N(e, 'sb' + tag)), dname))
        b, s = e['b' + tag], e['s' + tag]
        lo = corners(lambda bb, ss, tt: bb - tt * ss, b, s, t)
        hi = corners(lambda bb, ss, tt: bb + tt * ss, b, s, t)
        out.append(line(reg + ' CI', "(13X, '95% CI for the slope is (', G11.4, ',', G11.4, ')')",
                        ('lower', lo), ('upper', hi)))
        if (lo.lo > 0 and hi.lo > 0) or (lo.hi < 0 and hi.hi < 0):
            out.append(line(reg + ' CI solved', "(36X, '[(', G11.4, ',', G11.4, ')]')",
                            ('lower', corners(lambda h: 1 / h, (hi.lo, hi.hi))),
                            ('upper', corners(lambda v: 1 / v, (lo.lo, lo.hi)))))
        elif not ((lo.hi < 0 and hi.lo > 0) or (lo.lo > 0 and hi.hi < 0)):
            raise Near('an interval end at 0')
    out += [line(label + ' structural', "(' Structural relation:')"),
            line(label + ' structural', "(7X, '(error variance ratio ', A12, '/', A12, '=', G11.4, ')')",
                 n1, n2, ('ratio', Num(1))),
            line(label + ' structural', "(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)", n1,
                 ('intercept', N(e, 'alpha')), ('slope', N(e, 'beta')), n2),
            line(label + ' structural solved', "(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')", n2,
                 ('intercept', N(e, 'salpha')), ('slope', N(e, 'sbeta')), n1)]
    w = corners(lambda w0, tt: w0 * tt, e['w0'], t)
    if w.lo > 1:
        out.append(line(label + ' structural CI', "(8X, 'Approximate 95% CI for the slope cannot be calculated.')"))
    elif w.hi < 1:
        beta = e['beta']

        def tan_half(ww):  # tan(asin(w)/2)
            return ww / (1 + (1 - ww * ww).sqrt())
        lo = corners(lambda bb, ww: (bb - tan_half(ww)) / (1 + bb * tan_half(ww)), beta, (w.lo, w.hi))
        hi = corners(lambda bb, ww: (bb + tan_half(ww)) / (1 - bb * tan_half(ww)), beta, (w.lo, w.hi))
        out.append(line(label + ' structural CI', "(' Approximate 95% CI for the slope is (', G11.4, ',', G11.4, ')')",
                        ('lower', lo), ('upper', hi)))
        if (lo.lo > 0 and hi.lo > 0) or (lo.hi < 0 and hi.hi < 0):
            out.append(line(label + ' structural CI solved', "(36X, '[(', G11.4, ',', G11.4, ')]')",
                            ('lower', corners(lambda bb, ww: (1 - bb * tan_half(ww)) / (bb + tan_half(ww)), beta, (w.lo, w.hi))),
                            ('upper', corners(lambda bb, ww: (1 + bb * tan_half(ww)) / (bb - tan_half(ww)), beta, (w.lo, w.hi)))))
    else:
        raise Near('w at 1')
    return out


def compare_expected(name1, name2, col1, col2):
    pairs = [(a, b) for a, b in zip(col1, col2) if a is not None and b is not None]
    v1, v2 = [a for a, _ in pairs], [b for _, b in pairs]
    n = len(v1)
    out = []
    if no_spread(v1) or no_spread(v2):
        out.append(text_line('COMPARE plot', ' Degenerate data set.  Processing ceases.'))
    else:
        collinear = on_line(v2, v1)
        e = envelope(lambda c: dict(r=Decimal(1 if sum_squares(c['a'], c['b']) > 0 else -1) if collinear else
                                    dec(sum_squares(c['a'], c['b'])) / dsqrt(sum_squares(c['a']) * sum_squares(c['b']))),
                     {'a': v1, 'b': v2})
        out.append(line('COMPARE plot', "(17X, ' Y: ', A12, ' vs. X: ', A12, '    (r =', F6.4, ')')",
                        name12(name1), name12(name2), ('r', N(e, 'r'))))
    out += structure_expected(name1, name2, v1, v2, compare=True)
    constant, f = paired_t([a - b for a, b in pairs])
    e = differences_envelope(f, v1, v2)
    df = n - 1
    out += [line('COMPARE differences', "(6X, 'mean', F16.4, '   |    t', F13.2)", ('mean', N(e, 'mean')), ('t', N(e, 't'))),
            line('COMPARE differences', "(6X, 'SD  ', F16.4, '   |    df', I12)", ('SD', N(e, 'sd')), ('df', df)),
            line('COMPARE differences', "(6X, 'SEM ', F16.4, '   |    P-value', F7.4)",
                 ('SEM', N(e, 'sem')), ('P', ONE if constant or df == 0 else p_from_t(e, 't', df))),
            line('COMPARE differences', "(6X, 'sample size', I9)", ('n', n))]
    return out


# ---------------------------------------------------------------- PEARSON

def pearson_expected(names, cols):
    rows = [r for r in zip(*cols) if all(v is not None for v in r)]
    cols = [list(c) for c in zip(*rows)]
    n, k = len(rows), len(cols)
    nm = [name12(v) for v in names]
    if n < 4:
        return [text_line('PEARSON', 'There are fewer than 4 observations.')]
    for i in range(k):
        if no_spread(cols[i]):
            return [line('PEARSON degenerate', "(' Variable ', A12, ' is degenerate.')", nm[i])]
    for i in range(1, k):
        for j in range(i):
            if on_line(cols[j], cols[i]):
                return [line('PEARSON collinear', "(' Variables ', A12, ' and ', A12, ' are collinear.')", nm[i], nm[j])]
    if k == 3:
        tests = [((1, 0, 2, 0), ((0, 1), (0, 2), (1, 2))), ((0, 1, 2, 1), ((0, 1), (1, 2), (0, 2))),
                 ((0, 2, 1, 2), ((0, 2), (1, 2), (0, 1)))]
    else:
        tests = [((0, 1, 2, 3), ((0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3))),
                 ((0, 2, 1, 3), ((0, 2), (0, 1), (0, 3), (1, 2), (2, 3), (1, 3))),
                 ((0, 3, 1, 2), ((0, 3), (0, 1), (0, 2), (1, 3), (2, 3), (1, 2)))]

    def f(c):
        cols = [c[str(i)] for i in range(k)]
        S = [[sum_squares(cols[i], cols[j]) for j in range(k)] for i in range(k)]
        r = [[dec(S[i][j]) / dsqrt(S[i][i] * S[j][j]) for j in range(k)] for i in range(k)]
        s = {}
        for i in range(k):
            s['m%d' % i], s['sd%d' % i] = mean(cols[i]), dsqrt(S[i][i] / (n - 1))
            for j in range(i):
                s['r%d%d' % (i, j)] = r[i][j]
        for t, (_, args) in enumerate(tests):
            rs = [r[a][b] for a, b in args]
            s['z%d' % t] = overlap_z(*rs, n) if k == 3 else disjoint_z(*rs, n)
        return s

    e = envelope(f, {str(i): cols[i] for i in range(k)})
    out = [line('PEARSON', "(31X, 'Sample Size =', I5)", ('n', n)), line('PEARSON', "(31X, 'Mean', 12X, 'SD')")]
    out += [line('PEARSON %s' % names[i], "(10X, A12, '   ', F11.4, '   ', F11.4)", nm[i],
                 ('mean', N(e, 'm%d' % i)), ('SD', N(e, 'sd%d' % i))) for i in range(k)]
    out += [line('PEARSON', "(28X, 'Correlation Coefficients')"),
            line('PEARSON', '(27X, A12' + ", '   ', A12" * (k - 2) + ')', *nm[:k - 1])]
    for i in range(1, k):
        out.append(line('PEARSON r(%s, *)' % names[i], '(10X, A12, 6X, F7.4' + ', 8X, F7.4' * (i - 1) + ')', nm[i],
                        *[('r(%s, %s)' % (names[i], names[j]), N(e, 'r%d%d' % (i, j))) for j in range(i)]))
    out.append(line('PEARSON', "(2X, 'H0:', 62X, 'P-value')"))
    for t, ((a, b, c, d), _) in enumerate(tests):
        out.append(line('PEARSON r(%s,%s)=r(%s,%s)' % (names[a], names[b], names[c], names[d]),
                        "(4X, 'r(', A12, ',', A12, ') = r(', A12, ',', A12, ')', 5X, F6.4)",
                        nm[a], nm[b], nm[c], nm[d], ('P', p_from_z(e, 'z%d' % t))))
    return out


# ---------------------------------------------------------------- 2PHASE and ZERO

def xy_sorted(xcol, ycol):
    pts = sorted(((a, b) for a, b in zip(xcol, ycol) if a is not None and b is not None), key=lambda p: p[0])
    return [p[0] for p in pts], [p[1] for p in pts]


def group_stats(x, y):
    n = Fraction(len(x))
    return dict(n=n, mx=mean(x), my=mean(y), s=sum_squares(x), sxy=sum_squares(x, y))


def inside(lo, v, hi, policy):
    """lo <= v <= hi. A v at an end or within rounding of it may be computed
    on either side: policy None makes that Near, True or False decides it."""
    for end in (lo, hi):
        try:
            close = within(v - end, abs(v) + abs(end))
        except Near:
            close = True
        if close:
            if policy is None:
                raise Near('join at a case')
            return policy
    return lo <= v <= hi


def two_values(x):
    """x takes on two values as far as rounding tells: it splits into two runs
    of values without spread."""
    near = False
    for k in range(1, len(x)):
        try:
            if no_spread(x[:k]) and no_spread(x[k:]):
                return True
        except Near:
            near = True
    if near:
        raise Near('two values')
    return False


def better(d, best):
    """Rule 3: a candidate replaces the record when larger and not equal within rounding."""
    return d > best and (best == 0 or not equal_within(d, best))


def two_phase_search(x, y, policy):
    """The splits and joins of 2PHASE: (messages, record) in exact arithmetic."""
    n = len(x)
    sxx, syy, sxy = sum_squares(x), sum_squares(y), sum_squares(x, y)
    messages, best, record = [], ZERO, None
    for i in range(2, n - 1):
        if x[i] == x[i - 1] or no_spread(x[:i]) or no_spread(x[i:]):
            continue
        g1, g2 = group_stats(x[:i], y[:i]), group_stats(x[i:], y[i:])
        b1, b2 = g1['sxy'] / g1['s'], g2['sxy'] / g2['s']
        if equal_within(b1, b2):
            messages.append(i)
            continue
        w = g1['n'] * g2['n'] / n
        x1, x2, s1, s2 = g1['mx'], g2['mx'], g1['s'], g2['s']
        P = (x1 * x1 * s2 + x2 * x2 * s1) * w + s1 * s2
        Q = (x1 * s2 + x2 * s1) * w
        R = (s1 + s2) * w
        a1, a2 = g1['my'] - b1 * x1, g2['my'] - b2 * x2
        xs = (a1 - a2) / (b2 - b1)

        def gain(c):
            D = (c * c * R + P - 2 * c * Q) * sxx
            return ZERO - 10 ** 38 if D == 0 else (P - (xs + c) * Q + c * xs * R) ** 2 * (b1 - b2) ** 2 / D
        split = dict(i=i, g1=g1, g2=g2, b1=b1, b2=b2, xs=xs)
        if inside(x[i - 1], xs, x[i], policy):
            cands = [(gain(xs), xs, 0)]
        else:
            cands = [(gain(x[i - 1]), x[i - 1], 0), (gain(x[i]), x[i], 1)]
        for d, c, side in cands:
            if better(d, best):
                best, record = d, (split, c, side)
    return messages, best, record, (sxx, syy, sxy)


def model_lines(label, first, second):
    return [line(label + ' model', first[0], *first[1]), line(label + ' model', second[0], *second[1])]


def two_phase_report(xname, yname, x, y, policy):
    n = len(x)
    messages, best, record, (sxx, syy, sxy) = two_phase_search(x, y, policy)
    out = [line('2PHASE equal slopes', "(' Unconstrained slopes are equal when the first group contains', I4, "
                "' observations.')", ('i', i)) for i in messages]
    if record is None:
        return out + [text_line('2PHASE', ' There was no improvement over a linear model.')], None
    split, c, side = record
    i = split['i']
    perfect = two_phase_perfect(x, y, split, c)
    fixed = dict(i=i, side=side, at_xs=c == split['xs'], perfect=perfect)
    e = envelope(lambda cols: two_phase_fit(cols['x'], cols['y'], fixed), {'x': x, 'y': y})
    le, gt = ('),  X <= ', '),  X >  ') if side == 0 else ('),  X <  ', '),  X >= ')
    out += [line('2PHASE names', "(1X, 'Y = ', A12, ';    X = ', A12)", name12(yname), name12(xname))]
    out += model_lines('2PHASE', ("(1X, 'Y = ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + le + "', G12.4)",
                                  [('change value', N(e, 'alpha')), ('slope', N(e, 'be1')), ('change point', N(e, 'c')),
                                   ('change point', N(e, 'c'))]),
                       ("(1X, '    ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + gt + "', G12.4)",
                        [('change value', N(e, 'alpha')), ('slope', N(e, 'be2')), ('change point', N(e, 'c')),
                         ('change point', N(e, 'c'))]))
    df = n - 4
    out += [line('2PHASE residual', "(' Residual SS =', G12.4, ',   df =', I4, ',    Residual MS =', G12.4)",
                 ('SS', N(e, 'rss')), ('df', df), ('MS', N(e, 'ms'))),
            line('2PHASE', "(' Parameter          Estimate     Standard Error')")]
    for label, est, se in ((' Change value', 'alpha', 'se_a'), (' Slope B0    ', 'be1', 'se_b1'),
                           (' Slope B1    ', 'be2', 'se_b2'), (' Change point', 'c', 'se_c')):
        out.append(line('2PHASE' + label, "('%s', F15.4, F17.4)" % label, ('estimate', N(e, est)), ('SE', N(e, se))))
    out += [line('2PHASE equal slopes test', "(' H0: Equal slopes', 5X, 'U =', F9.3, '   (P value =', F6.4, ')')",
                 ('U', N(e, 'U')), ('P', ONE if perfect else p_from_f(e, 'U', 3, df))),
            line('2PHASE B0 = 0', "(' H0:    B0 = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')",
                 ('t', N(e, 't0')), ('P', ONE if perfect else p_from_t(e, 't0', df))),
            line('2PHASE B1 = 0', "(' H0:    B1 = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')",
                 ('t', N(e, 't1')), ('P', ONE if perfect else p_from_t(e, 't1', df)))]
    return out, record


def continuous_fit(x, y, split, c):
    """The least-squares continuous two-line fit at split and join c."""
    n = len(x)
    g1, g2 = split['g1'], split['g2']
    n1, n2 = g1['n'], g2['n']
    d1, d2 = g1['mx'] - c, g2['mx'] - c
    be1, be2 = join_slopes(n, n1, n2, g1['mx'], g2['mx'], g1['s'], g2['s'], split['xs'], split['b1'], split['b2'], c)
    alpha = mean(y) - (n1 * be1 * d1 + n2 * be2 * d2) / n
    fitted = [alpha + (be1 if k < split['i'] else be2) * (v - c) for k, v in enumerate(x)]
    return be1, be2, alpha, fitted


def two_phase_perfect(x, y, split, c):
    return residuals_within(y, continuous_fit(x, y, split, c)[3])


def two_phase_fit(x, y, fixed):
    """The statistics of the fit at the recorded split, side and join."""
    n = len(x)
    i = fixed['i']
    g1, g2 = group_stats(x[:i], y[:i]), group_stats(x[i:], y[i:])
    b1, b2 = g1['sxy'] / g1['s'], g2['sxy'] / g2['s']
    a1, a2 = g1['my'] - b1 * g1['mx'], g2['my'] - b2 * g2['mx']
    xs = (a1 - a2) / (b2 - b1)
    split = dict(i=i, g1=g1, g2=g2, b1=b1, b2=b2, xs=xs)
    c = xs if fixed['at_xs'] else (x[i - 1] if fixed['side'] == 0 else x[i])
    be1, be2, alpha, fitted = continuous_fit(x, y, split, c)
    s = dict(alpha=alpha, be1=be1, be2=be2, c=c)
    if fixed['perfect']:
        return dict(s, rss=ZERO, ms=ZERO, se_a=ZERO, se_b1=ZERO, se_b2=ZERO, se_c=ZERO, U=ZERO, t0=ZERO, t1=ZERO)
    rss = sum(((a - b) ** 2 for a, b in zip(y, fitted)), ZERO)
    ms = rss / (n - 4)
    left = i
    jac = [[1, v - c, 0, -be1] if k < left else [1, 0, v - c, -be2] for k, v in enumerate(x)]
    jtj = [[sum((Fraction(r[p]) * r[q] for r in jac), ZERO) for q in range(4)] for p in range(4)]
    d1, d2 = g1['mx'] - c, g2['mx'] - c
    rss_lin = sum_squares(y) - sum_squares(x, y) ** 2 / sum_squares(x)
    s.update(rss=rss, ms=ms, se_a=dsqrt(ms * inverse(jtj)[0][0]), se_b1=dsqrt(ms / g1['s']), se_b2=dsqrt(ms / g2['s']),
             se_c=dsqrt(ms * (d1 * d1 / g1['s'] + d2 * d2 / g2['s'] + 1 / g1['n'] + 1 / g2['n']) / (be1 - be2) ** 2),
             U=(rss_lin - rss) / ms)
    s['t0'] = dsqrt((n - 4) * be1 * be1 * g1['s'] / rss) * (1 if be1 >= 0 else -1)
    s['t1'] = dsqrt((n - 4) * be2 * be2 * g2['s'] / rss) * (1 if be2 >= 0 else -1)
    return s


def alternatives(variants):
    """Report lines of several variants that may rightly differ only in text
    decided at rounding level: identical lists are one; otherwise each line
    may take any variant's form."""
    if any(v is None for v in variants):
        raise Near('a variant is near a threshold')
    first = variants[0]
    if any(len(v) != len(first) for v in variants):
        raise Near('variants with different lines')
    return [ln[0] if len(ln) == 1 else AnyOf(list(ln)) for ln in zip(*variants)]


def policies(fn):
    """fn(policy) for a join within rounding of a case: [fn(None)] when no
    join is, else the results of both ways (None for one that is Near)."""
    try:
        return [fn(None)]
    except Near:
        pass
    results = []
    for p in (True, False):
        try:
            results.append(fn(p))
        except Near:
            results.append(None)
    return results


def two_phase_expected(xname, yname, xcol, ycol):
    """The report lines, and the sorted data for a ZERO (None when 2PHASE fails)."""
    x, y = xy_sorted(xcol, ycol)
    n = len(x)
    if n < 4:
        return [text_line('2PHASE', ' Fewer than 4 observations.')], None
    if no_spread(x):
        return [line('2PHASE', "(1X, A12, ' takes on only 1 value.')", name12(xname))], None
    if two_values(x):
        return [line('2PHASE', "(1X, A12, ' takes on only 2 distinct values.')", name12(xname))], None
    if no_spread(y):
        return [line('2PHASE', "(1X, A12, ' takes on only 1 value.')", name12(yname))], None
    rss_lin = sum_squares(y) - sum_squares(x, y) ** 2 / sum_squares(x)
    ratio = rss_lin / sum_squares(y)
    tolerance = Fraction(1e-6)
    if ratio <= tolerance / MARGIN:
        return [text_line('2PHASE', ' Relation is within tolerance of linear.')], None
    if ratio < tolerance * MARGIN:
        raise Near('tolerance of linear')
    got = policies(lambda p: two_phase_report(xname, yname, x, y, p))
    lines = alternatives([g[0] if g is not None else None for g in got])
    return lines, (x, y) if all(g[1] is not None for g in got) else None


def zero_search(x, y, which, policy):
    n = len(x)
    best, record = ZERO, None
    ybar = mean(y)
    for i in range(2, n - 1):
        if x[i] == x[i - 1]:
            continue
        left, right = (x[:i], y[:i]), (x[i:], y[i:])
        sloped, flat = (left, right) if which == 'R' else (right, left)
        if no_spread(sloped[0]):
            continue
        g = group_stats(*sloped)
        b = g['sxy'] / g['s']
        if b == 0:
            continue
        n1, n2 = Fraction(i), Fraction(n - i)
        w = n1 * n2 / n
        P, Q, R = g['mx'] ** 2 * w + g['s'], g['mx'] * w, w
        a = g['my'] - b * g['mx']
        xs = (mean(flat[1]) - a) / b

        def fit(c):
            D = c * c * R + P - 2 * c * Q
            return ZERO - 10 ** 38 if D == 0 else (P - (xs + c) * Q + c * xs * R) ** 2 * b * b / D
        split = dict(i=i, g=g, b=b, P=P, Q=Q, R=R, xs=xs, n1=n1, n2=n2)
        cands = [(fit(xs), xs, 0)] if inside(x[i - 1], xs, x[i], policy) else \
            [(fit(x[i - 1]), x[i - 1], 0), (fit(x[i]), x[i], 1)]
        for d, c, side in cands:
            if better(d, best):
                best, record = d, (split, c, side)
    return best, record, ybar


def zero_report(xname, yname, x, y, which, policy):
    n = len(x)
    label = 'ZERO ' + which
    best, record, ybar = zero_search(x, y, which, policy)
    if record is None:
        return [text_line(label, ' There was no improvement over a linear model.')]
    split, c, side = record
    i = split['i']
    at_xs = c == split['xs']

    def fit(cols, perfect):
        x, y = cols['x'], cols['y']
        left, right = (x[:i], y[:i]), (x[i:], y[i:])
        sloped, flat = (left, right) if which == 'R' else (right, left)
        g = group_stats(*sloped)
        b = g['sxy'] / g['s']
        n1, n2 = Fraction(i), Fraction(n - i)
        w = n1 * n2 / n
        P, Q, R = g['mx'] ** 2 * w + g['s'], g['mx'] * w, w
        xs = (mean(flat[1]) - (g['my'] - b * g['mx'])) / b
        cc = xs if at_xs else (x[i - 1] if side == 0 else x[i])
        D = P - 2 * cc * Q + R * cc * cc
        E = P - (xs + cc) * Q + R * xs * cc
        beta = b * E / D
        alpha = mean(y) - (g['mx'] - cc) * beta * g['n'] / n
        fitted = [alpha + beta * (v - cc) if (k < i) == (which == 'R') else alpha for k, v in enumerate(x)]
        s = dict(alpha=alpha, beta=beta, c=cc, fitted=fitted)
        if perfect:
            return dict(s, rss=ZERO, ms=ZERO, se_a=ZERO, se_b=ZERO, se_c=ZERO)
        rss = sum(((a - f) ** 2 for a, f in zip(y, fitted)), ZERO)
        ms = rss / (n - 3)
        return dict(s, rss=rss, ms=ms, se_a=dsqrt(ms / (n2 if which == 'R' else n1)), se_b=dsqrt(ms / g['s']),
                    se_c=dsqrt(ms * ((g['mx'] - cc) ** 2 / g['s'] + 1 / n1 + 1 / n2) / (beta * beta)))

    base = fit({'x': x, 'y': y}, True)
    perfect = residuals_within(y, base['fitted'])
    e = envelope(lambda cols: {k: v for k, v in fit(cols, perfect).items() if k != 'fitted'}, {'x': x, 'y': y})
    cv, sl, cp = ('change value', N(e, 'alpha')), ('slope', N(e, 'beta')), ('change point', N(e, 'c'))
    if which == 'R':
        le, gt = ('),  X <= ', ',  X >  ') if side == 0 else ('),  X <  ', ',  X >= ')
        out = model_lines(label, ("(1X, 'Y = ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + le + "', G12.4)",
                                  [cv, sl, cp, cp]), ("(1X, '    ', G12.4, 36X, '" + gt + "', G12.4)", [cv, cp]))
    else:
        le, gt = (',  X <  ', '),  X >= ') if side == 0 else (',  X <= ', '),  X >  ')
        out = model_lines(label, ("(1X, 'Y = ', G12.4, 36X, '" + le + "', G12.4)", [cv, cp]),
                          ("(1X, '    ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + gt + "', G12.4)", [cv, sl, cp, cp]))
    return [line(label + ' names', "(1X, 'Y = ', A12, ';    X = ', A12)", name12(yname), name12(xname))] + out + [
        line(label + ' residual', "(' Residual SS =', G12.4, ',   df =', I4, ',    Residual MS =', G12.4)",
             ('SS', N(e, 'rss')), ('df', n - 3), ('MS', N(e, 'ms'))),
        line(label, "(' Parameter          Estimate     Standard Error')"),
        line(label + ' change value', "(' Change value', F15.4, F17.4)", cv, ('SE', N(e, 'se_a'))),
        line(label + ' slope', "(' Slope  B%d   ', F15.4, F17.4)" % (0 if which == 'R' else 1), sl, ('SE', N(e, 'se_b'))),
        line(label + ' change point', "(' Change point', F15.4, F17.4)", cp, ('SE', N(e, 'se_c')))]


def zero_expected(xname, yname, data, which):
    x, y = data
    return alternatives(policies(lambda p: zero_report(xname, yname, x, y, which, p)))


# ---------------------------------------------------------------- JN

def jn_expected(yname, xname, gname, ycol, xcol, gcol):
    rows = sorted(((g, x, y) for g, x, y in zip(gcol, xcol, ycol) if None not in (g, x, y)), key=lambda r: r[0])
    n = len(rows)
    g1, g2 = rows[0][0], rows[-1][0]
    n1 = sum(1 for r in rows if r[0] == g1)
    if n1 == n:
        return [text_line('JN', '  There is only one group.  Analysis terminated.')]
    n2 = n - n1
    if n1 < 2 or n2 < 2 or n < 5:
        return [text_line('JN', ' There must be at least 5 observations with at least'),
                text_line('JN', '    2 observations per group.')]
    if any(r[0] != g2 for r in rows[n1:]):
        return [text_line('JN', '  There are more than two groups.  Analysis terminated.')]
    groups = [rows[:n1], rows[n1:]]
    for gv, grp in zip((g1, g2), groups):
        if no_spread([r[1] for r in grp]):
            return [line('JN', "(1X, A12, ' takes on only 1 value for ', A12, ' = ', F6.1)",
                         name12(xname), name12(gname), ('group', exact_num(gv)))]
    perfect = [on_line([r[1] for r in grp], [r[2] for r in grp], both=False) for grp in groups]
    x1, y1 = [r[1] for r in groups[0]], [r[2] for r in groups[0]]
    x2, y2 = [r[1] for r in groups[1]], [r[2] for r in groups[1]]
    equal = equal_within(sum_squares(x1, y1) / sum_squares(x1), sum_squares(x2, y2) / sum_squares(x2))
    df = n - 4
    xc = beta_quantile_half(Decimal('0.05'), df)
    fc = df * (1 - xc) / xc

    def f(c):
        st = []
        for k, (x, y) in enumerate(((c['x1'], c['y1']), (c['x2'], c['y2']))):
            sxx, sxy = sum_squares(x), sum_squares(x, y)
            b = sxy / sxx
            st.append(dict(n=len(x), mx=mean(x), sxx=sxx, b=b, a=mean(y) - b * mean(x),
                           sse=ZERO if perfect[k] else sum_squares(y) - sxy * sxy / sxx))
        s1, s2 = st
        db = ZERO if equal else s1['b'] - s2['b']
        da = s1['a'] - s2['a']
        sse = s1['sse'] + s2['sse']
        s = dict(mx1=s1['mx'], mx2=s2['mx'], a1=s1['a'], a2=s2['a'], b1=s1['b'], b2=s2['b'])
        s['F'] = db * db * s1['sxx'] * s2['sxx'] / (s1['sxx'] + s2['sxx']) * df / sse if sse > 0 else ZERO
        for tag, fcrit in (('-', fc * (1 - T_SLACK)), ('', fc), ('+', fc * (1 + T_SLACK))):
            # in rational arithmetic up to the root, so that a discriminant
            # of exactly 0 (a region of one point) is not rounded below it
            K = Fraction(fcrit) * sse / df
            A = db * db - K * (1 / s1['sxx'] + 1 / s2['sxx'])
            B = da * db + K * (s1['mx'] / s1['sxx'] + s2['mx'] / s2['sxx'])
            C = da * da - K * (Fraction(n, s1['n'] * s2['n']) + s1['mx'] ** 2 / s1['sxx']
                               + s2['mx'] ** 2 / s2['sxx'])
            disc = B * B - A * C
            s['ok' + tag] = 1 if A != 0 and disc >= 0 else 0
            if s['ok' + tag]:
                A, B, root = dec(A), dec(B), dsqrt(disc)
                roots = sorted([(-B - root) / A, (-B + root) / A])
                s['lo' + tag], s['hi' + tag] = roots
        s['sse'] = sse
        return s

    cols = dict(x1=x1, y1=y1, x2=x2, y2=y2)
    base = f(cols)
    if len({base['ok-'], base['ok'], base['ok+']}) > 1:
        raise Near('region at its limit')
    e = envelope(lambda c: {k: v for k, v in f(c).items() if not k.startswith('ok')}, cols)
    out = [line('JN', "(16X, 'Response  ', A12)", name12(yname)), line('JN', "(16X, 'Carrier   ', A12)", name12(xname)),
           line('JN', "(16X, 'Grouping  ', A12)", name12(gname)), line('JN', "(36X, 'Group 1', 8X, 'Group 2')"),
           line('JN groups', '(35X, F7.1, 8X, F7.1)', ('group 1', exact_num(g1)), ('group 2', exact_num(g2))),
           line('JN', "(17X, 'sample size', 11X, I3, 12X, I3)", ('n1', n1), ('n2', n2)),
           line('JN', "(17X, 'Carrier mean', 5X, F9.3, 6X, F9.3)", ('carrier mean 1', N(e, 'mx1')),
                ('carrier mean 2', N(e, 'mx2'))),
           line('JN', "(17X, 'intercept', 8X, F9.3, 6X, F9.3)", ('intercept 1', N(e, 'a1')), ('intercept 2', N(e, 'a2'))),
           line('JN', "(17X, 'slope', 12X, F9.3, 6X, F9.3)", ('slope 1', N(e, 'b1')), ('slope 2', N(e, 'b2')))]
    if base['sse'] > 0:
        out.append(line('JN equal slopes', "(17X, 'Test of equal slopes [F(P)]', 4X, F7.2, ' (', F6.4, ')')",
                        ('F', N(e, 'F')), ('P', p_from_f(e, 'F', 1, df) if base['F'] > 0 else ONE)))
    else:
        out.append(text_line('JN perfect fit', '               Separate regression lines fit the data perfectly.'))
    if base['ok']:
        out.append(line('JN region', "(6X, F4.1, '% Confidence Region of Nonsignificance   (', F9.3, ', ', F9.3, ')')",
                        ('level', Num(95)), ('lower', N(e, 'lo-', 'lo', 'lo+')), ('upper', N(e, 'hi-', 'hi', 'hi+'))))
    else:
        out.append(line('JN region', "(6X, F4.1, '% Confidence Region of Nonsignificance cannot be computed.')",
                        ('level', Num(95))))
    return out


# ---------------------------------------------------------------- ACE

def ace_expected(ycol, xcols):
    rows = [r for r in zip(ycol, *xcols) if None not in r]
    degenerate = no_spread([r[0] for r in rows])

    def check(report, screen):
        ace_screen = screen[screen.rfind('All transformations will be unconstrained.'):]
        said = 'IERR=2: Y HAS ZERO VARIANCE.' in ace_screen
        r2 = [float(ln[34:]) for ln in report if re.fullmatch(r' Iteration[ \d]\d   R\*\*2  = 1 - E\*\*2  =.{12}', ln)]
        if degenerate and not said:
            return [('ACE', '" IERR=2: Y HAS ZERO VARIANCE." on the screen',
                     '%d iterations' % len(r2) if r2 else 'no such line')]
        if not degenerate and said:
            return [('ACE', 'iterations', '" IERR=2: Y HAS ZERO VARIANCE."')]
        if not degenerate and not all(0 <= v <= 1 for v in r2):
            return [('ACE iterations', 'R**2 in [0, 1]', ' '.join(map(str, r2)))]
        return []
    return check


# ---------------------------------------------------------------- data sets

def fr(v):
    return None if v is None else Fraction(v)


def typed(text):
    """A value typed in decimal: the double nearest the text."""
    return float(Decimal(text))


A = [typed(t) for t in '12.5 47.2 77.4 23.5 53.5 31.25 66.1 18.75 90.3 41.6 58.8 25.9'.split()]
Z = [typed(t) for t in '3.1 5.7 2.2 8.4 6.6 1.9 7.3 4.8 9.1 2.7 5.2 6.9'.split()]
W = [typed(t) for t in '14.2 11.8 19.6 10.4 16.1 12.9 18.3 13.7 15.5 17.2 11.1 14.8'.split()]
G = [1.0] * 6 + [2.0] * 6
A_TEXT = '12.5 47.2 77.4 23.5 53.5 31.25 66.1 18.75 90.3 41.6 58.8 25.9'.split()


def mask(values, missing):
    return [None if k in missing else v for k, v in enumerate(values)]


def procedures(cols, commands):
    """(command, expected) pairs: expected a list of lines, a check function,
    None for a setting, or the Near that skips the run."""
    plan = []
    for command, make in commands:
        if make is None:
            plan.append((command, None))
            continue
        try:
            plan.append((command, make(cols)))
        except Near as near:
            plan.append((command, near))
    return plan


def two_phase_commands(yname, xname, zeros):
    """2PHASE, then the ZEROs when it is expected to succeed."""
    state = {}

    def run(cols):
        state.pop('data', None)
        lines, data = two_phase_expected(xname, yname, cols[xname], cols[yname])
        state['data'] = data
        return lines

    def zero(which):
        def make(cols):
            if 'data' not in state:
                raise Near('2PHASE skipped')
            if state['data'] is None:
                return 'omit'
            return zero_expected(xname, yname, state['data'], which)
        return make
    return [('2PHASE %s %s' % (yname, xname), run)] + [('ZERO ' + w, zero(w)) for w in zeros]


def listing_commands(yname, xname):
    return [('MONITOR ON', None),
            ('LOWESS %s %s' % (yname, xname), lambda c: lowess_expected(xname, yname, c[xname], c[yname])[0]),
            ('ISOTONE %s %s' % (yname, xname), lambda c: isotone_expected(xname, yname, c[xname], c[yname])),
            ('MONITOR OFF', None)]


def paired_command(x, y):
    return ('PAIRED %s %s' % (x, y), lambda c: paired_expected(x, y, c[x], c[y]))


def kinds():
    """(name, movable values, builder of the columns from them, the indexes
    moved at one value, commands)."""
    def pearson(*names):
        return ('PEARSON ' + ' '.join(names), lambda c: pearson_expected(names, [c[v] for v in names]))

    def regress(post, pre):
        return ('REGRESS %s %s' % (post, pre), lambda c: regress_expected(post, pre, c[post], c[pre]))

    def structure(y, x):
        return ('STRUCTURE %s %s' % (y, x), lambda c: structure_expected(y, x, c[y], c[x]))

    def compare(a, b):
        return ('COMPARE %s %s' % (a, b), lambda c: compare_expected(a, b, c[a], c[b]))

    out = []
    constant = [97.3] * 12
    out.append(('constant', {'C': constant},
                lambda m: dict(C=m['C'], K=[41.6] * 12, A=A, Z=Z, W=W, G=G,
                               CT=m['C'][:6] + [None] * 6, AT=[None] * 6 + A[6:]),
                [('NORMAL C', lambda c: normal_expected('C', c['C'])),
                 ('DIP C', lambda c: dip_expected('C', c['C'])),
                 structure('C', 'A'), compare('C', 'A'), pearson('A', 'C', 'Z'), pearson('A', 'Z', 'C', 'W'),
                 regress('C', 'A'), paired_command('C', 'K'), paired_command('CT', 'AT')]
                + two_phase_commands('C', 'A', 'RL') + listing_commands('C', 'A')
                + [('JN C A G', lambda c: jn_expected('C', 'A', 'G', c['C'], c['A'], c['G'])),
                   ('ACE C A', lambda c: ace_expected(c['C'], [c['A']]))]))
    for name, twin in (('twin B = A', A), ('twin B = 2A + 0.3', [typed(str(2 * Decimal(t) + Decimal('0.3'))) for t in A_TEXT])):
        out.append((name, {'B': twin},
                    lambda m: dict(A=A, B=m['B'], Z=Z, W=W, AM=mask(A, {2, 6, 10}), BE=mask(m['B'], {0, 7}),
                                   AE=mask(A, {3, 9})),
                    [pearson('A', 'B', 'Z'), pearson('A', 'Z', 'B', 'W'), structure('B', 'A'), compare('B', 'A'),
                     regress('B', 'A'), paired_command('B', 'A'), paired_command('B', 'AM'), paired_command('BE', 'AE')]))
    for d in ('10', '0.1'):
        post = [typed(str(Decimal(t) + Decimal(d))) for t in A_TEXT]
        out.append(('shift POST = PRE + %s' % d, {'POST': post},
                    lambda m: dict(PRE=A, POST=m['POST'], Z=Z, PREM=mask(A, {1, 5, 9}), POSTE=mask(m['POST'], {2, 8}),
                                   PREE=mask(A, {4, 11})),
                    [regress('POST', 'PRE'), paired_command('POST', 'PRE'), paired_command('POST', 'PREM'),
                     paired_command('POSTE', 'PREE'), compare('POST', 'PRE'), structure('POST', 'PRE'),
                     pearson('PRE', 'POST', 'Z')]))
    xl = [4.5, 5.25, 6.0, 7.5, 8.0, 9.75, 10.0, 11.5, 12.25, 13.0, 14.5, 15.0]
    out.append(('line Y = 3X - 7', {'Y': [3 * v - 7 for v in xl]},
                lambda m: dict(X=xl, Y=m['Y'], Z=Z, G=G),
                [regress('Y', 'X'), structure('Y', 'X'), compare('Y', 'X'), pearson('X', 'Y', 'Z')]
                + two_phase_commands('Y', 'X', '') + listing_commands('Y', 'X')
                + [('JN Y X G', lambda c: jn_expected('Y', 'X', 'G', c['Y'], c['X'], c['G']))]))
    yt = [typed(t) for t in '3.1 4.7 2.2 5.9 4.4 3.8 5.1 2.9 4.0 3.3 4.9 8.6'.split()]
    out.append(('tied X = 6.2 but one', {'X': [typed('6.2')] * 11},
                lambda m: dict(X=m['X'] + [typed('9.7')], Y=yt),
                two_phase_commands('Y', 'X', 'RL') + listing_commands('Y', 'X')
                + [('NORMAL X', lambda c: normal_expected('X', c['X'])), ('DIP X', lambda c: dip_expected('X', c['X']))]))
    x10 = [float(v) for v in range(1, 11)]
    out.append(('two lines meeting at a case', {'Y1': [2 * v + 1 if v <= 6 else 16 - v / 2 for v in x10],
                                                'Y2': [2 * v + 1 if v <= 6 else 13.0 for v in x10],
                                                'Y3': [5.0 if v <= 4 else 5 + 1.5 * (v - 4) for v in x10]},
                lambda m: dict(X=x10, **m),
                two_phase_commands('Y1', 'X', 'RL') + two_phase_commands('Y2', 'X', 'R')
                + two_phase_commands('Y3', 'X', 'L')))
    xj = [2.5, 4.0, 5.5, 7.25, 8.0, 9.5]
    ej = [0.25, -0.5, 0.375, 0.125, -0.25, 0.0]
    out.append(('equal slopes', {'Y': [2 * v + 1 + e for v, e in zip(xj, ej)] + [2 * (v + 6) + 4 + e for v, e in zip(xj, ej)]},
                lambda m: dict(X=xj + [v + 6 for v in xj], Y=m['Y'], G=G),
                [('JN Y X G', lambda c: jn_expected('Y', 'X', 'G', c['Y'], c['X'], c['G']))]))
    return out


MOVES = [('1 ulp', 'ulp', 1), ('4 ulp', 'ulp', 4), ('64 ulp', 'ulp', 64), ('2^20 ulp', 'ulp', 2 ** 20),
         ('1E-12', 'rel', '1e-12'), ('1E-9', 'rel', '1e-9'), ('1E-5', 'rel', '1e-5')]
ONE_INDEX = 2  # the value moved alone


def moved(v, how, amount, sign):
    if how == 'ulp':
        return float(Fraction(v) + sign * amount * Fraction(math.ulp(v)))
    return float(Fraction(v) * (1 + sign * Fraction(amount)))


def data_sets():
    """(name, columns of floats, commands) for every kind and movement."""
    sets = []
    for kind, movable, build, commands in kinds():
        sets.append(('%s, as it is' % kind, build(movable), commands))
        for label, how, amount in MOVES:
            for where in ('one', 'all'):
                m = {}
                for col, vals in movable.items():
                    vals = list(vals)
                    idx = [ONE_INDEX] if where == 'one' else range(len(vals))
                    for k, i in enumerate(idx):
                        vals[i] = moved(vals[i], how, amount, 1 if k % 2 == 0 else -1)
                    m[col] = vals
                sets.append(('%s, %s at %s' % (kind, label, 'one value' if where == 'one' else 'all values'),
                             build(m), commands))
    return sets


# ---------------------------------------------------------------- table cases

def lowess_table_data():
    """Y = 1000 X + noise of SD 1E-9 (a fixed draw: sums of three uniforms of
    a seeded generator), plus 3E-8 on every 8th case from the 4th."""
    import random
    rng = random.Random(20)
    x = [float(v) for v in range(1, 201)]
    y = [1000 * v + 2e-9 * (rng.random() + rng.random() + rng.random() - 1.5) + (3e-8 if v % 8 == 4 else 0) for v in x]
    return x, y


TABLE_X22 = [-87.921875, -45.25, -49.25, -99.46875, 50.875, .203125, -91.734375, -108.328125, -53.1875, -103.0625,
             -16.0625, -81.40625, -39.453125, -98.484375, -94.390625, -106.234375, -102.0, -19.484375, -62.921875,
             -21.25, -100.125, -104.84375, -71.15625, -64.5625, -103.078125, -41.640625, -50.28125, -103.875,
             68.828125, -70.3125, -102.046875, -105.625, -89.09375]
PA = [2.34375, -0.65625, 0.390625, 0.140625, 0.828125, -1.40625, -0.421875, -0.75, -1.078125, -0.84375, -0.515625,
      -0.28125]
PB = [-0.90625, 0.421875, -0.546875, -3.203125, 1.1875, -0.390625, -0.75, 0.265625, 0.234375, 0.046875, -0.859375,
      0.1875]


def listing_row(label, x, y, smoothed):
    """The listing row of the case at x (found by its x field)."""
    row = line(label, '(2X, F16.6, F16.6, F16.6)', ('x', Num(Decimal(x))), ('Y', Num(Decimal(y))),
               ('smoothed', Num(Decimal(smoothed))))
    x_text = Num(Decimal(x)).texts(lambda v: '%16.6f' % v)[0]
    plain = row.match
    row.match = lambda actual: plain(actual) and actual[2:18] == x_text
    return row


def table_cases():
    """(name, columns, [(command, expected lines, literal lines)]): the
    expected texts of the rows reported wrong, worked out for these data
    (literal lines), besides the whole report as the property test expects it."""
    lx, ly = lowess_table_data()
    y22 = [123.456] * 33
    y22[21] = 123.45723456000002
    pc = list(PA)
    pc[3] = float(Fraction(PA[3]) * (1 + Fraction('5e-6')))
    regress_means = "(16X, 'Equal means', 7X, F9.3, '  ', I4, 3X, F6.4)"
    regress_vars = "(16X, 'Equal variances   ', F9.3, '  ', I4, 3X, F6.4)"
    paired_t = "(19X, 'mean  ', F14.4, '   |', 4X, 't', 4X, F9.2)"
    paired_p = "(19X, 'SEM   ', F14.4, '   |', 4X, 'P-value ', F6.4)"
    return [
        ('LOWESS Y = 1000 X + noise, FRACTION .025, NSTEPS 1', dict(X=lx, Y=ly),
         [('FRACTION .025', None, []), ('NSTEPS 1', None, []), ('MONITOR ON', None, []),
          ('LOWESS Y X', lambda c: lowess_expected('X', 'Y', c['X'], c['Y'], 0.025, 1)[0],
           [listing_row('X = 3', '3', '3000', '2000'), listing_row('X = 5', '5', '5000', '6000')])]),
        ('LOWESS Y = 123.456 but Y22', dict(X=TABLE_X22, Y=y22),
         [('MONITOR ON', None, []),
          ('LOWESS Y X', lambda c: lowess_expected('X', 'Y', c['X'], c['Y'], 0.5, 2)[0],
           [listing_row('X = -94.390625', '-94.390625', '123.456', '123.456006')])]),
        ('REGRESS PRE = 1, 2, 3; POST = 11, 12, 13 + 2^-49', dict(PRE=[1.0, 2.0, 3.0], POST=[11.0, 12.0, 13 + 2.0 ** -49]),
         [('REGRESS POST PRE', lambda c: regress_expected('POST', 'PRE', c['POST'], c['PRE']),
           [line('REGRESS', regress_means, ('t', Num(0)), ('df', 2), ('P', ONE)),
            line('REGRESS', regress_vars, ('t', Num(0)), ('df', 1), ('P', ONE))])]),
        ('REGRESS POST = PRE but POST1', dict(PRE=[20.5, 47.2, 77.4, 23.5, 53.5],
                                              POST=[20.500000000000206, 47.2, 77.4, 23.5, 53.5]),
         [('REGRESS POST PRE', lambda c: regress_expected('POST', 'PRE', c['POST'], c['PRE']),
           [line('REGRESS', regress_means, ('t', Num(Decimal('-1'))), ('df', 4), ('P', Num(Decimal('.3739')))),
            line('REGRESS', regress_vars, ('t', Num(Decimal('1.207'))), ('df', 3), ('P', Num(Decimal('.3139'))))])]),
        ('PEARSON PC = PA but PC4', dict(PA=PA, PB=PB, PC=pc),
         [('PEARSON PA PB PC', lambda c: pearson_expected(('PA', 'PB', 'PC'), [c['PA'], c['PB'], c['PC']]),
           [line('PEARSON', "(4X, 'r(', A12, ',', A12, ') = r(', A12, ',', A12, ')', 5X, F6.4)",
                 name12('PA'), name12('PB'), name12('PC'), name12('PB'), ('P', Num(Decimal('.0137'))))])]),
        ('X = 2, 2 + 2^-51, ...; Y = 1', dict(X=[2.0, 2 + 2.0 ** -51, 2.0, 2 + 2.0 ** -51], Y=[1.0] * 4),
         [('PAIRED X Y', lambda c: paired_expected('X', 'Y', c['X'], c['Y']),
           [line('PAIRED', paired_t, ('mean', Num(1)), ('t', Num(0))), line('PAIRED', paired_p, ('SEM', Num(0)), ('P', ONE))]),
          ('COMPARE X Y', lambda c: compare_expected('X', 'Y', c['X'], c['Y']),
           [text_line('COMPARE', ' Degenerate data set.  Processing ceases.'),
            line('COMPARE', "(6X, 'mean', F16.4, '   |    t', F13.2)", ('mean', Num(1)), ('t', Num(0))),
            line('COMPARE', "(6X, 'SEM ', F16.4, '   |    P-value', F7.4)", ('SEM', Num(0)), ('P', ONE))]),
          ('REGRESS X Y', lambda c: regress_expected('X', 'Y', c['X'], c['Y']),
           [text_line('REGRESS', ' The data set is degenerate.')])]),
    ]


# ---------------------------------------------------------------- running

def write_csv(path, cols):
    names = list(cols)
    n = max(len(v) for v in cols.values())
    with open(path, 'w') as f:
        f.write(','.join(names) + '\n')
        for i in range(n):
            f.write(','.join('' if i >= len(cols[k]) or cols[k][i] is None else repr(cols[k][i]) for k in names) + '\n')


def run_set(tavrin, data_tool, work, cols, plan):
    """Runs the plan's commands on the data; the report of each and the screen.
    A command file stops at its first failing command: the commands after it
    are run again in a new session, after the option commands before it (and
    the last 2PHASE, for a ZERO)."""
    os.makedirs(work, exist_ok=True)
    write_csv(os.path.join(work, 'data.csv'), cols)
    subprocess.run([data_tool, 'import', 'data.csv', 'DS.SYS'], cwd=work, check=True, stdout=subprocess.DEVNULL)
    env = {k: v for k, v in os.environ.items() if k != 'DISPLAY'}
    screen, first = '', 0
    while first < len(plan):
        script, where = ['USE DS'], {}
        for k, (command, expected) in enumerate(plan[:first]):
            if expected is None or command.startswith('2PHASE'):
                script.append(command)  # the state the commands after it start from
        for k in range(first, len(plan)):
            command, expected = plan[k]
            if expected is None:
                script.append(command)
            elif not (isinstance(expected, str) and expected == 'omit'):
                script.append('OUTPUT R%d' % k)
                script.append(command)
            where[len(script)] = k
        script += ['OUTPUT *', 'QUIT']
        with open(os.path.join(work, 'commands.cmd'), 'w') as f:
            f.write('\n'.join(script) + '\n')
        done = subprocess.run([tavrin, '-q', 'commands.cmd'], cwd=work, stdin=subprocess.DEVNULL,
                              capture_output=True, env=env, timeout=600)
        screen += done.stdout.decode('utf-8', errors='replace')
        failed = [int(m) for m in re.findall(r'^commands\.cmd:(\d+):', done.stderr.decode('utf-8', errors='replace'),
                                             re.M)]
        stopped = [where[m] for m in failed if m in where]
        first = max(stopped) + 1 if stopped else len(plan)
    reports = {}
    for k in range(len(plan)):
        path = os.path.join(work, 'R%d.DAT' % k)
        if os.path.exists(path):
            with open(path, 'rb') as f:
                reports[k] = f.read().decode('utf-8', errors='replace').split('\r\n')
    return reports, screen


def exact_columns(cols):
    return {k: [None if v is None else Fraction(v) for v in vals] for k, vals in cols.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('tavrin')
    ap.add_argument('data_tool')
    ap.add_argument('--keep', help='keep the data and reports in this folder')
    ap.add_argument('--only', help='run only the data sets whose name this regular expression finds')
    ap.add_argument('--skipped', action='store_true', help='list the runs skipped near a threshold')
    args = ap.parse_args()
    tavrin, data_tool = os.path.abspath(args.tavrin), os.path.abspath(args.data_tool)
    started = time.time()
    failures, counts = [], dict(sets=0, runs=0, skipped=0, checked=0, fields=0)
    skipped = []
    cases = [(name, cols, [(c, m) for c, m in commands], None) for name, cols, commands in data_sets()]
    cases += [('table: ' + name, cols, [(c, m) for c, m, _ in commands], [lit for _, _, lit in commands])
              for name, cols, commands in table_cases()]
    with tempfile.TemporaryDirectory() as tmp:
        for number, (name, cols, commands, literals) in enumerate(cases):
            if args.only and not re.search(args.only, name):
                continue
            counts['sets'] += 1
            plan = procedures(exact_columns(cols), commands)
            work = os.path.join(args.keep or tmp, 'set%03d' % number)
            reports, screen = run_set(tavrin, data_tool, work, cols, plan)
            for k, (command, expected) in enumerate(plan):
                if expected is None or (isinstance(expected, str) and expected == 'omit'):
                    continue
                case = '%s | %s' % (name, command)
                counts['runs'] += 1
                report = reports.get(k, [])
                if isinstance(expected, Near):
                    counts['skipped'] += 1
                    skipped.append('%s (%s)' % (case, expected))
                    if literals and literals[k]:
                        # the table's own rows hold whatever the property test
                        # leaves undecided
                        counts['fields'] += sum(ln.checked() for ln in literals[k])
                        check_lines(case + ' (table)', literals[k], report, failures)
                    continue
                counts['checked'] += 1
                if callable(expected):
                    failures += [(case, *f) for f in expected(report, screen)]
                    counts['fields'] += 1
                    continue
                counts['fields'] += sum(ln.checked() for ln in expected)
                check_lines(case, expected, report, failures)
                if literals and literals[k]:
                    counts['fields'] += sum(ln.checked() for ln in literals[k])
                    check_lines(case + ' (table)', literals[k], report, failures)
    if args.skipped:
        for case in skipped:
            print('skipped: ' + case)
    for case, field, want, got in failures:
        print('%s | %s | expected %s | printed %s' % (case, field, want, got))
    print('%d data sets, %d procedure runs: %d skipped near a threshold, %d checked (%d fields), %d wrong fields; %.0f s'
          % (counts['sets'], counts['runs'], counts['skipped'], counts['checked'], counts['fields'], len(failures),
             time.time() - started))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Accuracy on NIST-style data: every printed digit of the reports.

The data follow the pattern of NIST's StRD NumAcc sets: a constant plus
0.1 times small integers (NumAcc2-4 are 1.2, 1.1, 1.3, 1.1, 1.3, ... with
the constants 1, 1E6 and 1E7; NumAcc1 is 1E7 + 1, 3, 2). The constants here
are 1, 1E6, 1E7 and 1E9, at n = 3, 11 and 1001, and further columns of the
same kind (other patterns, missing values, a grouping, a kinked response)
give the procedures of two, three and four variables data that are not
degenerate. A set of n = 10 makes 2PHASE meet an exact tie: its best join
falls on a case's x, where two splits give the same fit.

Each data set goes through tavrin-data import and then through every
procedure whose report shows a mean, an SD, a t or an r: NORMAL, STRUCTURE,
COMPARE, PEARSON (three and four variables), PAIRED (all four branches),
REGRESS, 2PHASE, ZERO R, ZERO L and JN. The expected
fields are worked out here, independently of the program: the statistics in
exact rational arithmetic on the values the data file stores (each value is
the double nearest its decimal text, Fraction(float(text))), square roots,
logarithms and the probability integrals in 40-digit decimal arithmetic, and
every field edited by the F, G and I rules of the report layouts.
STRUCTURE's two character plots (the data, and the residuals from the
structural line) are checked cell by cell from the exact positions.

A computed double differs from the exact value by its rounding, so a field
accepts the editings of the ends of a small interval around the exact value:
a few units of the last bit of the value for means (which carry the data's
offset), 1E-12 relative for the other statistics, 1E-6 relative for what
hangs on a critical value of t (the inverse incomplete beta of the program
iterates on an incomplete beta accurate to about 1E-8), and 5E-7 absolute for
P values (the same accuracy, and AS 66's for the normal tail). Where a
statistic hangs on a difference of two means (a t of means, an intercept
ybar - b xbar, a change point), the interval also allows each mean its own
rounding, a unit of the last bit of the data's magnitude, carried through.
Away from a rounding boundary the interval prints one text only, so every
digit is checked; a field whose exact value lies within the interval of a
boundary accepts either neighbour.

The 1E-12 allows for what a sound computation loses: sums centred on a
mean rounded to nearest are off by the square of the mean's error over the
variance, (6E-8 / 0.1)^2 = 3.6E-13 relative at 1E9 for these data.
--offsets runs other constants; beyond 1E9 that term outgrows the allowance
(at 1E12 it is about 4E-7, still far below the printed places of r, SD, t).

usage: accuracy_cases.py TAVRIN TAVRIN_DATA [--keep DIR] [--only REGEX] [--offsets LIST]
Exit status 0 when every field is right, 1 otherwise; a failure prints one
line per wrong field: case, field, expected text, printed text.
"""

import argparse
import functools
import os
import re
import subprocess
import sys
import tempfile
from decimal import Decimal, getcontext, ROUND_HALF_UP, ROUND_HALF_EVEN, localcontext
from fractions import Fraction

getcontext().prec = 40
PI = Decimal('3.14159265358979323846264338327950288419716939937510582097494459')


# ---------------------------------------------------------------- decimal math

def dec(x):
    """A Fraction, int or Decimal as a 40-digit Decimal."""
    if isinstance(x, Decimal):
        return +x
    if isinstance(x, int):
        return Decimal(x)
    if isinstance(x, float):
        x = Fraction(x)
    return Decimal(x.numerator) / Decimal(x.denominator)


def dsqrt(x):
    return dec(x).sqrt()


def datan(x):
    """arctan by halving the argument until the series converges fast."""
    x = dec(x)
    if x == 0:
        return Decimal(0)
    halvings = 0
    while abs(x) > Decimal('0.1'):
        x = x / (1 + (1 + x * x).sqrt())
        halvings += 1
    total, term, k = Decimal(0), x, 0
    x2 = x * x
    while True:
        add = term / (2 * k + 1)
        if abs(add) < Decimal('1e-45'):
            break
        total += add
        term = -term * x2
        k += 1
    return total * (2 ** halvings)


def normal_upper_tail(z):
    """P(Z > z) for z >= 0: the alternating series of erf, or the continued
    fraction of the tail far out, both in 40-digit arithmetic."""
    z = dec(z)
    if z > 12:
        return Decimal(0)
    with localcontext() as ctx:
        ctx.prec = 100
        x = z / Decimal(2).sqrt()
        total, term, k = Decimal(0), x, 0
        while True:
            add = term / (2 * k + 1)
            if abs(add) < Decimal('1e-80'):
                break
            total += add
            k += 1
            term = -term * x * x / k
        erf = 2 * total / PI.sqrt()
        return +((1 - erf) / 2)


def log_gamma(x):
    """ln Gamma(x), x > 0: Stirling's series after shifting x above 40."""
    x = dec(x)
    shift = Decimal(0)
    while x < 40:
        shift += x.ln()
        x += 1
    bernoulli = [Fraction(1, 6), Fraction(-1, 30), Fraction(1, 42), Fraction(-1, 30),
                 Fraction(5, 66), Fraction(-691, 2730), Fraction(7, 6), Fraction(-3617, 510)]
    s = (x - Decimal('0.5')) * x.ln() - x + (2 * PI).ln() / 2
    for k, b in enumerate(bernoulli, start=1):
        s += dec(b) / (2 * k * (2 * k - 1) * x ** (2 * k - 1))
    return s - shift


def incomplete_beta(x, a, b):
    """The regularised incomplete beta ratio I_x(a, b), by the continued
    fraction of the beta function (modified Lentz), on the side of x where it
    converges."""
    x, a, b = dec(x), dec(a), dec(b)
    if x <= 0:
        return Decimal(0)
    if x >= 1:
        return Decimal(1)
    if x > (a + 1) / (a + b + 2):
        return 1 - incomplete_beta(1 - x, b, a)
    front = (a * x.ln() + b * (1 - x).ln() - (log_gamma(a) + log_gamma(b) - log_gamma(a + b))).exp() / a
    tiny = Decimal('1e-60')
    c, d = Decimal(1), 1 - (a + b) * x / (a + 1)
    d = 1 / (d if abs(d) > tiny else tiny)
    f = d
    for m in range(1, 100000):
        num = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m))
        for step in (num, -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))):
            d = 1 + step * d
            d = 1 / (d if abs(d) > tiny else tiny)
            c = 1 + step / c
            c = c if abs(c) > tiny else tiny
            f *= c * d
        if abs(c * d - 1) < Decimal('1e-38'):
            break
    return front * f


def t_two_sided(t, df):
    """P(|T| > |t|) for Student's t with df (possibly fractional) degrees of freedom."""
    t2 = dec(t) ** 2
    if t2 == 0:
        return Decimal(1)
    df = dec(df)
    return incomplete_beta(df / (df + t2), df / 2, Decimal('0.5'))


def f_upper(f, d1, d2):
    d1, d2 = dec(d1), dec(d2)
    return incomplete_beta(d2 / (d2 + d1 * dec(f)), d2 / 2, d1 / 2)


@functools.lru_cache(maxsize=None)
def beta_quantile_half(alpha, df):
    """x with I_x(df/2, 1/2) = alpha, by bisection (I_x rises with x)."""
    lo, hi = Decimal(0), Decimal(1)
    for _ in range(110):
        mid = (lo + hi) / 2
        if incomplete_beta(mid, dec(df) / 2, Decimal('0.5')) < alpha:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


@functools.lru_cache(maxsize=None)
def t_critical(df, alpha=Decimal('0.05')):
    """The two-sided critical value of t: P(|T| > t) = alpha."""
    x = beta_quantile_half(alpha, df)
    return (dec(df) * (1 / x - 1)).sqrt()


# ---------------------------------------------------------------- field editing

def digits16(v):
    """The value as the program edits a double: 16 significant digits."""
    v = dec(v)
    if v == 0:
        return v
    with localcontext() as ctx:
        ctx.prec = 16
        ctx.rounding = ROUND_HALF_EVEN
        return +v


def edit_f(v, w, d):
    v = digits16(v)
    q = v.quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
    negative = q < 0
    text = format(abs(q), 'f') + ('' if d > 0 else '.')
    if d > 0 and text.startswith('0.'):
        text = text[1:]
    if negative:
        text = '-' + text
    return text.rjust(w) if len(text) <= w else '*' * w


def edit_g(v, w, d):
    v = digits16(v)
    e = 0 if v == 0 else v.adjusted() + 1
    if 0 <= e <= d:
        q = v.quantize(Decimal(1).scaleb(-(d - e)), rounding=ROUND_HALF_UP)
        if q != 0 and q.adjusted() + 1 > e:  # a carry into a new leading digit
            q = v.quantize(Decimal(1).scaleb(-max(d - e - 1, 0)), rounding=ROUND_HALF_UP)
        places = max(-q.as_tuple().exponent, 0)
        text = format(abs(q), 'f') + ('' if places > 0 else '.')
        if text.startswith('0.'):
            text = text[1:]
        if q < 0:
            text = '-' + text
        text += '    '
    else:
        with localcontext() as ctx:
            ctx.prec = d
            ctx.rounding = ROUND_HALF_UP
            m = +abs(v)
        e = m.adjusted() + 1
        mant = str(int(m.scaleb(d - e)))
        sign = '+' if e >= 0 else '-'
        exp = sign + '%03d' % abs(e) if abs(e) > 99 else 'E' + sign + '%02d' % abs(e)
        text = ('-' if v < 0 else '') + '.' + mant + exp
    return text.rjust(w) if len(text) <= w else '*' * w


def edit_i(v, w):
    text = str(v)
    return text.rjust(w) if len(text) <= w else '*' * w


class Num:
    """An expected real: the exact value and the interval within which a
    correctly computed double may lie."""

    def __init__(self, lo, hi=None):
        self.lo = dec(lo)
        self.hi = self.lo if hi is None else dec(hi)
        if self.lo > self.hi:
            self.lo, self.hi = self.hi, self.lo

    def admits(self, text, edit):
        """Whether text is the edit of a value in the interval (the value it
        reads as lies inside, and edits back to it)."""
        try:
            v = Decimal(text.strip())
        except ArithmeticError:
            return False
        return self.lo <= v <= self.hi and edit(v) == text

    def texts(self, edit):
        """Every text that a value in the interval edits to, the middle's
        first. Editing is monotonic, so halving the interval until the ends
        agree finds them all."""
        found = [edit((self.lo + self.hi) / 2)]

        def walk(lo, hi, tlo, thi, depth):
            if tlo == thi or depth > 200 or len(found) > 100:
                return
            mid = (lo + hi) / 2
            tmid = edit(mid)
            if tmid not in found:
                found.append(tmid)
            walk(lo, mid, tlo, tmid, depth + 1)
            walk(mid, hi, tmid, thi, depth + 1)

        tlo, thi = edit(self.lo), edit(self.hi)
        found += [t for t in (tlo, thi) if t not in found]
        if self.lo <= 0 <= self.hi and edit(Decimal(0)) not in found:
            # an E edit spans every exponent down to 0: the halving would
            # stop long before it, and 0 is what an exact computation gives
            found.append(edit(Decimal(0)))
        walk(self.lo, self.hi, tlo, thi, 0)
        return found


def exact(v, rel='1e-12', absolute=0):
    v = dec(v)
    m = abs(v) * Decimal(rel) + Decimal(absolute)
    return Num(v - m, v + m)


def mean_value(v):
    """A mean carries the data's offset: a few units of its last bit."""
    return exact(v, rel=Decimal(2) ** -50)


UNIT = Decimal(2) ** -52  # a unit of the last bit, relative


def offset_rel(scale, diff, units=2):
    """The relative accuracy a sound computation attains for a statistic
    proportional to a difference of means of data of magnitude scale: each
    mean is a double, within a unit of its last bit of the exact mean."""
    return Decimal('1e-12') + units * UNIT * dec(scale) / abs(dec(diff))


def t_and_p(t, df, rel='1e-12'):
    """A t statistic and its two-sided P value; P spans the t interval."""
    tn = exact(t, rel=rel)
    small, large = sorted([abs(tn.lo), abs(tn.hi)])
    if tn.lo <= 0 <= tn.hi:
        small = Decimal(0)
    return tn, Num(t_two_sided(large, df) - Decimal('5e-7'), t_two_sided(small, df) + Decimal('5e-7'))


def intercept_value(a, b, xbar, sx, scale):
    """An intercept a = ybar - b xbar of data of magnitude scale: the slope
    from sums centred on a mean that is off by up to a unit of its last bit
    has a relative error up to about 2 (unit / sx)^2, which xbar magnifies;
    ybar and the product b xbar round to a unit each."""
    u = UNIT * dec(scale)
    m = abs(dec(b * xbar)) * 2 * (u / dec(sx)) ** 2 + 4 * u + abs(dec(a)) * Decimal('1e-12')
    return Num(dec(a) - m, dec(a) + m)


def p_value(v):
    v = dec(v)
    return Num(v - Decimal('5e-7'), v + Decimal('5e-7'))


def over_t(f, t):
    """A value that depends on a critical value t of the program's own
    inverse incomplete beta: its range over t within 1E-6 relative."""
    a, b = f(t * (1 - Decimal('1e-6'))), f(t * (1 + Decimal('1e-6')))
    return Num(min(a, b) * (1 - Decimal('1e-12')), max(a, b) * (1 + Decimal('1e-12')))


# ---------------------------------------------------------------- layouts

def split_layout(layout):
    body = layout.strip()[1:-1]
    parts, cur, quoted, i = [], '', False, 0
    while i < len(body):
        ch = body[i]
        if ch == "'":
            if quoted and i + 1 < len(body) and body[i + 1] == "'":
                cur += "''"
                i += 2
                continue
            quoted = not quoted
        if ch == ',' and not quoted:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += ch
        i += 1
    parts.append(cur.strip())
    return parts


def compose(layout, items):
    """The line a layout makes from its items, and for each data element its
    (start, end) columns and kind. Items of None stand for fields that are
    not checked."""
    line = [' '] * 80
    pos, high = 0, 0
    fields = []
    items = list(items)
    for el in split_layout(layout):
        m = re.fullmatch(r'(\d*)X', el)
        if m:
            pos += int(m.group(1) or 1)
            continue
        m = re.fullmatch(r'T(\d+)', el)
        if m:
            pos = int(m.group(1)) - 1
            continue
        if el.startswith("'"):
            text = el[1:-1].replace("''", "'")
            line[pos:pos + len(text)] = list(text)
            pos += len(text)
            high = max(high, pos)
            continue
        m = re.fullmatch(r'([FGIA])(\d*)(?:\.(\d+))?', el)
        if not m:
            raise ValueError('layout element %r' % el)
        kind, w = m.group(1), m.group(2)
        item = items.pop(0)
        if kind == 'A':
            w = int(w) if w else len(item)
            text = item.rjust(w) if w >= len(item) else item[:w]
            line[pos:pos + w] = list(text)
        else:
            w = int(w)
            fields.append((pos, pos + w, kind, int(m.group(3) or 0), item))
        pos += w
        high = max(high, pos)
    return ''.join(line), fields


def name12(name):
    """A variable name as the file stores it: right-aligned to column 8."""
    return name.rjust(8) + '    '


class Line:
    """An expected report line: a layout, its items, and a label for each
    checked field (None for a field that is not checked)."""

    def __init__(self, label, layout, items, names):
        self.label = label
        self.template, self.fields = compose(layout, items)
        self.names = names

    def match(self, actual):
        actual = actual.ljust(80)[:80]
        field_cols = set()
        for start, end, _, _, _ in self.fields:
            field_cols.update(range(start, end))
        return all(actual[i] == self.template[i] for i in range(80) if i not in field_cols)

    @staticmethod
    def editor(kind, w, d):
        return (lambda v: edit_f(v, w, d)) if kind == 'F' else (lambda v: edit_g(v, w, d))

    @staticmethod
    def wanted(kind, w, d, item):
        """The texts a field may print, the exact value's first."""
        if kind == 'I':
            return [edit_i(item, w)]
        edit = Line.editor(kind, w, d)
        want = []
        for alt in (item if isinstance(item, (list, tuple)) else [item]):  # alternatives
            want += [alt] if isinstance(alt, str) else alt.texts(edit)
        return want

    @staticmethod
    def admits(kind, w, d, item, text):
        """Whether a printed text is one the field may print: one of its
        listed texts, or the edit of a value inside an interval too wide for
        every text of it to be listed."""
        if text in Line.wanted(kind, w, d, item):
            return True
        if kind == 'I':
            return False
        edit = Line.editor(kind, w, d)
        return any(isinstance(alt, Num) and alt.admits(text, edit)
                   for alt in (item if isinstance(item, (list, tuple)) else [item]))

    def check(self, actual):
        """(field label, expected, printed) for every wrong field."""
        actual = actual.ljust(80)[:80]
        wrong = []
        for (start, end, kind, d, item), name in zip(self.fields, self.names):
            if item is None or name is None:
                continue
            if not self.admits(kind, end - start, d, item, actual[start:end]):
                want = self.wanted(kind, end - start, d, item)
                wrong.append((self.label + ' ' + name, want[0].strip(), actual[start:end].strip()))
        return wrong

    def checked(self):
        return sum(1 for (_, _, _, _, it), nm in zip(self.fields, self.names) if it is not None and nm)

    def expected_text(self):
        """The whole line as expected, unchecked fields as dots."""
        text = list(self.template)
        for start, end, kind, d, item in self.fields:
            text[start:end] = '.' * (end - start) if item is None else self.wanted(kind, end - start, d, item)[0]
        return ''.join(text).rstrip()


def line(label, layout, *pairs):
    """line(label, layout, (field name, item), ...): texts (names) are given
    as plain strings without a field name."""
    items, names = [], []
    for p in pairs:
        if isinstance(p, str):
            items.append(p)
        else:
            names.append(p[0])
            items.append(p[1])
    return Line(label, layout, items, names)


class FramedPlot:
    """The 19 rows of 50 cells of a framed character plot (STRUCTURE): a
    cell shows "+" for one point and "*" for more. The cells come from the
    exact positions; a plot with a point within tol of a cell's edge (in
    cells) is not checked, as rounding may rightly move that point."""

    BORDER = '     ' + '-' * 50

    def __init__(self, label, h, v, tol):
        self.label = label
        self.grid = self.cells([dec(x) for x in h], [dec(x) for x in v], Decimal(tol))

    @staticmethod
    def cells(h, v, tol):
        vmax, vmin, hmin, hmax = max(v), min(v), min(h), max(h)
        counts = {}
        for x, y in zip(h, v):
            place = []
            for val, top, bottom, size, first in ((y, vmax, vmin, 19, True), (x, hmin, hmax, 50, False)):
                if val == top:
                    place.append(1)
                    continue
                if val == bottom:
                    place.append(size)
                    continue
                pos = (top - val) / (top - bottom) if first else (val - top) / (bottom - top)
                pos = pos * (size - Decimal('0.00001')) + 1
                if pos - int(pos) < tol or int(pos) + 1 - pos < tol:
                    return None
                place.append(int(pos))
            counts[tuple(place)] = counts.get(tuple(place), 0) + 1
        return [''.join(' +*'[min(counts.get((r, c), 0), 2)] for c in range(1, 51)) for r in range(1, 20)]

    def checked(self):
        return 0 if self.grid is None else 19

    def find(self, report_lines, cursor):
        """(cursor after the plot, failures) for the next plot from cursor."""
        for k in range(cursor, len(report_lines) - 20):
            if report_lines[k] == self.BORDER:
                rows = [ln.ljust(56)[5:55] for ln in report_lines[k + 1:k + 20]]
                if self.grid is None:
                    return k + 21, []
                wrong = [r for r in range(19) if rows[r] != self.grid[r]]
                if not wrong:
                    return k + 21, []
                first = wrong[0]
                return k + 21, [('%s row %d of 19 (%d rows wrong)' % (self.label, first + 1, len(wrong)),
                                 '"%s"' % self.grid[first].rstrip(), '"%s"' % rows[first].rstrip())]
        return cursor, [(self.label, 'the plot', 'no plot')]


def check_report(case, lines, report_lines, failures):
    cursor = 0
    for ln in lines:
        if isinstance(ln, FramedPlot):
            cursor, wrong = ln.find(report_lines, cursor)
            failures += [(case, field, want, got) for field, want, got in wrong]
            continue
        for k in range(cursor, len(report_lines)):
            if ln.match(report_lines[k]):
                for field, want, got in ln.check(report_lines[k]):
                    failures.append((case, field, want, got))
                cursor = k + 1
                break
        else:
            failures.append((case, ln.label, '"%s"' % ln.expected_text().strip(), 'no such line'))


# ---------------------------------------------------------------- statistics

def fr(text):
    """The value the data file stores for a decimal text."""
    return Fraction(float(text))


def mean(xs):
    return sum(xs, Fraction(0)) / len(xs)


def centred(xs, ys=None):
    mx = mean(xs)
    if ys is None:
        return sum(((x - mx) ** 2 for x in xs), Fraction(0))
    my = mean(ys)
    return sum(((x - mx) * (y - my) for x, y in zip(xs, ys)), Fraction(0))


def sd(xs):
    return dsqrt(centred(xs) / (len(xs) - 1))


def paired_t_lines(xs, ys):
    """mean, SD, SEM, t, df, P of the differences (PAIRED, COMPARE)."""
    d = [x - y for x, y in zip(xs, ys)]
    n = len(d)
    m = mean(d)
    s = sd(d)
    sem = s / dsqrt(n)
    t = dec(m) / sem
    return m, s, sem, t, n - 1, t_two_sided(t, n - 1)


def lilliefors_p(d, n):
    """The Lilliefors P of D for n values (Dallal and Wilkinson's formula)."""
    mm = min(n, 100)
    k = d * (Decimal(n) / 100) ** Decimal('0.49') if n > 100 else d
    c = Decimal(mm) + Decimal('2.78019')
    e = (Decimal('-7.01256') * k * k * c + Decimal('2.99587') * k * c.sqrt() - Decimal('0.122119')
         + Decimal('0.974598') / Decimal(mm).sqrt() + Decimal('1.67997') / mm)
    return e.exp() if e >= -20 else Decimal(0)


def skewness_z(rb1, n):
    """D'Agostino's z of sqrt(b1) for n values."""
    N = Decimal(n)
    y = dec(rb1) * ((N + 1) * (N + 3) / (6 * (N - 2))).sqrt()
    beta2 = 3 * ((N + 27) * N - 70) * (N + 1) * (N + 3) / ((N - 2) * (N + 5) * (N + 7) * (N + 9))
    w2 = (2 * (beta2 - 1)).sqrt() - 1
    delta = 1 / w2.sqrt().ln().sqrt()
    alpha = (2 / (w2 - 1)).sqrt()
    ya = y / alpha
    return delta * (ya + (ya * ya + 1).sqrt()).ln() if ya >= 0 else -delta * (-ya + (ya * ya + 1).sqrt()).ln()


def kurtosis_z(b2, n):
    """Anscombe and Glynn's z of b2 for n values, and the mark: "+" where the
    transformation cannot be applied and z is the standardised b2."""
    N = Decimal(n)
    e = 3 * (N - 1) / (N + 1)
    v = 24 * N * (N - 2) * (N - 3) / ((N + 1) ** 2 * (N + 3) * (N + 5))
    xk = (dec(b2) - e) / v.sqrt()
    r = 6 * (N * N - 5 * N + 2) / ((N + 7) * (N + 9)) * (6 * (N + 3) * (N + 5) / (N * (N - 2) * (N - 3))).sqrt()
    A = 6 + (8 / r) * (2 / r + (1 + 4 / (r * r)).sqrt())
    tt = 1 + xk * (2 / (A - 4)).sqrt()
    if tt < 0:
        return xk, '+'
    ratio = (1 - 2 / A) / tt
    return ((1 - 2 / (9 * A)) - (ratio.ln() / 3).exp()) / (2 / (9 * A)).sqrt(), ' '


def normal_lines(name, xs):
    n = len(xs)
    out = []
    srt = sorted(xs)
    m = mean(srt)
    ss = centred(srt)
    sdv = dsqrt(ss / (n - 1))
    # Lilliefors D from the exact standardised values; the normal tail of the
    # program (AS 66) is accurate to about 1E-9, hence the interval.
    phi = {}
    for v in set(srt):
        z = dec(v - m) / sdv
        phi[v] = 1 - normal_upper_tail(z) if z >= 0 else normal_upper_tail(-z)
    p = [phi[v] for v in srt]
    dmax = max(p[0], 1 - p[-1])
    for i in range(1, n):
        s = Decimal(i) / n
        dmax = max(dmax, abs(p[i - 1] - s), abs(p[i] - s))
    # The standardised values move by up to (unit of the mean) / sd.
    shift = 2 * UNIT * max(abs(dec(x)) for x in srt) / sdv
    D = Num(dmax - Decimal('1e-7') - shift, dmax + Decimal('1e-7') + shift)

    pl = sorted([lilliefors_p(D.lo, n), lilliefors_p(D.hi, n)])
    tenth = dec(Fraction(float.fromhex('0x1.99999a0000000p-4')))  # 0.1 held in 32 bits
    if pl[0] > tenth:
        p_item = ['   >.1000']
    elif pl[1] <= tenth:
        p_item = Num(pl[0], pl[1])
    else:
        p_item = ['   >.1000', Num(pl[0], pl[1])]
    nm = name12(name)
    if isinstance(p_item, list) and len(p_item) == 1:
        w_fields = []
        if n == 3:
            # Royston's n = 3 case: W = a(1)^2 (x3 - x1)^2 / SS with a(1)
            # as the program holds it, and P with its 8-digit 6/pi and pi/3.
            a1 = fr('0.70710678')
            W = a1 * a1 * (srt[2] - srt[0]) ** 2 / ss
            pw = dec(fr('1.90985932')) * (datan(dsqrt(W / (1 - W))) - dec(fr('1.04719755')))
            w_fields = [('W', exact(W)), ('P(W)', exact(pw, rel='1e-10'))]
        else:
            w_fields = [('W', None), ('P(W)', None)]
        out.append(line('NORMAL %s first table:' % name,
                        "(1X, A12, I4, F11.4, '   >.1000', F12.4, F11.4)",
                        nm, ('n', n), ('D', D), *w_fields))
    else:
        out.append(line('NORMAL %s first table:' % name, "(1X, A12, I4, F11.4, F9.4, F12.4, F11.4)",
                        nm, ('n', n), ('D', D), ('P', p_item), ('W', None), ('P(W)', None)))
    if n < 8:
        out.append(line('NORMAL %s second table:' % name, "(1X, A12, I4, 20X, 'Too few observations')",
                        nm, ('n', n)))
        return out
    m2 = ss / n
    m3 = sum(((x - m) ** 3 for x in srt), Fraction(0)) / n
    m4 = sum(((x - m) ** 4 for x in srt), Fraction(0)) / n
    rb1 = dec(m3) / dsqrt(m2) ** 3
    b2 = m4 / (m2 * m2)
    z1 = skewness_z(rb1, n)
    z2, mark = kurtosis_z(b2, n)
    p1 = 2 * normal_upper_tail(abs(z1))
    p2 = 2 * normal_upper_tail(abs(z2))
    omni = (-(z1 * z1 + z2 * z2) / 2).exp()
    out.append(line('NORMAL %s second table:' % name,
                    "(1X, A12, I4, 4X, F7.3, ' ', F7.3, '  ', F6.4, '   ', F7.3, ' ', F7.3, A1, F6.4, '   ', F7.4)",
                    nm, ('n', n), ('sqrt(b1)', exact(rb1, rel='1e-9', absolute='1e-12')),
                    ('z(sqrt(b1))', exact(z1, rel='1e-9', absolute='1e-12')), ('P(skewness)', p_value(p1)),
                    ('b2', exact(b2, rel='1e-9')), ('z(b2)', exact(z2, rel='1e-9')), mark,
                    ('P(kurtosis)', p_value(p2)), ('P(omnibus)', p_value(omni))))
    return out


def normal_report(variables):
    """NORMAL prints its first table for every variable, then the second."""
    tables = [normal_lines(name, xs) for name, xs in variables]
    return [t[0] for t in tables] + [t[1] for t in tables]


def structure_lines(label, ys, xs, yname, xname, compare):
    """The report of the structural relation of Y on X (error variance ratio 1)."""
    n = len(xs)
    N = Decimal(n)
    mx, my = mean(xs), mean(ys)
    sxx, syy, sxy = centred(xs) / n, centred(ys) / n, centred(xs, ys) / n
    r = dec(sxy) / dsqrt(sxx * syy)
    r2 = sxy * sxy / (sxx * syy)
    t = t_critical(n - 2)
    n1, n2 = name12(yname), name12(xname)
    out = []
    if not compare:
        out.append(FramedPlot(label + ' scatter plot', xs, ys, '1e-9'))
        out.append(line(label + ' r:', "(14X, 'Correlation coefficient =', F7.4)", ('r', exact(r))))
    for sdd, sii, mdep, mind, dname, iname in ((sxx, syy, mx, my, n2, n1), (syy, sxx, my, mx, n1, n2)):
        b = sxy / sii
        a = mdep - b * mind
        reg = label + ' ' + dname.strip() + ' on ' + iname.strip()
        out.append(line(reg + ':', "(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)",
                        dname, ('intercept', exact(a)), ('slope', exact(b)), iname))
        out.append(line(reg + ' solved:', "(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')",
                        iname, ('intercept', exact(-a / b)), ('slope', exact(1 / b)), dname))
        s = dsqrt((1 - r2) / (n - 2) * sdd / sii)
        lo = over_t(lambda tt: dec(b) - tt * s, t)
        hi = over_t(lambda tt: dec(b) + tt * s, t)
        out.append(line(reg + ' CI:', "(13X, '95% CI for the slope is (', G11.4, ',', G11.4, ')')",
                        ('lower', lo), ('upper', hi)))
        if (dec(b) - t * s) * (dec(b) + t * s) > 0:
            out.append(line(reg + ' CI solved:', "(36X, '[(', G11.4, ',', G11.4, ')]')",
                            ('lower', over_t(lambda tt: 1 / (dec(b) + tt * s), t)),
                            ('upper', over_t(lambda tt: 1 / (dec(b) - tt * s), t))))
    Dd = syy - sxx
    root = dsqrt(Dd * Dd + 4 * sxy * sxy)
    beta = (dec(Dd) + root) / (2 * dec(sxy))
    alpha = dec(my) - beta * dec(mx)
    out.append(line(label + ' structural:', "(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)",
                    n1, ('intercept', exact(alpha, rel='1e-11')), ('slope', exact(beta)), n2))
    out.append(line(label + ' structural solved:', "(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')",
                    n2, ('intercept', exact(dec(mx) - dec(my) / beta, rel='1e-11')), ('slope', exact(1 / beta)), n1))

    def w_of(tt):
        return 2 * tt * (dec(sxx * syy - sxy * sxy) / (dec(Dd * Dd + 4 * sxy * sxy) * (N - 2))).sqrt()

    w = w_of(t)
    margin = Decimal('1e-5')
    if w > 1 + margin:
        out.append(line(label + ' structural CI:', "(8X, 'Approximate 95% CI for the slope cannot be calculated.')"))
    elif w < 1 - margin:
        # tan(theta -/+ phi) with tan(theta) = beta and tan(phi) = tan(asin(w)/2).
        def tanphi(tt):
            ww = w_of(tt)
            return ww / (1 + (1 - ww * ww).sqrt())
        lo = over_t(lambda tt: (beta - tanphi(tt)) / (1 + beta * tanphi(tt)), t)
        hi = over_t(lambda tt: (beta + tanphi(tt)) / (1 - beta * tanphi(tt)), t)
        out.append(line(label + ' structural CI:', "(' Approximate 95% CI for the slope is (', G11.4, ',', G11.4, ')')",
                        ('lower', lo), ('upper', hi)))
        lo_v = (beta - tanphi(t)) / (1 + beta * tanphi(t))
        hi_v = (beta + tanphi(t)) / (1 - beta * tanphi(t))
        if lo_v * hi_v > 0:
            out.append(line(label + ' structural CI solved:', "(36X, '[(', G11.4, ',', G11.4, ')]')",
                            ('lower', over_t(lambda tt: (1 - beta * tanphi(tt)) / (beta + tanphi(tt)), t)),
                            ('upper', over_t(lambda tt: (1 + beta * tanphi(tt)) / (beta - tanphi(tt)), t))))
    if not compare:
        # Residuals from the structural line (perpendicular distance, signed
        # by the side of the line) against the position along it.
        c = beta / (beta * beta + 1)
        res, pos = [], []
        for xv, yv in zip(xs, ys):
            xd, yd = dec(xv), dec(yv)
            u = c * (xd / beta + yd - alpha)
            v = beta * u + alpha
            e = ((xd - u) ** 2 + (yd - v) ** 2).sqrt()
            res.append(-e if beta * xd + alpha > yd else e)
            f = (xd * xd + (yd - alpha) ** 2).sqrt()
            pos.append(-f if xd < 0 else f)
        out.append(FramedPlot(label + ' residual plot', pos, res, '1e-3'))
        out.append(line(label + ' residual plot:', "(8X, 'Residuals (vertical) vs. Fitted (horizontal)')"))
    return out


def compare_lines(v1, v2, name1, name2):
    r = dec(centred(v1, v2)) / dsqrt(centred(v1) * centred(v2))
    out = [line('COMPARE plot:', "(17X, ' Y: ', A12, ' vs. X: ', A12, '    (r =', F6.4, ')')",
                name12(name1), name12(name2), ('r', exact(r)))]
    out += structure_lines('COMPARE', v1, v2, name1, name2, compare=True)
    m, s, sem, t, df, p = paired_t_lines(v1, v2)
    out.append(line('COMPARE differences:', "(6X, 'mean', F16.4, '   |    t', F13.2)",
                    ('mean', exact(m)), ('t', exact(t))))
    out.append(line('COMPARE differences:', "(6X, 'SD  ', F16.4, '   |    df', I12)", ('SD', exact(s)), ('df', df)))
    out.append(line('COMPARE differences:', "(6X, 'SEM ', F16.4, '   |    P-value', F7.4)",
                    ('SEM', exact(sem)), ('P', p_value(p))))
    out.append(line('COMPARE differences:', "(6X, 'sample size', I9)", ('n', len(v1))))
    return out


def fisher_z(r):
    return ((1 + r) / (1 - r)).ln() / 2


def disjoint_z(r12, r13, r14, r23, r24, r34, n):
    """PEARSON's z of r12 = r34 for correlations that share no variable."""
    rbar = (r12 + r34) / 2
    psi = ((r13 - r23 * rbar) * (r24 - r23 * rbar) + (r14 - r13 * rbar) * (r23 - r13 * rbar)
           + (r13 - r14 * rbar) * (r24 - r14 * rbar) + (r14 - r24 * rbar) * (r23 - r24 * rbar)) / 2
    c = psi / (1 - rbar ** 2) ** 2
    return (fisher_z(r12) - fisher_z(r34)) * ((Decimal(n) - 3) / (2 - 2 * c)).sqrt()


def overlap_z(ra, rb, rc, n):
    """PEARSON's z of ra = rb for correlations that share a variable; rc
    correlates the two that are not shared."""
    rbar = (ra + rb) / 2
    psi = rc * (1 - 2 * rbar ** 2) - Decimal('0.5') * rbar ** 2 * (1 - 2 * rbar ** 2 - rc ** 2)
    c = psi / (1 - rbar ** 2) ** 2
    return (fisher_z(ra) - fisher_z(rb)) * ((Decimal(n) - 3) / (2 - 2 * c)).sqrt()


def pearson_lines(cols, names):
    n = len(cols[0])
    k = len(cols)
    S = [[centred(cols[i], cols[j]) for j in range(k)] for i in range(k)]
    r = [[dec(S[i][j]) / dsqrt(S[i][i] * S[j][j]) for j in range(k)] for i in range(k)]
    nm = [name12(x) for x in names]
    out = [line('PEARSON:', "(31X, 'Sample Size =', I5)", ('n', n))]
    for i in range(k):
        out.append(line('PEARSON %s:' % names[i], "(10X, A12, '   ', F11.4, '   ', F11.4)",
                        nm[i], ('mean', mean_value(mean(cols[i]))), ('SD', exact(dsqrt(S[i][i] / (n - 1))))))
    out.append(line('PEARSON r(%s,%s):' % (names[1], names[0]), "(10X, A12, 6X, F7.4)", nm[1], ('', exact(r[1][0]))))
    out.append(line('PEARSON r(%s,*):' % names[2], "(10X, A12, 6X, F7.4, 8X, F7.4)", nm[2],
                    ('1', exact(r[2][0])), ('2', exact(r[2][1]))))
    if k == 4:
        out.append(line('PEARSON r(%s,*):' % names[3], "(10X, A12, 6X, F7.4, 8X, F7.4, 8X, F7.4)", nm[3],
                        ('1', exact(r[3][0])), ('2', exact(r[3][1])), ('3', exact(r[3][2]))))

    def disjoint(*r6):
        return 2 * normal_upper_tail(abs(disjoint_z(*r6, n)))

    def overlap(ra, rb, rc):
        return 2 * normal_upper_tail(abs(overlap_z(ra, rb, rc, n)))

    if k == 3:
        tests = [((1, 0, 2, 0), overlap(r[0][1], r[0][2], r[1][2])),
                 ((0, 1, 2, 1), overlap(r[0][1], r[1][2], r[0][2])),
                 ((0, 2, 1, 2), overlap(r[0][2], r[1][2], r[0][1]))]
    else:
        r12, r13, r14, r23, r24, r34 = r[0][1], r[0][2], r[0][3], r[1][2], r[1][3], r[2][3]
        tests = [((0, 1, 2, 3), disjoint(r12, r13, r14, r23, r24, r34)),
                 ((0, 2, 1, 3), disjoint(r13, r12, r14, r23, r34, r24)),
                 ((0, 3, 1, 2), disjoint(r14, r12, r13, r24, r34, r23))]
    for (a, b, c, d), p in tests:
        out.append(line('PEARSON r(%s,%s)=r(%s,%s):' % (names[a], names[b], names[c], names[d]),
                        "(4X, 'r(', A12, ',', A12, ') = r(', A12, ',', A12, ')', 5X, F6.4)",
                        nm[a], nm[b], nm[c], nm[d], ('P', p_value(p))))
    return out


def regress_lines(post, pre):
    n = len(post)
    mpo, mpr = mean(post), mean(pre)
    vpo, vpr = centred(post) / (n - 1), centred(pre) / (n - 1)
    cov = centred(pre, post) / (n - 1)
    spo, spr = dsqrt(vpo), dsqrt(vpr)
    r = dec(cov) / dsqrt(vpr * vpo)
    tm = dec(mpr - mpo) * dsqrt(n) / dsqrt(vpr - 2 * cov + vpo)
    r2 = cov * cov / (vpr * vpo)
    tv = Decimal('0.5') * (spr / spo - spo / spr) * dsqrt(n - 2) / dsqrt(1 - r2)
    scale = max(abs(x) for x in post + pre)
    tmn, tmp = t_and_p(tm, n - 1, offset_rel(scale, mpr - mpo))
    return [
        line('REGRESS:', "(14X, 'Mean     ', 11X, F12.3, 6X, F12.3)",
             ('POST mean', mean_value(mpo)), ('PRE mean', mean_value(mpr))),
        line('REGRESS:', "(14X, 'Variance ', 11X, F12.3, 6X, F12.3)",
             ('POST variance', exact(vpo)), ('PRE variance', exact(vpr))),
        line('REGRESS:', "(14X, 'Standard deviation  ', F12.3, 6X, F12.3)",
             ('POST SD', exact(spo)), ('PRE SD', exact(spr))),
        line('REGRESS:', "(14X, 'Pearson correlation ', 14X, F6.4)", ('r', exact(r))),
        line('REGRESS equal means:', "(16X, 'Equal means', 7X, F9.3, '  ', I4, 3X, F6.4)",
             ('t', tmn), ('df', n - 1), ('P', tmp)),
        line('REGRESS equal variances:', "(16X, 'Equal variances   ', F9.3, '  ', I4, 3X, F6.4)",
             ('t', exact(tv)), ('df', n - 2), ('P', p_value(t_two_sided(tv, n - 2)))),
    ]


def paired_lines(xcol, ycol, xname, yname):
    """The PAIRED report of two columns with None for a missing value."""
    px = [(x, y) for x, y in zip(xcol, ycol) if x is not None and y is not None]
    nx = sum(x is not None for x in xcol)
    ny = sum(y is not None for y in ycol)
    npr = len(px)
    ox, oy = nx - npr, ny - npr
    if ox == 0 and oy == 0:
        m, s, sem, t, df, p = paired_t_lines([a for a, _ in px], [b for _, b in px])
        return [
            line('PAIRED all paired:', "(1X, A12, ' - ', A12, '   (All data are paired.)')", name12(xname), name12(yname)),
            line('PAIRED all paired:', "(19X, 'sample size   ', I6, '   |')", ('n', npr)),
            line('PAIRED all paired:', "(19X, 'mean  ', F14.4, '   |', 4X, 't', 4X, F9.2)",
                 ('mean', exact(m)), ('t', exact(t))),
            line('PAIRED all paired:', "(19X, 'SD', 4X, F14.4, '   |', 4X, 'df   ', I9)", ('SD', exact(s)), ('df', df)),
            line('PAIRED all paired:', "(19X, 'SEM   ', F14.4, '   |', 4X, 'P-value ', F6.4)",
                 ('SEM', exact(sem)), ('P', p_value(p))),
        ]
    if ox == 0:
        xcol, ycol, xname, yname, ox, oy, nx, ny = ycol, xcol, yname, xname, oy, ox, ny, nx
        px = [(y, x) for x, y in px]
    xs_all = [x for x in xcol if x is not None]
    ys_all = [y for y in ycol if y is not None]
    xo = [x for x, y in zip(xcol, ycol) if x is not None and y is None]
    yo = [y for x, y in zip(xcol, ycol) if y is not None and x is None]
    xp, yp = [a for a, _ in px], [b for _, b in px]
    mx, my = mean(xs_all), mean(ys_all)
    scale = max(abs(v) for v in xs_all + ys_all)
    NX, NY, NP, OX, OY = (Fraction(v) for v in (nx, ny, npr, ox, oy))
    nmx, nmy = name12(xname), name12(yname)
    if oy == 0:  # Morrison
        mxo, mxp, myp = mean(xo), mean(xp), mean(yp)
        ssxo = sum(((x - mxo) ** 2 for x in xo), Fraction(0))
        ssxp, ssyp, sp = centred(xp), centred(yp), centred(xp, yp)
        rr = 2 * sp / (ssxp + ssyp)
        d = (mxp - mxo) * rr * OX / NX + mx - myp
        V = ((rr + 1) * OX + 2 * NP) * (ssxp + ssyp + ssxo) * (1 - rr) / ((NP + NX - 3) * NP * NX)
        t = dec(d) / dsqrt(V)
        tn, tp = t_and_p(t, npr - 1, offset_rel(scale, d, units=4))
        return [
            line('PAIRED Morrison:', "(1X, A12, ' - ', A12)", nmx, nmy),
            line('PAIRED Morrison:', "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')",
                 nmx, ('X mean', mean_value(mx)), ('paired', npr), ('extra', ox), ('n', nx)),
            line('PAIRED Morrison:', "(1X, A12, ' mean =', F12.4, 11X, I4, 14X, 'observations')",
                 nmy, ('Y mean', mean_value(myp)), ('n', npr)),
            line('PAIRED Morrison:', "(6X, 'Morrison''s t =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)",
                 ('t', tn), ('df', exact(NP - 1)), ('P', tp)),
        ]
    ssx_all, ssy_all = centred(xs_all), centred(ys_all)
    if npr == 0:  # two samples
        sdx, sdy = dsqrt(ssx_all / (nx - 1)), dsqrt(ssy_all / (ny - 1))
        s = dsqrt((ssx_all + ssy_all) / (nx + ny - 2))
        t = dec(mx - my) / (dsqrt(Fraction(1, nx) + Fraction(1, ny)) * s)
        vx, vy = ssx_all / (nx - 1), ssy_all / (ny - 1)
        F, d1, d2 = vx / vy, nx - 1, ny - 1
        if F < 1:
            F, d1, d2 = 1 / F, ny - 1, nx - 1
        pf = 2 * f_upper(F, d1, d2)
        tn, tp = t_and_p(t, nx + ny - 2, offset_rel(scale, mx - my))
        return [
            line('PAIRED two samples:', "(16X, 'mean', F16.4, 10X, 'mean', F16.4)",
                 ('X mean', mean_value(mx)), ('Y mean', mean_value(my))),
            line('PAIRED two samples:', "(16X, 'SD  ', F16.4, 10X, 'SD  ', F16.4)", ('X SD', exact(sdx)), ('Y SD', exact(sdy))),
            line('PAIRED two samples:', "(16X, 'SEM ', F16.4, 10X, 'SEM ', F16.4)",
                 ('X SEM', exact(sdx / dsqrt(nx))), ('Y SEM', exact(sdy / dsqrt(ny)))),
            line('PAIRED two samples:', "(16X, 'sample size', I9, 10X, 'sample size', I9)", ('nx', nx), ('ny', ny)),
            line('PAIRED two samples:', "(20X, 't (pooled)  ', F9.2, 5X, F7.4, I6)",
                 ('t', tn), ('P', tp), ('df', nx + ny - 2)),
            line('PAIRED two samples:', "(20X, 'F (variances)', F8.2, 5X, F7.4, I6, ',', I3)",
                 ('F', exact(F)), ('P', p_value(pf)), ('d1', d1), ('d2', d2)),
        ]
    # Ekbohm, then Lin & Stivers
    mxo, myo, mxp, myp = mean(xo), mean(yo), mean(xp), mean(yp)
    ssxo = sum(((x - mxo) ** 2 for x in xo), Fraction(0))
    ssyo = sum(((y - myo) ** 2 for y in yo), Fraction(0))
    ssxp, ssyp, sp = centred(xp), centred(yp), centred(xp, yp)
    r = dec(sp) / dsqrt(ssxp * ssyp)
    Vp = (ssxp - 2 * sp + ssyp) * NP / (NP - 1)
    Vu = (OX + OY) * (ssxo + ssyo) / (OX + OY - 2)
    T = dec(mx - my) * dsqrt(NX * NY) / dsqrt(Vp + Vu)
    Dk = Vu ** 2 / (OX + OY) + Vp ** 2 / (NP + 1)
    dfe = (Vp + Vu) ** 2 / Dk - 2
    t0 = dec(mx - my) * dsqrt((NP + OX + OY - 2) * NX * NY)
    if oy > ox:
        B = ((1 - r) * dec(NP) * 2 + dec(OX + OY)) * dec(ssyo + ssx_all)
    else:
        B = ((1 - r) * dec(NP) * 2 + dec(OX + OY)) * dec(ssxo + ssy_all)
    tl = t0 / B.sqrt()
    dfl = npr + ox + oy - 4
    Tn, Tp = t_and_p(T, dfe, offset_rel(scale, mx - my))
    tln, tlp = t_and_p(tl, dfl, offset_rel(scale, mx - my))
    return [
        line('PAIRED Ekbohm:', "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')",
             nmx, ('X mean', mean_value(mx)), ('paired', npr), ('extra', ox), ('n', nx)),
        line('PAIRED Ekbohm:', "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')",
             nmy, ('Y mean', mean_value(my)), ('paired', npr), ('extra', oy), ('n', ny)),
        line('PAIRED Ekbohm:', "(7X, 'Ekbohm''s Se =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)",
             ('Se', Tn), ('df', exact(dfe)), ('P', Tp)),
        line('PAIRED Lin & Stivers:', "('   Lin & Stivers t =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)",
             ('t', tln), ('df', exact(dfl)), ('P', tlp)),
    ]


def jn_lines(ys, xs, gs):
    n = len(ys)
    scale = max(abs(v) for v in xs + ys)
    groups = sorted(set(gs))
    stats = []
    for g in groups:
        gx = [x for x, gg in zip(xs, gs) if gg == g]
        gy = [y for y, gg in zip(ys, gs) if gg == g]
        sxx, syy, sxy = centred(gx), centred(gy), centred(gx, gy)
        b = sxy / sxx
        a = mean(gy) - b * mean(gx)
        stats.append(dict(n=len(gx), mx=mean(gx), sxx=sxx, syy=syy, sxy=sxy, b=b, a=a,
                          sse=syy - sxy * sxy / sxx))
    g1, g2 = stats
    df = n - 4
    sse_sep = g1['sse'] + g2['sse']
    sse_par = g1['syy'] + g2['syy'] - (g1['sxy'] + g2['sxy']) ** 2 / (g1['sxx'] + g2['sxx'])
    F = (sse_par - sse_sep) * df / sse_sep
    P = f_upper(F, 1, df)
    xc = beta_quantile_half(Decimal('0.05'), df)
    fc = dec(df) * (1 - xc) / xc

    def roots(fcrit):
        K = fcrit * dec(sse_sep) / df
        db, da = dec(g1['b'] - g2['b']), dec(g1['a'] - g2['a'])
        A = db * db - K * dec(1 / g1['sxx'] + 1 / g2['sxx'])
        B = da * db + K * dec(g1['mx'] / g1['sxx'] + g2['mx'] / g2['sxx'])
        C = da * da - K * dec(Fraction(n, g1['n'] * g2['n']) + g1['mx'] ** 2 / g1['sxx'] + g2['mx'] ** 2 / g2['sxx'])
        disc = B * B - A * C
        if disc < 0 or A == 0:
            return None
        rts = sorted([(-B - disc.sqrt()) / A, (-B + disc.sqrt()) / A])
        return rts

    out = [
        line('JN:', "(17X, 'sample size', 11X, I3, 12X, I3)", ('n1', g1['n']), ('n2', g2['n'])),
        line('JN:', "(17X, 'Carrier mean', 5X, F9.3, 6X, F9.3)",
             ('carrier mean 1', mean_value(g1['mx'])), ('carrier mean 2', mean_value(g2['mx']))),
        line('JN:', "(17X, 'intercept', 8X, F9.3, 6X, F9.3)",
             ('intercept 1', intercept_value(g1['a'], g1['b'], g1['mx'], dsqrt(g1['sxx'] / g1['n']), scale)),
             ('intercept 2', intercept_value(g2['a'], g2['b'], g2['mx'], dsqrt(g2['sxx'] / g2['n']), scale))),
        line('JN:', "(17X, 'slope', 12X, F9.3, 6X, F9.3)", ('slope 1', exact(g1['b'])), ('slope 2', exact(g2['b']))),
        line('JN:', "(17X, 'Test of equal slopes [F(P)]', 4X, F7.2, ' (', F6.4, ')')", ('F', exact(F)), ('P', p_value(P))),
    ]
    lo_f, hi_f = fc * (1 - Decimal('1e-6')), fc * (1 + Decimal('1e-6'))
    ra, rb = roots(lo_f), roots(hi_f)
    if ra and rb:
        out.append(line('JN region:', "(6X, F4.1, '% Confidence Region of Nonsignificance   (', F9.3, ', ', F9.3, ')')",
                        ('level', exact(95)), ('lower', Num(min(ra[0], rb[0]), max(ra[0], rb[0]))),
                        ('upper', Num(min(ra[1], rb[1]), max(ra[1], rb[1])))))
    return out


def inverse(m):
    """The inverse of a square matrix of Fractions, by Gauss-Jordan elimination."""
    k = len(m)
    a = [list(row) + [Fraction(int(i == j)) for j in range(k)] for i, row in enumerate(m)]
    for col in range(k):
        pivot = next(r for r in range(col, k) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        a[col] = [v / a[col][col] for v in a[col]]
        for r in range(k):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [v - f * w for v, w in zip(a[r], a[col])]
    return [row[k:] for row in a]


def join_slopes(n, n1, n2, mx1, mx2, s1, s2, xst, b1, b2, c):
    """The slopes of the least-squares continuous two-line fit joined at c,
    from the separate fits split at xst (groups of n1 and n2 cases with
    means mx1, mx2, sums of squares s1, s2 and slopes b1, b2)."""
    d1, d2, u = mx1 - c, mx2 - c, n1 * n2
    M11, M12, M22 = d1 * d1 * u + n * s1, -d1 * d2 * u, d2 * d2 * u + n * s2
    det = M11 * M22 - M12 * M12
    T11 = (mx1 - xst) * d1 * u + n * s1
    T12 = -(mx2 - xst) * d1 * u
    T21 = -(mx1 - xst) * d2 * u
    T22 = (mx2 - xst) * d2 * u + n * s2
    return (((M22 * T11 - M12 * T21) * b1 + (M22 * T12 - M12 * T22) * b2) / det,
            ((M11 * T21 - M12 * T11) * b1 + (M11 * T22 - M12 * T12) * b2) / det)


def two_phase_lines(ys, xs, yname, xname):
    """2PHASE: every admissible split and join in exact arithmetic, the best
    one (the first of equal improvements), its continuous fit and tests.
    Returns no lines when the runner-up comes within 1E-9 of the best, as
    the program may then rightly keep either."""
    pts = sorted(zip(xs, ys))
    x = [p[0] for p in pts]
    y = [p[1] for p in pts]
    n = len(x)
    scale = max(abs(v) for v in x + y)
    ybar = mean(y)
    sxx, syy, sxy = centred(x), centred(y), centred(x, y)
    rss_lin = syy - sxy * sxy / sxx
    assert rss_lin / syy > Fraction(1, 10 ** 6)
    candidates = []  # (improvement, split statistics, c, side)
    # Exact running sums: in rational arithmetic the raw sums lose nothing.
    tot = [sum(v, Fraction(0)) for v in (x, y, [a * a for a in x], [a * b for a, b in zip(x, y)])]
    run = [x[0], y[0], x[0] * x[0], x[0] * y[0]]
    for i in range(2, n - 1):  # left group: cases 1..i
        xi, yi = x[i - 1], y[i - 1]
        run = [run[0] + xi, run[1] + yi, run[2] + xi * xi, run[3] + xi * yi]
        rest = [t - r for t, r in zip(tot, run)]
        n1, n2 = Fraction(i), Fraction(n - i)
        x1, y1, x2, y2 = run[0] / n1, run[1] / n1, rest[0] / n2, rest[1] / n2
        s1, s2 = run[2] - n1 * x1 * x1, rest[2] - n2 * x2 * x2
        b1, b2 = (run[3] - n1 * x1 * y1) / s1, (rest[3] - n2 * x2 * y2) / s2
        w = n1 * n2 / n
        P = (x1 * x1 * s2 + x2 * x2 * s1) * w + s1 * s2
        Q = (x1 * s2 + x2 * s1) * w
        R = (s1 + s2) * w
        a1, a2 = y1 - b1 * x1, y2 - b2 * x2
        xs_ = (a1 - a2) / (b2 - b1)
        split = dict(n1=n1, n2=n2, x1=x1, x2=x2, s1=s1, s2=s2, b1=b1, b2=b2, xstar=xs_)

        def gain(c):
            D = (c * c * R + P - 2 * c * Q) * sxx
            E = P - (xs_ + c) * Q + c * xs_ * R
            return E * E * (b1 - b2) ** 2 / D

        if x[i - 1] <= xs_ <= x[i]:
            candidates.append((gain(xs_), split, xs_, 0))
        else:
            candidates.append((gain(x[i - 1]), split, x[i - 1], 0))
            candidates.append((gain(x[i]), split, x[i], 1))
    best = max(c[0] for c in candidates)
    first = next(c for c in candidates if c[0] == best)
    # Equal improvements are exact ties, which the first examined wins; an
    # improvement short of the best by less than its rounding is not.
    others = [c[0] for c in candidates if c[0] != best]
    if others and best - max(others) < best * Fraction(1, 10 ** 9):
        return []
    best, sp, c, side = first
    n1, n2 = sp['n1'], sp['n2']
    d1, d2 = sp['x1'] - c, sp['x2'] - c
    s1, s2 = sp['s1'], sp['s2']
    be1, be2 = join_slopes(n, n1, n2, sp['x1'], sp['x2'], sp['s1'], sp['s2'], sp['xstar'], sp['b1'], sp['b2'], c)
    alpha = ybar - (n1 * be1 * d1 + n2 * be2 * d2) / n
    rss = rss_lin - best
    ms = rss / (n - 4)
    # The change value's standard error from the covariance matrix of the
    # continuous fit: MS times the alpha element of the inverse of J'J, J the
    # derivatives of the fitted values in (alpha, B0, B1, c), each case on
    # its group's side of the split.
    left = int(n1)
    jac = [[Fraction(1), v - c, Fraction(0), -be1] if k < left else
           [Fraction(1), Fraction(0), v - c, -be2] for k, v in enumerate(x)]
    jtj = [[sum(r[p] * r[q] for r in jac) for q in range(4)] for p in range(4)]
    se_a = dsqrt(ms * inverse(jtj)[0][0])
    se_c = dsqrt(ms * (d1 * d1 / s1 + d2 * d2 / s2 + 1 / n1 + 1 / n2) / (be1 - be2) ** 2)
    U = best / ms
    t0 = dsqrt((n - 4) * be1 * be1 * s1 / rss) * (1 if be1 >= 0 else -1)
    t1 = dsqrt((n - 4) * be2 * be2 * s2 / rss) * (1 if be2 >= 0 else -1)
    # The fitted value at c and the join carry the offset: their differences
    # from the group means round to a unit of the data's last bit.
    unit = UNIT * dec(scale)
    alpha_n = Num(dec(alpha) - 8 * unit * (1 + abs(dec(be1)) + abs(dec(be2))),
                  dec(alpha) + 8 * unit * (1 + abs(dec(be1)) + abs(dec(be2))))
    c_n = exact(c, rel='1e-12', absolute=8 * unit * (1 + (abs(dec(be1)) + abs(dec(be2))) / abs(dec(be1 - be2))))
    le, gt = ('),  X <= ', '),  X >  ') if side == 0 else ('),  X <  ', '),  X >= ')
    g = lambda v: exact(v, rel='1e-10')  # noqa: E731
    # RSS = RSSlin - best cancels: the rounding of the two sums of n terms,
    # relative to RSS, is magnified by RSSlin / RSS, and so is whatever hangs
    # on RSS (half of it under a square root).
    amp = n * UNIT * dec(rss_lin / rss)
    h = lambda v: exact(v, rel=Decimal('1e-10') + amp)  # noqa: E731
    return [
        line('2PHASE:', "(1X, 'Y = ', A12, ';    X = ', A12)", name12(yname), name12(xname)),
        line('2PHASE left line:', "(1X, 'Y = ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + le + "', G12.4)",
             ('change value', alpha_n), ('slope', g(be1)), ('change point', c_n), ('change point', c_n)),
        line('2PHASE right line:', "(1X, '    ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + gt + "', G12.4)",
             ('change value', alpha_n), ('slope', g(be2)), ('change point', c_n), ('change point', c_n)),
        line('2PHASE residual:', "(' Residual SS =', G12.4, ',   df =', I4, ',    Residual MS =', G12.4)",
             ('SS', h(rss)), ('df', n - 4), ('MS', h(ms))),
        line('2PHASE change value:', "(' Change value', F15.4, F17.4)", ('estimate', alpha_n), ('SE', h(se_a))),
        line('2PHASE slope B0:', "(' Slope B0    ', F15.4, F17.4)", ('estimate', g(be1)), ('SE', h(dsqrt(ms / s1)))),
        line('2PHASE slope B1:', "(' Slope B1    ', F15.4, F17.4)", ('estimate', g(be2)), ('SE', h(dsqrt(ms / s2)))),
        line('2PHASE change point:', "(' Change point', F15.4, F17.4)", ('estimate', c_n), ('SE', h(se_c))),
        line('2PHASE equal slopes:', "(' H0: Equal slopes', 5X, 'U =', F9.3, '   (P value =', F6.4, ')')",
             ('U', h(U)), ('P', p_value(f_upper(U, 3, n - 4)))),
        line('2PHASE B0 = 0:', "(' H0:    B0 = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')",
             ('t', h(t0)), ('P', p_value(t_two_sided(t0, n - 4)))),
        line('2PHASE B1 = 0:', "(' H0:    B1 = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')",
             ('t', h(t1)), ('P', p_value(t_two_sided(t1, n - 4)))),
    ]


def zero_lines(ys, xs, which):
    """ZERO R (flat right segment) or ZERO L (flat left segment) on the data
    of the last 2PHASE, in exact arithmetic as two_phase_lines."""
    pts = sorted(zip(xs, ys))
    x = [p[0] for p in pts]
    y = [p[1] for p in pts]
    n = len(x)
    scale = max(abs(v) for v in x + y)
    ybar = mean(y)
    syy = centred(y)
    tot = [sum(v, Fraction(0)) for v in (x, y, [a * a for a in x], [a * b for a, b in zip(x, y)])]
    run = [x[0], y[0], x[0] * x[0], x[0] * y[0]]
    candidates = []
    for i in range(2, n - 1):
        xi, yi = x[i - 1], y[i - 1]
        run = [run[0] + xi, run[1] + yi, run[2] + xi * xi, run[3] + xi * yi]
        rest = [t - r for t, r in zip(tot, run)]
        n1, n2 = Fraction(i), Fraction(n - i)
        x1, y1, x2, y2 = run[0] / n1, run[1] / n1, rest[0] / n2, rest[1] / n2
        s1, s2 = run[2] - n1 * x1 * x1, rest[2] - n2 * x2 * x2
        # The sloped segment's group: the left one for ZERO R, the right for ZERO L.
        if which == 'R':
            sn, sm, ss, ssp, flat = n1, x1, s1, run[3] - n1 * x1 * y1, y2
            ym = y1
        else:
            sn, sm, ss, ssp, flat = n2, x2, s2, rest[3] - n2 * x2 * y2, y1
            ym = y2
        if ss == 0:
            continue
        w = n1 * n2 / n
        P, Q, R = sm * sm * w + ss, sm * w, w
        b = ssp / ss
        a = ym - b * sm
        if b == 0:
            continue
        xs_ = (flat - a) / b
        split = dict(n1=n1, n2=n2, sn=sn, sm=sm, ss=ss, b=b, P=P, Q=Q, R=R, xstar=xs_)

        def fit(c):
            D = c * c * R + P - 2 * c * Q
            E = P - (xs_ + c) * Q + c * xs_ * R
            return E * E * b * b / D

        if x[i - 1] <= xs_ <= x[i]:
            candidates.append((fit(xs_), split, xs_, 0))
        else:
            candidates.append((fit(x[i - 1]), split, x[i - 1], 0))
            candidates.append((fit(x[i]), split, x[i], 1))
    best = max(c[0] for c in candidates)
    first = next(c for c in candidates if c[0] == best)
    others = [c[0] for c in candidates if c[0] != best]
    if best <= 0 or (others and best - max(others) < best * Fraction(1, 10 ** 9)):
        return []
    best, sp, c, side = first
    D = sp['P'] - 2 * c * sp['Q'] + sp['R'] * c * c
    E = sp['P'] - (sp['xstar'] + c) * sp['Q'] + sp['R'] * sp['xstar'] * c
    beta = sp['b'] * E / D
    alpha = ybar - (sp['sm'] - c) * beta * sp['sn'] / n
    rss = syy - best
    ms = rss / (n - 3)
    other_n = sp['n2'] if which == 'R' else sp['n1']
    se_c = dsqrt(ms * ((sp['sm'] - c) ** 2 / sp['ss'] + 1 / sp['n1'] + 1 / sp['n2']) / (beta * beta))
    unit = UNIT * dec(scale)
    alpha_n = Num(dec(alpha) - 8 * unit * (1 + abs(dec(beta))), dec(alpha) + 8 * unit * (1 + abs(dec(beta))))
    c_n = exact(c, rel='1e-12', absolute=8 * unit * (1 + 1 / abs(dec(beta))))
    g = lambda v: exact(v, rel='1e-10')  # noqa: E731
    amp = n * UNIT * dec(syy / rss)  # RSS = Syy - best cancels, as in 2PHASE
    h = lambda v: exact(v, rel=Decimal('1e-10') + amp)  # noqa: E731
    label = 'ZERO ' + which
    if which == 'R':
        le, gt = ('),  X <= ', ',  X >  ') if side == 0 else ('),  X <  ', ',  X >= ')
        model = [
            line(label + ' left line:', "(1X, 'Y = ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + le + "', G12.4)",
                 ('change value', alpha_n), ('slope', g(beta)), ('change point', c_n), ('change point', c_n)),
            line(label + ' right line:', "(1X, '    ', G12.4, 36X, '" + gt + "', G12.4)",
                 ('change value', alpha_n), ('change point', c_n))]
    else:
        le, gt = (',  X <  ', '),  X >= ') if side == 0 else (',  X <= ', '),  X >  ')
        model = [
            line(label + ' left line:', "(1X, 'Y = ', G12.4, 36X, '" + le + "', G12.4)",
                 ('change value', alpha_n), ('change point', c_n)),
            line(label + ' right line:', "(1X, '    ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '" + gt + "', G12.4)",
                 ('change value', alpha_n), ('slope', g(beta)), ('change point', c_n), ('change point', c_n))]
    return model + [
        line(label + ' residual:', "(' Residual SS =', G12.4, ',   df =', I4, ',    Residual MS =', G12.4)",
             ('SS', h(rss)), ('df', n - 3), ('MS', h(ms))),
        line(label + ' change value:', "(' Change value', F15.4, F17.4)", ('estimate', alpha_n), ('SE', h(dsqrt(ms / other_n)))),
        line(label + ' slope:', "(' Slope  B%d   ', F15.4, F17.4)" % (0 if which == 'R' else 1),
             ('estimate', g(beta)), ('SE', h(dsqrt(ms / sp['ss'])))),
        line(label + ' change point:', "(' Change point', F15.4, F17.4)", ('estimate', c_n), ('SE', h(se_c))),
    ]


# ---------------------------------------------------------------- data sets

def numacc(n):
    """NumAcc2-4: 2, then 1, 3, 1, 3, ... (tenths above the constant)."""
    return [2] + [1, 3] * ((n - 1) // 2)


def columns(n):
    """Tenths above the constant, by variable; None is a missing value."""
    a = numacc(n)
    b = [a[i] + i % 3 for i in range(n)]  # other spread, correlated with A
    c = [4 - a[i] + i % 4 for i in range(n)]  # negatively correlated with A
    d = [2 + i * 7 % 5 + (a[i] == 3) for i in range(n)]  # weakly correlated with A
    half = n // 2
    return {
        'A': a, 'B': b, 'C': c, 'D': d,
        'G': ['1' if i < half else '2' for i in range(n)],
        'XM': a, 'YM': [None if i % 4 == 3 else b[i] for i in range(n)],  # extra X cases
        'XE': [None if i % 5 == 1 else a[i] for i in range(n)],  # extras on both sides
        'YE': [None if i % 5 == 3 else b[i] for i in range(n)],
        'XT': [a[i] if i < half else None for i in range(n)],  # no paired case
        # 2PHASE: X in steps of 0.1; Y rises to a peak midway between two
        # cases and falls, with NumAcc's pattern on top.
        'X2': list(range(n)),
        'Y2': [a[i] + (6 * i if i < n // 3 else 8 * (n // 3) - 4 - 2 * i) for i in range(n)],
        'YT': [b[i] if i >= half else None for i in range(n)],
    }


CONSTANTS = [('1', 1), ('1E6', 10 ** 6), ('1E7', 10 ** 7), ('1E9', 10 ** 9)]


def text_of(constant, tenths):
    whole, frac = divmod(tenths, 10)
    return '%d.%d' % (constant + whole, frac)


def build_case(cname, constant, n):
    cols = columns(n)
    texts = {k: [None if v is None else (v if isinstance(v, str) else text_of(constant, v)) for v in vals]
             for k, vals in cols.items()}
    values = {k: [None if t is None else fr(t) for t in vals] for k, vals in texts.items()}
    full = lambda k: values[k]  # noqa: E731
    runs = [
        ('NORMAL A B C', normal_report([('A', full('A')), ('B', full('B')), ('C', full('C'))])),
        ('STRUCTURE B A', structure_lines('STRUCTURE', full('B'), full('A'), 'B', 'A', compare=False)),
        ('COMPARE B A', compare_lines(full('B'), full('A'), 'B', 'A')),
        ('PEARSON A B C', pearson_lines([full('A'), full('B'), full('C')], ['A', 'B', 'C'])),
        ('PEARSON A B C D', pearson_lines([full('A'), full('B'), full('C'), full('D')], ['A', 'B', 'C', 'D'])),
        ('PAIRED A B', paired_lines(full('A'), full('B'), 'A', 'B')),
        ('PAIRED YM XM', paired_lines(values['YM'], values['XM'], 'YM', 'XM')),
        ('PAIRED XE YE', paired_lines(values['XE'], values['YE'], 'XE', 'YE')),
        ('PAIRED XT YT', paired_lines(values['XT'], values['YT'], 'XT', 'YT')),
        ('REGRESS B A', regress_lines(full('B'), full('A'))),
        ('2PHASE Y2 X2', two_phase_lines(full('Y2'), full('X2'), 'Y2', 'X2')),
        ('ZERO R', zero_lines(full('Y2'), full('X2'), 'R')),
        ('ZERO L', zero_lines(full('Y2'), full('X2'), 'L')),
        ('JN B A G', jn_lines(full('B'), full('A'), [Fraction(g) for g in texts['G']])),
    ]
    return '%s n=%d' % (cname, n), texts, runs


def build_numacc1(cname, constant):
    """NumAcc1: the constant plus 1, 3, 2."""
    texts = {'A': ['%d' % (constant + k) for k in (1, 3, 2)]}
    return '%s n=3' % cname, texts, [('NORMAL A', normal_report([('A', [fr(t) for t in texts['A']])]))]


def build_tie(cname, constant):
    """2PHASE where the best join falls on a case's x: the split before that
    case, joined at its right edge, and the split after it, joined at its
    left edge, give the same fit, an exact tie that the earlier split wins."""
    texts = {'X3': [text_of(constant, i) for i in range(10)],
             'Y3': [text_of(constant, v) for v in (10, 15, 18, 23, 28, 24, 20, 18, 14, 13)]}
    values = {k: [fr(t) for t in v] for k, v in texts.items()}
    return '%s n=10' % cname, texts, [('2PHASE Y3 X3', two_phase_lines(values['Y3'], values['X3'], 'Y3', 'X3'))]


def write_csv(path, texts):
    names = list(texts)
    n = len(texts[names[0]])
    with open(path, 'w') as f:
        f.write(','.join(names) + '\n')
        for i in range(n):
            f.write(','.join('' if texts[k][i] is None else texts[k][i] for k in names) + '\n')


def run_case(tavrin, data_tool, work, case, texts, runs):
    os.makedirs(work, exist_ok=True)
    write_csv(os.path.join(work, 'data.csv'), texts)
    subprocess.run([data_tool, 'import', os.path.join(work, 'data.csv'), os.path.join(work, 'NUMACC.SYS')],
                   check=True, stdout=subprocess.DEVNULL)
    script = ['USE NUMACC']
    for k, (command, _) in enumerate(runs):
        script += ['OUTPUT R%d' % k, command]
    script += ['OUTPUT *', 'QUIT']
    with open(os.path.join(work, 'cases.cmd'), 'w') as f:
        f.write('\n'.join(script) + '\n')
    env = {k: v for k, v in os.environ.items() if k != 'DISPLAY'}
    subprocess.run([tavrin, 'cases.cmd'], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env, timeout=600)
    failures = []
    for k, (command, lines) in enumerate(runs):
        path = os.path.join(work, 'R%d.DAT' % k)
        report = []
        if os.path.exists(path):
            with open(path, encoding='utf-8', errors='replace', newline='') as f:
                report = f.read().split('\r\n')
        check_report('%s %s' % (case, command), lines, report, failures)
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('tavrin')
    ap.add_argument('data_tool')
    ap.add_argument('--keep', help='keep the data and reports in this folder')
    ap.add_argument('--only', help='run only the cases whose name this regular expression finds, '
                    'such as "1E9" or "n=10$"')
    ap.add_argument('--offsets', help='other constants, such as 1E12,1E13 (integers)')
    args = ap.parse_args()
    constants = CONSTANTS
    if args.offsets:
        constants = [(c, int(Decimal(c))) for c in args.offsets.split(',')]
    cases = []
    for cname, constant in constants:
        cases.append(build_numacc1(cname, constant))
        cases.append(build_tie(cname, constant))
        for n in (11, 1001):
            cases.append(build_case(cname, constant, n))
    failures, fields = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        base = args.keep or tmp
        for case, texts, runs in cases:
            if args.only and not re.search(args.only, case):
                continue
            fields += sum(ln.checked() for _, lines in runs for ln in lines)
            work = os.path.join(base, re.sub(r'[^A-Za-z0-9]+', '_', case))
            failures += run_case(os.path.abspath(args.tavrin), os.path.abspath(args.data_tool), work, case, texts, runs)
    for case, field, want, got in failures:
        print('%s | %s | expected %s | printed %s' % (case, field, want, got))
    print('%d of %d checked fields (plot rows included) wrong' % (len(failures), fields))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

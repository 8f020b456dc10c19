#!/usr/bin/env python3
"""A million cases through every procedure, against R.

One data set of 1,000,000 cases is made here from a fixed seed (only
random(), whose sequence Python keeps from version to version, and
arithmetic, so every machine makes the same file), written as CSV and
imported with tavrin-data:

    X  one value in each stretch 1E-5 wide of [0, 10), six decimals, in a
       shuffled order: uniform, and no two cases tie
    Y  0.08 (X - 2)(X - 5)(X - 9) + 0.4 X + noise (SD .5): rises, dips and
       rises again
    A  50 + noise (SD 10)
    G  group 1 or 2, half each
    B  52 + 0.7 (A - 50) in group 1, 52 + 0.9 (A - 50) in group 2, + noise (SD 6)
    Z  noise (SD 1), shifted by 4 in 40% of the cases: two modes
    W  a weight from .5 to 1.5
    K  3 + 0.1 (X - 6) below X = 6, 3 + 1.2 (X - 6) above, + noise (SD .4)

The noise is a sum of three uniform values scaled to SD 1. Values are
rounded to three or four decimals in the CSV text, which R and tavrin-data
both read as the nearest double.

Without --work-area a procedure on the file stops the command file with
" Data set too large." and the work area it would need. With --work-area
100M every procedure runs on the million cases (ACE on the first 100,000,
a second file) and must end with its report and no error. The statistics
the reports print are compared with R's on the same numbers, which
tests/million_cases.R computed once into tests/fixtures/million_cases.json
(CI has no R); the fixture records the MD5 of the CSV text R read, so a
change in the data shows as such and not as a hundred wrong statistics.

A printed field passes when it is the editing of a value within a small
slack of R's: 1E-9 relative (and 1E-12 absolute), far below every printed
place, for the two programs' different orders of summation; wider where
TAVRIN's published algorithms are less exact than R's: Lilliefors D by 1E-7
(the normal tail AS 66), P values by 5E-7, the ends of 95% intervals by
1E-6 of their half-width (the critical t of AS 109). Sample sizes and
degrees of freedom in fields too narrow for a million (I3 to I6) are not
compared, nor statistics R has no function for (D'Agostino's and Anscombe
and Glynn's z, Steiger's tests, JN's region). 2PHASE and ZERO L
must print their whole reports, with the estimates and standard errors of
R's nls fits of their models (on these data nls finds the least-squares
join that the search over every split finds); their tests are not
compared. ACE is seen to iterate
and plot.

A failure prints one line per wrong field: the command, the field, the
text R's value edits to and the text printed. The whole run takes about
20 s of CPU (a third of it making the data).

usage: million_cases.py TAVRIN TAVRIN_DATA [--keep DIR]
       million_cases.py --write-csv FILE    (the data, for million_cases.R)
"""

import argparse
import hashlib
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accuracy_cases import Num, check_report, dec, line, name12  # noqa: E402

CASES = 1_000_000
ACE_CASES = 100_000
SEED = 33
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures', 'million_cases.json')


def million_csv():
    """The CSV text of the data set, header first."""
    rng = random.Random(SEED)
    u = rng.random
    steps = [10 * i + int(10 * u()) for i in range(CASES)]  # X in units of 1E-6
    for j in range(CASES - 1, 0, -1):  # Fisher-Yates, on random() alone
        k = int(u() * (j + 1))
        steps[j], steps[k] = steps[k], steps[j]
    rows = ['X,Y,A,B,Z,G,W,K\n']
    for s in steps:
        x = s / 1e6
        ey = 2 * (u() + u() + u() - 1.5)
        ea = 2 * (u() + u() + u() - 1.5)
        eb = 2 * (u() + u() + u() - 1.5)
        ez = 2 * (u() + u() + u() - 1.5)
        ek = 2 * (u() + u() + u() - 1.5)
        g = 1 if u() < 0.5 else 2
        z = ez + (4.0 if u() < 0.4 else 0.0)
        w = 0.5 + u()
        y = 0.08 * (x - 2) * (x - 5) * (x - 9) + 0.4 * x + 0.5 * ey
        a = 50 + 10 * ea
        b = 52 + (0.7 if g == 1 else 0.9) * (a - 50) + 6 * eb
        k = 3 + (0.1 if x < 6 else 1.2) * (x - 6) + 0.4 * ek
        rows.append('%d.%06d,%.4f,%.3f,%.3f,%.4f,%d,%.3f,%.4f\n'
                    % (s // 1_000_000, s % 1_000_000, y, a, b, z, g, w, k))
    return rows


def write_csv(path, rows):
    with open(path, 'w', newline='') as f:
        f.writelines(rows)


# ---------------------------------------------------------------- expected fields

def near(v, rel='1e-9', absolute='1e-12'):
    """R's value v as an expected field: the texts of the values within the
    slack of it."""
    v = dec(v)
    m = abs(v) * Decimal(rel) + Decimal(absolute)
    return Num(v - m, v + m)


def p_value(p):
    """A P value: TAVRIN's probability integrals (AS 63, AS 66) are good to
    about 1E-8, R's to the last bits."""
    return near(p, rel=0, absolute='5e-7')


def interval_end(v, low, high):
    """An end of a 95% interval: TAVRIN's critical t (its inverse incomplete
    beta, AS 109) is good to about 1E-6, which moves an end by that part of
    the half-width."""
    return near(v, absolute=Decimal('1e-6') * abs(dec(high) - dec(low)) / 2)


def unchecked(*fields):
    """Fields present in the layout but not compared."""
    return [(f, None) for f in fields]


def lines_check(expected):
    """A check of report lines found in order by their layouts."""
    def check(report):
        failures = []
        check_report('', expected, report, failures)
        return [(field, want, got) for _, field, want, got in failures]
    return check


NORMAL_VARIABLES = ['X', 'Y', 'A', 'B', 'Z', 'K']
DIP_VARIABLES = ['X', 'Y', 'A', 'Z']


def normal_lines(fx):
    """Lilliefors D and P (nortest::lillie.test, whose P up to .1 is the same
    Dallal-Wilkinson formula) and the moments sqrt(b1) and b2. D takes a
    wider slack, 1E-7, as tests/accuracy_cases.py does: TAVRIN's normal
    tail (AS 66) is good to about 1E-9 where R's pnorm is exact. n does not
    fit the I4 field and W is not computed beyond 2000 values."""
    first, second = [], []
    for v in NORMAL_VARIABLES:
        r = fx['normal'][v]
        label = 'NORMAL %s' % v
        d = ('Lilliefors D', near(r['D'], rel=0, absolute='1e-7'))
        if r['P'] <= 0.1:
            first.append(line(label, "(1X, A12, I4, F11.4, F9.4, 6X, 'Too many observations')",
                              name12(v), ('n', None), d, ('Lilliefors P', p_value(r['P']))))
        else:
            first.append(line(label,
                              "(1X, A12, I4, F11.4, '   >.1000', 6X, 'Too many observations')",
                              name12(v), ('n', None), d))
        # The mark after z(b2) (A1) stands as an unchecked I1: D'Agostino's
        # and Anscombe and Glynn's z are not compared.
        second.append(line(label,
                           "(1X, A12, I4, 4X, F7.3, ' ', F7.3, '  ', F6.4, '   ', F7.3, ' ', F7.3, I1, F6.4, "
                           "'   ', F7.4)",
                           name12(v), ('n', None), ('sqrt(b1)', near(r['sqrt_b1'])),
                           *unchecked('z(sqrt(b1))', 'P'), ('b2', near(r['b2'])),
                           *unchecked('z(b2)', 'mark', 'P', 'omnibus P')))
    return first + second


# The classes of the dip's P value. R's dip.test interpolates its P in a
# larger simulated table; the data give P values of 0 and 1 there, far
# from any class limit, so both tables must put them in the same class.
DIP_CLASSES = [(0.10, '0.10  < P         '), (0.05, '0.05  < P <= 0.10 '), (0.01, '0.01  < P <= 0.05 '),
               (0.001, '0.001 < P <= 0.01 '), (-1.0, '        P <= 0.001')]


def dip_lines(fx):
    out = []
    for v in DIP_VARIABLES:
        r = fx['dip'][v]
        text = next(t for limit, t in DIP_CLASSES if r['P'] > limit)
        out.append(line('DIP %s' % v, "(1X, A12, ' Sample size =', I4, 3X, 'Dip statistic = ', F6.4, 3X, A20)",
                        name12(v), ('n', None), ('dip', near(r['D'])), text))
    return out


def listing_check(label, heading, skip, row_layout, row_items, monotone_column=None):
    """A listing of every case in x order: the compared ranks, and the case
    count (the line after the last case is not a listing line). heading is
    the line before the first case, skip the lines between them; the row
    layout is written with its repeat count spelt out."""
    numbers = row_layout.count('F')
    row_shape = re.compile(r'(?: *-?\d*\.\d{6}){%d}' % numbers)

    def check(report):
        try:
            start = report.index(heading) + skip + 1
        except ValueError:
            return [(label + ' listing', '"%s"' % heading.strip(), 'no such line')]
        failures = []
        last = start + CASES - 1
        if (last >= len(report) or not row_shape.fullmatch(report[last])
                or (last + 1 < len(report) and row_shape.fullmatch(report[last + 1]))):
            failures.append((label + ' listing', '%d cases' % CASES, 'another count'))
        previous = None
        for k, items in row_items():
            row = line('%s rank %d' % (label, k), row_layout, *items)
            text = report[start + k] if start + k < len(report) else ''
            if not row_shape.fullmatch(text):
                failures.append(('%s rank %d' % (label, k), row.expected_text().strip(), text.strip()))
                continue
            failures += row.check(text)
            if monotone_column is not None:
                fitted = float(text[monotone_column[0]:monotone_column[1]])
                if previous is not None and fitted < previous:
                    failures.append(('%s rank %d fit' % (label, k), 'at least %s' % previous, text.strip()))
                previous = fitted
        return failures
    return check


def lowess_rows(fx):
    """R's lowess(x, y, f = .5, iter = 2): TAVRIN's defaults."""
    r = fx['listing']
    return lambda: ((k, [('x', near(x)), ('Y', near(y)), ('smoothed', near(s))])
                    for k, x, y, s in zip(r['rank'], r['x'], r['y'], r['lowess']))


def isotone_rows(fx, weighted):
    """R's isoreg; it takes no weights, so the weighted fit is only seen to
    hold every case in order and to be non-decreasing."""
    r = fx['listing']
    return lambda: ((k, [('x', near(x)), ('Y', near(y)),
                         ('fitted', None if weighted else near(f)), ('weight', None if weighted else near(1))])
                    for k, x, y, f in zip(r['rank'], r['x'], r['y'], r['isotone']))


def regression_lines(fx, yname, xname, key):
    """One least-squares regression of STRUCTURE (R's lm and confint), its
    line solved for the other variable, and the slope's 95% interval."""
    r = fx['structure'][key]
    label = 'regression of %s on %s' % (yname, xname)
    lo, hi = r['ci_low'], r['ci_high']
    return [
        line(label, "(' Regression of ', A12, ' on ', A12, ':')", name12(yname), name12(xname)),
        line(label, "(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)", name12(yname),
             ('intercept', near(r['intercept'])), ('slope', near(r['slope'])), name12(xname)),
        line(label, "(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')", name12(xname),
             ('solved intercept', near(r['solved_intercept'])),
             ('solved slope', near(r['solved_slope'])), name12(yname)),
        line(label, "(13X, '95% CI for the slope is (', G11.4, ',', G11.4, ')')",
             ('slope CI low', interval_end(lo, lo, hi)), ('slope CI high', interval_end(hi, lo, hi))),
        line(label, "(36X, '[(', G11.4, ',', G11.4, ')]')",
             ('solved slope CI low', interval_end(1 / hi, 1 / hi, 1 / lo)),
             ('solved slope CI high', interval_end(1 / lo, 1 / hi, 1 / lo))),
    ]


def structural_lines(fx):
    """The structural relation with an error variance ratio of 1, the major
    axis: R's first principal component (prcomp)."""
    r = fx['structure']
    return [
        line('structural relation', "(' Structural relation:')"),
        line('structural relation', "(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)", name12('A'),
             ('intercept', near(r['structural_intercept'])),
             ('slope', near(r['structural_slope'])), name12('B')),
        line('structural relation', "(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')", name12('B'),
             ('solved intercept', near(r['structural_solved_intercept'])),
             ('solved slope', near(r['structural_solved_slope'])), name12('A')),
    ]


def structure_lines(fx):
    return ([line('STRUCTURE', "(14X, 'Correlation coefficient =', F7.4)", ('r', near(fx['structure']['r'])))]
            + regression_lines(fx, 'B', 'A', 'b_on_a') + regression_lines(fx, 'A', 'B', 'a_on_b')
            + structural_lines(fx))


def compare_lines(fx):
    """COMPARE: the plot's r, STRUCTURE's lines, and the t test of the
    differences (R's paired t.test)."""
    d = fx['differences']
    return ([line('COMPARE plot', "(17X, ' Y: ', A12, ' vs. X: ', A12, '    (r =', F6.4, ')')",
                  name12('A'), name12('B'), ('r', near(fx['structure']['r'])))]
            + regression_lines(fx, 'B', 'A', 'b_on_a') + regression_lines(fx, 'A', 'B', 'a_on_b')
            + structural_lines(fx) + [
                line('COMPARE differences', "(6X, 'mean', F16.4, '   |    t', F13.2)",
                     ('mean difference', near(d['mean'])), ('t', near(d['t']))),
                line('COMPARE differences', "(6X, 'SD  ', F16.4, '   |    df', I12)",
                     ('SD', near(d['sd'])), ('df', d['df'])),
                line('COMPARE differences', "(6X, 'SEM ', F16.4, '   |    P-value', F7.4)",
                     ('SEM', near(d['sem'])), ('P', p_value(d['P']))),
                line('COMPARE differences', "(6X, 'sample size', I9)", ('n', CASES))])


def pearson_lines(fx, names):
    """Means, SDs and correlations (R's mean, sd, cor); Steiger's tests are
    not in R's base."""
    r = fx['pearson']
    order = ['A', 'B', 'Z', 'Y']
    corr = {('B', 'A'): r['r_ba'], ('Z', 'A'): r['r_za'], ('Z', 'B'): r['r_zb'],
            ('Y', 'A'): r['r_ya'], ('Y', 'B'): r['r_yb'], ('Y', 'Z'): r['r_yz']}
    out = [line('PEARSON', "(31X, 'Sample Size =', I5)", ('n', None))]
    for v in names:
        i = order.index(v)
        out.append(line('PEARSON %s' % v, "(10X, A12, '   ', F11.4, '   ', F11.4)", name12(v),
                        ('mean', near(r['mean'][i])), ('SD', near(r['sd'][i]))))
    for i, v in enumerate(names[1:], start=1):
        layout = "(10X, A12" + ", 6X, F7.4" + ", 8X, F7.4" * (i - 1) + ")"
        out.append(line('PEARSON correlations', layout, name12(v),
                        *[('r(%s, %s)' % (v, w), near(corr[(v, w)])) for w in names[:i]]))
    return out


def paired_lines(fx):
    d = fx['differences']
    return [
        line('PAIRED', "(1X, A12, ' - ', A12, '   (All data are paired.)')", name12('A'), name12('B')),
        line('PAIRED', "(19X, 'sample size   ', I6, '   |')", ('n', None)),
        line('PAIRED', "(19X, 'mean  ', F14.4, '   |', 4X, 't', 4X, F9.2)",
             ('mean difference', near(d['mean'])), ('t', near(d['t']))),
        line('PAIRED', "(19X, 'SD', 4X, F14.4, '   |', 4X, 'df   ', I9)", ('SD', near(d['sd'])), ('df', d['df'])),
        line('PAIRED', "(19X, 'SEM   ', F14.4, '   |', 4X, 'P-value ', F6.4)",
             ('SEM', near(d['sem'])), ('P', p_value(d['P']))),
    ]


def regress_lines(fx):
    """REGRESS B * A (POST = B, PRE = A): the equal means t is the paired t
    of A - B, the equal variances t that of cor.test(A + B, A - B)."""
    r, d = fx['regress'], fx['differences']
    return [
        line('REGRESS', layout, ('%s B' % name, near(r[key + '_post'])), ('%s A' % name, near(r[key + '_pre'])))
        for layout, name, key in (("(14X, 'Mean     ', 11X, F12.3, 6X, F12.3)", 'mean', 'mean'),
                                  ("(14X, 'Variance ', 11X, F12.3, 6X, F12.3)", 'variance', 'var'),
                                  ("(14X, 'Standard deviation  ', F12.3, 6X, F12.3)", 'SD', 'sd'))
    ] + [
        line('REGRESS', "(14X, 'Pearson correlation ', 14X, F6.4)", ('r', near(r['r']))),
        line('REGRESS', "(16X, 'Equal means', 7X, F9.3, '  ', I4, 3X, F6.4)",
             ('equal means t', near(d['t'])), ('df', None), ('equal means P', p_value(d['P']))),
        line('REGRESS', "(16X, 'Equal variances   ', F9.3, '  ', I4, 3X, F6.4)",
             ('equal variances t', near(r['t_vars'])), ('df', None), ('equal variances P', p_value(r['P_vars']))),
    ]


def jn_lines(fx):
    """The line of each group (R's lm in each) and the P of the interaction
    F (anova); F itself is too large for its F7.2 field."""
    groups = (fx['jn']['group1'], fx['jn']['group2'])
    return [
        line('JN', layout, *[('group %d %s' % (g, name), near(groups[g - 1][key])) for g in (1, 2)])
        for layout, name, key in (("(17X, 'Carrier mean', 5X, F9.3, 6X, F9.3)", 'carrier mean', 'carrier_mean'),
                                  ("(17X, 'intercept', 8X, F9.3, 6X, F9.3)", 'intercept', 'intercept'),
                                  ("(17X, 'slope', 12X, F9.3, 6X, F9.3)", 'slope', 'slope'))
    ] + [
        line('JN', "(17X, 'Test of equal slopes [F(P)]', 4X, F7.2, ' (', F6.4, ')')",
             ('F', None), ('equal slopes P', p_value(fx['jn']['P']))),
        line('JN', "(6X, F4.1, '% Confidence Region of Nonsignificance   (', F9.3, ', ', F9.3, ')')",
             *unchecked('size', 'low', 'high')),
    ]


def parameter_rows(command, fit, rows):
    """The parameter table of 2PHASE or ZERO: each estimate and standard
    error against R's nls fit of the same model, from (label, name of the
    parameter in the fit)."""
    return [line(command, "(' Parameter          Estimate     Standard Error')")] + [
        line(command, "('%s', F15.4, F17.4)" % label, (label.strip(), near(fit[name])),
             (label.strip() + ' SE', near(fit['se_' + name]))) for label, name in rows]


def two_phase_lines(fx):
    tests = [line('2PHASE', "(' H0: Equal slopes', 5X, 'U =', F9.3, '   (P value =', F6.4, ')')",
                  *unchecked('U', 'P'))]
    tests += [line('2PHASE', "(' H0:    %s = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')" % b,
                   *unchecked('t', 'P')) for b in ('B0', 'B1')]
    return parameter_rows('2PHASE', fx['two_phase'], [(' Change value', 'alpha'), (' Slope B0    ', 'b0'),
                                                      (' Slope B1    ', 'b1'), (' Change point', 'cp')]) + tests


def zero_left_lines(fx):
    return parameter_rows('ZERO L', fx['zero_left'],
                          [(' Change value', 'alpha'), (' Slope  B1   ', 'b1'), (' Change point', 'cp')])


def ace_check(names):
    """ACE runs to its end: iterations with an R-squared in [0, 1], then a
    transformation plot of every variable."""
    def check(report):
        # (' Iteration', I2, '   R**2  = 1 - E**2  =', G12.4)
        r2 = [float(ln[34:]) for ln in report if re.fullmatch(r' Iteration[ \d]\d   R\*\*2  = 1 - E\*\*2  =.{12}', ln)]
        failures = []
        if not r2 or not all(0 <= v <= 1 for v in r2):
            failures.append(('ACE iterations', 'R**2 in [0, 1]', ' '.join(map(str, r2)) or 'none'))
        for v in names:
            title = '     Transformed %s vs. Original %s' % (name12(v), name12(v))
            if title not in report:
                failures.append(('ACE plot of %s' % v, '"%s"' % title.strip(), 'no such line'))
        return failures
    return check


def session(fx):
    """(command, check) in the order run; a check takes the report's lines
    and gives (field, expected, printed) for each wrong field."""
    lowess_heading = ' ' * 42 + 'Smoothed'
    iso_heading = '               X                 Y           Y-isotonized         weight'
    # The listings' repeat counts spelt out: (2X, 3F16.6) and (1X, 4F18.6).
    lowess_row = '(2X, F16.6, F16.6, F16.6)'
    iso_row = '(1X, F18.6, F18.6, F18.6, F18.6)'
    fit_column = (37, 55)
    return [
        ('USE MILLION', None),
        ('NORMAL ' + ' '.join(NORMAL_VARIABLES), lines_check(normal_lines(fx))),
        ('DIP ' + ' '.join(DIP_VARIABLES), lines_check(dip_lines(fx))),
        ('MONITOR ON', None),
        ('LOWESS Y * X', listing_check('LOWESS', lowess_heading, 1, lowess_row, lowess_rows(fx))),
        ('ISOTONE Y * X', listing_check('ISOTONE', iso_heading, 2, iso_row, isotone_rows(fx, False), fit_column)),
        ('ISOTONE Y * X / W',
         listing_check('ISOTONE weighted', iso_heading, 2, iso_row, isotone_rows(fx, True), fit_column)),
        ('MONITOR OFF', None),
        ('2PHASE K * X', lines_check(two_phase_lines(fx))),
        ('ZERO L', lines_check(zero_left_lines(fx))),
        ('STRUCTURE A * B', lines_check(structure_lines(fx))),
        ('COMPARE A * B', lines_check(compare_lines(fx))),
        ('PEARSON A B Z', lines_check(pearson_lines(fx, ['A', 'B', 'Z']))),
        ('PEARSON A B Z Y', lines_check(pearson_lines(fx, ['A', 'B', 'Z', 'Y']))),
        ('PAIRED A B', lines_check(paired_lines(fx))),
        ('REGRESS B * A', lines_check(regress_lines(fx))),
        ('JN B A G', lines_check(jn_lines(fx))),
        ('USE HUNDRED', None),
        ('ACE Y X', ace_check(['Y', 'X'])),
        ('ACE B A Z', ace_check(['B', 'A', 'Z'])),
    ]


def run_tavrin(tavrin, work, name, commands, options=(), screen=subprocess.PIPE):
    """tavrin -q [options] NAME on the commands, without an X display."""
    with open(os.path.join(work, name), 'w') as f:
        f.write('\n'.join(commands) + '\n')
    env = {k: v for k, v in os.environ.items() if k != 'DISPLAY'}
    return subprocess.run([tavrin, '-q', *options, name], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=screen, stderr=subprocess.PIPE, env=env, timeout=600)


def check_too_large(tavrin, work):
    """Without --work-area: ISOTONE's six columns of a million cases need
    6,000,000 values; the command file stops there with status 1."""
    done = run_tavrin(tavrin, work, 'small.cmd', ['USE MILLION', 'ISOTONE Y * X', 'NORMAL X'])
    needed = 'It needs a work area of 6000000 values: start TAVRIN with --work-area 6M.'
    screen = done.stdout.decode(errors='replace').splitlines()
    errors = done.stderr.decode(errors='replace').strip()
    command = 'ISOTONE Y * X without --work-area'
    failures = []
    # On the screen the layouts' leading blank is the line's vertical control.
    at = [i for i, ln in enumerate(screen) if ln == 'Data set too large.']
    if len(at) != 1 or screen[at[0] + 1:at[0] + 2] != [needed]:
        got = ' / '.join(screen[at[0]:at[0] + 2]) + (' (%d times)' % len(at) if len(at) > 1 else '') if at else ''
        failures.append((command, 'screen', '" Data set too large." then " %s", once' % needed,
                         got or 'no such line'))
    # Standard error has the message and the line after it on one line.
    told = 'small.cmd:2: Data set too large. ' + needed
    if errors != told:
        failures.append((command, 'standard error', told, errors))
    if done.returncode != 1:
        failures.append((command, 'exit status', '1', str(done.returncode)))
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('tavrin', nargs='?')
    ap.add_argument('data_tool', nargs='?')
    ap.add_argument('--keep', help='keep the data and reports in this folder (new or empty)')
    ap.add_argument('--write-csv', metavar='FILE', help='only write the data, for million_cases.R')
    args = ap.parse_args()
    rows = million_csv()
    if args.write_csv:
        write_csv(args.write_csv, rows)
        return 0
    if not args.tavrin or not args.data_tool:
        ap.error('TAVRIN and TAVRIN_DATA are needed')
    with open(FIXTURE, encoding='utf-8') as f:
        fx = json.load(f)
    digest = hashlib.md5(''.join(rows).encode()).hexdigest()
    if digest != fx['data_md5']:
        print('the data made here (MD5 %s) are not those R read (%s): run tests/million_cases.R again'
              % (digest, fx['data_md5']))
        return 1
    tavrin, data_tool = os.path.abspath(args.tavrin), os.path.abspath(args.data_tool)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        work = args.keep or tmp
        os.makedirs(work, exist_ok=True)
        if os.listdir(work):
            # OUTPUT would not replace the reports of an earlier run.
            print('%s is not empty' % work)
            return 1
        for name, part in (('MILLION', rows), ('HUNDRED', rows[:ACE_CASES + 1])):
            write_csv(os.path.join(work, name.lower() + '.csv'), part)
            subprocess.run([data_tool, 'import', name.lower() + '.csv', name + '.SYS'], cwd=work,
                           check=True, stdout=subprocess.DEVNULL)
        del rows
        failures += check_too_large(tavrin, work)
        steps = session(fx)
        script = []
        for k, (command, check) in enumerate(steps):
            script += [command] if check is None else ['OUTPUT R%d' % k, command]
        # The reports go to their files; the screen (two listings of a
        # million lines among them) is not kept.
        done = run_tavrin(tavrin, work, 'million.cmd', script + ['OUTPUT *', 'QUIT'], ['--work-area', '100M'],
                          subprocess.DEVNULL)
        errors = done.stderr.decode(errors='replace').strip()
        if done.returncode != 0 or errors:
            failures.append(('tavrin --work-area 100M', 'exit status, standard error', '0, nothing',
                             '%d, %s' % (done.returncode, errors or 'nothing')))
        for k, (command, check) in enumerate(steps):
            if check is None:
                continue
            path = os.path.join(work, 'R%d.DAT' % k)
            report = []
            if os.path.exists(path):
                with open(path, 'rb') as f:
                    report = f.read().decode('utf-8', errors='replace').split('\r\n')
            failures += [(command, *f) for f in check(report)]
    for command, field, want, got in failures:
        print('%s | %s | expected %s | printed %s' % (command, field, want, got))
    print('a million cases: %s' % ('every compared statistic agrees with R' if not failures else
                                   'the fields above differ from R or are missing'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

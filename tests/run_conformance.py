#!/usr/bin/env python3
"""Runs the conformance cases of the commands built so far.

The cases live in the shared conformance suite, which stands beside a clone
of this repository when there is one (../shared/conformance, or the folder
that TAVRIN_CONFORMANCE_DIR or --suite names); without it the run reports
itself skipped (exit status 77). tests/conformance_cases.txt lists the case
ids or id prefixes (ending in "-") that must pass. A listed entry that
matches no case is an error, so that a renamed case is noticed.
"""

import argparse
import os
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--binary', required=True)
    ap.add_argument('--suite', default=os.environ.get('TAVRIN_CONFORMANCE_DIR') or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', '..', 'shared', 'conformance'))
    ap.add_argument('--list', required=True)
    args = ap.parse_args()

    cases_dir = os.path.join(os.path.normpath(args.suite), 'cases')
    if not os.path.isdir(cases_dir):
        print('skipped: no conformance suite at %s' % cases_dir)
        return 77
    with open(args.list, encoding='utf-8') as f:
        wanted = [line.split('#')[0].strip() for line in f]
    wanted = [w for w in wanted if w]
    ids = sorted(name[:-5] for name in os.listdir(cases_dir) if name.endswith('.json'))
    chosen = []
    for w in wanted:
        hits = [i for i in ids if (i.startswith(w) if w.endswith('-') else i == w)]
        if not hits:
            print('no conformance case matches %r' % w)
            return 1
        chosen += [h for h in hits if h not in chosen]
    if not chosen:
        print('no conformance cases listed')
        return 0
    files = [os.path.join(cases_dir, i + '.json') for i in chosen]
    checker = os.path.join(args.suite, 'check.py')
    sys.stdout.flush()
    return subprocess.call([sys.executable, checker, '--binary', args.binary] + files)


if __name__ == '__main__':
    sys.exit(main())

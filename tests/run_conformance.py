#!/usr/bin/env python3
"""Runs the conformance cases of the commands built so far.

The cases live in the shared conformance suite, which stands beside a clone
of this repository when there is one (../shared/conformance, or the folder
that TAVRIN_CONFORMANCE_DIR or --suite names); without it the run reports
itself skipped (exit status 77). tests/conformance_cases.txt lists the case
ids or id prefixes (ending in "-") that must pass. A listed entry that
matches no case is an error, so that a renamed case is noticed; an entry
ending in "?" (a prefix such as "zero-?") names cases that some copies of
the suite hold and others do not, and matching none is said in a line.

tests/conformance_waivers.json names the parts of shared cases that no
correct program can pass: an expected value that the shared suite works
out by a formula TAVRIN has since mended. Those fields are dropped from a
copy of the case, with a line saying so, and the rest of the case runs as
it stands.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile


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
        optional = w.endswith('?')
        w = w.rstrip('?')
        hits = [i for i in ids if (i.startswith(w) if w.endswith('-') else i == w)]
        if not hits and optional:
            print('no conformance case matches %r in this suite' % w)
            continue
        if not hits:
            print('no conformance case matches %r' % w)
            return 1
        chosen += [h for h in hits if h not in chosen]
    if not chosen:
        print('no conformance cases listed')
        return 0
    waivers_path = os.path.join(os.path.dirname(os.path.abspath(args.list)),
                                'conformance_waivers.json')
    waivers = {}
    if os.path.exists(waivers_path):
        with open(waivers_path, encoding='utf-8') as f:
            waivers = json.load(f)
    with tempfile.TemporaryDirectory() as waived_dir:
        files = []
        for i in chosen:
            path = os.path.join(cases_dir, i + '.json')
            if i in waivers:
                path = waive(path, waivers[i], waived_dir, i)
            files.append(path)
        checker = os.path.join(args.suite, 'check.py')
        sys.stdout.flush()
        return subprocess.call([sys.executable, checker, '--binary', args.binary] + files)


def waive(path, waiver, out_dir, case_id):
    """A copy of the case without the waived fields of its checks."""
    with open(path, encoding='utf-8') as f:
        case = json.load(f)
    for drop in waiver['drop']:
        for check in case.get('checks', []):
            if check.get('kind') != drop['kind']:
                continue
            if 'command' in drop and check.get('command') != drop['command']:
                continue
            # "expect.se_alpha" names a field inside the check's "expect".
            *outer, field = drop['field'].split('.')
            holder = check
            for key in outer:
                holder = holder.get(key, {})
            if field in holder:
                del holder[field]
                print('waived: %s, %s check, field "%s": %s' % (
                    case_id, drop['kind'], drop['field'], waiver['why']))
    copy = os.path.join(out_dir, case_id + '.json')
    with open(copy, 'w', encoding='utf-8') as f:
        json.dump(case, f)
    return copy


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Reads a system file with the conformance suite's own reader and compares
it with what a test expects.

usage: sysfile_compare.py SUITE_DIR FILE.SYS EXPECTED.json

EXPECTED holds {"names": [...], "rows": [[...], ...], "value_bytes": 8} and
optionally "comments": [...], in the reader's terms: short names ("X",
"CITY$", "X(1)"), null for a missing value, texts without trailing blanks.
Values are compared exactly. Prints the first difference and exits 1; exits
0 when the file is well formed and everything agrees.
"""

import json
import sys


def main():
    suite, path, expected_path = sys.argv[1:4]
    sys.path.insert(0, suite)
    import sysfile

    with open(expected_path, encoding='utf-8') as f:
        want = json.load(f)
    try:
        names, rows, value_bytes, comments = sysfile.read_sys(path)
    except ValueError as e:
        print('not a well-formed system file: %s' % e)
        return 1
    if names != want['names']:
        print('names %r, expected %r' % (names, want['names']))
        return 1
    if value_bytes != want['value_bytes']:
        print('%d-byte values, expected %d' % (value_bytes, want['value_bytes']))
        return 1
    if 'comments' in want and comments != want['comments']:
        print('comments %r, expected %r' % (comments, want['comments']))
        return 1
    if len(rows) != len(want['rows']):
        print('%d cases, expected %d' % (len(rows), len(want['rows'])))
        return 1
    for k, (got, exp) in enumerate(zip(rows, want['rows'])):
        if got != exp:
            print('case %d is %r, expected %r' % (k + 1, got, exp))
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

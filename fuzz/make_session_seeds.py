#!/usr/bin/env python3
"""Writes the seeds of the session fuzz target (fuzz/seeds/session_fuzz/):
short scripts of every command on the example files and on a small file of
five variables A, B, C, D and G, in the target's input format: the script,
a NUL byte, then D.SYS and E.SYS each as a 16-bit little-endian length and
its bytes, then the text of the command file A.CMD."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, '..', 'examples')
OUT = os.path.join(HERE, 'seeds', 'session_fuzz')


def record(data):
    """One record, cut into framed blocks of at most 128 bytes."""
    out = b''
    while len(data) > 128:
        out += b'\x81' + data[:128] + b'\x81'
        data = data[128:]
    n = bytes([len(data)])
    return out + n + data + n


def system_file(names, rows):
    out = b'K' + record(struct.pack('<3h', 30, 0, 0)) + record(b'$' * 72)
    out += record(struct.pack('<3h', len(names), 1, 2))
    for name in names:
        out += record(name.rjust(8).ljust(12).encode())
    for row in rows:
        out += record(b''.join(struct.pack('<d', v) for v in row))
    return out + b'\x82'


def small_file():
    rows = []
    for i in range(24):
        a = 0.5 * i + (i % 5) * 0.3
        rows.append([a, (i - 11) ** 2 / 10.0, 3 + (i * 7) % 11, a * 1.1 + 2, 1 + i % 2])
    return system_file(['A', 'B', 'C', 'D', 'G'], rows)


def example(name):
    with open(os.path.join(EXAMPLES, name), 'rb') as f:
        return f.read()


def records(data):
    """The records of a framed file (after its K) and what follows the last."""
    at, out, current = 1, [], b''
    while at < len(data) and data[at] != 0x82:
        if data[at] == 0x81:
            current += data[at + 1:at + 129]
            at += 130
            continue
        current += data[at + 1:at + 1 + data[at]]
        at += data[at] + 2
        out.append(current)
        current = b''
    return out, data[at:]


def every_kth_case(data, k):
    """A system file with every k-th case of `data`: the target passes over
    files of more than 2560 bytes."""
    recs, tail = records(data)
    names = struct.unpack('<h', recs[3][:2])[0]
    head, cases = recs[:4 + names], recs[4 + names:]
    return b'K' + b''.join(record(r) for r in head + cases[::k]) + tail


def seed(script, d, e=b'', command_file=''):
    body = '\n'.join(script).encode() + b'\0'
    for data in (d, e):
        body += struct.pack('<H', len(data)) + data
    return body + command_file.encode()


def main():
    small = small_file()
    iris, two = every_kth_case(example('IRIS.SYS'), 4), example('TWOGROUP.SYS')
    six = example('SIXVARS.SYS')
    seeds = {
        'normal_dip': seed(['USE D', 'NORMAL', 'DIP A B', 'NORMAL C G'], small),
        'lowess': seed(['USE D', 'FRACTION 0.3', 'NSTEPS 1', 'SYMBOL X', 'MONITOR ON',
                        'LOWESS A B', 'OUTPUT R', 'LOWESS B A'], small),
        'isotone': seed(['USE D', 'MONITOR ON', 'ISOTONE A B', 'ISOTONE A B / C'], small),
        'two_phase': seed(['USE D', 'MONITOR ON', '2PHASE B A', 'ZERO L', 'ZERO R',
                           'OUTPUT R', '2PHASE A C', 'ZERO RIGHT'], small),
        'structure': seed(['USE D', 'LN ON', 'STRUCTURE A D', 'LN OFF', 'VARRATIO 2',
                           'STRUCTURE D A'], small),
        'compare': seed(['USE D', 'MONITOR ON', 'OUTPUT R', 'COMPARE A D', 'OUTPUT *',
                         'COMPARE D A'], small),
        'pearson': seed(['USE D', 'PEARSON A B C', 'PEARSON A B C D'], small),
        'paired': seed(['USE E', 'PAIRED AGE WEIGHT', 'PAIRED X(1) Z', 'USE D', 'PAIRED A D'], small, six),
        'regress': seed(['USE D', 'SAVE E', 'REGRESS D A', 'USE E', 'NAMES', 'NORMAL DIFF'],
                        small),
        'jn': seed(['USE E', 'JN Y X GROUP', 'SIZE 0.99', 'JN Y X GROUP', 'USE D',
                    'JN D A G'], small, two),
        'ace': seed(['USE D', 'ACE A B', 'TRANSFORM M', 'ESTIMATE', 'TRANSFORM Y',
                     'ACE A B C D', 'LN ON', 'OUTPUT R', 'ESTIMATE'], small),
        'ace_individual': seed(['USE D', 'TRANSFORM I', 'SUBMIT A'], small, b'',
                               'ACE A B C\nm\nl\np\n'),
        'iris': seed(['USE D', 'NAMES', 'NORMAL', 'LOWESS PETALLEN SEPALLEN',
                      'STRUCTURE PETALLEN PETALWID', 'ACE PETALLEN SEPALLEN SEPALWID'], iris),
        'session': seed(['HELP', '', 'NAMES', 'USE NONE', 'USE D', 'OUTPUT R', 'Y', 'OUTPUT @',
                         'OUTPUT *', 'GRAPHICS CGA', 'MONITOR OFF', 'LN OF', 'SIZE 1',
                         'FRACTION 0', 'NSTEPS -1', 'SUBMIT A', 'QUIT'], small, b'',
                        'NAMES\nSUBMIT A\n'),
        'damaged': seed(['USE D', 'NORMAL', 'USE E', 'PAIRED A B'], small[:150], small[:-20]),
    }
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()

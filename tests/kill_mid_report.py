#!/usr/bin/env python3
"""Kills TAVRIN part-way through long reports sent to a report file, ten
times, and checks each time that the file holds only whole lines (each
ending in CR LF) and that they are the start of the full report.

usage: kill_mid_report.py TAVRIN TAVRIN_DATA
"""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def main():
    tavrin, data_tool = sys.argv[1:3]
    rng = random.Random(20261213)
    with tempfile.TemporaryDirectory() as d:
        rows = ['X,Y'] + ['%d,%.4f' % (i, (i % 37) * 0.25 + (i * 7919 % 101) / 50.0)
                          for i in range(1680)]
        with open(os.path.join(d, 'data.csv'), 'w') as f:
            f.write('\n'.join(rows) + '\n')
        subprocess.run([data_tool, 'import', os.path.join(d, 'data.csv'),
                        os.path.join(d, 'D.SYS')], check=True, stdout=subprocess.DEVNULL)
        script = ['USE D', 'OUTPUT R', 'MONITOR ON'] + ['LOWESS Y X', 'NORMAL'] * 12
        with open(os.path.join(d, 'long.cmd'), 'w') as f:
            f.write('\n'.join(script) + '\n')

        def run():
            return subprocess.Popen([tavrin, 'long.cmd'], cwd=d, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env={k: v for k, v in os.environ.items() if k != 'DISPLAY'})

        started = time.monotonic()
        if run().wait() != 0:
            print('the full run failed')
            return 1
        whole_run = time.monotonic() - started
        report = os.path.join(d, 'R.DAT')
        with open(report, 'rb') as f:
            full = f.read()
        if not full.endswith(b'\r\n') or len(full) < 100000:
            print('the full report is not what it should be (%d bytes)' % len(full))
            return 1
        failures = 0
        for attempt in range(10):
            os.remove(report)
            proc = run()
            time.sleep(rng.uniform(0.05, 0.9) * whole_run)
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            got = b''
            if os.path.exists(report):  # killed before OUTPUT made it: nothing to check
                with open(report, 'rb') as f:
                    got = f.read()
            problem = None
            if got and not got.endswith(b'\r\n'):
                problem = 'ends inside a line'
            elif b'\n' in got.replace(b'\r\n', b''):
                problem = 'holds a line end without its CR'
            elif not full.startswith(got):
                problem = 'is not the start of the full report'
            print('kill %d: %d of %d bytes%s' % (attempt + 1, len(got), len(full),
                                                  ': ' + problem if problem else ''))
            failures += problem is not None
        return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Ctrl-C (SIGINT) sent to TAVRIN while a procedure computes: a LOWESS with
NSTEPS 100000 on 1,500 cases (tens of seconds when left alone) must stop
within a second with " Command interrupted.", in the report file too, and
the next command must run; in a command file the file stops as well, and
`tavrin FILE` ends with status 1. (ACE at its largest data set runs in a few
milliseconds, too short for a timed signal to land inside; the session
tests stop it at a chosen iteration.)

usage: interrupt_computation.py TAVRIN TAVRIN_DATA
"""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time


class Session:
    """A tavrin process fed through a pipe, its screen read as it comes."""

    def __init__(self, tavrin, cwd, args=()):
        env = {k: v for k, v in os.environ.items() if k != 'DISPLAY'}
        self.proc = subprocess.Popen([tavrin, '-q', *args], cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.screen = b''

    def type(self, line):
        self.proc.stdin.write(line.encode() + b'\n')
        self.proc.stdin.flush()

    def wait_for(self, text, seconds):
        """True once the screen shows text (bytes) within the given seconds."""
        deadline = time.monotonic() + seconds
        fd = self.proc.stdout.fileno()
        while text not in self.screen:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    return text in self.screen
                self.screen += chunk
        return True

    def finish(self):
        rest, errors = self.proc.communicate(timeout=30)
        self.screen += rest
        return self.proc.returncode, errors


def make_data(data_tool, d):
    rows = ['X,Y'] + ['%d,%.4f' % (i, (i % 37) * 0.25 + (i * 7919 % 101) / 50.0)
                      for i in range(1500)]
    with open(os.path.join(d, 'long.csv'), 'w') as f:
        f.write('\n'.join(rows) + '\n')
    subprocess.run([data_tool, 'import', os.path.join(d, 'long.csv'), os.path.join(d, 'D.SYS')],
                   check=True, stdout=subprocess.DEVNULL)


def interrupt_lowess(tavrin, d):
    """Ctrl-C at the prompt's LOWESS: back at the prompt within a second."""
    problems = []
    s = Session(tavrin, d)
    for line in ['USE D', 'OUTPUT R', 'NSTEPS 100000']:
        s.type(line)
    # The screen is flushed before each read: the prompt after NSTEPS.
    if not s.wait_for(b'>NSTEPS 100000\n>', 10):
        return ['the commands before LOWESS did not run']
    s.type('LOWESS Y X')
    time.sleep(0.5)
    s.proc.send_signal(signal.SIGINT)
    sent = time.monotonic()
    if not s.wait_for(b'Command interrupted.\n>', 1.0):
        problems.append('no prompt within a second of Ctrl-C (%.1f s)' % (time.monotonic() - sent))
    s.type('NAMES')
    if not s.wait_for(b'>NAMES\n', 10) or not s.wait_for(b'Y', 5):
        problems.append('NAMES after the interrupt did not run')
    s.type('QUIT')
    status, errors = s.finish()
    if status != 0:
        problems.append('exit status %d' % status)
    with open(os.path.join(d, 'R.DAT'), 'rb') as f:
        report = f.read()
    # No plot was started: the report starts with the one line, whole, then
    # the report of NAMES.
    if not report.startswith(b' Command interrupted.\r\n SYSTAT file D\r\n'):
        problems.append('report file holds %r' % report[:200])
    return problems


def interrupt_command_file(tavrin, d):
    """Ctrl-C during LOWESS in a command file: the command and the file stop."""
    problems = []
    with open(os.path.join(d, 'LONG.CMD'), 'w') as f:
        f.write('USE D\nNSTEPS 100000\nLOWESS Y X\nMONITOR ON\n')
    s = Session(tavrin, d)
    if not s.wait_for(b'>', 10):
        return ['no prompt']
    s.type('SUBMIT LONG')
    time.sleep(0.5)
    s.proc.send_signal(signal.SIGINT)
    if not s.wait_for(b'Command interrupted.\nCommand file interrupted.\n>', 1.0):
        problems.append('the command file did not stop within a second')
    s.type('MONITOR OFF')
    if not s.wait_for(b'The MONITOR is OFF.', 10):
        problems.append('the next command did not run')
    status, _ = s.finish()
    if b'The MONITOR is ON.' in s.screen:
        problems.append('the command file went on after the interrupt')
    # The stopped file is told on standard error, which a piped session's
    # status reports as it reports an error.
    if status != 1:
        problems.append('exit status %d, expected 1' % status)
    return problems


def interrupt_whole_file(tavrin, d):
    """tavrin FILE: Ctrl-C stops the file, with status 1 and the line on standard error."""
    problems = []
    s = Session(tavrin, d, ['LONG.CMD'])
    time.sleep(0.5)
    s.proc.send_signal(signal.SIGINT)
    sent = time.monotonic()
    try:
        s.proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        s.proc.kill()
        s.finish()
        return ['tavrin FILE did not end after Ctrl-C']
    took = time.monotonic() - sent
    status, errors = s.finish()
    if took > 1.0:
        problems.append('tavrin FILE took %.1f s to end' % took)
    if status != 1:
        problems.append('exit status %d, expected 1' % status)
    if b'LONG.CMD:' not in errors or b'Command file interrupted.' not in errors:
        problems.append('standard error holds %r' % errors)
    return problems


def main():
    tavrin, data_tool = (os.path.abspath(a) for a in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as d:
        make_data(data_tool, d)
        failures = 0
        for check in (interrupt_lowess, interrupt_command_file, interrupt_whole_file):
            problems = check(tavrin, d)
            for p in problems:
                print('%s: %s' % (check.__name__, p))
            failures += len(problems)
        return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

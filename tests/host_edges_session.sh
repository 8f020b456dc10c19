#!/usr/bin/env bash
# tavrin as a process at the host's edges: a printer command that fails,
# cannot start, stops reading or never ends; a command source without line
# ends; plot files beside a report where names are already taken.
set -u
tavrin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
tavrin_data="$(dirname "$tavrin")/tavrin-data"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
dir=$(mktemp -d)
started=()
cleanup() {
    # The printer commands record their process ids; none may outlive a test.
    for pid in "${started[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$dir"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}
# has NAME FILE TEXT: FILE must contain the line TEXT.
has() { grep -qxF -- "$3" "$2" || fail "$1: no line '$3' in $(basename "$2")"; }
# shows NAME FILE TEXT: some line of FILE holds TEXT.
shows() { grep -qF -- "$3" "$2" || fail "$1: no '$3' in $(basename "$2")"; }
lacks() { ! grep -qF -- "$3" "$2" || fail "$1: '$3' in $(basename "$2")"; }
ms() { echo $(($(date +%s%N) / 1000000)); }
# Runs the command (output to out and err), sends it Ctrl-C a second later,
# and sets `status` to its exit status and `took` to the milliseconds it ran.
interrupt_after_a_second() {
    local t0 pid
    t0=$(ms)
    "$@" >out 2>err &
    pid=$!
    sleep 1
    kill -INT "$pid"
    wait "$pid"
    status=$?
    took=$(($(ms) - t0))
}

cd "$dir" || exit 1
cp "$source_dir/examples/IRIS.SYS" .
mkdir bin empty
unset DISPLAY
report='LOWESS PETALLEN SEPALLEN'
header='Y: PETALLEN     vs. X: SEPALLEN        (f = .50)'

# make_lp BODY: the printer command on the test's PATH, a shell script.
make_lp() {
    printf '#!/bin/sh\necho $$ >>"%s/lp.pids"\n%s\n' "$dir" "$1" >bin/lp
    chmod +x bin/lp
}
# lp_gone NAME: every printer command started has ended.
lp_gone() {
    [ -f lp.pids ] || return 0
    while read -r pid; do
        started+=("$pid")
        kill -0 "$pid" 2>/dev/null && fail "$1: printer command $pid still runs"
    done <lp.pids
    rm -f lp.pids
}

# --- The printer fails at once or cannot start: OUTPUT says so, reports
# stay on the screen.
for lp_case in missing exits-1 cannot-start; do
    path="$dir/bin:$PATH"
    case $lp_case in
        missing) path="$dir/empty" ;;
        exits-1) make_lp 'exit 1' ;;
        cannot-start) printf '#!/nonexistent/interpreter\n' >bin/lp && chmod +x bin/lp ;;
    esac
    printf 'USE IRIS\nOUTPUT @\n%s\nQUIT\n' "$report" |
        PATH="$path" "$tavrin" -q >out 2>err
    has "$lp_case" out "Problem with output filename."
    shows "$lp_case" out "$header"
    lp_gone "$lp_case"
done

# --- lp ends with an error while OUTPUT @ is in force: told at the next
# report, which goes on on the screen.
make_lp 'sleep 0.5; exit 1'
{ printf 'USE IRIS\nOUTPUT @\n'; sleep 1.5; printf '%s\nQUIT\n' "$report"; } |
    PATH="$dir/bin:$PATH" "$tavrin" -q >out 2>err
has lp-fails-later out "The printer could not be written and has been closed."
shows lp-fails-later out "$header"
lacks lp-fails-later out "Problem with output filename."
lp_gone lp-fails-later

# --- lp that never reads, and a report longer than a pipe holds: the
# printer is given up within a bounded time, the rest goes to the screen,
# lp is stopped, and the command file's run counts as failed.
{
    printf 'USE IRIS\nOUTPUT @\n'
    for _ in $(seq 60); do echo "$report"; done
    printf 'OUTPUT *\nMONITOR ON\n'
} >long.cmd
make_lp 'exec sleep 300'
t0=$(ms)
PATH="$dir/bin:$PATH" timeout 60 "$tavrin" -q long.cmd >out 2>err
status=$?
took=$(($(ms) - t0))
[ "$status" = 1 ] || fail "stalled-lp: exit status $status, expected 1"
[ "$took" -lt 25000 ] || fail "stalled-lp: took $took ms"
has stalled-lp out "The printer could not be written and has been closed."
has stalled-lp out "The MONITOR is ON."
shows stalled-lp out "$header"
lp_gone stalled-lp

# Ctrl-C while the write waits: the printer is given up at once and the
# command file stops.
make_lp 'exec sleep 300'
interrupt_after_a_second env PATH="$dir/bin:$PATH" timeout 60 "$tavrin" -q long.cmd
[ "$status" = 1 ] || fail "interrupted-lp: exit status $status, expected 1"
[ "$took" -lt 4000 ] || fail "interrupted-lp: took $took ms after Ctrl-C at 1000 ms"
has interrupted-lp out "The printer could not be written and has been closed."
has interrupted-lp out "Command file interrupted."
lp_gone interrupted-lp

# lp that takes the whole report but never ends: closing waits a bounded
# time, then stops it, and says so (the job may not have been submitted).
make_lp 'cat >/dev/null; exec sleep 300'
t0=$(ms)
printf 'USE IRIS\nOUTPUT @\n%s\nQUIT\n' "$report" | PATH="$dir/bin:$PATH" timeout 60 "$tavrin" -q >out 2>err
took=$(($(ms) - t0))
[ "$took" -lt 25000 ] || fail "lp-never-ends: took $took ms"
has lp-never-ends out "The printer could not be written and has been closed."
lp_gone lp-never-ends

# lp that takes the whole report and then ends with an error (or without
# one): told when OUTPUT closes the printer (or not).
for ending in 1 0; do
    make_lp "cat >/dev/null; exit $ending"
    printf 'USE IRIS\nOUTPUT @\n%s\nOUTPUT *\nMONITOR ON\n' "$report" |
        PATH="$dir/bin:$PATH" timeout 60 "$tavrin" -q >out 2>err
    if [ "$ending" = 1 ]; then
        has lp-ends-with-error out "The printer could not be written and has been closed."
    else
        lacks lp-ends-well out "The printer could not be written"
    fi
    has lp-ends-$ending out "The MONITOR is ON."
    lp_gone lp-ends-$ending
done

# --- A command source without line ends: Ctrl-C ends the run at once.
interrupt_after_a_second timeout 60 "$tavrin" -q /dev/zero
[ "$status" = 1 ] || fail "dev-zero: exit status $status, expected 1"
[ "$took" -lt 3000 ] || fail "dev-zero: took $took ms after Ctrl-C at 1000 ms"
has dev-zero out "Command file interrupted."

# A line of 20 MB: its first 80 characters count, the lines after it run,
# and an error names the right line.
{
    printf 'MONITOR ON'
    head -c 20000000 /dev/zero | tr '\0' ' '
    printf '\nLN ON\nNORMAL X\n'
} >oneline.cmd
timeout 60 "$tavrin" -q oneline.cmd >out 2>err
status=$?
[ "$status" = 1 ] || fail "long-line: exit status $status, expected 1"
has long-line out "The MONITOR is ON."
has long-line out "The data will be logged."
has long-line err "oneline.cmd:3: There is no active file."
# The same on standard input.
{
    printf 'MONITOR ON'
    head -c 300000 /dev/zero | tr '\0' ' '
    printf '\nLN ON\nQUIT\n'
} | timeout 60 "$tavrin" -q >out 2>err
has long-stdin-line out "The MONITOR is ON."
has long-stdin-line out "The data will be logged."

# --- A plot file name the user's own read-only file already has: it is
# kept, the plot takes the next free number, and the screen says so.
printf 'mine\n' >NEWREP-1.SVG
chmod 444 NEWREP-1.SVG
printf 'USE IRIS\nOUTPUT NEWREP\n%s\n%s\nQUIT\n' "$report" "$report" | "$tavrin" -q >out 2>err
has plot-name-taken out "Plot saved as NEWREP-2.SVG: NEWREP-1.SVG was there already and is kept."
has plot-name-taken out "Plot saved as NEWREP-3.SVG"
[ "$(cat NEWREP-1.SVG)" = mine ] || fail "plot-name-taken: NEWREP-1.SVG was replaced"
[ "$(stat -c %a NEWREP-1.SVG)" = 444 ] || fail "plot-name-taken: NEWREP-1.SVG changed mode"
grep -q '<svg' NEWREP-2.SVG || fail "plot-name-taken: NEWREP-2.SVG holds no plot"

# A file-size limit of the host (ulimit -f, 2 KB here) is a full disk: the
# report file and the plot are told as not written, the session goes on to
# its end, and tavrin-data reports the system file it could not write.
printf 'USE IRIS\nOUTPUT LIMITED\nMONITOR ON\nLOWESS PETALLEN SEPALLEN\nOUTPUT *\nNAMES\nQUIT\n' >limited.cmd
(ulimit -f 2; exec "$tavrin" -q <limited.cmd) 2>&1 | cat >out
status=${PIPESTATUS[0]}
[ "$status" -lt 128 ] || fail "file-size-limit: ended by signal $((status - 128))"
has file-size-limit out "The report file could not be written and has been closed."
shows file-size-limit out "Variables in MYSTAT/SYSTAT file are:"
awk 'BEGIN { print "A,B"; for (i = 0; i < 400; i++) print i "," i * 2 }' >limited.csv
(ulimit -f 2; exec "$tavrin_data" import limited.csv LIMITED.SYS) >out 2>err
status=$?
[ "$status" = 1 ] || fail "file-size-limit: tavrin-data exit status $status, expected 1"
[ -s err ] || fail "file-size-limit: tavrin-data said nothing"

# As many files open as the host allows (ulimit -n 4: the three standard
# streams and the command file): the data file is there, and the line after
# " No such file." says why it cannot be read.
printf 'USE IRIS\nQUIT\n' >fds.cmd
(
    for fd in $(seq 3 63); do eval "exec $fd>&-"; done  # none inherited
    ulimit -n 4
    exec "$tavrin" -q fds.cmd
) </dev/null >out 2>&1
shows open-files out "IRIS.SYS cannot be opened: too many files are open."

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all host edge cases passed"

#!/usr/bin/env bash
# The command line of tavrin: --help, --version, a wrong option, and a
# command file given as an argument, with the exit status of each.
set -u
tavrin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# expect STATUS NAME COMMAND...: the command's exit status must be STATUS.
expect() {
    local want="$1" name="$2"
    shift 2
    "$@" >"$dir/out" 2>"$dir/err" </dev/null
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: exit status $got, expected $want"
        sed 's/^/  out: /' "$dir/out" | head -5
        sed 's/^/  err: /' "$dir/err" | head -5
        failures=$((failures + 1))
    fi
}
# has NAME FILE TEXT: FILE must contain the line TEXT.
has() {
    if ! grep -qxF -- "$3" "$2"; then
        echo "FAIL $1: no line '$3' in $(basename "$2")"
        failures=$((failures + 1))
    fi
}

expect 0 help "$tavrin" --help
has help "$dir/out" "Usage: tavrin [-q] [--work-area N] [FILE]"
expect 0 short-help "$tavrin" -h
expect 0 version "$tavrin" --version
grep -qE '^tavrin [0-9]+\.[0-9]+\.[0-9]+$' "$dir/out" || { echo "FAIL version: $(cat "$dir/out")"; failures=$((failures + 1)); }
expect 2 unknown-option "$tavrin" --verbose
has unknown-option "$dir/err" "tavrin: unknown option '--verbose'"
has unknown-option "$dir/err" "Usage: tavrin [-q] [--work-area N] [FILE]"
[ -s "$dir/out" ] && { echo "FAIL unknown-option: wrote to standard output"; failures=$((failures + 1)); }
expect 2 two-files "$tavrin" a.cmd b.cmd
expect 1 missing-file "$tavrin" "$dir/none.cmd"
has missing-file "$dir/err" "tavrin: cannot read $dir/none.cmd: No such file or directory"

# A command file at a host path, "/" and lower case as given, no extension.
mkdir "$dir/sub"
printf 'MONITOR ON\nLN ON\n' >"$dir/sub/good.script"
printf 'MONITOR ON\nNORMAL X\n' >"$dir/sub/bad.script"
expect 0 good-file "$tavrin" "$dir/sub/good.script"
has good-file "$dir/out" "The data will be logged."
expect 1 error-at-the-end "$tavrin" "$dir/sub/bad.script"
has error-at-the-end "$dir/out" "There is no active file."
has error-at-the-end "$dir/err" "$dir/sub/bad.script:2: There is no active file."
# Quiet: no banner, no adapter lines; the first line is the command's.
expect 0 quiet "$tavrin" -q "$dir/sub/good.script"
[ "$(head -1 "$dir/out")" = "The MONITOR is ON." ] ||
    { echo "FAIL quiet: $(head -3 "$dir/out")"; failures=$((failures + 1)); }
# A piped script: errors on standard error with the line of standard input.
printf 'MONITOR ON\n\nNORMAL X\nQUIT\n' | "$tavrin" -q >"$dir/out" 2>"$dir/err"
has piped "$dir/err" "<stdin>:3: There is no active file."
(cd "$dir/sub" && expect 0 relative-path "$tavrin" good.script)
# A piped script that met an error ends with status 1, as FILE does.
printf 'MONITOR ON\nNORMAL X\nMONITOR OFF\n' | "$tavrin" -q >"$dir/out" 2>"$dir/err"
[ $? = 1 ] || { echo "FAIL piped-status: not 1"; failures=$((failures + 1)); }
printf 'MONITOR ON\n' | "$tavrin" -q >"$dir/out" 2>"$dir/err"
[ $? = 0 ] || { echo "FAIL piped-status: not 0"; failures=$((failures + 1)); }

# Both streams in one log: every message on a line of its own, and the line
# that says what a generic message meant, on the screen and on standard error.
cp "$(dirname "$0")/../examples/IRIS.SYS" "$dir/sub/IRIS.SYS"
printf 'USE IRIS\nJN SEPALLEN SEPALWID PETALWID\nMONITOR ON\nPEARSON SEPALLEN SEPALWID\n' \
    >"$dir/sub/log.script"
(cd "$dir/sub" && "$tavrin" -q log.script >"$dir/log" 2>&1)
[ $? = 1 ] || { echo "FAIL log: status not 1"; failures=$((failures + 1)); }
has log "$dir/log" "log.script:2: There are more than two groups.  Analysis terminated."
has log "$dir/log" "PEARSON takes 3 or 4 variables."
has log "$dir/log" "log.script:4: Error in command line. PEARSON takes 3 or 4 variables."
has log "$dir/log" "The MONITOR is ON."
printf 'USE NONE\n' | (cd "$dir/sub" && "$tavrin" -q >"$dir/out" 2>"$dir/err")
has no-file "$dir/err" "<stdin>:1: No such file. NONE.SYS is not in $(cd "$dir/sub" && pwd -P)."
# Without lp, OUTPUT @ says so after its message.
printf 'OUTPUT @\n' | PATH=/nonexistent "$tavrin" -q >"$dir/out" 2>"$dir/err"
has no-lp "$dir/out" "No lp command on this system."
has no-lp "$dir/err" "<stdin>:1: Problem with output filename. No lp command on this system."

# A piped script with OUTPUT, run twice: its report both times.
printf 'USE IRIS\nOUTPUT RUN\nPAIRED SEPALLEN SEPALWID\n' >"$dir/sub/twice.script"
(cd "$dir/sub" && "$tavrin" -q <twice.script >"$dir/out" 2>"$dir/err" && cp RUN.DAT first.dat &&
    "$tavrin" -q <twice.script >"$dir/out2" 2>"$dir/err")
[ $? = 0 ] && [ -s "$dir/sub/first.dat" ] && cmp -s "$dir/sub/first.dat" "$dir/sub/RUN.DAT" ||
    { echo "FAIL twice: the second run's report differs"; failures=$((failures + 1)); }
has twice "$dir/out2" "No answer given: RUN.DAT will be written over."
expect 0 after-options "$tavrin" -- "$dir/sub/good.script"

# The work area: a size in both spellings, and the sizes refused.
expect 0 work-area "$tavrin" --work-area 5M "$dir/sub/good.script"
expect 0 work-area-equals "$tavrin" --work-area=250K "$dir/sub/good.script"
expect 2 work-area-small "$tavrin" --work-area 8000 "$dir/sub/good.script"
has work-area-small "$dir/err" "tavrin: --work-area: '8000' is not a size from 8400 to 2000M values"
# A large work area costs nothing until a command gathers cases into it.
peak=$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$tavrin" --work-area 2000M "$dir/sub/good.script")
[ "$peak" -lt 50000 ] || { echo "FAIL work-area-memory: peak $peak kB"; failures=$((failures + 1)); }
expect 2 work-area-word "$tavrin" --work-area=lots
expect 2 work-area-missing "$tavrin" --work-area
has work-area-missing "$dir/err" "tavrin: --work-area needs a size"

# Started with standard output closed: the report file opened later must not
# take its descriptor and get the screen's text.
printf 'OUTPUT REP\nMONITOR ON\nNAMES\n' >"$dir/sub/closed.script"
(cd "$dir/sub" && "$tavrin" -q closed.script >&- 2>/dev/null)
if grep -q "MONITOR" "$dir/sub/REP.DAT" 2>/dev/null; then
    echo "FAIL closed-stdout: the screen's text went into the report file"
    failures=$((failures + 1))
fi
[ -f "$dir/sub/REP.DAT" ] || { echo "FAIL closed-stdout: no report file"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
    echo "$failures command-line checks failed"
    exit 1
fi
echo "command-line checks passed"

#!/usr/bin/env bash
# The history of typed commands on the real host: kept for a person at a
# terminal (script(1) gives the session one), never for a piped script or a
# command file, and a place that cannot be written changes nothing else.
set -u
tavrin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

mkdir "$dir/home"
printf 'MONITOR ON\nQUIT\n' >"$dir/commands.txt"
printf 'MONITOR ON\nQUIT\n' | HOME="$dir/home" XDG_STATE_HOME= "$tavrin" -q >/dev/null 2>&1
HOME="$dir/home" XDG_STATE_HOME="$dir/state" "$tavrin" -q "$dir/commands.txt" \
    >/dev/null 2>&1 </dev/null
if [ -e "$dir/home/.local" ] || [ -e "$dir/state" ]; then
    fail "no-terminal: a session without a terminal wrote history"
fi

if ! script -qec true /dev/null </dev/null >/dev/null 2>&1; then
    echo "no script(1): the sessions at a terminal are not checked"
    exit $((failures != 0))
fi
# at_terminal XDG_STATE_HOME: types the commands at a terminal.
at_terminal() {
    HOME="$dir/home" XDG_STATE_HOME="$1" script -qec "'$tavrin' -q" /dev/null \
        <"$dir/commands.txt" >"$dir/out" 2>&1
}
at_terminal "$dir/state" || fail "terminal: exit status $?"
[ "$(cat "$dir/state/tavrin/history" 2>/dev/null)" = "$(cat "$dir/commands.txt")" ] ||
    fail "terminal: history holds '$(cat "$dir/state/tavrin/history" 2>/dev/null)'"
[ "$(stat -c %a "$dir/state/tavrin/history")" = 600 ] || fail "terminal: history not private"
# HOME when XDG_STATE_HOME is unset.
HOME="$dir/home" script -qec "env -u XDG_STATE_HOME '$tavrin' -q" /dev/null \
    <"$dir/commands.txt" >"$dir/out" 2>&1
[ -s "$dir/home/.local/state/tavrin/history" ] || fail "home: no history under HOME"
# A file where the state folder should be: no history, the session as ever.
touch "$dir/not-a-folder"
at_terminal "$dir/not-a-folder" || fail "unwritable: exit status $?"
grep -q 'The MONITOR is ON.' "$dir/out" || fail "unwritable: MONITOR ON did not run"
[ -s "$dir/not-a-folder" ] && fail "unwritable: wrote into the file"

if [ "$failures" -ne 0 ]; then
    echo "$failures history checks failed"
    exit 1
fi
echo "history checks passed"

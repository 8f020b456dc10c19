#!/usr/bin/env bash
# The X display at the host's edges:
#  (a) DISPLAY names a local socket that takes the connection and never
#      answers: TAVRIN starts within the time limit, with character plots;
#  (b) the X server ends in the middle of a session: the next plot says in
#      one line that graphics are lost and is drawn as characters, and so is
#      every later one.
# Usage: x11_host_edges.sh TAVRIN TAVRIN_DATA WORK_DIR
# Exits 77 (skipped) without Xvfb or python3.
set -uo pipefail
tavrin=$1
tavrin_data=$2
work=$3
for tool in Xvfb python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# ------------------------------------------------------------------- (a)
printf 'QUIT\n' >quit.cmd
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind("\0/tmp/.X11-unix/X4721")
s.listen(5)
print("ready", flush=True)
conns = []
while True:
    c, _ = s.accept()
    conns.append(c)  # taken, never answered
' >silent.log 2>&1 &
silent=$!
for _ in $(seq 50); do grep -q ready silent.log && break; sleep 0.1; done
start=$SECONDS
shown=$(DISPLAY=:4721 timeout 60 "$tavrin" <quit.cmd 2>&1)
status=$?
kill $silent 2>/dev/null
if [ $status -ne 0 ]; then
    fail "with a silent X socket tavrin ended with status $status (124: it hung)"
elif ((SECONDS - start > 10)); then
    fail "with a silent X socket tavrin took $((SECONDS - start)) s to start"
elif ! grep -q "No high resolution plots available:" <<<"$shown"; then
    fail "with a silent X socket tavrin did not fall back to character plots"
fi

# ------------------------------------------------------------------- (b)
printf 'Y,X\n2,1\n1,2\n5,3\n3,4\n4,5\n6,6\n' >d.csv
"$tavrin_data" import d.csv D.SYS >/dev/null || fail "import"
Xvfb :4722 -screen 0 1024x768x24 >xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X4722 ] && break; sleep 0.1; done
mkfifo commands
DISPLAY=:4722 timeout 60 "$tavrin" <commands >session.log 2>&1 &
session=$!
exec 3>commands
printf 'USE D\nLOWESS Y X\n' >&3
sleep 2
printf '\n' >&3   # Enter: the window goes
sleep 1
kill $xvfb
wait $xvfb 2>/dev/null
sleep 1
printf 'LOWESS Y X\nISOTONE Y X\nQUIT\n' >&3
exec 3>&-
wait $session
status=$?
[ $status -eq 0 ] || fail "the session ended with status $status after the X server went"
lost=$(grep -c "Graphics are lost: plots are drawn as characters from now on." session.log)
[ "$lost" = 1 ] || fail "the lost-graphics line appeared $lost times (1 expected)"
plots=$(grep -c "Y:        Y     vs. X:        X" session.log)
[ "$plots" = 2 ] || fail "$plots character plots after the X server went (2 expected)"

if [ $failures -ne 0 ]; then
    sed 's/^/  session: /' session.log | tail -40
    exit 1
fi
echo "X host edges passed"

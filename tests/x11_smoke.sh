#!/usr/bin/env bash
# The plot window on a real X server (a virtual one, Xvfb):
#  (a) TAVRIN started under it finds its graphics display: no " No high
#      resolution plots available:" at start-up, and the start-up probe of
#      tavrin_plot_demo succeeds; without a display (DISPLAY unset, or naming
#      no server) the probe fails at once instead of hanging;
#  (b) a plot window titled "TAVRIN plot" opens, shows the frame, the data and
#      the titles, and closes when Enter is pressed, in both the HIRES and the
#      CGA mode. Screenshots are left in WORK_DIR (plot-*.png, screen-*.png).
#
# Usage: x11_smoke.sh TAVRIN PLOT_DEMO WORK_DIR
# Needs xvfb-run and xauth (packages xvfb, xauth), xwininfo (x11-utils), xwd
# (x11-apps) and python3. Exits 77, which CTest counts as skipped, when
# xvfb-run is not installed.
set -euo pipefail

tavrin=$1
demo=$2
work=$3

if [[ "${TAVRIN_SMOKE_UNDER_XVFB:-}" != 1 ]]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "SKIPPED: xvfb-run is not installed (apt-get install xvfb xauth)"
        exit 77
    fi
    for tool in xwininfo xwd python3; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAILED: $tool is not installed (packages x11-utils, x11-apps, python3)"
            exit 1
        fi
    done
    mkdir -p "$work"
    export TAVRIN_SMOKE_UNDER_XVFB=1
    # -noreset: a server that resets when its last client leaves refuses the
    # next one for a moment, and the next plot follows the last at once.
    exec xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# ---------------------------------------------------------------- (a) start-up

# The commands come from a file rather than a pipe: a program that ends
# before reading them would break the pipe and fail the pipeline.
printf 'QUIT\n' >"$work/quit.cmd"
started=$(timeout 30 "$tavrin" <"$work/quit.cmd" 2>&1) || fail "tavrin did not end with status 0 after QUIT"
if grep -q "No high resolution plots available:" <<<"$started"; then
    fail "tavrin found no graphics display under Xvfb (DISPLAY=$DISPLAY)"
fi
# The same program without a display must say so (once it writes its banner).
headless=$(env -u DISPLAY timeout 30 "$tavrin" <"$work/quit.cmd" 2>&1) || true
rm -f "$work/quit.cmd"
if [[ -n "$headless" ]] && ! grep -q "No high resolution plots available:" <<<"$headless"; then
    fail "tavrin without DISPLAY did not report the missing graphics"
fi

timeout 30 "$demo" --probe || fail "the start-up probe found no graphics under Xvfb"
for bad in "" ":4711" "no-such-host.invalid:0"; do
    status=0
    start=$SECONDS
    if [[ -z "$bad" ]]; then
        env -u DISPLAY timeout 30 "$demo" --probe || status=$?
    else
        DISPLAY=$bad timeout 30 "$demo" --probe 2>/dev/null || status=$?
    fi
    if [[ $status -ne 1 ]]; then
        fail "probe with DISPLAY='$bad' gave status $status (1 expected: no graphics)"
    elif ((SECONDS - start > 10)); then
        fail "probe with DISPLAY='$bad' took $((SECONDS - start)) s"
    fi
done

# ---------------------------------------------------------------- (b) the window

# Converts an XWD dump to PNG and, with --check, looks for the plot in it:
# two long horizontal and two long vertical runs (the frame), many lit pixels
# inside it (markers and curve), and text above and below it.
picture() {
    python3 - "$@" <<'PYTHON'
import struct, sys, zlib

xwd_path, png_path = sys.argv[1], sys.argv[2]
check = len(sys.argv) > 3 and sys.argv[3] == "--check"
data = open(xwd_path, "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, bpp, bpl = h[0], h[11], h[12]
width, height, byte_order, ncolors = h[4], h[5], h[7], h[19]
masks = h[14:17]
if bpp not in (24, 32):
    sys.exit(f"unexpected {bpp} bits per pixel")
pixels = data[header_size + 12 * ncolors:]
order = "little" if byte_order == 0 else "big"
step = bpp // 8
rgb = bytearray()
lit = []
for y in range(height):
    row = pixels[y * bpl:y * bpl + width * step]
    lit_row = []
    for x in range(width):
        v = int.from_bytes(row[x * step:(x + 1) * step], order)
        channels = []
        for m in masks:
            shift = (m & -m).bit_length() - 1
            channels.append(((v & m) >> shift) * 255 // (m >> shift))
        rgb += bytes(channels)
        lit_row.append(sum(channels) > 384)
    lit.append(lit_row)

def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

raw = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))
with open(png_path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
if not check:
    sys.exit(0)

def runs(flags):
    groups, start = [], None
    for i, f in enumerate(flags + [False]):
        if f and start is None:
            start = i
        if not f and start is not None:
            groups.append((start, i - 1))
            start = None
    return groups

rows = runs([sum(r) >= 0.7 * width for r in lit])
cols = runs([sum(lit[y][x] for y in range(height)) >= 0.6 * height for x in range(width)])
problems = []
if len(rows) != 2:
    problems.append(f"{len(rows)} long horizontal runs, 2 expected (frame top and bottom)")
if len(cols) != 2:
    problems.append(f"{len(cols)} long vertical runs, 2 expected (frame left and right)")
if not problems:
    top, bottom = rows[0][1] + 3, rows[1][0] - 3
    left, right = cols[0][1] + 3, cols[1][0] - 3
    inside = sum(lit[y][x] for y in range(top, bottom) for x in range(left, right))
    above = sum(sum(r) for r in lit[:rows[0][0]])
    below = sum(sum(r) for r in lit[rows[1][1] + 1:])
    if inside < 500:
        problems.append(f"only {inside} lit pixels inside the frame (markers, curve)")
    if above < 100:
        problems.append(f"only {above} lit pixels above the frame (the LOWESS line)")
    if below < 100:
        problems.append(f"only {below} lit pixels below the frame (the title)")
    print(f"  window {width} x {height}: frame rows {rows}, columns {cols}; "
          f"lit inside {inside}, above {above}, below {below}")
if problems:
    sys.exit("; ".join(problems))
PYTHON
}

demo_pid=
cleanup() {
    if [[ -n "$demo_pid" ]] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid"; fi
}
trap cleanup EXIT

show_plot() {
    local mode=$1 option=$2
    local fifo="$work/keyboard-$mode"
    rm -f "$fifo"
    mkfifo "$fifo"
    "$demo" $option <"$fifo" >"$work/demo-$mode.out" 2>&1 &
    demo_pid=$!
    exec 3>"$fifo"

    local id= mapped=0
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree | awk '/"TAVRIN plot"/ { print $1; exit }')
        if [[ -n "$id" ]] && xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
            mapped=1
            break
        fi
        sleep 0.1
    done
    if [[ -z "$id" ]]; then
        fail "$mode: no window titled \"TAVRIN plot\" appeared"
        sed 's/^/  tavrin_plot_demo: /' "$work/demo-$mode.out"
    elif [[ $mapped == 0 ]]; then
        fail "$mode: the window $id was never mapped"
    else
        # The picture may still be on its way: look a few times.
        local seen=0
        for _ in $(seq 10); do
            xwd -silent -id "$id" >"$work/plot-$mode.xwd"
            if picture "$work/plot-$mode.xwd" "$work/plot-$mode.png" --check; then
                seen=1
                break
            fi
            sleep 0.2
        done
        [[ $seen == 1 ]] || fail "$mode: the window does not show the plot ($work/plot-$mode.png)"
        xwd -silent -root >"$work/screen-$mode.xwd"
        picture "$work/screen-$mode.xwd" "$work/screen-$mode.png"
    fi

    # Enter ends the plot: the window goes and the program ends.
    echo >&3
    exec 3>&-
    local ended=0
    for _ in $(seq 100); do
        if ! kill -0 "$demo_pid" 2>/dev/null; then
            ended=1
            break
        fi
        sleep 0.1
    done
    if [[ $ended == 0 ]]; then
        fail "$mode: the plot did not end after Enter"
        return
    fi
    local status=0
    wait "$demo_pid" || status=$?
    demo_pid=
    [[ $status == 0 ]] || fail "$mode: tavrin_plot_demo ended with status $status"
    if xwininfo -root -tree | grep -q '"TAVRIN plot"'; then
        fail "$mode: the window is still there after Enter"
    fi
    rm -f "$fifo" "$work"/*.xwd
}

show_plot hires ""
show_plot cga --cga

if ((failures > 0)); then
    echo "x11 smoke test: $failures failure(s)"
    exit 1
fi
echo "x11 smoke test: passed (screenshots in $work)"

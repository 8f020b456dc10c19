#!/usr/bin/env bash
# Every TAVRIN procedure at its case capacity timed beside R doing the same
# analysis on the same numbers, the growth of LOWESS, 2PHASE and ACE with n,
# the whole session of every procedure against an R script doing the same,
# and the start-up.
#
#   bench/compare_r.sh [BUILD_DIR]      (default: build)
#
# Installs what it needs with apt-get when missing (R, the CRAN packages that
# Debian ships, GNU time, the benchmark library), builds the Release targets
# it needs and takes a few minutes. Not part of ./test.sh or CI. R is a
# yardstick of speed only: its numbers are not TAVRIN's reference.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh" "$@"
prepare_build tavrin tavrin-data tavrin_bench

# Times in seconds as microseconds or milliseconds.
show_time() {
  awk -v s="$1" 'BEGIN { if (s < 1e-3) printf "%8.1f us", s * 1e6; else printf "%8.2f ms", s * 1e3 }'
}

describe_machine
echo

# The same numbers for both: CSV files for R, system files made from them by
# tavrin-data for TAVRIN's session; the benchmarks hold the numbers they
# were written from.
"$build/tavrin_bench" --write-data="$work"
for csv in "$work"/*.csv; do
  "$build/tavrin-data" import "$csv" "${csv%.csv}.SYS" >/dev/null
done

# ---------------------------------------------------------------- per call
echo "Timing R's routines (a second or more each) ..." >&2
Rscript "$root/bench/compare_r.R" per-call "$work" >"$work/r_per_call.txt"
echo "Timing TAVRIN's benchmarks ..." >&2
# Two runs: a CSV file takes one set of counters, and ace_estimation has
# counters of its own.
for filter in '(at_capacity|growth)' ace_estimation; do
  "$build/tavrin_bench" --benchmark_filter="^$filter/" --benchmark_repetitions=5 \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true --benchmark_format=csv \
    2>/dev/null
done >"$work/tavrin.csv"
# name seconds, for the medians of the repetitions
awk -F, '$1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    unit = $5; gsub(/"/, "", unit)
    scale = unit == "ns" ? 1e-9 : unit == "us" ? 1e-6 : unit == "ms" ? 1e-3 : 1
    print name, $3 * scale
  }' "$work/tavrin.csv" >"$work/tavrin_per_call.txt"

tavrin_time() { awk -v n="$1" '$1 == n { print $2 }' "$work/tavrin_per_call.txt"; }
r_time() { awk -v n="$1" '$1 == n { print $2 }' "$work/r_per_call.txt"; }
# TAVRIN's time over R's, "-" where there is no TAVRIN time.
ratio() {
  if [ -n "$1" ]; then awk -v t="$1" -v r="$2" 'BEGIN { printf "%.2f", t / r }'; else echo "-"; fi
}
shown() {
  if [ -n "$1" ]; then show_time "$1"; else printf '%11s' "-"; fi
}

printf '%-32s %11s %11s %11s %7s %7s   %s\n' "" "TAVRIN" "TAVRIN with" "" "" "" ""
printf '%-32s %11s %11s %11s %7s %7s   %s\n' "Procedure at capacity" "computing" "its report" \
  "R/call" "ratio" "ratio" "R computes it with"
while IFS='|' read -r report computation name label how; do
  t=$(tavrin_time "$report")
  c=""
  if [ "$computation" != "-" ]; then c=$(tavrin_time "$computation"); fi
  r=$(r_time "$name")
  printf '%-32s %11s %11s %11s %7s %7s   %s\n' "$label" "$(shown "$c")" "$(show_time "$t")" \
    "$(show_time "$r")" "$(ratio "$c" "$r")" "$(ratio "$t" "$r")" "$how"
done <<'EOF'
at_capacity/NORMAL|-|NORMAL|NORMAL, 10 variables x 763|shapiro.test + lillie.test + moments, each variable
at_capacity/DIP|at_capacity/DIP_computation|DIP|DIP, 1680|dip
at_capacity/LOWESS|at_capacity/LOWESS_computation|LOWESS|LOWESS, 1680, f = .5, NSTEPS 2|lowess(f = .5, iter = 2)
at_capacity/ISOTONE|at_capacity/ISOTONE_computation|ISOTONE|ISOTONE, 1400 weighted|isoreg (unweighted: it takes no weights)
at_capacity/2PHASE|-|2PHASE|2PHASE, 4200|order + vectorised sums over every split, lm
at_capacity/STRUCTURE|-|STRUCTURE|STRUCTURE, 2100|lm both ways + confint, var/cov
at_capacity/COMPARE|-|COMPARE|COMPARE, 2100|the same + hist + t.test
at_capacity/PEARSON|-|PEARSON|PEARSON, 4 variables x 2100|cor + Fisher z
at_capacity/PAIRED|-|PAIRED|PAIRED, 4200 incomplete|t.test paired + t.test + var.test
at_capacity/REGRESS|at_capacity/REGRESS_computation|REGRESS|REGRESS, 4200|summary(lm) + t.test + cor.test, derived
at_capacity/JN|-|JN|JN, 2800|summary(lm(y ~ x * g)) + vcov + region
at_capacity/ACE_1|ace_estimation/1|ACE_1|ACE, 1 predictor x 442|ace(delrsq = .001)
at_capacity/ACE_10|ace_estimation/10|ACE_10|ACE, 10 predictors x 200|ace(delrsq = .001)
EOF
echo "(Ratios: TAVRIN's time over R's, first of the computation alone, then of the"
echo " procedure with its whole report and plots formatted into memory; R computes"
echo " only, no printing. \"-\": the procedure's computation is not called apart from"
echo " its report. Medians: TAVRIN of 5 repetitions of 0.2 s or more, R of batches"
echo " over 1 s.)"
echo

echo "Growth with n (the first n cases of the capacity data set):"
while IFS='|' read -r name order; do
  awk -v p="growth/$name/" 'index($1, p) == 1 { n = substr($1, length(p) + 1); print n, $2 }' \
    "$work/tavrin_per_call.txt" | sort -n | awk -v name="$name" -v order="$order" '
      { n[NR] = $1; t[NR] = $2 }
      END {
        printf "  %-7s", name
        for (i = 1; i <= NR; i++) printf "  n=%d %.0f us", n[i], t[i] * 1e6
        printf "\n           time grows as n^%.2f from n=%d to n=%d (the algorithm: %s)\n",
          log(t[NR] / t[1]) / log(n[NR] / n[1]), n[1], n[NR], order
      }'
done <<'EOF'
LOWESS|n^2 f at most
2PHASE|n log n
ACE_1|n log n, then linear passes
EOF
echo

# ---------------------------------------------------------------- session
# Every procedure at capacity in one command file, the report to a file.
cat >"$work/SESSION.CMD" <<'EOF'
OUTPUT SESSION
USE NORMAL
NORMAL
USE DIP
DIP X
USE LOWESS
LOWESS Y X
USE ISOTONE
ISOTONE Y X W
USE TWOPHASE
2PHASE Y X
USE METHODS
STRUCTURE NEW OLD
COMPARE NEW OLD
USE PEARSON
PEARSON V1 V2 V3 V4
USE PAIRED
PAIRED X Y
USE REGRESS
REGRESS POST PRE
USE JN
JN SCORE HOURS METHOD
USE ACE1
ACE Y X1
USE ACE10
ACE Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10
QUIT
EOF
echo "Timing the whole sessions ..." >&2
cd "$work"
# Each run finds the folder as one session leaves it: the plot files of the
# run before would otherwise pile up under new numbers, and every run would
# write its plots beside more files than the one before.
before_run() { rm -f SESSION-*.SVG; }
read -r tavrin_wall tavrin_cpu tavrin_peak < <(measure 11 "$build/tavrin" SESSION.CMD)
unset -f before_run
grep -q 'Iteration' SESSION.DAT || { echo "the TAVRIN session did not run to its end" >&2; exit 1; }
read -r r_wall r_cpu r_peak < <(measure 3 Rscript "$root/bench/compare_r.R" session "$work")
cd - >/dev/null
echo "Whole session, every procedure at capacity (13 analyses, report to a file):"
printf '  %-8s %10s %10s %16s\n' "" "wall" "CPU" "peak resident"
printf '  %-8s %7.1f ms %7.1f ms %13d kB\n' TAVRIN "$tavrin_wall" "$tavrin_cpu" "$tavrin_peak"
printf '  %-8s %7.1f ms %7.1f ms %13d kB\n' R "$r_wall" "$r_cpu" "$r_peak"
awk -v t="$tavrin_wall" -v r="$r_wall" -v tc="$tavrin_cpu" -v rc="$r_cpu" \
  'BEGIN { printf "  R / TAVRIN: %.1f times the wall time (%.1f times the CPU time)\n", r / t, rc / tc }'
echo "  (medians of 11 runs of tavrin SESSION.CMD and 3 of Rscript, each under /usr/bin/time -v)"
echo

# ---------------------------------------------------------------- start-up
printf 'QUIT\n' >"$work/QUIT.TXT"
for _ in $(seq 31); do
  run_ms "$work/QUIT.TXT" "$build/tavrin"
done >"$work/startup"
echo "Start-up, tavrin reading only QUIT: median $(cut -d' ' -f1 "$work/startup" | median) ms" \
  "of 31 runs (CPU $(cut -d' ' -f2 "$work/startup" | median) ms)"
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Where the time of an ACE estimation goes, TAVRIN beside R: how many
# iterations, backfitting passes and smoother calls one estimation makes on
# the benchmark data, what one super-smoother call and one running-lines
# pass cost, and how R's ace and supsmu time grows with the data.
#
#   bench/ace_profile.sh [BUILD_DIR]      (default: build; a Release build)
#
# Needs R with acepack (bench/compare_r.sh installs it). R is a yardstick of
# speed only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
cmake --build "$build" --target tavrin_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tavrin_bench" --write-data="$work"

echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
# Two runs: a CSV file takes one set of counters.
for filter in ace_estimation '(super_smoother|running_lines)'; do
  "$build/tavrin_bench" --benchmark_filter="^$filter/" --benchmark_repetitions=5 \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true --benchmark_format=csv \
    2>/dev/null
done >"$work/tavrin.csv"
Rscript "$root/bench/ace_profile.R" "$work" >"$work/r.txt"

# name, microseconds and the counters of the medians
awk -F, '$1 == "name" { delete col; for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); col[h] = i } next }
  $1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    unit = $(col["time_unit"]); gsub(/"/, "", unit)
    scale = unit == "ns" ? 1e-3 : unit == "us" ? 1 : unit == "ms" ? 1e3 : 1e6
    printf "%s %.2f %s %s %s\n", name, $(col["real_time"]) * scale,
      ("iterations" in col) ? $(col["iterations"]) : "", ("inner" in col) ? $(col["inner"]) : "",
      ("smooths" in col) ? $(col["smooths"]) : ""
  }' "$work/tavrin.csv" >"$work/tavrin.txt"
t() { awk -v n="$1" -v f="${2:-2}" '$1 == n { print $f }' "$work/tavrin.txt"; }
r() { awk -v n="$1" '$1 == n { printf "%.1f", $2 * 1e6 }' "$work/r.txt"; }

echo
echo "One ACE estimation (TRANSFORM U, delta .001) on the benchmark data:"
printf '  %-26s %10s %10s %9s %11s %12s %10s\n' "" "outer" "backfit" "smoother" "running-" \
  "TAVRIN" "R ace"
printf '  %-26s %10s %10s %9s %11s %12s %10s\n' "" "iterations" "passes" "calls" "lines passes" \
  "us" "us"
for k in 1 10; do
  smooths=$(t "ace_estimation/$k" 5)
  n=$([ "$k" = 1 ] && echo 442 || echo 200)
  printf '  %-26s %10.0f %10.0f %9.0f %11.0f %12s %10s\n' "$k predictor(s) x $n" \
    "$(t "ace_estimation/$k" 3)" "$(t "ace_estimation/$k" 4)" "$smooths" \
    "$(awk -v s="$smooths" 'BEGIN { print 7 * s }')" "$(t "ace_estimation/$k")" "$(r "ace/$k/$n")"
done
echo
echo "One call (us):"
printf '  %-44s %10s %10s\n' "" "n = 442" "n = 200"
printf '  %-44s %10s %10s\n' "TAVRIN super smoother (spans .05 .2 .5, bass 0)" \
  "$(t super_smoother/1)" "$(t super_smoother/10)"
printf '  %-44s %10s %10s\n' "R supsmu (bass 0)" "$(r supsmu/442)" "$(r supsmu/200)"
printf '  %-44s %10s\n' "TAVRIN running-lines pass, with CV residuals" "$(t running_lines/1_cv)"
printf '  %-44s %10s\n' "TAVRIN running-lines pass, without" "$(t running_lines/1)"
awk -v e="$(t ace_estimation/1)" -v s="$(t super_smoother/1)" -v c="$(t ace_estimation/1 5)" \
  'BEGIN { printf "  smoother calls x one call: %.0f%% of TAVRIN'"'"'s estimation at n = 442\n", 100 * c * s / e }'
echo
echo "R's ace as the data grow (the first n cases; us):"
for k in 1 10; do
  printf '  %2d predictor(s):' "$k"
  for n in $([ "$k" = 1 ] && echo 55 110 221 442 || echo 50 100 200); do
    printf '  n=%d %s' "$n" "$(r "ace/$k/$n")"
  done
  echo
done
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

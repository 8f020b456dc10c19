#!/usr/bin/env bash
# Makes the example system files from the CSV files beside this script, with
# tavrin-data import: IRIS.SYS from iris.csv, SIXVARS.SYS from sixvars.csv,
# TWOGROUP.SYS from twogroup.csv, which this script computes first.
#
# Usage: examples/make.sh [--check] [TAVRIN_DATA]
#   TAVRIN_DATA  the program (default: build/tavrin-data of this repository)
#   --check      make everything in a scratch folder and compare it with the
#                committed files instead of replacing them
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=no
if [ "${1:-}" = "--check" ]; then
  check=yes
  shift
fi
tool=${1:-$here/../build/tavrin-data}
out=$here
if [ $check = yes ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

# Two groups of 15 cases for JN (and REGRESS, LOWESS, 2PHASE): a response Y
# on a carrier X with an intercept and slope of each group's own, plus a
# fixed pattern of small deviations; the two lines cross at X = 30.
awk 'BEGIN {
  print "GROUP,X,Y"
  for (g = 1; g <= 2; g++)
    for (i = 1; i <= 15; i++) {
      x = 10 + 2 * i
      y = (g == 1 ? 5 + 0.8 * x : 20 + 0.3 * x) + (((i * 37 + g * 11) % 17) - 8) * 0.25
      printf "%d,%d,%.2f\n", g, x, y
    }
}' > "$out/twogroup.csv"

"$tool" import "$here/iris.csv" "$out/IRIS.SYS" >/dev/null
"$tool" import "$here/sixvars.csv" "$out/SIXVARS.SYS" >/dev/null
"$tool" import "$out/twogroup.csv" "$out/TWOGROUP.SYS" >/dev/null

if [ $check = yes ]; then
  for f in twogroup.csv IRIS.SYS SIXVARS.SYS TWOGROUP.SYS; do
    if ! cmp -s "$out/$f" "$here/$f"; then
      echo "examples/$f differs from what examples/make.sh makes" >&2
      exit 1
    fi
  done
  echo "examples: 4 files as made"
fi

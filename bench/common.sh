# shellcheck shell=bash
# What the scripts that time TAVRIN beside R share (compare_r.sh,
# scale_r.sh): the build folder and a scratch folder, the packages and the
# build they need, medians, and the wall time, CPU time and peak memory of
# whole processes. Sourced with $root (the repository) set and the script's
# arguments: the first names the build folder (default: build).

build=$(realpath -m "${1:-$root/build}")
# Scratch files, and the data sets made for both programs; gone at exit.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# R, the CRAN packages that Debian ships and GNU time, besides the build's
# own; then the Release targets named as arguments.
prepare_build() {
  "$root/scripts/install-deps.sh" r-base-core r-cran-nortest r-cran-diptest r-cran-acepack time
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
    echo "warning: $build is not a Release build; the figures mean little" >&2
  cmake --build "$build" --target "$@" >/dev/null
}

# The machine, its load and R's version, at the head of a report.
describe_machine() {
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
  echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "R: $(Rscript -e 'cat(R.version.string)' 2>/dev/null)"
}

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Wall and CPU (user + system) milliseconds of one run of a command, with
# standard input from the file $1 and standard output to /dev/null.
run_ms() {
  local input=$1 t0 t1
  shift
  local TIMEFORMAT='%3U %3S'
  t0=$EPOCHREALTIME
  { time "$@" <"$input" >/dev/null 2>/dev/null; } 2>"$work/cpu"
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" '{ printf "%.3f %.3f\n", (b - a) * 1000, ($1 + $2) * 1000 }' "$work/cpu"
}

# Runs a command $1 times under GNU time, input from /dev/null; prints the
# medians of its wall ms, CPU ms and peak resident kB. A function
# before_run, where the caller defines one, runs (untimed) before each run.
measure() {
  local runs=$1
  shift
  : >"$work/runs"
  : >"$work/peaks"
  for _ in $(seq "$runs"); do
    if declare -F before_run >/dev/null; then before_run; fi
    run_ms /dev/null /usr/bin/time -v -o "$work/time.txt" "$@" >>"$work/runs"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt" >>"$work/peaks"
  done
  echo "$(cut -d' ' -f1 "$work/runs" | median) $(cut -d' ' -f2 "$work/runs" | median)" \
    "$(median <"$work/peaks")"
}

#!/usr/bin/env bash
# Every TAVRIN procedure's whole command at 10,000, 100,000 and 1,000,000
# cases (ACE at 10,000 and 100,000), each in a process of its own, beside R
# doing the same analysis on the same numbers in memory; and how the time
# of each grows with n.
#
#   bench/scale_r.sh [BUILD_DIR]      (default: build)
#
# TAVRIN: `tavrin -q --work-area 100M CMD`, CMD holding USE DATA and the
# command, timed whole (start-up, reading the file, computing, the report
# to /dev/null) with its peak resident set. R: the analysis alone on columns
# already in memory (scale_r.R), the median of 5 runs timed inside R, and
# the peak resident set of that Rscript. Installs what it needs like
# compare_r.sh, builds what it needs and takes about two minutes on two
# cores. Not part of ./test.sh or CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh" "$@"
prepare_build tavrin tavrin-data

sizes="10000 100000 1000000"
runs=5
# Without a display every plot takes its character path, as in a batch job.
tavrin=(env -u DISPLAY "$build/tavrin" -q --work-area 100M)

# Name, the command, the work area's columns per case, the largest n.
cat >"$work/commands" <<'EOF'
NORMAL|NORMAL A B|3|1000000
DIP|DIP S|5|1000000
LOWESS|LOWESS Y X|5|1000000
ISOTONE|ISOTONE Y X W|6|1000000
2PHASE|2PHASE Y X|2|1000000
STRUCTURE|STRUCTURE B A|4|1000000
COMPARE|COMPARE B A|4|1000000
PEARSON|PEARSON A B X Y|4|1000000
PAIRED|PAIRED A B|2|1000000
REGRESS|REGRESS B A|2|1000000
JN|JN S X G|3|1000000
ACE_1|ACE Y X|19|100000
ACE_2|ACE Y X Z|22|100000
EOF

# A line of the table: name, n, TAVRIN's wall and CPU ms and peak kB, R's
# seconds and peak kB, the work area's columns per case. Peaks are shown in
# MB of 10^6 bytes (GNU time counts kB of 1024). A peak resident set above
# twice the work area the command gathers, plus 50 MB, is marked "*".
row() {
  awk -v name="$1" -v n="$2" -v w="$3" -v c="$4" -v p="$5" -v r="$6" -v rp="$7" -v k="$8" '
    function time(s) { return s < 10 ? sprintf("%7.1f ms", s * 1e3) : sprintf("%7.2f s ", s) }
    BEGIN {
      over = p * 1024 > 2 * n * k * 8 + 50e6 ? "*" : " "
      printf "%-10s %8d | %s %s %7.1f MB%s| %s %6.1f MB | %8.2f\n", name, n, time(w / 1e3),
        time(c / 1e3), p * 1.024e-3, over, time(r), rp * 1.024e-3, w / 1e3 / r
    }'
}

describe_machine
printf 'R alone with its packages loaded: peak resident %d MB\n' "$(
  /usr/bin/time -f %M Rscript "$root/bench/analyses.R" 2>&1 >/dev/null | tail -1 |
    awk '{ printf "%.0f", $1 * 1.024e-3 }')"
echo

printf '%-10s %8s | %-32s | %-20s | %8s\n' "" "" "TAVRIN, the whole command" "R, the analysis" ""
printf '%-10s %8s | %10s %10s %10s | %10s %9s | %8s\n' "procedure" "n" "wall" "CPU" "peak" \
  "time" "peak" "TAVRIN/R"
: >"$work/results"
: >"$work/startup"
for n in $sizes; do
  echo "Making and timing the data of $n cases ..." >&2
  data="$work/$n"
  mkdir "$data"
  # The same numbers for both: the CSV file R wrote, imported for TAVRIN and
  # read back by R.
  Rscript "$root/bench/scale_r.R" data "$n" "$data"
  "$build/tavrin-data" import "$data/DATA.csv" "$data/DATA.SYS" >/dev/null
  rm "$data/DATA.csv"
  cd "$data"

  # USE reads the file's header only: start-up and header together.
  printf 'USE DATA\n' >USE.CMD
  read -r wall cpu peak < <(measure 11 "${tavrin[@]}" USE.CMD)
  echo "$n $wall $cpu $peak" >>"$work/startup"

  while IFS='|' read -r name command columns largest; do
    [ "$n" -le "$largest" ] || continue
    printf 'USE DATA\n%s\n' "$command" >CMD
    # A first run, untimed, that must succeed; it also brings the file into
    # the page cache, where the timed runs find it.
    "${tavrin[@]}" CMD </dev/null >report.txt 2>errors.txt || {
      echo "tavrin failed on $command ($n cases):" >&2
      cat errors.txt >&2
      exit 1
    }
    read -r wall cpu peak < <(measure "$runs" "${tavrin[@]}" CMD)
    /usr/bin/time -f %M -o r_peak.txt \
      Rscript "$root/bench/scale_r.R" time "$name" "$data" "$runs" </dev/null >r_time.txt 2>r_errors.txt || {
      echo "R failed on $name ($n cases):" >&2
      cat r_errors.txt >&2
      exit 1
    }
    read -r r_time _ <r_time.txt
    r_peak=$(tail -1 r_peak.txt)
    echo "$name $n $wall $cpu $peak $r_time $r_peak $columns" >>"$work/results"
    row "$name" "$n" "$wall" "$cpu" "$peak" "$r_time" "$r_peak" "$columns"
  done <"$work/commands"
  cd "$work"
  rm -rf "$data"
done

echo "(* a peak above twice the work area the command gathers plus 50 MB. TAVRIN:"
echo " medians of $runs runs of the whole process, start-up and reading the file"
echo " included; R: the median of $runs analyses in one process, data in memory.)"
echo
echo "Start-up and reading the header alone (a file holding only USE DATA):"
while read -r n wall cpu peak; do
  printf '  n = %-8d %6.1f ms wall, %6.1f ms CPU, peak %5.1f MB\n' "$n" "$wall" "$cpu" \
    "$(awk -v p="$peak" 'BEGIN { print p * 1.024e-3 }')"
done <"$work/startup"
echo
# From the smallest n the start-up weighs in; over the last step it hardly does.
echo "Growth of the time with n, as n^a from the smallest to the largest n (and over"
echo "the last tenfold step):"
while IFS='|' read -r name command _; do
  awk -v name="$name" -v command="$command" '$1 == name { n[++k] = $2; t[k] = $3; r[k] = $6 }
    function growth(i, j) {
      return sprintf("TAVRIN n^%.2f, R n^%.2f", log(t[j] / t[i]) / log(n[j] / n[i]),
                     log(r[j] / r[i]) / log(n[j] / n[i]))
    }
    END {
      printf "  %-16s %s from %d to %d", command, growth(1, k), n[1], n[k]
      if (k > 2) printf " (%s)", growth(k - 1, k)
      printf "\n"
    }' "$work/results"
done <"$work/commands"
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

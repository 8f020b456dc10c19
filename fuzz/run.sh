#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
#        fuzz/run.sh BUILD_DIR --build-only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build directory}
seconds=${2:-60}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build"
[ "$seconds" = --build-only ] && exit 0
status=0
for target in "$build"/*_fuzz; do
  [ -f "$target" ] && [ -x "$target" ] || continue  # not the corpus folders
  name=$(basename "$target")
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  seeds="$here/seeds/$name"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  options=()
  [ -f "$here/$name.dict" ] && options+=("-dict=$here/$name.dict")
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$build/$name-" -print_final_stats=1 "${options[@]}" "${dirs[@]}" \
        2>"$build/$name.log"; then
    echo "FINDING in $name:"; tail -n 60 "$build/$name.log"; status=1
  else
    tail -n 3 "$build/$name.log"
  fi
done
exit $status

#!/usr/bin/env bash
# Builds TAVRIN and starts it in examples/, where USE finds the example data.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null
cd examples
exec ../build/tavrin

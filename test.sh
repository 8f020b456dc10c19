#!/usr/bin/env bash
# Builds TAVRIN and runs every test: unit and session tests, the conformance
# cases of the commands built so far, the fuzz targets and the X smoke test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure

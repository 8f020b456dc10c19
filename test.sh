#!/usr/bin/env bash
# Builds TAVRIN and runs every test: unit and session tests, the conformance
# cases of the commands built so far, the fuzz targets and the X smoke test.
set -euo pipefail
cd "$(dirname "$0")"
echo "test.sh: checking the packages the build and the tests need (installs the missing ones)"
scripts/install-deps.sh
echo "test.sh: configuring build/ (as ./run.sh does)"
scripts/configure.sh
echo "test.sh: building the programs, the tests and the benchmarks"
cmake --build build
echo "test.sh: building the fuzz targets (clang, with the sanitizers)"
fuzz/run.sh build/fuzz --build-only
echo "test.sh: running the tests (about four minutes)"
ctest --test-dir build --output-on-failure

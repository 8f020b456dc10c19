#!/usr/bin/env bash
# Builds TAVRIN and starts it in examples/, where USE finds the example data.
set -euo pipefail
cd "$(dirname "$0")"
echo "run.sh: checking the packages the build needs (installs the missing ones)"
scripts/install-deps.sh
echo "run.sh: configuring build/"
scripts/configure.sh
echo "run.sh: building tavrin and tavrin-data"
cmake --build build --target tavrin tavrin-data
cd examples
exec ../build/tavrin

#!/usr/bin/env bash
# The one configuration of build/ that ./run.sh and ./test.sh share, so that
# whichever runs second builds only what the first did not.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WERROR=ON >/dev/null

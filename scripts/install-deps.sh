#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and those named
# as arguments, when some are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build g++ python3 libgtest-dev libgmock-dev
          libbenchmark-dev libreadline-dev libx11-dev clang libclang-rt-14-dev
          nlohmann-json3-dev xvfb xauth x11-utils x11-apps librsvg2-bin "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null

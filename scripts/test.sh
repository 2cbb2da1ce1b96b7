#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer, UndefinedBehaviorSanitizer
# and warnings as errors, and runs them all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build-test"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDRAVIN_SANITIZE=ON -DDRAVIN_WERROR=ON \
      -DDRAVIN_BUILD_TESTS=ON -DDRAVIN_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

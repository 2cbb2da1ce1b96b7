#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer, UndefinedBehaviorSanitizer
# and warnings as errors, fuzzes every reader of outside input for a bounded time (fuzz/run.sh;
# DRAVIN_FUZZ_SECONDS per target, 0 leaves the fuzzing out), then runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build-test"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDRAVIN_SANITIZE=ON -DDRAVIN_WERROR=ON \
      -DDRAVIN_BUILD_TESTS=ON -DDRAVIN_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)"
if [ "${DRAVIN_FUZZ_SECONDS:-60}" != 0 ]; then
  bash "$top/fuzz/run.sh"
fi
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Builds the parallel structured-log test with ThreadSanitizer in build-tsan/ and runs it in a
# temporary working directory. Debian's Qt is not built with ThreadSanitizer, so the races it
# cannot see through inside Qt's own thread pool and wait conditions are suppressed
# (tests/log/tsan.supp); everything of ours stays checked.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-tsan"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDRAVIN_SANITIZE=OFF -DDRAVIN_WERROR=ON \
      -DDRAVIN_BUILD_TESTS=ON -DDRAVIN_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j8 --target log_tst_parallellog
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
export TSAN_OPTIONS="suppressions=$top/tests/log/tsan.supp history_size=7 halt_on_error=1 exitcode=66 report_signal_unsafe=0 ${TSAN_OPTIONS:-}"
for run in 1 2 3; do
  "$top/tests/run-in-tmpdir.sh" "$build/tests/log/log_tst_parallellog" "$@"
done

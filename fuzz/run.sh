#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer, ASan, UBSan) and runs every target for a
# bounded time, as many at once as there are cores, each in its own scratch working directory
# starting from its committed seed corpus (fuzz/corpus/<target>/). Fails when any target
# crashes, leaks, times out or makes a sanitizer report.
#
#   DRAVIN_FUZZ_SECONDS   seconds per target (default 60)
#   DRAVIN_FUZZ_JOBS      targets run at once (default: the number of cores)
#   DRAVIN_FUZZ_TARGETS   space-separated target names to run (default: all)
#   DRAVIN_FUZZ_BUILD     build directory (default: <top>/build-fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${DRAVIN_FUZZ_BUILD:-$top/build-fuzz}
seconds=${DRAVIN_FUZZ_SECONDS:-60}
jobs=${DRAVIN_FUZZ_JOBS:-$(nproc)}

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

if [ -n "${DRAVIN_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$DRAVIN_FUZZ_TARGETS"
else
  targets=()
  for dir in "$here"/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

runs="$build/runs"
rm -rf "$runs"
mkdir -p "$runs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:symbolize=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8

# One target: its scratch directory holds the working corpus (the seeds are only read), the
# crash files and the log.
run_one() {
  local name=$1 dir="$runs/$1"
  mkdir -p "$dir/work" "$dir/corpus"
  cd "$dir/work"
  if "$build/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/" \
       "$dir/corpus" "$here/corpus/$name" >"$dir/log" 2>&1; then
    echo ok >"$dir/result"
  else
    echo failed >"$dir/result"
  fi
}
export -f run_one
export build runs here seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}

failed=0
printf '%-14s %-7s %12s %8s %8s\n' target result executions cov ft
for name in "${targets[@]}"; do
  dir="$runs/$name"
  result=$(cat "$dir/result" 2>/dev/null || echo missing)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  cov=$(grep -aoE 'cov: [0-9]+' "$dir/log" | tail -1 | awk '{print $2}')
  ft=$(grep -aoE 'ft: [0-9]+' "$dir/log" | tail -1 | awk '{print $2}')
  printf '%-14s %-7s %12s %8s %8s\n' "$name" "$result" "${execs:--}" "${cov:--}" "${ft:--}"
  if [ "$result" != ok ]; then
    failed=1
    echo "---- $name: $dir/log (last lines)"
    tail -n 60 "$dir/log"
  fi
done
exit "$failed"

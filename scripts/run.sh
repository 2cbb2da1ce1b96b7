#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it on the sample resources.
# The program works in run/ (created on first use from resources/); extra arguments are passed
# on as NAME VALUE parameter overrides, e.g. `scripts/run.sh DisableGUI 1`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DDRAVIN_BUILD_TESTS=OFF
cmake --build "$top/build-release" -j"$(nproc)"
mkdir -p "$top/run/resources"
# Bring in sample files the run directory does not have yet; never overwrite the operator's.
cp -rn "$top/resources/." "$top/run/resources/"
# The translation the program loads with `Language ru`.
mkdir -p "$top/run/translations"
cp "$top/build-release/tervane_app_ru.qm" "$top/run/translations/"
cd "$top/run"
exe="$top/build-release/app/dravin-station"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)."
  exec xvfb-run -a "$exe" "$@"
fi
exec "$exe" "$@"

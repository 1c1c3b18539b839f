#!/usr/bin/env bash
# Builds Vantrel and starts its window. Usage: bash scripts/run.sh
# Without a display it says so and runs vantrel-batch on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target vantrel vantrel-batch
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open; use build/bin/vantrel-batch INPUT OUTPUT instead."
  echo "vantrel-batch on examples/three-populations.txt:"
  report=$(mktemp -d)/report.txt
  build/bin/vantrel-batch examples/three-populations.txt "$report"
  cat "$report"
  exit 0
fi
exec build/bin/vantrel

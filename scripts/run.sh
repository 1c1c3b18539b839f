#!/usr/bin/env bash
# Builds Vantrel and starts it. Usage: bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
  -DVANTREL_BUILD_BENCHMARKS=OFF
cmake --build build
report=$(mktemp -d)/report.txt
build/bin/vantrel-batch examples/three-populations.txt "$report"
cat "$report"

#!/usr/bin/env bash
# Draws the figures shown in the README from examples/fifty-populations.txt
# (a generated table: 50 populations, 60 haplotypes, n = 20; made with
# `vantrel-gentable 50 60 20 20 150 7`): a PNG of each kind and one SVG of
# all three, in docs/figures/. Then opens the SVG in headless Chromium and
# checks that the render is not blank (scripts/render-figure.sh).
# Usage: bash scripts/figures.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bash scripts/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target vantrel-batch
mkdir -p docs/figures
report=$(mktemp)
trap 'rm -f "$report"' EXIT
for kind in curves contributions diversity; do
  "$build/bin/vantrel-batch" --quiet --plot "docs/figures/$kind.png" --plot-kind "$kind" \
    examples/fifty-populations.txt "$report"
done
"$build/bin/vantrel-batch" --quiet --plot docs/figures/all.svg --plot docs/figures/all.pdf \
  examples/fifty-populations.txt "$report"
bash scripts/render-figure.sh "$build/bin/vantrel-batch" docs/figures/all.svg
ls -l docs/figures

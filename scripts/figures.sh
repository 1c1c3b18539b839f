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
cmake --build "$build" --target vantrel-plot
mkdir -p docs/figures
for kind in curves contributions diversity; do
  "$build/bin/vantrel-plot" examples/fifty-populations.txt "docs/figures/$kind.png" --kind "$kind"
done
"$build/bin/vantrel-plot" examples/fifty-populations.txt docs/figures/all.svg
"$build/bin/vantrel-plot" examples/fifty-populations.txt docs/figures/all.pdf
bash scripts/render-figure.sh "$build/bin/vantrel-plot" docs/figures/all.svg
ls -l docs/figures

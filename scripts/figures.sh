#!/usr/bin/env bash
# Draws the gallery of figures shown in the README, in docs/figures/:
# - from examples/fifty-populations.txt (a generated table: 50 populations,
#   60 haplotypes, n = 20; made with `vantrel-gentable 50 60 20 20 150 7`):
#   a PNG of each kind, one column wide, and one SVG and one PDF of all three;
# - from examples/eight-populations.csv (8 named sites, 30 species; made from
#   `vantrel-gentable 8 30 20 15 60 5` with names given to the sites), at
#   n = 25 individuals, which two sites do not reach: the curves and the
#   diversity as PNGs and all three as an SVG, two columns (180 mm) wide.
# Then opens both SVGs in headless Chromium, which must render them and
# find their text selectable (scripts/render-figure.sh).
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
batch=$build/bin/vantrel-batch
for kind in curves contributions diversity; do
  "$batch" --quiet --plot "docs/figures/$kind.png" --plot-kind "$kind" \
    examples/fifty-populations.txt "$report"
done
"$batch" --quiet --plot docs/figures/all.svg --plot docs/figures/all.pdf \
  examples/fifty-populations.txt "$report"
eight=(--n 25 --units individuals --allele-noun species --plot-width 180)
for kind in curves diversity; do
  "$batch" --quiet "${eight[@]}" --plot "docs/figures/eight-$kind.png" --plot-kind "$kind" \
    examples/eight-populations.csv "$report" 2>/dev/null
done
"$batch" --quiet "${eight[@]}" --plot docs/figures/eight-all.svg \
  examples/eight-populations.csv "$report" 2>/dev/null
for svg in docs/figures/all.svg docs/figures/eight-all.svg; do
  bash scripts/render-figure.sh "$batch" "$svg"
done
ls -l docs/figures

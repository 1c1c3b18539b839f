#!/usr/bin/env bash
# Builds the benchmark tools and prints, on generated tables:
#   1. wall time and peak memory of vantrel-batch (fast engine) per shape S, M, L, XL;
#   2. the literal and the fast engine side by side in one process on a shape
#      (default L), with the check that both reports are byte for byte the same;
#   3. how the fast engine's time grows with populations, alleles and n
#      (exponents fitted on a log-log scale).
# Usage: bash bench/run.sh [--shapes "S M L XL"] [--compare L] [--no-scaling] [BUILD_DIR]
# (BUILD_DIR defaults to build-bench; it is configured with the benchmarks on.)
# Run it with nice on a shared machine; absolute times depend on the load,
# ratios measured side by side much less.
set -euo pipefail
cd "$(dirname "$0")/.."
shapes="S M L XL" compare=L scaling=1 build=build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --shapes) shapes=$2; shift 2;;
    --compare) compare=$2; shift 2;;
    --no-scaling) scaling=0; shift;;
    *) build=$1; shift;;
  esac
done
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DVANTREL_BUILD_BENCHMARKS=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" -j2 --target vantrel-batch vantrel-gentable vantrel-compare vantrel-bench >/dev/null
exec python3 bench/measure.py --bin "$build/bin" --shapes "$shapes" --compare "$compare" --scaling "$scaling"

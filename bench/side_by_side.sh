#!/usr/bin/env bash
# The old main (commit 2a3c44f by default) against this tree, side by side:
# builds the old vantrel-batch in a worktree of its own, this tree's
# vantrel-batch and vantrel-gentable, and runs bench/side_by_side.py
# (alternating runs, best of k, ratios, peak memory, growth exponents).
# Needs /usr/bin/time (Debian/Ubuntu: apt-get install time); it is not part
# of the test command, so scripts/install-deps.sh does not install it.
# Usage: bash bench/side_by_side.sh [--old-commit C] [--build DIR] [options of side_by_side.py]
#   e.g. bash bench/side_by_side.sh --runs 3 --old-runs 1 --shapes "L XL 5000x5000 10000x1000"
# Run it with nice on a shared machine and read the load it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
old_commit=2a3c44f build=build-bench
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --old-commit) old_commit=$2; shift 2;;
    --build) build=$2; shift 2;;
    *) args+=("$1"); shift;;
  esac
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
old_tree=${OLD_TREE:-/tmp/vantrel-old-$old_commit}
if [ ! -d "$old_tree" ]; then
  git worktree add --detach "$old_tree" "$old_commit" >/dev/null
fi
if [ ! -f "$old_tree/build/CMakeCache.txt" ]; then
  cmake -S "$old_tree" -B "$old_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVANTREL_BUILD_WINDOW=OFF -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$old_tree/build" --target vantrel-batch >/dev/null
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DVANTREL_BUILD_BENCHMARKS=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target vantrel-batch vantrel-gentable >/dev/null
exec python3 bench/side_by_side.py --old "$old_tree/build/bin/vantrel-batch" \
  --new "$build/bin/vantrel-batch" --gentable "$build/bin/vantrel-gentable" "${args[@]}"

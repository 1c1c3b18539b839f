#!/usr/bin/env bash
# The old main (commit 2a3c44f by default) against this tree, side by side:
# builds the old vantrel-batch in a worktree of its own, this tree's
# vantrel-batch and vantrel-gentable, and runs bench/side_by_side.py
# (alternating runs, best of k, ratios, peak memory, growth exponents).
# Needs /usr/bin/time (Debian/Ubuntu: apt-get install time); it is not part
# of the test command, so scripts/install-deps.sh does not install it.
# Usage: bash bench/side_by_side.sh [--old-commit C] [--also-commit C ...] [--build DIR] [options of side_by_side.py]
#   e.g. bash bench/side_by_side.sh --runs 3 --old-runs 1 --shapes "L XL 5000x5000 10000x1000"
# --also-commit builds another commit the same way and runs it in the same
# alternation (side_by_side.py --also). OLD_TREE (the old commit's tree)
# and ALSO_TREES (the others', in order, space-separated) name trees built
# already, instead of worktrees under /tmp.
# Run it with nice on a shared machine and read the load it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
old_commit=2a3c44f build=build-bench
args=() also_commits=()
while [ $# -gt 0 ]; do
  case $1 in
    --old-commit) old_commit=$2; shift 2;;
    --also-commit) also_commits+=("$2"); shift 2;;
    --build) build=$2; shift 2;;
    *) args+=("$1"); shift;;
  esac
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
# The vantrel-batch of a commit, built in a tree of its own.
build_commit() {
  local commit=$1 tree=$2
  if [ ! -d "$tree" ]; then
    git worktree add --detach "$tree" "$commit" >/dev/null
  fi
  if [ ! -f "$tree/build/CMakeCache.txt" ]; then
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVANTREL_BUILD_WINDOW=OFF -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build "$tree/build" --target vantrel-batch >/dev/null
}
old_tree=${OLD_TREE:-/tmp/vantrel-old-$old_commit}
build_commit "$old_commit" "$old_tree"
read -r -a also_trees <<< "${ALSO_TREES:-}"
for i in "${!also_commits[@]}"; do
  tree=${also_trees[$i]:-/tmp/vantrel-old-${also_commits[$i]}}
  build_commit "${also_commits[$i]}" "$tree"
  args+=(--also "main ${also_commits[$i]}=$tree/build/bin/vantrel-batch")
done
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DVANTREL_BUILD_BENCHMARKS=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target vantrel-batch vantrel-gentable >/dev/null
exec python3 bench/side_by_side.py --old "$old_tree/build/bin/vantrel-batch" \
  --new "$build/bin/vantrel-batch" --gentable "$build/bin/vantrel-gentable" "${args[@]}"

#!/usr/bin/env bash
# Plants one fault at a time in analysis/RunningSumReplay.cpp (ties ignored,
# crossings off by one, p not skipped), rebuilds the two tests that compare
# fast and literal sums, runs them, and restores the file. Every fault must
# make both fail. Usage: bash tests/plant_replay_faults.sh [BUILD_DIR]
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
f=analysis/RunningSumReplay.cpp
saved=$(mktemp)
cp $f "$saved"
trap 'cp "$saved" $f; rm -f "$saved"' EXIT
plant() {
  name=$1; shift
  cp "$saved" $f
  python3 -c "
import sys
s=open('$f').read(); old=sys.argv[1]; new=sys.argv[2]
assert s.count(old)==1, old
open('$f','w').write(s.replace(old,new))" "$@"
  nice cmake --build $build --target test_running_sum_replay test_fast_paths >/dev/null 2>&1 || echo "$name: build failed"
  r1=$($build/bin/test_running_sum_replay 2>&1 | grep -E "^\[  FAILED  \] Run.*\(|PASSED" | sed 's/ (.*//; s/.*\] //' | tr '\n' ' ')
  r2=$($build/bin/test_fast_paths 2>&1 | grep -E "^\[  FAILED  \] Fast.*\(|PASSED" | sed 's/ (.*//; s/.*\] //' | tr '\n' ' ')
  echo "== $name"; echo "   replay test: $r1"; echo "   fast paths:  $r2"
}
plant "ties ignored (odd lane given the even lane's increment)" \
  "      const bool merge = ((k[0] ^ k[1]) & 1) != 0;" \
  "      k[1] = k[0]; increments_[1][c] = k[0];
      const bool merge = ((k[0] ^ k[1]) & 1) != 0;"
plant "crossing off by one (a stretch ending exactly at 2^(e+1) taken as inside)" \
  "if (whole < headroom) {" "if (whole <= headroom) {"
plant "crossing off by one (the literal step one column late)" \
  "const int32_t c = low;" "const int32_t c = low < b ? low + 1 : low;"
plant "p not skipped (column p added to p's own sum)" \
  "replayer.Advance(sum, p + 1, n);" "replayer.Advance(sum, p, n);"
plant "p not skipped (row p added to p's own sum)" \
  "      if (p == q) continue;
      double& sum = state[p - p0];" "      double& sum = state[p - p0];"
cp "$saved" $f
nice cmake --build $build --target test_running_sum_replay test_fast_paths >/dev/null 2>&1
echo "== restored"; $build/bin/test_running_sum_replay 2>&1 | grep -E "PASSED|FAILED|ties:"; $build/bin/test_fast_paths 2>&1 | grep -E "PASSED|FAILED"


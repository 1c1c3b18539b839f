#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs both side by side, each
# for DURATION seconds, at the lowest priority and one job each. The working
# corpora and any finding go to fuzz-out/<harness>/; the seed corpus in
# fuzz/corpus is only read.
#   bash fuzz/run.sh DURATION     fuzz for DURATION seconds
#   bash fuzz/run.sh --smoke      run each harness once over the seed corpus
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: fuzz/run.sh DURATION|--smoke" >&2; exit 1; }
bash scripts/install-deps.sh --fuzz
clang=${CLANG:-clang++-14}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang" \
  -DVANTREL_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_WINDOW=OFF \
  -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j2 --target fuzz_input fuzz_run
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
options=(-dict=fuzz/input.dict -max_len=8192 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1)

if [ "$1" = --smoke ]; then
  for harness in fuzz_input fuzz_run; do
    build-fuzz/bin/$harness "${options[@]}" -runs=0 fuzz/corpus
  done
  exit 0
fi

duration=$1
pids=()
for harness in fuzz_input fuzz_run; do
  out=fuzz-out/$harness
  mkdir -p "$out/corpus" "$out/artifacts"
  nice -n 19 build-fuzz/bin/$harness "${options[@]}" -max_total_time="$duration" \
    -artifact_prefix="$out/artifacts/" "$out/corpus" fuzz/corpus >"$out/log.txt" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for harness in fuzz_input fuzz_run; do
  echo "== $harness: $(grep -c . fuzz-out/$harness/log.txt) log lines, findings:"
  ls fuzz-out/$harness/artifacts
done
exit $status

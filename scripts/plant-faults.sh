#!/usr/bin/env bash
# Planted faults: does the test suite notice a real mistake in each layer?
#
# Each row of the table below names a file, a piece of one of its lines (the
# pattern, which must occur exactly once in that file), what replaces it, and
# what the fault means. The script copies the tree to a scratch folder, builds
# it there once, and then, one fault at a time: plants the fault, builds
# (incrementally, in one reused build folder), runs the whole suite with ctest,
# and puts the file back. A fault counts as caught only when a test of the
# project fails; the reference set (../shared/conformance) is not consulted
# unless --conformance is given, and then only for a fault the tests miss, as
# information.
#
# It prints one line per fault: "caught <id> by <tests>", "MISSED <id>",
# "equivalent <id>" (missed, but the row says why the change alters nothing) or
# "BROKEN <id>" (the pattern does not occur exactly once, or the fault does not
# build: the row needs updating, it is never passed silently); then the time
# taken and last "N passed, N failed" (passed: caught or equivalent). The exit
# status is 0 when every fault passed.
#
# Usage: bash scripts/plant-faults.sh [--only ID[,ID...]] [--check] [--list] [--conformance]
#   --check        only check that every pattern occurs exactly once (no build)
#   --list         print the table's ids and meanings
#   --only         run these faults only
#   --conformance  for a missed fault, also run the reference set on it
# Environment: VANTREL_FAULTS_DIR, the scratch folder (default
# ${TMPDIR:-/tmp}/vantrel-planted-faults; kept between runs so that builds are
# incremental). It takes minutes per fault on two cores; it is not part of CI.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${VANTREL_FAULTS_DIR:-${TMPDIR:-/tmp}/vantrel-planted-faults}

# The table. Fields: id, file, find (the pattern), put (its replacement),
# means (what the fault is), and optionally equivalent (why a fault that no
# test can catch changes nothing). Leading blanks of a value are dropped.
fault_table() {
  cat <<'TABLE'
id:     hs-from-unrounded-hk
file:   analysis/GeneDiversity.cpp
find:   data.hS = Store(Extended{data.Hk[p]} / n + data.hS);
put:    data.hS = Store(Divide(size, size - 1) * (1 - Extended{data.SumP2[p]}) / n + data.hS);
means:  hS summed from the unrounded (extended) Hk instead of the stored double

id:     exponent-by-strtod
file:   input/InputFile.cpp
find:   if (i != token.size()) Malformed(token, "a number");
put:    if (i != token.size()) Malformed(token, "a number"); if (token.find_first_of("eE") != std::string_view::npos && std::isfinite(std::strtod(std::string(token).c_str(), nullptr))) return std::strtod(std::string(token).c_str(), nullptr);
means:  a count with an exponent read with strtod (one rounding) instead of the digits scaled in extended precision

id:     bad-alloc-not-out-of-memory
file:   run/Outcomes.cpp
find:   if (dynamic_cast<const std::bad_alloc*>(&failure)) return RunOutcome::OutOfMemory;
put:    if (dynamic_cast<const std::bad_alloc*>(&failure)) return RunOutcome::OtherFailure;
means:  std::bad_alloc no longer classed as out of memory (exit 10 instead of 8)

id:     highest-failed-block-raised
file:   analysis/Parallel.h
find:   for (const std::exception_ptr& failure : failures) {
put:    for (const std::exception_ptr& failure : std::vector<std::exception_ptr>(failures.rbegin(), failures.rend())) {
means:  the failure of the highest failed block raised instead of the lowest

id:     value-across-block-not-joined
file:   input/InputFile.cpp
find:   if (end < size_ || end - start == limit || ended_) {
put:    if (true) {
means:  a value that runs across the 1 MiB read block cut in two instead of joined

id:     whole-number-rounding
file:   base/Arithmetic.h
find:   const Extended rounded = rint(value);
put:    const Extended rounded = std::round(value);
means:  whole-number rounding sends halves away from zero instead of to the even neighbour

id:     literal-sum-reversed
file:   analysis/RarefactionWithout.cpp
find:   for (int32_t q = 1; q <= nbPop; ++q) {
put:    for (int32_t q = nbPop; q >= 1; --q) {
means:  the literal mean frequency without p sums the populations in descending order

id:     fast-sum-reversed
file:   analysis/OrderedSums.h
find:   const Extended term = terms[i];
put:    const Extended term = terms[count - 1 - i];
means:  the fast engine's ordered sums add their terms in reverse order

id:     product-one-step-too-long
file:   analysis/FastRarefaction.cpp
find:   for (int32_t k = 1; k < n; ++k) {
put:    for (int32_t k = 1; k <= n; ++k) {
means:  the fast rarefaction product takes one factor too many

id:     field-second-rounding-to-even
file:   report/TextFields.cpp
find:   RoundDigits(digits, pointAt, pointAt + static_cast<std::size_t>(decimals), false);
put:    RoundDigits(digits, pointAt, pointAt + static_cast<std::size_t>(decimals), true);
means:  the report field's second rounding (to its decimals) sends halves to even instead of up

id:     population-field-cut-past-99
file:   report/Report.cpp
find:   Append(line, " ", IntegerField(p, 2), "  ",
put:    Append(line, " ", IntegerField(p, 2).substr(0, 2), "  ",
means:  the population number cut to its field width of 2 past 99 populations

id:     end-of-text-window
file:   report/Journal.h
find:   constexpr std::int64_t kEndOfTextWindow = 128;
put:    constexpr std::int64_t kEndOfTextWindow = 129;
means:  the end-of-text mark searched among the last 129 bytes instead of 128

id:     last-end-of-text-mark
file:   report/AppendFile.cpp
find:   tail.find(kEndOfText, static_cast<std::size_t>(windowStart - tailStart));
put:    tail.rfind(kEndOfText);
means:  the report starts at the last end-of-text mark of the window instead of the first

id:     no-restore-on-failed-write
file:   report/AppendFile.cpp
find:   if (!Restore(held.Get(), journal)) return errno;
put:    if (held.Get() < 0) return errno;
means:  a failed or stopped append no longer puts back the tail it overwrote

id:     lf-not-a-line-end
file:   input/InputFile.cpp
find:   if (byte == '\n') return rest;
put:    if (byte == '\n') continue;
means:  a line feed alone no longer ends a skipped line

id:     hexadecimal-header-upper-x
file:   input/InputFile.cpp
find:   if (token[0] == '$' || token[0] == 'x' || token[0] == 'X') {
put:    if (token[0] == '$' || token[0] == 'x') {
means:  a header value written "X1F" is no longer hexadecimal

id:     memory-guard-in-pages
file:   base/MemoryGuard.cpp
find:   static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
put:    static_cast<double>(sysconf(_SC_PHYS_PAGES));
means:  the memory guard counts the machine's memory in pages instead of bytes (refuses ordinary tables)

id:     zero-sum-sign-lost
file:   analysis/FastMeanFrequency.cpp
find:   [](double value) { return value == 0 && std::signbit(value); })) {
put:    [](double value) { return value != value; })) {
means:  the fast mean frequency without p no longer redoes a sum that ends at -0 (the literal sum ends at +0)

id:     table-export-crs-column
file:   analysis/Statistics.cpp
find:   VANTREL_PER_POPULATION(Crs),
put:    PopulationStatistic{"Crs", [](const Results& r, int32_t p) { return r.Crd[p]; }},
means:  the exported population statistic Crs (table files, intervals) carries Crd

id:     jackknife-se-factor
file:   analysis/Jackknife.cpp
find:   statistic.se = Store(SquareRoot((populations - 1) / populations * squares));
put:    statistic.se = Store(SquareRoot(squares / populations));
means:  the jackknife standard error without its factor (n - 1): the plain spread of the leave-one-out values

id:     bootstrap-same-draws-each-replicate
file:   analysis/Bootstrap.cpp
find:   static_cast<uint32_t>(replicate)};
put:    static_cast<uint32_t>(replicate * 0)};
means:  every bootstrap replicate seeded alike, so all replicates draw the same genes
TABLE
}
# Not planted, on purpose: a memory guard that counts too much memory (pages
# times kilobytes, say) lets the tests' huge headers allocate hundreds of
# gigabytes on a shared machine; the guard's unit is planted in the safe
# direction above.

ids=() files=() finds=() puts=() means=() equivalents=()
load_table() {
  local line key value
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    key=${line%%:*}
    value=${line#*:}
    value=${value#"${value%%[! ]*}"}
    case $key in
      id) ids+=("$value"); files+=(""); finds+=(""); puts+=(""); means+=(""); equivalents+=("") ;;
      file) files[${#ids[@]}-1]=$value ;;
      find) finds[${#ids[@]}-1]=$value ;;
      put) puts[${#ids[@]}-1]=$value ;;
      means) means[${#ids[@]}-1]=$value ;;
      equivalent) equivalents[${#ids[@]}-1]=$value ;;
      *) echo "plant-faults: unknown field '$key' in the table" >&2; exit 2 ;;
    esac
  done < <(fault_table)
}

# How often the pattern occurs in a file (0 when the file is missing).
occurrences() {
  python3 - "$1" "$2" <<'PY'
import sys
try:
    print(open(sys.argv[1], encoding="utf-8").read().count(sys.argv[2]))
except FileNotFoundError:
    print(0)
PY
}

# Replaces the single occurrence of the pattern in a file.
plant() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, find, put = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
assert text.count(find) == 1
open(path, "w", encoding="utf-8").write(text.replace(find, put))
PY
}

only="" check_only=0 list_only=0 conformance=0
while [ $# -gt 0 ]; do
  case $1 in
    --only) only=",$2,"; shift ;;
    --check) check_only=1 ;;
    --list) list_only=1 ;;
    --conformance) conformance=1 ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "plant-faults: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
load_table
selected=()
for i in "${!ids[@]}"; do
  [ -z "$only" ] || [[ $only == *",${ids[i]},"* ]] && selected+=("$i")
done
if [ $list_only = 1 ]; then
  for i in "${selected[@]}"; do printf '%-32s %-30s %s\n' "${ids[i]}" "${files[i]}" "${means[i]}"; done
  exit 0
fi

passed=0 failed=0
if [ $check_only = 1 ]; then
  for i in "${selected[@]}"; do
    count=$(occurrences "$root/${files[i]}" "${finds[i]}")
    if [ "$count" = 1 ]; then
      echo "ok ${ids[i]}"; passed=$((passed + 1))
    else
      echo "BROKEN ${ids[i]}: the pattern occurs $count times in ${files[i]}"; failed=$((failed + 1))
    fi
  done
  echo "$passed passed, $failed failed"
  [ $failed -eq 0 ]
  exit
fi

started=$(date +%s)
bash "$root/scripts/install-deps.sh" || exit 2
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
src=$scratch/src build=$scratch/build logs=$scratch/logs
mkdir -p "$src" "$build" "$logs"

# The scratch copy: the tree as it is now (tracked and untracked files, not
# the ignored ones). Files that did not change keep their time stamps, so that
# the build stays incremental from one run to the next.
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
  while IFS= read -r -d '' path; do
    [ -f "$root/$path" ] || continue
    if ! cmp -s "$root/$path" "$src/$path"; then
      mkdir -p "$(dirname "$src/$path")"
      cp "$root/$path" "$src/$path"
    fi
  done

build_tree() { nice cmake --build "$build" >"$1" 2>&1; }
# Runs the suite; prints the names of the tests that failed, one a line.
run_suite() {
  nice ctest --test-dir "$build" -j2 --timeout 300 >"$1" 2>&1
  sed -n '/The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' | sed 's/  # GetParam() = .*//'
}

nice cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_BENCHMARKS=OFF \
  >"$logs/configure.log" 2>&1 || { echo "plant-faults: configure failed, see $logs/configure.log"; exit 2; }
if ! build_tree "$logs/build-pristine.log"; then
  echo "plant-faults: the tree does not build, see $logs/build-pristine.log"; exit 2
fi
if [ -n "$(run_suite "$logs/ctest-pristine.log")" ] || ! grep -q "100% tests passed" "$logs/ctest-pristine.log"; then
  echo "plant-faults: the suite fails without any fault, see $logs/ctest-pristine.log"; exit 2
fi

for i in "${selected[@]}"; do
  id=${ids[i]} file=${files[i]}
  count=$(occurrences "$src/$file" "${finds[i]}")
  if [ "$count" != 1 ]; then
    echo "BROKEN $id: the pattern occurs $count times in $file"; failed=$((failed + 1)); continue
  fi
  cp "$src/$file" "$scratch/pristine"
  plant "$src/$file" "${finds[i]}" "${puts[i]}"
  fault_started=$(date +%s)
  if ! build_tree "$logs/build-$id.log"; then
    line="BROKEN $id: the fault does not build (see $logs/build-$id.log)"; failed=$((failed + 1))
  else
    mapfile -t failing < <(run_suite "$logs/ctest-$id.log")
    seconds=$(($(date +%s) - fault_started))
    if [ ${#failing[@]} -gt 0 ]; then
      shown=$(printf '%s, ' "${failing[@]:0:3}"); shown=${shown%, }
      [ ${#failing[@]} -gt 3 ] && shown="$shown and $((${#failing[@]} - 3)) more"
      line="caught $id by $shown (${seconds}s)"; passed=$((passed + 1))
    elif ! grep -q "100% tests passed" "$logs/ctest-$id.log"; then
      line="BROKEN $id: ctest did not complete (see $logs/ctest-$id.log)"; failed=$((failed + 1))
    elif [ -n "${equivalents[i]}" ]; then
      line="equivalent $id: ${equivalents[i]}"; passed=$((passed + 1))
    else
      line="MISSED $id: ${means[i]} ($file)"; failed=$((failed + 1))
      checker=$root/../shared/conformance/check.sh
      if [ $conformance = 1 ] && [ -f "$checker" ]; then
        line="$line; reference set: $(bash "$checker" "$build/bin/vantrel-batch" 2>&1 | tail -n 1)"
      fi
    fi
  fi
  echo "$line"
  cp "$scratch/pristine" "$src/$file"
done

elapsed=$(($(date +%s) - started))
echo "time: $((elapsed / 60)) min $((elapsed % 60)) s for ${#selected[@]} faults"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]

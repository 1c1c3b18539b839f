#!/usr/bin/env bash
# Runs every reference input through two vantrel-batch builds and compares
# what they write, byte for byte: the exit status, the report, and the table
# and curve files (--table T.json --curve C.json) of every completing input;
# it also counts the numbers in those files that differ. The second build may
# run through a wrapper, e.g. --runner qemu-aarch64 for a cross build.
# Usage: bash scripts/compare-builds.sh [--runner CMD] REFERENCE_BATCH OTHER_BATCH [INPUTS_DIR]
# (INPUTS_DIR defaults to ../shared/conformance/inputs beside the checkout.)
# Prints one line per difference, then the totals; exit status 1 on any difference.
set -euo pipefail
runner=()
if [ "${1:-}" = --runner ]; then
  read -r -a runner <<<"$2"
  shift 2
fi
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: compare-builds.sh [--runner CMD] REFERENCE_BATCH OTHER_BATCH [INPUTS_DIR]" >&2; exit 2; }
reference=$(realpath "$1") other=$(realpath "$2")
inputs=$(realpath "${3:-$(cd "$(dirname "$0")/.." && pwd)/../shared/conformance/inputs}")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

# One run of a build (the command from $3 on) on input $2, into folder $1,
# from within it: both builds get the same arguments, which the files record.
run() {
  local folder=$work/$1 status=0
  mkdir -p "$folder"
  (cd "$folder" && "${@:3}" "$2" report.txt --table table.json --curve curve.json >/dev/null 2>&1) || status=$?
  echo "$status" > "$folder/status"
}

for input in "$inputs"/*.txt; do
  name=$(basename "$input" .txt)
  run "$name/reference" "$input" "$reference" &
  run "$name/other" "$input" "${runner[@]}" "$other" &
  wait
done
python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
names = sorted(os.listdir(work))
differences = completing = 0
numbers = {"table": [0, 0, 0], "curve": [0, 0, 0]}  # numbers, differing numbers, differing files

def leaves(value):
    if isinstance(value, dict):
        for key in value:
            yield from leaves(value[key])
    elif isinstance(value, list):
        for item in value:
            yield from leaves(item)
    elif isinstance(value, (int, float)) and not isinstance(value, bool):
        yield value

def read(path):
    return open(path, "rb").read() if os.path.exists(path) else None

for name in names:
    ref, oth = os.path.join(work, name, "reference"), os.path.join(work, name, "other")
    status = read(os.path.join(ref, "status")).strip(), read(os.path.join(oth, "status")).strip()
    if status[0] != status[1]:
        print(f"{name}: exit status {status[0].decode()} against {status[1].decode()}")
        differences += 1
        continue
    if status[0] == b"0":
        completing += 1
    for file in ("report.txt", "table.json", "curve.json"):
        a, b = read(os.path.join(ref, file)), read(os.path.join(oth, file))
        if a != b:
            print(f"{name}: {file} differs")
            differences += 1
        kind = file.split(".")[0]
        if kind in numbers and a is not None and b is not None:
            x, y = list(leaves(json.loads(a))), list(leaves(json.loads(b)))
            numbers[kind][0] += len(x)
            differing = sum(1 for p, q in zip(x, y) if p != q) + abs(len(x) - len(y))
            numbers[kind][1] += differing
            numbers[kind][2] += differing > 0
print(f"{len(names)} inputs, {completing} completing in both; "
      f"table files: {numbers['table'][1]} of {numbers['table'][0]} numbers differ ({numbers['table'][2]} files); "
      f"curve files: {numbers['curve'][1]} of {numbers['curve'][0]} numbers differ ({numbers['curve'][2]} files); "
      f"{differences} differences")
sys.exit(1 if differences else 0)
PY

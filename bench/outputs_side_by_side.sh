#!/usr/bin/env bash
# Every output of a run, old against new, side by side: for each shape,
# bench/side_by_side.py once per set of outputs (the plain run, --table,
# --curve, --plot of every figure, --jackknife, the table, curve and
# figures together, and all of them), each output compared byte for byte.
# Prints one table row per shape and set, after a line naming them.
# Usage: bash bench/outputs_side_by_side.sh OLD_BATCH NEW_BATCH GENTABLE [SHAPES] [RUNS]
#   e.g. nice bash bench/outputs_side_by_side.sh /tmp/old/build/bin/vantrel-batch \
#          build-dev/bin/vantrel-batch build-dev/bin/vantrel-gentable "L BCI XL" 2
# RUNS (default 2) runs of each program; XL gets one.
set -uo pipefail  # a set whose outputs differ says DIFFERENT and the others still run
old=$1 new=$2 gentable=$3 shapes=${4:-"L BCI XL"} runs=${5:-2}
here=$(cd "$(dirname "$0")" && pwd)
for shape in $shapes; do
  shape_runs=$runs
  [ "$shape" = XL ] && shape_runs=1
  while IFS='|' read -r name options; do
    echo "=== $shape: $name"
    python3 "$here/side_by_side.py" --old "$old" --new "$new" --gentable "$gentable" --shapes "$shape" \
      --runs "$shape_runs" --folder /tmp/vantrel-outputs-side-by-side --options "$options" |
      grep -E "^\| $shape |load average"
  done <<'SETS'
plain|
--table|--table {out}.json
--curve|--curve {out}.curve.json
--plot all|--plot {out}.pdf
--jackknife|--table {out}.json --jackknife
table, curve, plot|--table {out}.json --curve {out}.curve.json --plot {out}.pdf
all together|--table {out}.json --jackknife --curve {out}.curve.json --plot {out}.pdf
SETS
done

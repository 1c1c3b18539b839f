#!/usr/bin/env bash
# Writes every output of vantrel-batch for each reference input into one
# folder, so that two builds' outputs can be compared byte for byte:
#   bash scripts/exports-snapshot.sh BATCH INPUTS_DIR OUT_DIR
# For each input: the report, the table files (JSON, TSV, CSV) with the
# jackknife and a bootstrap of 20 replicates, the curve files (JSON, TSV)
# and the figures as SVG; standard error and the exit status of each run.
# Compare two snapshots with: diff -r OLD NEW
set -u
batch=$1 inputs=$2 out=$3
mkdir -p "$out"
for input in "$inputs"/*.txt; do
  name=$(basename "$input" .txt)
  dir=$out/$name
  mkdir -p "$dir"
  (cd "$dir" &&
   "$batch" --quiet --table t.json --table t.tsv --table t.csv --jackknife --bootstrap 20 --seed 7 \
     "$input" report.txt > /dev/null 2> tables.err; echo "$?" > tables.status
   "$batch" --quiet --curve c.json "$input" report-curve.txt > /dev/null 2> curve-json.err
   echo "$?" > curve-json.status
   "$batch" --quiet --curve c.tsv --plot f.svg "$input" report-plot.txt > /dev/null 2> plot.err
   echo "$?" > plot.status) 
done

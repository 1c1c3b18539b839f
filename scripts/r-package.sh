#!/usr/bin/env bash
# Builds the R package's tarball from r/vantrel and the library's own sources
# (base/, analysis/, input/, report/, run/, copied in here, never committed
# twice) and runs R CMD check --no-manual on it; fails on any ERROR or
# WARNING. The package's tests compare its values with those of
# vantrel-batch (built here), on the tables the package ships and, when the
# reference inputs are beside the project (../shared/conformance), on every
# one of them that completes.
# Usage: bash scripts/r-package.sh     (tarball and check log in build-r/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
root=$(pwd)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_WINDOW=ON \
  -DVANTREL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j2 --target vantrel-batch >/dev/null
batch=$root/build/bin/vantrel-batch

out=$root/build-r
stage=$out/vantrel
rm -rf "$out"
mkdir -p "$out"
cp -r r/vantrel "$stage"

# The library's sources, in their folders, as the package's C++ sources.
layers=(base analysis input report run)
for layer in "${layers[@]}"; do
  mkdir -p "$stage/src/$layer"
  cp "$layer"/*.cpp "$layer"/*.h "$stage/src/$layer/"
done
version=$(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed "s/@PROJECT_VERSION@/$version/" base/Version.h.in > "$stage/src/base/Version.h"
sed -i "s/^Version: .*/Version: $version/" "$stage/DESCRIPTION"
{
  echo "# Written by scripts/r-package.sh: the library's sources; configure adds the"
  echo "# flags that its arithmetic needs."
  echo "CXX_STD = CXX20"
  echo "PKG_CPPFLAGS = -I."
  echo "PKG_CXXFLAGS = @VANTREL_CXXFLAGS@"
  echo "PKG_LIBS = -lcrypto"
  echo "OBJECTS = RFrontEnd.o \\"
  (cd "$stage/src" && for layer in "${layers[@]}"; do ls "$layer"/*.cpp; done) |
    sed 's/\.cpp$/.o \\/; s/^/  /; $ s/ \\$//'
} > "$stage/src/Makevars.in"

# The example tables, and what vantrel-batch makes of the tables the tests
# read, for the tests to compare with.
mkdir -p "$stage/inst/extdata" "$stage/tests/testthat/batch"
cp examples/three-populations.txt examples/fifty-populations.txt "$stage/inst/extdata/"
# A realistic table: vegan's Barro Colorado Island counts, 50 plots by 225
# species, as R's write.csv writes them.
Rscript -e 'data(BCI, package = "vegan"); write.csv(BCI, commandArgs(TRUE)[1])' \
  "$stage/tests/testthat/inputs/bci.csv"
# Run where the tests run, on the names they give, so that the messages
# name the same files; NAME.err holds what vantrel-batch said. The two
# realistic tables with the jackknife, the curve and both bootstraps too.
(
  cd "$stage/tests/testthat"
  for input in inputs/* ../../inst/extdata/*.txt; do
    name=$(basename "${input%.*}")
    "$batch" --quiet --table "batch/$name.json" "$input" "$out/report.txt" 2>"batch/$name.err" || true
  done
  for input in inputs/bci.csv ../../inst/extdata/fifty-populations.txt; do
    name=$(basename "${input%.*}")
    "$batch" --quiet --jackknife --table "batch/$name.jackknife.json" --curve "batch/$name.curve.json" \
      "$input" "$out/report.txt"
    "$batch" --quiet --bootstrap 40 --seed 3 --level 0.9 --table "batch/$name.bootstrap.json" \
      "$input" "$out/report.txt"
    "$batch" --quiet --bootstrap 40 --seed 3 --level 0.9 --resample estimated \
      --table "batch/$name.estimated.json" "$input" "$out/report.txt"
  done
)

export VANTREL_BATCH=$batch
conformance=$(cd .. && pwd)/shared/conformance
if [ -f "$conformance/outcomes.tsv" ]; then
  export VANTREL_CONFORMANCE=$conformance
else
  echo "r-package: no reference inputs at $conformance: the package's own tables only"
fi
# The package's C++ compiled through ccache when there is one.
if command -v ccache >/dev/null; then
  printf 'CXX20 = ccache %s\n' "$(R CMD config CXX20)" > "$out/Makevars.user"
  export R_MAKEVARS_USER=$out/Makevars.user
fi
export MAKEFLAGS=${MAKEFLAGS:--j2}
cd "$out"
R CMD build --no-build-vignettes vantrel
tarball=$(ls vantrel_*.tar.gz)
R CMD check --no-manual "$tarball" | tee check.log
if grep -Eq '^Status: .*(ERROR|WARNING)' check.log; then
  echo "r-package: R CMD check gives an ERROR or a WARNING (build-r/check.log)" >&2
  exit 1
fi
echo "r-package: $out/$tarball"

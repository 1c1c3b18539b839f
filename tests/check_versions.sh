#!/usr/bin/env bash
# The version lives in one place, project(vantrel VERSION ...) in
# CMakeLists.txt; the programs take it from there at build time. This checks
# the files that must repeat it: the top entry of debian/changelog, the
# version of CITATION.cff, the citation text in README.md and the newest
# release of the AppStream metadata, and, for each PROGRAM given, what
# PROGRAM --version prints.
# Usage: check_versions.sh SOURCE_DIR [PROGRAM...]
set -u
source_dir=$1
shift
version=$(sed -nE 's/^project\(vantrel VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "CMakeLists.txt gives no version"; exit 1; }
failures=0
check() {  # check WHAT FOUND
  if [ "$2" != "$version" ]; then
    echo "$1 gives version '$2', CMakeLists.txt $version"
    failures=$((failures + 1))
  fi
}
check debian/changelog "$(sed -nE '1s/^vantrel \(([^)]*)\).*/\1/p' "$source_dir/debian/changelog")"
check CITATION.cff "$(sed -nE 's/^version: "?([^"]*)"?$/\1/p' "$source_dir/CITATION.cff")"
check "the citation in README.md" "$(sed -nE 's/^> .*, version ([0-9.]+)\.$/\1/p' "$source_dir/README.md")"
check "the AppStream metadata" \
  "$(grep -m1 -oE '<release version="[^"]*"' "$source_dir/data/org.vantrel.Vantrel.metainfo.xml" | cut -d'"' -f2)"
for program in "$@"; do
  check "$(basename "$program") --version" "$("$program" --version | awk '{print $NF}')"
done
[ $failures -eq 0 ] && echo "every file gives version $version"
[ $failures -eq 0 ]

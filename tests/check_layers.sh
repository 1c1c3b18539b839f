#!/usr/bin/env bash
# The layer rules, checked on the sources: each folder includes only from
# the folders below it, and Qt appears only in the window's files. The build
# enforces the same rules through the include folders of each layer; this
# check also catches a relative include ("../report/Report.h") that the
# build cannot see. Prints each broken rule; exit status 1 when any.
set -u
cd "$(dirname "$0")/.."
status=0

# folder: the include prefixes it may use (its own folder included).
declare -A allowed=(
  [base]="base/"
  [analysis]="base/ analysis/"
  [input]="base/ input/"
  [report]="base/ report/ analysis/Results.h analysis/Statistics.h analysis/Jackknife.h analysis/Bootstrap.h analysis/Output.h"
  [figures]="base/ figures/ analysis/Results.h analysis/Output.h analysis/Bootstrap.h analysis/Statistics.h"
  [run]="base/ analysis/ input/ report/ run/"
  [app]="base/ analysis/ input/ report/ run/ figures/ app/"
)
window_files="app/UFPrincipale.h app/UFPrincipale.cpp app/WindowMain.cpp app/OpenedFiles.h app/OpenedFiles.cpp"

for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*.h.in; do
    [ -f "$file" ] || continue
    while IFS= read -r line; do
      included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
      ok=0
      case $included in */*) ;; *) ok=1 ;; esac  # a header of the same folder
      for prefix in ${allowed[$folder]}; do
        [[ $included == "$prefix"* ]] && ok=1
      done
      [[ $included == ../* ]] && ok=0
      # vantrel-batch stays free of the window.
      [[ $included == app/UFPrincipale.h && " $window_files " != *" $file "* ]] && ok=0
      # The window stays free of the figures (and of cairo).
      [[ $included == figures/* && " $window_files " == *" $file "* ]] && ok=0
      if [ $ok -eq 0 ]; then
        echo "$file includes \"$included\", which its layer may not use"
        status=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" &&
       [[ " $window_files " != *" $file "* ]]; then
      echo "$file includes a Qt header outside the window's files"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layer rules hold"
exit $status

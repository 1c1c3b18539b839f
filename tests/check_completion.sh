#!/usr/bin/env bash
# Checks the bash completion of vantrel-batch against the program's --help:
# it offers exactly the options that --help lists, exactly the words that
# --help gives for --plot-kind, --format and --names, and for each file option only the
# files whose extension it takes (and folders).
# Usage: check_completion.sh COMPLETION PROGRAM
set -u
export LC_ALL=C
completion=$1 program=$2
source "$completion"
help=$("$program" --help)
failures=0

fail() { echo "$*"; failures=$((failures + 1)); }

complete_words() {  # the sorted completions of the last word after the others
  COMP_WORDS=(vantrel-batch "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _vantrel_batch
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

listed=$(grep -oE '^ {2}--[a-z-]+' <<<"$help" | tr -d ' ' | sort)
[ -n "$listed" ] || fail "--help lists no options"
offered=$(complete_words --)
[ "$offered" = "$listed" ] || fail "options offered differ from --help:" \
  "$(diff <(echo "$listed") <(echo "$offered") | grep '^[<>]' | tr '\n' ' ')"

for option in --plot-kind --plot-curves-to --format --names; do
  words=$(grep -oE "^ {2}$option [a-z|]+" <<<"$help" | cut -d' ' -f4 | tr '|' '\n' | sort)
  [ -n "$words" ] || fail "--help gives no words for $option"
  [ "$(complete_words "$option" '')" = "$words" ] || fail "the words of $option differ from --help"
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/sub"
for extension in json tsv csv svg pdf png txt; do touch "$folder/a.$extension"; done
while read -r option expected; do
  got=$(complete_words "$option" "$folder/" | sed "s|^$folder/||" | paste -sd' ')
  [ "$got" = "$expected" ] || fail "$option completes to '$got' instead of '$expected'"
done <<'CASES'
--table a.csv a.json a.tsv sub 
--curve a.csv a.json a.tsv sub 
--plot a.pdf a.png a.svg sub 
--quiet a.csv a.json a.pdf a.png a.svg a.tsv a.txt sub 
CASES

[ "$(complete -p vantrel-batch)" = "complete -F _vantrel_batch vantrel-batch" ] ||
  fail "the completion is not registered for vantrel-batch"
[ $failures -eq 0 ] && echo "the completion of vantrel-batch follows its --help"
[ $failures -eq 0 ]

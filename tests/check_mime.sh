#!/usr/bin/env bash
# Checks the MIME type of the native format as the desktop sees it: the
# shared-mime-info database built from data/vantrel-mime.xml alone raises no
# complaint and maps *.vantrel to text/x-vantrel, a plain-text type, and the
# desktop entry of the window opens that type.
# Usage: check_mime.sh SOURCE_DIR
set -u
source_dir=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
database=$data/mime
mkdir -p "$database/packages"
cp "$source_dir/data/vantrel-mime.xml" "$database/packages/vantrel.xml"
failures=0
complaints=$(XDG_DATA_DIRS=$data update-mime-database "$database" 2>&1) || failures=1
[ -z "$complaints" ] || { echo "update-mime-database: $complaints"; failures=1; }
grep -qx '50:text/x-vantrel:\*\.vantrel' "$database/globs2" ||
  { echo "*.vantrel is not text/x-vantrel"; failures=1; }
grep -qx 'text/x-vantrel text/plain' "$database/subclasses" ||
  { echo "text/x-vantrel is not a kind of text/plain"; failures=1; }
grep -qx 'MimeType=text/x-vantrel;' "$source_dir/data/org.vantrel.Vantrel.desktop" ||
  { echo "the desktop entry does not open text/x-vantrel"; failures=1; }
[ $failures -eq 0 ] && echo "*.vantrel files are text/x-vantrel and open in the window"
[ $failures -eq 0 ]

#!/usr/bin/env bash
# Pictures of both windows for docs/window.md, made under Xvfb: the main
# window after an analysis of examples/eight-populations.csv and the results
# window it opened (its tables, then its figures), grabbed by the test
# program window_screenshots. Fails when a picture is blank (fewer than 16
# colours). Usage: bash scripts/window-screenshots.sh [FOLDER]  (default docs)
# Installs ImageMagick (for the check) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath -m "${1:-docs}")
bash scripts/install-deps.sh
if ! command -v identify >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends imagemagick
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_WINDOW=ON
cmake --build build -j2 --target window_screenshots
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/eight-populations.csv "$scratch/"
main="$folder/window-after-analysis.png" results="$folder/results-window.png"
# The input's name as a user's would be, shown in both windows.
(cd "$scratch" && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$OLDPWD/build/bin/window_screenshots" eight-populations.csv report.txt "$main" "$results")
status=0
for picture in "$main" "$results" "${results%.png}-figures.png"; do
  colours=$(identify -format %k "$picture")
  if [ "$colours" -lt 16 ]; then
    echo "$picture is blank: $colours colours" >&2
    status=1
  else
    echo "Saved $picture ($(identify -format '%wx%h' "$picture"), $colours colours)"
  fi
done
exit $status

#!/usr/bin/env bash
# Builds Vantrel, starts its window under Xvfb and saves a picture of the
# window. Usage: bash scripts/screenshot.sh [PICTURE]  (default docs/window.png)
# Needs ImageMagick's import and xwininfo, which it installs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
picture=$(realpath -m "${1:-docs/window.png}")
bash scripts/install-deps.sh
if ! command -v import >/dev/null || ! command -v xwininfo >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    imagemagick x11-utils
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target vantrel
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# Without a window manager the window has no frame: the picture shows its own area.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/bin/vantrel &
  program=$!
  for _ in $(seq 50); do
    window=$(xwininfo -name Vantrel 2>/dev/null | sed -n "s/.*Window id: \(0x[0-9a-f]*\).*/\1/p")
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "The window did not appear." >&2; kill "$program"; exit 1; }
  sleep 1  # the first paint
  import -window "$window" "$0"
  kill "$program"' "$picture"
echo "Saved $picture"

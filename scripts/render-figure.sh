#!/usr/bin/env bash
# Opens an SVG figure in a real browser: headless Chromium renders it to a
# PNG, and the render must not be blank: at least 0.5 % of its pixels dark
# (text, axes) and some in the blue of the bars. Then the text must be text:
# in a page holding the SVG, Chromium measures every <text> element as
# longer than nothing, and selecting the whole figure selects the words of
# its first and its last text. Takes a few seconds.
# Usage: bash scripts/render-figure.sh VANTREL_BATCH [SVG [RENDER.png]]
# Without SVG it first draws every figure of the three-by-three fixture.
set -euo pipefail
batch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
svg=${2:-$work/figure.svg}
render=${3:-$work/render.png}
if [ $# -lt 2 ]; then
  "$batch" --quiet --plot "$svg" "$(dirname "$0")/../tests/fixtures/three-by-three.txt" \
    "$work/report.txt"
fi
# The figure is 241 points (321 CSS pixels) wide; the window holds all of it.
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size=360,1300 \
  --screenshot="$render" "file://$(realpath "$svg")" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
python3 - "$render" <<'PYTHON'
# Reads an 8-bit RGB or RGBA PNG (the kinds Chromium writes) and counts its
# dark and its blue pixels.
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
position, idat = 8, b""
while position < len(data):
    length, kind = struct.unpack(">I4s", data[position:position + 8])
    body = data[position + 8:position + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    position += 12 + length
assert depth == 8 and colour in (2, 6), f"unexpected PNG kind {depth}/{colour}"
channels = 3 if colour == 2 else 4
stride = width * channels
raw = zlib.decompress(idat)
previous, dark, blue = bytearray(stride), 0, 0
for row in range(height):
    kind = raw[row * (stride + 1)]
    line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
    for i in range(stride):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        upleft = previous[i - channels] if i >= channels else 0
        if kind == 1: line[i] = (line[i] + left) & 255
        elif kind == 2: line[i] = (line[i] + up) & 255
        elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            estimate = left + up - upleft
            pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - upleft)
            nearest = left if pa <= pb and pa <= pc else up if pb <= pc else upleft
            line[i] = (line[i] + nearest) & 255
    for x in range(width):
        r, g, b = line[x * channels:x * channels + 3]
        dark += max(r, g, b) < 100
        blue += r < 60 and 90 < g < 140 and b > 150
    previous = line
share = dark / (width * height)
print(f"render {width}x{height}: {share:.1%} dark pixels, {blue} blue pixels")
if share < 0.005 or blue < 50:
    sys.exit("the render is blank or lacks the bars")
PYTHON
# The text as a reader of the page finds it: the SVG inline in a page whose
# script selects the whole figure and writes what it measured and selected
# into the page, which Chromium then prints.
python3 - "$svg" "$work/select.html" <<'PYTHON'
import sys
svg = open(sys.argv[1], encoding="utf-8").read()
page = ("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + svg[svg.index("<svg"):] +
        "<script>const texts = document.querySelectorAll('svg text');"
        "let measured = 0; texts.forEach(t => { if (t.getComputedTextLength() > 0) measured++; });"
        "const selection = getSelection(); selection.selectAllChildren(document.querySelector('svg'));"
        "document.body.setAttribute('data-texts', texts.length + ' ' + measured);"
        "document.body.setAttribute('data-selected', selection.toString().replace(/\\s+/g, ' '));"
        "</script></body></html>")
open(sys.argv[2], "w", encoding="utf-8").write(page)
PYTHON
chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/profile" \
  --dump-dom "file://$work/select.html" >"$work/dom.html" 2>"$work/log" ||
  { cat "$work/log" >&2; exit 1; }
python3 - "$svg" "$work/dom.html" <<'PYTHON'
import html, re, sys
import xml.etree.ElementTree as tree
# Each text without its <title> (the whole of a shortened name), which no
# selection holds.
texts = ["".join([t.text or ""] + [child.tail or "" for child in t])
         for t in tree.parse(sys.argv[1]).iter("{http://www.w3.org/2000/svg}text")]
dom = open(sys.argv[2], encoding="utf-8").read()
counted = re.search(r'data-texts="(\d+) (\d+)"', dom)
selected = html.unescape(re.search(r'data-selected="([^"]*)"', dom).group(1))
print(f"text: {len(texts)} <text> elements, Chromium measured {counted.group(2)} of {counted.group(1)}")
if not texts or counted.group(1) != str(len(texts)) or counted.group(2) != counted.group(1):
    sys.exit("the figure's text is not all text to the browser")
for text in (texts[0], texts[-1]):
    if " ".join(text.split()) not in selected:
        sys.exit(f"selecting the figure does not select {text!r}")
PYTHON

#!/usr/bin/env bash
# The 64-bit Windows build of vantrel-batch, checked under wine: installs the
# MinGW-w64 cross compiler (posix threads) and wine when missing,
# cross-builds vantrel-batch alone, statically and without figures
# (cmake/x86_64-w64-mingw32.cmake), into build-mingw, then, in a wine prefix
# of its own, runs the reference reports (check.sh), compares every report,
# table and curve file with those of the native build given
# (scripts/compare-builds.sh) and the bootstrap's on two threads, and checks
# the output files' promises under concurrent and killed runs
# (tests/check_file_promises.py). Prints those scripts' lines; exit status 1
# when any finds a difference or a failure.
# Usage: bash scripts/windows-check.sh NATIVE_BATCH
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: windows-check.sh NATIVE_BATCH" >&2; exit 2; }
native=$(realpath "$1")
cd "$(dirname "$0")/.."
conformance=$(realpath ../shared/conformance)

bash scripts/install-packages.sh g++-mingw-w64-x86-64-posix wine wine64

cmake -S . -B build-mingw -G Ninja -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DVANTREL_WARNINGS_AS_ERRORS=ON \
  -DVANTREL_BUILD_FIGURES=OFF -DVANTREL_BUILD_WINDOW=OFF -DVANTREL_BUILD_TESTS=OFF \
  -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-mingw -j2 --target vantrel-batch >/dev/null
cross=$(realpath build-mingw/bin/vantrel-batch.exe)

# wine64 runs the 64-bit program directly (Debian keeps it out of PATH).
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)

# A prefix of its own, made once; its server kept running meanwhile, so
# that each run starts at once; no display is needed for a console program.
work=$(mktemp -d)
# Names reach the program as UTF-8 from a UTF-8 locale. Wine's own errors
# stay on (a run that wine fails to start says why); its fixme notes go.
export WINEPREFIX=$work/prefix WINEDEBUG=fixme-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -p 2>/dev/null || true

# Runs a program under wine. Seldom (about one run in a few thousand here)
# wine ends a run with status 1 before the program has written a byte to
# either stream; the program itself never leaves status 1 without a message.
# Such a run is made once more, and counted in $work/repeated, so that the
# reference reports and the comparison are those of the program.
under_wine=$work/under-wine
cat > "$under_wine" <<SCRIPT
#!/bin/sh
out=\$(mktemp) err=\$(mktemp)
status=0
$(printf '%q' "$wine") "\$@" >"\$out" 2>"\$err" || status=\$?
if [ \$status -eq 1 ] && [ ! -s "\$out" ] && [ ! -s "\$err" ]; then
  echo "\$*" >> $(printf '%q' "$work/repeated")
  status=0
  $(printf '%q' "$wine") "\$@" >"\$out" 2>"\$err" || status=\$?
fi
cat "\$out"; cat "\$err" >&2
rm -f "\$out" "\$err"
exit \$status
SCRIPT
chmod +x "$under_wine"
# check.sh runs one command: a wrapper that runs the build under wine.
wrapper=$work/vantrel-batch
printf '#!/bin/sh\nexec %q %q "$@"\n' "$under_wine" "$cross" > "$wrapper"
chmod +x "$wrapper"

status=0
bash "$conformance/check.sh" "$wrapper" || status=1
bash scripts/compare-builds.sh --runner "$under_wine" "$native" "$cross" "$conformance/inputs" || status=1
# The bootstrap on worker threads: the same report and table file as the
# native build's. (Windows starts a thread with the x87 precision control at
# 53 bits, and each worker sets it to 64; wine starts threads at 64 bits
# already, so here this shows the threads' work, not that setting.)
example=$(realpath examples/fifty-populations.txt)
for build in native windows; do
  mkdir "$work/$build"
  runner=("$native")
  [ $build = windows ] && runner=("$wine" "$cross")
  (cd "$work/$build" && "${runner[@]}" --quiet --threads 2 --bootstrap 200 --interval bca "$example" \
    report.txt --table table.json)
done
if cmp -s "$work/native/table.json" "$work/windows/table.json" &&
   cmp -s "$work/native/report.txt" "$work/windows/report.txt"; then
  echo "bootstrap on 2 threads: the same report and table file"
else
  echo "bootstrap on 2 threads: the files differ"
  status=1
fi
python3 tests/check_file_promises.py --runner "$wine" "$cross" examples/fifty-populations.txt || status=1
# Without figures --plot is refused as a wrong argument, nothing written.
refused=0
"$wine" "$cross" --plot "$work/figure.svg" examples/three-populations.txt "$work/report.txt" \
  >/dev/null 2>"$work/message" || refused=$?
if [ "$refused" -ne 1 ] || [ -e "$work/report.txt" ] ||
   ! grep -qF -- "--plot: this vantrel-batch was built without figures" "$work/message"; then
  echo "the Windows build took --plot (exit status $refused)"
  status=1
else
  echo "Windows build: --plot refused"
fi
if [ -s "$work/repeated" ]; then
  echo "wine ended $(wc -l < "$work/repeated") run(s) silently with status 1 before the program wrote anything; each was run once more:"
  cat "$work/repeated"
fi
exit $status

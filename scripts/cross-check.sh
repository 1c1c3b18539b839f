#!/usr/bin/env bash
# The 64-bit ARM build of vantrel-batch, checked under qemu-aarch64: installs
# the cross compiler, qemu-user and libcrypto for arm64 when missing (the
# arm64 architecture added to dpkg for it), cross-builds vantrel-batch alone,
# linked statically and without figures (cmake/aarch64-linux-gnu.cmake), into
# build-aarch64, then runs the reference reports (check.sh) through qemu and
# compares every report, table and curve file with those of the native build
# given (scripts/compare-builds.sh). Prints those scripts' lines; exit status
# 1 when either finds a difference.
# Usage: bash scripts/cross-check.sh NATIVE_BATCH
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: cross-check.sh NATIVE_BATCH" >&2; exit 2; }
native=$(realpath "$1")
cd "$(dirname "$0")/.."
conformance=$(realpath ../shared/conformance)

# libcrypto for arm64 needs the arm64 architecture in dpkg.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture arm64; else sudo dpkg --add-architecture arm64; fi
fi
bash scripts/install-packages.sh g++-aarch64-linux-gnu qemu-user libssl-dev:arm64

cmake -S . -B build-aarch64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DVANTREL_WARNINGS_AS_ERRORS=ON \
  -DVANTREL_BUILD_FIGURES=OFF -DVANTREL_BUILD_WINDOW=OFF -DVANTREL_BUILD_TESTS=OFF \
  -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-aarch64 -j2 --target vantrel-batch >/dev/null
cross=$(realpath build-aarch64/bin/vantrel-batch)

# check.sh runs one command: a wrapper that runs the build under qemu.
wrapper=$(mktemp -d)/vantrel-batch
trap 'rm -rf "$(dirname "$wrapper")"' EXIT
printf '#!/bin/sh\nexec qemu-aarch64 %q "$@"\n' "$cross" > "$wrapper"
chmod +x "$wrapper"

status=0
bash "$conformance/check.sh" "$wrapper" || status=1
bash scripts/compare-builds.sh --runner qemu-aarch64 "$native" "$cross" "$conformance/inputs" || status=1
exit $status

#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Vantrel
# need, when any of them is missing. Needs root (or sudo) only when it installs.
# locales (the source of the German locale that test_text_fields builds),
# util-linux (setpriv, flock) and e2fsprogs (chattr) serve test_robustness.
# help2man and librsvg2-bin make the manual pages and the icons at build time;
# man-db, desktop-file-utils, appstream, shared-mime-info, python3-yaml and
# python3-jsonschema serve the tests of the installed files (data/).
# libssl-dev gives libcrypto's SHA-256, for the input's digest in the outputs.
# R with Rcpp, testthat, jsonlite and vegan build and test the R package
# (scripts/r-package.sh).
# With --fuzz it also installs clang and its libFuzzer runtime (fuzz/run.sh);
# with --cross, the aarch64 cross compiler (cmake/aarch64-linux-gnu.cmake) and
# qemu-aarch64 to run what it builds.
set -euo pipefail
packages=(build-essential cmake ninja-build qt6-base-dev libgtest-dev libgmock-dev
          libbenchmark-dev libgmp-dev pkg-config xvfb xauth fonts-liberation2 python3
          locales util-linux e2fsprogs
          libcairo2-dev libssl-dev fonts-dejavu-core libxml2-dev chromium poppler-utils
          help2man librsvg2-bin man-db desktop-file-utils appstream shared-mime-info
          python3-yaml python3-jsonschema
          r-base-dev r-cran-rcpp r-cran-testthat r-cran-jsonlite r-cran-vegan)
case "${1:-}" in
  --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  --cross) packages+=(g++-aarch64-linux-gnu qemu-user) ;;
esac
bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"

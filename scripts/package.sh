#!/usr/bin/env bash
# Builds the Debian packages vantrel and vantrel-batch (debian/, with
# dpkg-buildpackage), checks them with lintian, then installs them with apt in
# a fresh Debian 12 root made by debootstrap from the mirror that this
# machine's apt uses, and there runs vantrel-batch --version, an analysis of
# the example, man -w and the bash completion; then purges them (and what apt
# brought for them) and checks that no file is left behind.
# Usage: bash scripts/package.sh [OUT]   (needs root; OUT is build-pkg by default)
# The packages end in OUT; the root is made in OUT/root and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-pkg}")
root=$out/root

step() { printf '\n=== %s\n' "$*"; }

step "version"
bash tests/check_versions.sh .

step "tools"
bash scripts/install-deps.sh
bash scripts/install-packages.sh debhelper dpkg-dev fakeroot lintian debootstrap

step "build (dpkg-buildpackage -us -uc -b)"
rm -rf "$out"
mkdir -p "$out/src"
# The working tree as it is (committed or not), without build folders.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$out/src"
(cd "$out/src" && dpkg-buildpackage -us -uc -b -j2) > "$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; exit 1; }
grep -E '^dpkg-(buildpackage|deb)' "$out/build.log"
changes=$(ls "$out"/vantrel_*.changes)
debs=("$out"/vantrel_*.deb "$out"/vantrel-batch_*.deb)
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done

step "lintian"
lintian --info --display-info --pedantic "$changes" || { echo "lintian found errors"; exit 1; }
echo "lintian: no errors"

step "fresh Debian 12 root (debootstrap --variant=minbase bookworm)"
mirror=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
            2>/dev/null || true; } | grep -m1 -oE 'https?://[^ ]+/debian/?( |$)' | tr -d ' ')
echo "mirror: $mirror"
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf "$root"
}
trap cleanup EXIT
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$out/debootstrap.log" 2>&1 ||
  { tail -20 "$out/debootstrap.log"; exit 1; }
mount -t proc proc "$root/proc"
# No service starts in the root (the usual rule for a chroot).
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
              DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"; }
root_apt() { in_root apt-get -o Dpkg::Use-Pty=0 -y -qq --no-install-recommends "$@"; }
root_apt update
root_apt install man-db > /dev/null
# Every file of the root, but for the places that apt, dpkg and the caches
# keep their own records.
file_list() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
     -o -path ./run -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache \
     -o -path ./var/log \) -prune -o -print | sort)
}
file_list > "$out/files-before.txt"
in_root dpkg-query -W -f '${Package} ${Version}\n' > "$out/packages-before.txt"

step "install with apt: vantrel-batch alone, then vantrel"
mkdir "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
root_apt install "/tmp/debs/$(basename "${debs[1]}")" > "$out/install.log"
qt=$(in_root dpkg-query -W -f '${Package}\n' | grep -c '^libqt' || true)
echo "vantrel-batch installed alone: $qt Qt packages"
[ "$qt" -eq 0 ]
root_apt install "/tmp/debs/$(basename "${debs[0]}")" >> "$out/install.log"
in_root dpkg-query -W vantrel vantrel-batch
echo "Qt packages now: $(in_root dpkg-query -W -f '${Package}\n' | grep -c '^libqt')"

step "vantrel-batch --version; vantrel --version"
in_root vantrel-batch --version
in_root vantrel --version

step "an analysis of the example"
in_root vantrel-batch /usr/share/doc/vantrel-batch/examples/three-populations.txt /tmp/report.txt
in_root head -12 /tmp/report.txt

step "man -w"
in_root man -w vantrel-batch
in_root man -w vantrel

step "bash completion"
in_root bash -c '
  source /usr/share/bash-completion/completions/vantrel-batch
  complete -p vantrel-batch
  COMP_WORDS=(vantrel-batch --); COMP_CWORD=1; _vantrel_batch; echo "--: ${COMPREPLY[*]}"
  COMP_WORDS=(vantrel-batch --p); COMP_CWORD=1; _vantrel_batch; echo "--p: ${COMPREPLY[*]}"
  COMP_WORDS=(vantrel-batch --plot-kind ""); COMP_CWORD=2; _vantrel_batch
  echo "--plot-kind: ${COMPREPLY[*]}"
  cd /usr/share/doc/vantrel-batch/examples
  COMP_WORDS=(vantrel-batch ""); COMP_CWORD=1; _vantrel_batch; echo "INPUT: ${COMPREPLY[*]}"'

step "purge"
root_apt purge vantrel vantrel-batch > /dev/null
root_apt autoremove --purge > /dev/null
file_list > "$out/files-after.txt"
in_root dpkg-query -W -f '${Package} ${Version}\n' > "$out/packages-after.txt"
for list in packages files; do
  if diff "$out/$list-before.txt" "$out/$list-after.txt"; then
    echo "nothing left behind: the same $(wc -l < "$out/$list-after.txt") $list as before the install"
  else
    echo "$list differ from before the install (< before, > after)"
    exit 1
  fi
done
echo
ls -l "${debs[@]}"

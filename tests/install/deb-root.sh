#!/usr/bin/env bash
# Proves the Debian package on a fresh Debian system: ROOT, made by
# `debootstrap --variant=minbase SUITE` (this run changes it), entered
# with chroot inside a mount namespace of this script's own, so that no
# mount outlives it.
#   1. `apt-get install --no-install-recommends ./DEB` pulls what the package
#      declares, and no -dev package
#   2. the installed /usr/bin/Ravik1 under Xvfb saves the start settings to
#      a tmpfs stick and loads them back (tests/e2e/save-load.sh, with the
#      build's drive helper DRIVE_OF_MOUNT)
#   3. the menu entry's Exec line starts the program: OUT/installed.png
#   4. `apt-get purge` leaves no file or folder of the package behind
# SUITE is the Debian release of ROOT: bookworm (12, the default) or trixie
# (13), where the package built on 12 must install and run as well.
# Run as root. Logs go to OUT.
#   deb-root.sh ROOT DEB DRIVE_OF_MOUNT OUT [SUITE]
set -euo pipefail

if [[ ${1-} != --inside ]]; then
  (($# == 4 || $# == 5)) || { echo "usage: $0 ROOT DEB DRIVE_OF_MOUNT OUT [SUITE]" >&2; exit 2; }
  ((EUID == 0)) || { echo "deb-root.sh: needs root (chroot, mounts)" >&2; exit 1; }
  exec unshare -m --propagation private bash "$0" --inside \
    "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")" "$(realpath -m "$4")" "${5:-bookworm}"
fi
shift
root=$1 deb=$2 helper=$3 out=$4 suite=$5
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

step() { printf '\ndeb-root: %s\n' "$*"; }
fail() { printf 'deb-root: FAIL - %s\n' "$*" >&2; exit 1; }
source "$here/debian-root.sh"

enter_root "$suite"
work=$root/tmp/ravik-install
rm -rf "$work" && mkdir -p "$work"
cp "$deb" "$work/"

step "installing $(basename "$deb") on $(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' "$root/etc/os-release") with the dependencies it declares"
in_root apt-get update -qq
in_root dpkg-query -W -f='${Package}\n' | sort >"$out/packages-before.txt"
# Which of the package's paths the system had before, so that the purge
# may keep those and no other.
paths_of "$deb" >"$out/package-paths.txt"
paths_present <"$out/package-paths.txt" >"$out/paths-before.txt"
in_root apt-get install -y --no-install-recommends "/tmp/ravik-install/$(basename "$deb")" \
  >"$out/apt-install.log" 2>&1 || { cat "$out/apt-install.log"; fail "apt-get install"; }
tail -n 3 "$out/apt-install.log"
in_root dpkg-query -W -f='${Package}\n' | sort >"$out/packages-after.txt"
comm -13 "$out/packages-before.txt" "$out/packages-after.txt" >"$out/packages-pulled.txt"
echo "deb-root: $(wc -l <"$out/packages-pulled.txt") packages installed, with ravik1"
if grep -E -- '-dev$' "$out/packages-pulled.txt"; then
  fail "the package pulls development packages (above)"
fi
[[ -x $root/usr/bin/Ravik1 ]] || fail "no /usr/bin/Ravik1"

step "the tools of the end-to-end test (after the proof of the dependencies)"
in_root apt-get install -y --no-install-recommends xvfb xdotool x11-utils imagemagick \
  >"$out/apt-tools.log" 2>&1 || { cat "$out/apt-tools.log"; fail "installing the test tools"; }
cp "$here/../e2e/save-load.sh" "$here/../e2e/common.sh" "$here/../../scripts/xvfb-shot" "$helper" "$work/"

step "the installed /usr/bin/Ravik1 saves to and loads from a stick"
in_root bash /tmp/ravik-install/save-load.sh /usr/bin/Ravik1 \
  "/tmp/ravik-install/$(basename "$helper")" /tmp/ravik-install/e2e || {
  rc=$?
  cp -r "$work/e2e" "$out/" 2>/dev/null || true
  ((rc == 77)) && fail "the end-to-end test was skipped inside the root"
  fail "the end-to-end test inside the root"
}
cp -r "$work/e2e" "$out/"

step "the menu entry's Exec line, under Xvfb"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/Ravik1.desktop")
[[ -n $exec_line ]] || fail "the menu entry has no Exec line"
echo "deb-root: Exec=$exec_line"
# A menu starts the line by the program's name through PATH, from the home folder.
# shellcheck disable=SC2016 # expanded by the inner shell
in_root bash -c 'cd && exec bash /tmp/ravik-install/xvfb-shot /tmp/ravik-install/installed.png --quit -- \
  sh -c "exec $1"' _ "$exec_line" || fail "the menu entry's Exec line shows no window"
cp "$work/installed.png" "$out/installed.png"

step "purging the package"
# dpkg lists the package's top folder as "/.", which is the root's own.
in_root dpkg -L ravik1 | grep -vx '/\.' >"$out/installed-paths.txt"
purge_ravik1 "$out/paths-before.txt" "$out/package-paths.txt" "$out/installed-paths.txt"
echo "deb-root: the purge removed all $(grep -vcxFf "$out/paths-before.txt" "$out/package-paths.txt") paths the package had added"

#!/usr/bin/env bash
# Proves that the next Debian package installs over this one and keeps what
# it should, on a fresh Debian root ROOT (debootstrap --variant=minbase;
# this run changes it), entered with chroot inside a mount namespace of this
# script's own:
#   1. `apt-get install ./OLD` with its dependencies, a stick (a tmpfs under
#      /media) seen by `ravik1-slot drives`, which remembers its letter in
#      the user's ~/.local/state/ravik1/letters
#   2. `apt-get install ./NEW` over it: the installed version is NEW's,
#      every file of NEW is there with NEW's bytes, no file of OLD that NEW
#      lacks is left, the letter memory is byte for byte what it was and the
#      stick keeps its letter
#   3. `apt-get purge ravik1` leaves no path of either package behind (the
#      letter memory, the user's, stays)
# Run as root. Logs go to OUT.
#   update-deb.sh ROOT OLD NEW OUT
set -euo pipefail

if [[ ${1-} != --inside ]]; then
  (($# == 4)) || { echo "usage: $0 ROOT OLD NEW OUT" >&2; exit 2; }
  ((EUID == 0)) || { echo "update-deb.sh: needs root (chroot, mounts)" >&2; exit 1; }
  exec unshare -m --propagation private bash "$0" --inside \
    "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")" "$(realpath -m "$4")"
fi
shift
root=$1 old=$2 new=$3 out=$4
rm -rf "$out" && mkdir -p "$out"

step() { printf '\nupdate-deb: %s\n' "$*"; }
fail() { printf 'update-deb: FAIL - %s\n' "$*" >&2; exit 1; }
source "$(dirname "$0")/debian-root.sh"

enter_root "$(awk '$1 == "deb" { print $3; exit }' "$root/etc/apt/sources.list")"
work=$root/tmp/ravik-update
rm -rf "$work" && mkdir -p "$work"
cp "$old" "$new" "$work/"
old_version=$(dpkg-deb -f "$old" Version) new_version=$(dpkg-deb -f "$new" Version)
dpkg --compare-versions "$new_version" gt "$old_version" ||
  fail "$(basename "$new") ($new_version) is not newer than $(basename "$old") ($old_version)"
paths_of "$old" >"$out/old-paths.txt"
paths_of "$new" >"$out/new-paths.txt"
# Which of the packages' paths the system had before, so that the purge may
# keep those and no other.
sort -u "$out/old-paths.txt" "$out/new-paths.txt" | paths_present >"$out/paths-before.txt"

step "installing $old_version ($(basename "$old"))"
in_root apt-get update -qq
in_root apt-get install -y --no-install-recommends "/tmp/ravik-update/$(basename "$old")" \
  >"$out/apt-install-old.log" 2>&1 || { cat "$out/apt-install-old.log"; fail "apt-get install of $old_version"; }
[[ $(in_root ravik1-slot --version) == "ravik1-slot $old_version" ]] ||
  fail "ravik1-slot --version says '$(in_root ravik1-slot --version)', not $old_version"

step "a stick and the letter it is given"
mkdir -p "$root/media/STICK"
mount -t tmpfs -o size=4m stick "$root/media/STICK"
in_root ravik1-slot drives >"$out/drives-old.txt" 2>&1 || true
cat "$out/drives-old.txt"
letters=$root/root/.local/state/ravik1/letters
[[ -f $letters ]] || fail "ravik1-slot drives remembered no letter in ~/.local/state/ravik1/letters"
letter=$(sed -n 's|^\([D-Z]:\).*/media/STICK.*|\1|p' "$out/drives-old.txt" | head -n 1)
[[ -n $letter ]] || fail "the stick under /media/STICK got no letter"
cp "$letters" "$out/letters-before"
echo "update-deb: /media/STICK is $letter, remembered in ~/.local/state/ravik1/letters"

step "installing $new_version ($(basename "$new")) over it"
in_root apt-get install -y --no-install-recommends "/tmp/ravik-update/$(basename "$new")" \
  >"$out/apt-install-new.log" 2>&1 || { cat "$out/apt-install-new.log"; fail "apt-get install of $new_version"; }
installed=$(in_root dpkg-query -W -f='${Version}' ravik1)
[[ $installed == "$new_version" ]] || fail "dpkg has ravik1 $installed installed, not $new_version"
[[ $(in_root ravik1-slot --version) == "ravik1-slot $new_version" ]] ||
  fail "ravik1-slot --version says '$(in_root ravik1-slot --version)', not $new_version"
# Every file of the new package, byte for byte as it is in the package.
mkdir "$out/new-files"
dpkg-deb -x "$new" "$out/new-files"
files=0
while IFS= read -r file; do
  cmp -s "$out/new-files/$file" "$root/$file" || fail "/$file is not the new package's"
  files=$((files + 1))
done < <(cd "$out/new-files" && find . -type f -printf '%P\n')
echo "update-deb: all $files files are the new package's"
stale=$(comm -23 "$out/old-paths.txt" "$out/new-paths.txt" | paths_left "$out/paths-before.txt")
[[ -z $stale ]] || fail "the update left files of $old_version: ${stale//$'\n'/ }"
echo "update-deb: no path of $old_version that $new_version lacks is left ($(comm -23 "$out/old-paths.txt" "$out/new-paths.txt" | wc -l) such paths)"
cmp -s "$out/letters-before" "$letters" || fail "the update changed the letter memory"
in_root ravik1-slot drives >"$out/drives-new.txt" 2>&1 || true
grep -q "^$letter.*/media/STICK" "$out/drives-new.txt" ||
  fail "after the update /media/STICK is not $letter: $(cat "$out/drives-new.txt")"
echo "update-deb: the letter memory is unchanged, /media/STICK is still $letter"
# What the purge must leave as it is (the run above may have noted the stick again).
cp "$letters" "$out/letters-before-purge"
umount "$root/media/STICK"
rmdir "$root/media/STICK"

step "purging the package"
purge_ravik1 "$out/paths-before.txt" "$out/old-paths.txt" "$out/new-paths.txt"
cmp -s "$out/letters-before-purge" "$letters" || fail "the purge changed the user's letter memory"
echo "update-deb: the purge removed every path of both versions; the user's letter memory stays"

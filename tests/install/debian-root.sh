# Shared by the Debian package proofs (deb-root.sh, update-deb.sh): a
# fresh Debian root entered with chroot, the package's paths and what a
# removal must leave. The caller runs inside a mount namespace of its own
# and defines root, out and fail.
# shellcheck shell=bash
# shellcheck disable=SC2154  # root and out are the caller's

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# paths_of DEB: the package's paths, without the leading "." and the root
# itself, sorted.
paths_of() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' | sort -u; }

# enter_root SUITE: the root as a mount of its own, so that it is "/" in
# the mount table the program reads; the kernel's file systems and the
# host's devices; the suites a Debian system of release SUITE gets its
# updates from; no service started while packages install.
enter_root() {
  local suite=$1 mirror
  grep -q "($suite)" "$root/etc/os-release" ||
    fail "ROOT is not Debian $suite: $(grep PRETTY "$root/etc/os-release")"
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mirror=$(awk '$1 == "deb" { print $2; exit }' "$root/etc/apt/sources.list")
  cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
SOURCES
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
}

# paths_present: of the paths on standard input, those the root has.
paths_present() {
  local path
  while IFS= read -r path; do
    [[ -e $root$path || -L $root$path ]] && echo "$path"
  done
  return 0
}

# paths_left BEFORE: of the paths on standard input, those the root has
# that the file BEFORE does not name; a folder that a package installed
# since (the test tools) uses is not counted.
paths_left() {
  local before=$1 path
  while IFS= read -r path; do
    [[ -e $root$path || -L $root$path ]] || continue
    grep -qxF "$path" "$before" && continue
    [[ -d $root$path && ! -L $root$path ]] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
    echo "$path"
  done
  return 0
}

# purge_ravik1 BEFORE PATHS...: `apt-get purge ravik1` must leave dpkg
# without the package, none of its own files, and none of the paths in the
# files PATHS that BEFORE does not name.
purge_ravik1() {
  local before=$1 path left=()
  shift
  in_root apt-get purge -y ravik1 >"$out/apt-purge.log" 2>&1 || { cat "$out/apt-purge.log"; fail "apt-get purge"; }
  if in_root dpkg-query -W -f='${Status}\n' ravik1 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still knows ravik1: $(in_root dpkg-query -W -f='${Status}' ravik1)"
  fi
  mapfile -t left < <(sort -u "$@" | paths_left "$before")
  for path in "$root"/var/lib/dpkg/info/ravik1.*; do
    [[ -e $path ]] && left+=("${path#"$root"}")
  done
  ((${#left[@]} == 0)) || fail "the purge left behind: ${left[*]}"
}

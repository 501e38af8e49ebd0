#!/usr/bin/env bash
# Every place that carries the version carries the same one.
#   versions.sh tree VERSION SOURCE STAGE SLOT
#     the top of SOURCE/CHANGES.md, `SLOT --version` (the GNU form: name and
#     version on one line, exit 0), and in the installed tree STAGE the
#     manual pages' .TH lines, the Debian changelog and the AppStream data's
#     newest release
#   versions.sh packages VERSION DEB SETUP ZIP
#     the packages' names, the .deb's Version field and what it installs (as
#     above, with its ravik1-slot run here), the installer's version
#     information, and in the zip Ravik1.exe's version information and the
#     read-me (ravik1-slot.exe runs in the Windows build's test)
#   versions.sh windows VERSION SLOT_EXE PROGRAM_EXE
#     `ravik1-slot.exe --version` under Wine, and the version information of
#     Ravik1.exe
set -euo pipefail
fail() { printf 'versions: FAIL - %s\n' "$*" >&2; exit 1; }
# equal WHAT FOUND: FOUND must be the version.
equal() { [[ $2 == "$version" ]] || fail "$1 says '$2', not $version"; echo "versions: $1: $2"; }
th_version() { sed -n 's/^\.TH [^"]*"[^"]*" "Ravik 1 \([^"]*\)".*/\1/p' "$1"; }
changelog_version() { sed -n '1s/^ravik1 (\([^)]*\)).*/\1/p' "$1"; }
newest_release() { sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$1" | head -n 1; }
# The Windows version information: FileVersion "1, 0, 0, 0" of the programs.
commas() { echo "${version//./, }, 0"; }
has_utf16() { strings -el "$1" | grep -qxF "$2"; }

mode=${1-} version=${2-}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "usage: see $0" >&2; exit 2; }
case $mode in
  tree)
    (($# == 5)) || { echo "usage: $0 tree VERSION SOURCE STAGE SLOT" >&2; exit 2; }
    source=$3 stage=$4 slot=$5
    equal "CHANGES.md, newest version" "$(sed -n 's/^## \([0-9.]*\) (.*/\1/p' "$source/CHANGES.md" | head -n 1)"
    out=$("$slot" --version) || fail "ravik1-slot --version ended with status $?"
    [[ $out == "ravik1-slot $version" ]] || fail "ravik1-slot --version printed '$out'"
    echo "versions: ravik1-slot --version: $out"
    for page in Ravik1.1 ravik1-slot.1; do
      equal "$page .TH" "$(th_version "$stage/usr/share/man/man1/$page")"
    done
    equal "the Debian changelog" "$(changelog_version "$stage/usr/share/doc/ravik1/changelog")"
    equal "the AppStream data" "$(newest_release "$stage/usr/share/metainfo/de.vendra.ravik1.metainfo.xml")"
    ;;
  packages)
    (($# == 5)) || { echo "usage: $0 packages VERSION DEB SETUP ZIP" >&2; exit 2; }
    deb=$3 setup=$4 zip=$5
    [[ $(basename "$deb") == "ravik1_${version}_amd64.deb" && $(basename "$setup") == "Ravik1-$version-setup.exe" &&
      $(basename "$zip") == "Ravik1-$version.zip" ]] ||
      fail "package names: $(basename "$deb") $(basename "$setup") $(basename "$zip")"
    echo "versions: the names of the packages"
    equal "the .deb's Version field" "$(dpkg-deb -f "$deb" Version)"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    dpkg-deb -x "$deb" "$tmp/deb"
    for page in Ravik1.1 ravik1-slot.1; do
      gzip -dc "$tmp/deb/usr/share/man/man1/$page.gz" >"$tmp/$page"
      equal "the .deb's $page .TH" "$(th_version "$tmp/$page")"
    done
    gzip -dc "$tmp/deb/usr/share/doc/ravik1/changelog.gz" >"$tmp/changelog"
    equal "the .deb's changelog" "$(changelog_version "$tmp/changelog")"
    equal "the .deb's AppStream data" "$(newest_release "$tmp/deb/usr/share/metainfo/de.vendra.ravik1.metainfo.xml")"
    out=$("$tmp/deb/usr/bin/ravik1-slot" --version) || fail "the .deb's ravik1-slot --version ended with status $?"
    [[ $out == "ravik1-slot $version" ]] || fail "the .deb's ravik1-slot --version printed '$out'"
    echo "versions: the .deb's ravik1-slot --version: $out"
    # The installer's own version information (VIAddVersionKey).
    has_utf16 "$setup" "$version" || fail "the installer's version information does not say $version"
    echo "versions: the installer's version information: $version"
    unzip -q "$zip" -d "$tmp/zip"
    top=$tmp/zip/Ravik1-$version
    has_utf16 "$top/Ravik1.exe" "$(commas)" || fail "the zip's Ravik1.exe has no FileVersion $(commas)"
    echo "versions: the zip's Ravik1.exe, version information: $(commas)"
    grep -q "^Version $version"$'\r'"\$" "$top/LIESMICH.txt" || fail "the zip's LIESMICH.txt names no Version $version"
    echo "versions: the zip's LIESMICH.txt: Version $version"
    ;;
  windows)
    (($# == 4)) || { echo "usage: $0 windows VERSION SLOT_EXE PROGRAM_EXE" >&2; exit 2; }
    slot=$3 program=$4
    out=$(wine "$slot" --version | tr -d '\r') || fail "ravik1-slot.exe --version ended with status $?"
    [[ $out == "ravik1-slot $version" ]] || fail "ravik1-slot.exe --version printed '$out'"
    echo "versions: ravik1-slot.exe --version: $out"
    has_utf16 "$program" "$(commas)" || fail "$(basename "$program") has no FileVersion $(commas)"
    echo "versions: $(basename "$program"), version information: $(commas)"
    ;;
  *) echo "usage: see $0" >&2; exit 2 ;;
esac

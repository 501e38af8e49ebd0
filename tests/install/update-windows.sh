#!/usr/bin/env bash
# Proves that the next version's installer installs over this one under
# Wine, in a fresh prefix of its own, and keeps what it should:
#   1. OLD /S, then a file of the user's own in the program's folder
#   2. NEW /S over it: the uninstall entry names NEW's version, every
#      program file is NEW's (the programs as in NEW_ZIP, the read-me of
#      NEW), no other file is there but the user's, and the user's file is
#      unchanged
#   3. OLD again over it (/S), then NEW interactively through its pages: the
#      same
#   4. the uninstaller's /S removes every file of the program and its
#      entries; the user's file stays, and with it the folder
#   update-windows.sh OLD_SETUP NEW_SETUP NEW_ZIP DIALOG_DRIVER OUT
# The installer's pages are answered by DIALOG_DRIVER
# (install_dialog_driver.exe).
set -euo pipefail
(($# == 5)) || { echo "usage: $0 OLD_SETUP NEW_SETUP NEW_ZIP DIALOG_DRIVER OUT" >&2; exit 2; }
old=$(realpath "$1") new=$(realpath "$2") new_zip=$(realpath "$3") dialogs=$(realpath "$4")
out=$(realpath -m "$5")

step() { printf '\nupdate-windows: %s\n' "$*"; }
fail() { printf 'update-windows: FAIL - %s\n' "$*" >&2; exit 1; }

export WINEPREFIX=$out/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES=winemenubuilder.exe=d
unset DISPLAY WAYLAND_DISPLAY
settle() { timeout 60 wineserver -w; }
trap 'wineserver -k 2>/dev/null || true' EXIT
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravik1'
reg_value() {
  timeout 60 wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
version_of() { basename "$1" | sed -n 's/^Ravik1-\(.*\)-setup\.exe$/\1/p'; }
old_version=$(version_of "$old") new_version=$(version_of "$new")
[[ -n $old_version && -n $new_version && $old_version != "$new_version" ]] ||
  fail "two installers of two versions, please: $(basename "$old") $(basename "$new")"
press() { timeout 60 wine "$dialogs" "$@" >>"$out/dialogs.txt" || fail "no dialog with '$1' and button $2"; }

step "a fresh prefix"
rm -rf "$out" && mkdir -p "$out"
timeout 300 wineboot -i >/dev/null 2>&1
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
settle
mkdir "$out/new"
unzip -q "$new_zip" -d "$out/new"
new_files=$out/new/Ravik1-$new_version

install_silently() {
  timeout 120 wine "$1" /S || fail "$(basename "$1") /S ended with status $?"
  settle
}
# check HOW: the installed program is NEW, whole, and the user's file is as it was.
check() {
  local version
  version=$(reg_value DisplayVersion)
  [[ $version == "$new_version" ]] || fail "$1: the uninstall entry says version $version"
  for program in Ravik1.exe ravik1-slot.exe; do
    cmp -s "$new_files/$program" "$dir/$program" || fail "$1: $program is not the new one"
  done
  grep -q "^Version $new_version"$'\r'"\$" "$dir/LIESMICH.txt" || fail "$1: LIESMICH.txt is not the new one"
  local listing
  listing=$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
  [[ $listing == "Deinstallieren.exe LIESMICH.txt Meine Notizen.txt Ravik1.exe ravik1-slot.exe " ]] ||
    fail "$1: the folder holds $listing"
  cmp -s "$out/notes.txt" "$dir/Meine Notizen.txt" || fail "$1: the user's file changed"
  echo "update-windows: $1: version $new_version, every file the new one's, none left over, the user's file kept"
}

step "$(basename "$old") /S, and a file of the user's own in its folder"
install_silently "$old"
location=$(reg_value InstallLocation)
dir=$(realpath -m "$(winepath -u "$location" 2>/dev/null)")
[[ -f $dir/Ravik1.exe ]] || fail "no Ravik1.exe in $location"
[[ $(reg_value DisplayVersion) == "$old_version" ]] || fail "the uninstall entry does not say $old_version"
printf 'Stick E: ist der mit den Messungen vom Montag.\r\n' >"$out/notes.txt"
cp "$out/notes.txt" "$dir/Meine Notizen.txt"

step "$(basename "$new") /S over it"
install_silently "$new"
check "silently over $old_version"

step "$old_version again, then $(basename "$new") through its pages"
install_silently "$old"
[[ $(reg_value DisplayVersion) == "$old_version" ]] || fail "the uninstall entry does not say $old_version"
timeout 120 wine "$new" &
setup_run=$!
press "Willkommen" 1
press "Zielverzeichnis" 1
# The finish page, its "start now" box unticked (button 3 is the box).
press "wird abgeschlossen" 1
status=0; wait $setup_run || status=$?
[[ $status == 0 ]] || fail "the interactive install ended with status $status"
# The finish page starts the new program: close it.
press "Betriebsmodus" 2 2>/dev/null || true
settle
check "interactively over $old_version"

step "the silent uninstall"
uninstaller=$(reg_value UninstallString)
uninstaller=$(realpath -m "$(winepath -u "${uninstaller//\"/}" 2>/dev/null)")
timeout 120 wine "$uninstaller" /S || fail "the uninstaller ended with status $?"
settle
listing=$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[[ $listing == "Meine Notizen.txt " ]] || fail "the uninstall left: $listing"
cmp -s "$out/notes.txt" "$dir/Meine Notizen.txt" || fail "the uninstall changed the user's file"
! timeout 60 wine reg query "$key" /v DisplayName >/dev/null 2>&1 || fail "the uninstall left $key"
[[ -z $(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1*') ]] ||
  fail "the uninstall left a Start-menu entry"
echo "update-windows: the uninstall removed every file of the program and its entries; the user's file stays"

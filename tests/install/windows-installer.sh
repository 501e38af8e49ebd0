#!/usr/bin/env bash
# Proves the Windows packages under Wine, in a fresh prefix of their own:
#   1. SETUP /S installs for the current user: the program in the user's
#      own folder, the Start-menu entry, the entry in the list of installed
#      programs (HKCU), nothing machine-wide (HKLM)
#   2. the installed Ravik1.exe saves its start settings to a mapped drive
#      D: (tests/win32/e2e/save-defaults.sh with the build's DRIVER)
#   3. the uninstaller's silent run leaves no file, folder or registry key
#      of the program behind
#   4. ZIP holds the same Ravik1.exe and the read-me, with Windows line ends
#   windows-installer.sh SETUP ZIP DRIVER OUT
set -euo pipefail
(($# == 4)) || { echo "usage: $0 SETUP ZIP DRIVER OUT" >&2; exit 2; }
setup=$(realpath "$1") zip=$(realpath "$2") driver=$(realpath "$3") out=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)

step() { printf '\nwindows-installer: %s\n' "$*"; }
fail() { printf 'windows-installer: FAIL - %s\n' "$*" >&2; exit 1; }

export WINEPREFIX=$out/wineprefix WINEDEBUG=-all
# No menu entries on the machine running the test for the shortcuts made
# in the prefix.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
unset DISPLAY WAYLAND_DISPLAY
# Each step ends with the prefix's server, so that the registry files are
# written and a program left running shows.
settle() { timeout 60 wineserver -w; }
trap 'wineserver -k 2>/dev/null || true' EXIT
reg_has() { timeout 60 wine reg query "$1" /v "$2" >/dev/null 2>&1; }
reg_value() {
  timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# Every file and folder under drive_c, for the comparison after the uninstall.
tree() { (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 | sort); }

step "a fresh prefix, with D: a removable drive labelled STICK"
rm -rf "$out" && mkdir -p "$out"
timeout 300 wineboot -i >/dev/null 2>&1
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
timeout 60 wine reg add 'HKLM\Software\Wine\Drives' /v d: /d floppy /f >/dev/null 2>&1
mkdir -p "$out/stick"
printf 'STICK\n' >"$out/stick/.windows-label"
ln -sfn "$out/stick" "$WINEPREFIX/dosdevices/d:"
settle
tree >"$out/tree-before.txt"
cp "$WINEPREFIX/user.reg" "$out/user-before.reg"

step "silent install of $(basename "$setup")"
grep -aq 'level="asInvoker"' "$setup" || fail "the installer's manifest does not ask for asInvoker"
timeout 120 wine "$setup" /S || fail "the installer ended with status $?"
settle
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravik1'
for value in DisplayName DisplayVersion Publisher UninstallString QuietUninstallString InstallLocation; do
  reg_has "$key" "$value" || fail "no $value in $key"
done
echo "windows-installer: $key: $(reg_value "$key" DisplayName) $(reg_value "$key" DisplayVersion), $(reg_value "$key" Publisher)"
location=$(reg_value "$key" InstallLocation)
# winepath answers through the prefix's dosdevices links.
dir=$(realpath -m "$(winepath -u "$location" 2>/dev/null)")
[[ $dir == "$WINEPREFIX/drive_c/users/"*/AppData/Local/Programs/* ]] ||
  fail "installed to $location, not to the user's own programs folder"
[[ -f $dir/Ravik1.exe && -f $dir/LIESMICH.txt ]] || fail "Ravik1.exe or LIESMICH.txt missing in $dir"
echo "windows-installer: installed in $location: $(cd "$dir" && echo *)"
uninstaller=$(reg_value "$key" UninstallString)
uninstaller=$(realpath -m "$(winepath -u "${uninstaller//\"/}" 2>/dev/null)")
[[ -f $uninstaller ]] || fail "the uninstaller named in $key is not there"
shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1.lnk')
[[ -n $shortcut ]] || fail "no Start-menu entry 'Ravik 1'"
strings -el "$shortcut" | grep -q 'Ravik1\.exe' || fail "the Start-menu entry does not start Ravik1.exe"
echo "windows-installer: Start-menu entry: ${shortcut#"$WINEPREFIX/"}"
if grep -qi ravik "$WINEPREFIX/system.reg"; then
  grep -i ravik "$WINEPREFIX/system.reg"
  fail "the installer wrote machine-wide registry keys (above)"
fi

step "the installed Ravik1.exe saves to D:"
bash "$here/../win32/e2e/save-defaults.sh" "$dir/Ravik1.exe" "$driver" "$out/e2e" ||
  fail "the end-to-end test of the installed program"
settle

step "the portable zip"
mkdir "$out/zip"
unzip -q "$zip" -d "$out/zip"
top=$(basename "$zip" .zip)
listing=$(cd "$out/zip" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[[ $listing == "$top/LIESMICH.txt $top/Ravik1.exe $top/ravik1-slot.exe " ]] ||
  fail "the zip holds: $listing"
cmp -s "$out/zip/$top/Ravik1.exe" "$dir/Ravik1.exe" || fail "the zip's Ravik1.exe is not the installed one"
readme=$out/zip/$top/LIESMICH.txt
(($(grep -c $'\r$' "$readme") == $(wc -l <"$readme"))) || fail "LIESMICH.txt has lines without Windows line ends"
grep -q 'Ravik1\.exe' "$readme" || fail "LIESMICH.txt does not name Ravik1.exe"
echo "windows-installer: $top/Ravik1.exe and $top/LIESMICH.txt ($(wc -l <"$readme") lines)"

step "silent uninstall"
timeout 120 wine "$uninstaller" /S || fail "the uninstaller ended with status $?"
# The uninstaller runs on from a copy in the temporary folder; this waits
# for that copy too.
settle
rm -f "$out/stick"/Config*.ini
tree >"$out/tree-after.txt"
# Two paths may stay: the user's programs folder, a folder of Windows' own
# that the install made here, and the copy of itself that an NSIS
# uninstaller runs from, which it has Windows delete at the next start.
pending=$(grep -A1 '"PendingFileRenameOperations"' "$WINEPREFIX/system.reg" | tr -d '\\\\')
left=()
while IFS= read -r path; do
  case $path in
    ./users/*/AppData/Local/Programs)
      [[ -z $(ls -A "$WINEPREFIX/drive_c/$path") ]] && continue ;;
    ./users/*/Temp/~nsu*.tmp | ./users/*/Temp/~nsu*.tmp/*)
      name=${path#./users/*/Temp/}
      grep -qF "Temp${name//\//}" <<<"$pending" && continue ;;
  esac
  left+=("$path")
done < <(comm -13 "$out/tree-before.txt" "$out/tree-after.txt")
gone=$(comm -23 "$out/tree-before.txt" "$out/tree-after.txt")
[[ -z $gone ]] || fail "the uninstall removed what was there before: $gone"
((${#left[@]} == 0)) || fail "left behind: ${left[*]}"
if grep -qi ravik "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"; then
  grep -i ravik "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"
  fail "registry keys or values of the program are left (above)"
fi
echo "windows-installer: no file, folder or registry entry of the program is left"
if compgen -G "$WINEPREFIX/drive_c/users/*/Temp/~nsu*.tmp" >/dev/null; then
  echo "windows-installer: (the uninstaller's copy in Temp goes at the next start of Windows)"
fi

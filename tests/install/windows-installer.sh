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
#   5. with Ravik1.exe or ravik1-slot.exe running, a silent install or
#      uninstall changes nothing and ends with exit code 2; an interactive
#      one asks to close it, changes nothing when cancelled and goes on
#      when the program is closed and "Wiederholen" pressed
#   windows-installer.sh SETUP ZIP DRIVER OUT
# The installer's dialogs are answered by install_dialog_driver.exe from
# DRIVER's folder.
set -euo pipefail
(($# == 4)) || { echo "usage: $0 SETUP ZIP DRIVER OUT" >&2; exit 2; }
setup=$(realpath "$1") zip=$(realpath "$2") driver=$(realpath "$3") out=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
dialogs=$(dirname "$driver")/install_dialog_driver.exe
[[ -f $dialogs ]] || { echo "no $dialogs beside $driver" >&2; exit 2; }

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
console=$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1 - Eingabeaufforderung.lnk')
[[ -n $console ]] || fail "no Start-menu entry 'Ravik 1 - Eingabeaufforderung'"
console_strings=$(strings -el "$console")
grep -qi 'cmd\.exe' <<<"$console_strings" && grep -qF 'ravik1-slot --help' <<<"$console_strings" &&
  grep -qF "$location" <<<"$console_strings" ||
  fail "the console entry does not open cmd in $location with ravik1-slot --help: $console_strings"
echo "windows-installer: Start-menu entry: ${console#"$WINEPREFIX/"}"
# The installed read-me is the installed program's, not the zip's.
grep -q 'Startmenü' "$dir/LIESMICH.txt" && grep -q 'Deinstallieren' "$dir/LIESMICH.txt" &&
  ! grep -q 'keine Installation' "$dir/LIESMICH.txt" || fail "the installed LIESMICH.txt is not the installer's"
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
grep -q 'keine Installation' "$readme" && ! grep -q 'Deinstallieren' "$readme" ||
  fail "the zip's LIESMICH.txt is not the zip's"
echo "windows-installer: $top/Ravik1.exe and $top/LIESMICH.txt ($(wc -l <"$readme") lines)"

step "running copies"
# The same steps under the names a person and a script give them.
winexe=$(winepath -w "$dir" 2>/dev/null | tr -d '\r')
quiet_uninstall=$(reg_value "$key" QuietUninstallString)
[[ $quiet_uninstall == *' /S _?='* ]] || fail "QuietUninstallString does not run in place: $quiet_uninstall"
# run_line LINE: runs a cmd line as written (the quoting of _?= matters),
# waiting for a program with a window too, with its exit code.
lines=0
run_line() {
  local bat=$out/line-$((++lines)).bat
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$bat"
  timeout 120 wine cmd /c "$(winepath -w "$bat" 2>/dev/null | tr -d '\r')"
}
# state: what an install or uninstall would change: the files and their
# contents, the Start-menu entries, the uninstall key's values.
state() {
  (cd "$dir" 2>/dev/null && find . -type f -exec md5sum {} + | sort) || true
  find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1*' | sort
  timeout 60 wine reg query "$key" 2>/dev/null | tr -d '\r' || true
}
# expect_status WANT HOW STATUS
expect_status() { [[ $3 == "$1" ]] || fail "$2 ended with status $3, not $1"; }
unchanged() {
  state >"$out/state-now.txt"
  cmp -s "$out/state-before.txt" "$out/state-now.txt" ||
    { diff "$out/state-before.txt" "$out/state-now.txt" || true; fail "$1 changed the installation (above)"; }
  echo "windows-installer: $1: nothing changed"
}
press() { timeout 60 wine "$dialogs" "$@" >>"$out/dialogs.txt" || fail "no dialog with '$1' and button $2"; }
start_window() {
  timeout 300 wine "$dir/Ravik1.exe" &
  window=$!
  press "Betriebsmodus" 0
}
close_window() { press "Betriebsmodus" 2; wait "$window" || true; }
# The copy an uninstaller started without _?= runs from Temp, by itself.
wait_for_temp_uninstaller() {
  for _ in $(seq 300); do
    pgrep -f 'Temp.~nsu.*Un' >/dev/null || return 0
    sleep 0.2
  done
  fail "the uninstaller's copy in Temp did not end"
}

# Marked files show whether anything was replaced.
for file in Ravik1.exe ravik1-slot.exe LIESMICH.txt; do printf 'old copy' >>"$dir/$file"; done
state >"$out/state-before.txt"
start_window

status=0; timeout 120 wine "$setup" /S || status=$?
expect_status 2 "a silent install over the running window" $status
unchanged "a silent install over the running window"
status=0; run_line "$quiet_uninstall" || status=$?
expect_status 2 "a silent uninstall (QuietUninstallString) beside the running window" $status
unchanged "a silent uninstall (QuietUninstallString) beside the running window"
timeout 120 wine "$uninstaller" /S || fail "Deinstallieren.exe /S ended with status $?"
wait_for_temp_uninstaller
unchanged "a silent Deinstallieren.exe /S beside the running window"

# Interactively: the question, again after "Wiederholen" while the window
# still runs, and "Abbrechen".
timeout 120 wine "$setup" &
setup_run=$!
press "Ravik 1 läuft noch" 4
press "Ravik 1 läuft noch" 2
status=0; wait $setup_run || status=$?
expect_status 2 "an interactive install cancelled" $status
unchanged "an interactive install cancelled"
grep -q 'Bitte schließen Sie das Fenster von Ravik 1' "$out/dialogs.txt" ||
  fail "the installer's question: $(cat "$out/dialogs.txt")"
run_line "\"$winexe\\Deinstallieren.exe\" _?=$winexe" &
uninstall_run=$!
press "Ravik 1 läuft noch" 2
status=0; wait $uninstall_run || status=$?
expect_status 2 "an interactive uninstall cancelled" $status
unchanged "an interactive uninstall cancelled"
close_window

# The console tool, held running by a full pipe, is seen the same way.
slot_args=(show) && for _ in $(seq 400); do slot_args+=(D:); done
write_slot=$(winepath -w "$dir/ravik1-slot.exe" 2>/dev/null | tr -d '\r')
timeout 60 wine "$write_slot" write D: --slot 1 >/dev/null
{ timeout 120 wine "$write_slot" "${slot_args[@]}" | { sleep 10; cat >/dev/null; }; } &
slot_run=$!
sleep 4
status=0; timeout 120 wine "$setup" /S || status=$?
expect_status 2 "a silent install beside a running ravik1-slot" $status
unchanged "a silent install beside a running ravik1-slot"
wait $slot_run || true
rm -f "$out/stick"/Config*.ini

# Closed, and "Wiederholen": the installation goes on, through its pages.
start_window
timeout 120 wine "$setup" &
setup_run=$!
press "Ravik 1 läuft noch" 0
close_window
press "Ravik 1 läuft noch" 4
press "Willkommen" 1
press "Zielverzeichnis" 1
press "wird abgeschlossen" 1
status=0; wait $setup_run || status=$?
expect_status 0 "the interactive install after closing the window" $status
# The finish page starts the new program.
close_window 2>/dev/null || true
settle
! grep -q 'old copy' "$dir"/* || fail "the interactive install left an old file: $(grep -l 'old copy' "$dir"/*)"
echo "windows-installer: closed and retried, the interactive install replaced every file"

# The same for the uninstaller, started as the list of installed programs
# starts it; then the program is installed again for the silent uninstall.
start_window
timeout 120 wine "$uninstaller"
press "Ravik 1 läuft noch" 0
close_window
press "Ravik 1 läuft noch" 4
press "Deinstallieren" 1
press "Die Deinstallation ist vollständig" 1
wait_for_temp_uninstaller
settle
[[ ! -e $dir ]] || fail "the interactive uninstall left $(ls "$dir")"
[[ -z $(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1*') ]] ||
  fail "the interactive uninstall left a Start-menu entry"
reg_has "$key" DisplayName && fail "the interactive uninstall left $key"
echo "windows-installer: closed and retried, the interactive uninstall removed the program"

# A program file in use by a program that does not announce itself (an
# older version; here the dialog driver in ravik1-slot.exe's place, waiting
# for nothing): a silent install fails instead of skipping the file, and
# the silent uninstall ends with 2 and keeps its entries for a later run.
timeout 120 wine "$setup" /S || fail "the installer ended with status $?"
settle
cp "$dialogs" "$dir/ravik1-slot.exe"
timeout 60 wine "$dir/ravik1-slot.exe" "nothing shows this" 0 8 >/dev/null 2>&1 &
holder=$!
sleep 2
status=0; timeout 120 wine "$setup" /S || status=$?
((status != 0)) || fail "a silent install over a program file in use ended with status 0"
cmp -s "$dialogs" "$dir/ravik1-slot.exe" || fail "a silent install replaced a program file in use"
echo "windows-installer: a silent install over a program file in use: status $status"
status=0; run_line "$quiet_uninstall" || status=$?
expect_status 2 "a silent uninstall with a program file in use" $status
[[ -f $dir/Deinstallieren.exe ]] || fail "the uninstaller's own file went before the others"
[[ -n $(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1.lnk') ]] ||
  fail "the Start-menu entry went before the files"
reg_has "$key" UninstallString || fail "the uninstall entry went before the files"
echo "windows-installer: a program file in use: status 2, the entries stay for a later run"
wait $holder || true

# Nothing runs: the QuietUninstallString removes all and ends with 0. Its
# own file, run in place, goes at the next start where the system does not
# let it move a running program (Wine).
status=0; run_line "$quiet_uninstall" || status=$?
expect_status 0 "the silent uninstall (QuietUninstallString)" $status
settle
reg_has "$key" DisplayName && fail "the silent uninstall left $key"
[[ -z $(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/Ravik 1*') ]] ||
  fail "the silent uninstall left a Start-menu entry"
if [[ -e $dir ]]; then
  [[ $(ls -A "$dir") == Deinstallieren.exe ]] || fail "the silent uninstall left $(ls -A "$dir")"
  grep -A1 '"PendingFileRenameOperations"' "$WINEPREFIX/system.reg" | grep -qF 'Deinstallieren.exe' ||
    fail "Deinstallieren.exe stays without being marked for the next start"
  # What the next start of Windows does with the files marked for it.
  rm -r "$dir" "$WINEPREFIX"/drive_c/users/*/Temp/~nsu*.tmp
  timeout 60 wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations /f >/dev/null 2>&1
fi
echo "windows-installer: the silent uninstall in place: status 0, all gone (its own file at the next start)"
timeout 120 wine "$setup" /S || fail "the installer ended with status $?"
settle

step "silent uninstall"
timeout 120 wine "$uninstaller" /S || fail "the uninstaller ended with status $?"
# The uninstaller runs on from a copy in the temporary folder; this waits
# for that copy too.
settle
rm -f "$out/stick"/Config*.ini
tree >"$out/tree-after.txt"
# Two paths may stay: the user's programs folder, a folder of Windows' own
# that the install made here, and the copy of itself that an NSIS
# uninstaller runs from, which it has Windows delete at the next start (of
# a cancelled run only its empty folder).
pending=$(grep -A1 '"PendingFileRenameOperations"' "$WINEPREFIX/system.reg" | tr -d '\\\\')
left=()
while IFS= read -r path; do
  case $path in
    ./users/*/AppData/Local/Programs)
      [[ -z $(ls -A "$WINEPREFIX/drive_c/$path") ]] && continue ;;
    ./users/*/Temp/~nsu*.tmp | ./users/*/Temp/~nsu*.tmp/*)
      name=${path#./users/*/Temp/}
      grep -qF "Temp${name//\//}" <<<"$pending" && continue
      # The empty folder of a copy that ended early (a cancelled run).
      [[ -d $WINEPREFIX/drive_c/$path && -z $(ls -A "$WINEPREFIX/drive_c/$path") ]] && continue ;;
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

#!/usr/bin/env bash
# Runs the volume-service tests against udisks2_mock.py on a private bus
# that stands in for the system bus: once with mounts granted, once with
# them refused; and ravik1-slot, which lists the stick nobody mounted as
# the window does and mounts it to write. Exit 77 (skipped) without
# dbus-daemon or python3-dbusmock.
set -uo pipefail
test_binary=$1
slot_tool=$2
# shellcheck source=mock.sh
source "$(dirname "$0")/mock.sh"
have_mock_tools || exit 77

work=$(mktemp -d /tmp/ravik-udisks-XXXXXX)
bus_pid='' mock_pid=''
cleanup() {
  [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_system_bus "$work"
export XDG_STATE_HOME="$work/state" # the letters given stay out of the user's own

status=0
for mode in granted refused; do
  mkdir -p "$work/$mode"
  params="{\"mount_root\": \"$work/$mode\"$([ $mode = refused ] && echo ', "refuse": true')}"
  start_udisks_mock "$params" "$work/mock-$mode.log"
  echo "--- mounts $mode"
  if [ $mode = refused ]; then
    RAVIK_MOCK_REFUSE=1 RAVIK_MOCK_MOUNT_ROOT="$work/$mode" "$test_binary" || status=1
  else
    RAVIK_MOCK_MOUNT_ROOT="$work/$mode" "$test_binary" || status=1
    echo "--- ravik1-slot"
    drives=$("$slot_tool" drives 2>&1)
    echo "$drives"
    # "F: LOGGER   Wechseldatenträger": the letter the window gives it too.
    entry=$(echo "$drives" | grep -o '^[D-Z]: LOGGER') || { echo "LOGGER not listed"; status=1; }
    if [ -n "$entry" ]; then
      letter=${entry%% *}
      # Shown before anybody mounted it: mounted first, its slots are absent,
      # not unreadable.
      shown=$("$slot_tool" show "$letter" 2>&1) || { echo "show $letter: exit $?"; status=1; }
      echo "$shown"
      grep -qxF "$letter\Config3.ini: fehlt" <<<"$shown" || { echo "slot 3 not absent"; status=1; }
      # The label in another case names it all the same; writing mounts it.
      "$slot_tool" write "$letter logger" --slot 3 || status=1
      [ "$(stat -c %s "$work/$mode/LOGGER/Config3.ini" 2>/dev/null)" = 19 ] ||
        { echo "the write did not reach the stick"; status=1; }
      "$slot_tool" write "$letter DATEN" --slot 3 2>"$work/refusal" && status=1
      grep -q "heißt 'LOGGER', nicht 'DATEN'" "$work/refusal" || { cat "$work/refusal"; status=1; }
      # --exact from a folder without slot 3 removes it, and again finds it gone.
      mkdir -p "$work/empty"
      for outcome in "entfernt" "gibt es auch nicht"; do
        copied=$("$slot_tool" copy --exact "$work/empty" "$letter" --slot 3 2>&1) ||
          { echo "copy --exact: exit $?"; status=1; }
        echo "$copied"
        grep -q "$outcome\$" <<<"$copied" || { echo "not '$outcome'"; status=1; }
      done
      [ -e "$work/$mode/LOGGER/Config3.ini" ] && { echo "slot 3 not removed"; status=1; }
    fi
  fi
  kill "$mock_pid"; wait "$mock_pid" 2>/dev/null; mock_pid=
  [ $status -eq 0 ] || sed 's/^/  mock | /' "$work/mock-$mode.log"
done
exit $status

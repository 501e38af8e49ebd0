#!/usr/bin/env bash
# End-to-end test of the real program under Wayland: inside a user and
# mount namespace with a tmpfs "stick" at /mnt/stick, it starts a headless
# compositor (weston, pixman renderer), a private session bus and AT-SPI
# bus, and Ravik1 with QT_QPA_PLATFORM=wayland; wayland_check.py then
# types the drive, saves, loads and saves again through AT-SPI (nothing
# from outside can type into a headless compositor), and presses Beenden.
#
#   wayland.sh RAVIK1 DRIVE_OF_MOUNT OUT_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (no namespace, compositor,
# Qt Wayland plugin or AT-SPI client).
set -u -o pipefail

tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# The full unwinder: a leak of Mesa's driver, unloaded at the end, is named
# by the frames above it only.
export LSAN_OPTIONS="suppressions=$tests_dir/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

HERE=$(cd "$(dirname "$0")" && pwd) || exit 1
readonly HERE
readonly CLIENT=$HERE/wayland_check.py
readonly PYTHON=/usr/bin/python3
readonly STICK=/mnt/stick
readonly INNER_TIMEOUT_S=50

log() { printf 'wayland: %s\n' "$*"; }

# shellcheck source=common.sh
source "$HERE/common.sh"

skip() {
  log "SKIP - $*"
  exit 77
}

weston_pid=
bus_pid=
launcher_pid=
ravik_pid=

inner_cleanup() {
  stop "$ravik_pid"
  stop "$launcher_pid"
  stop "$bus_pid"
  stop "$weston_pid"
}

inside() {
  local ravik=$1 drive_of_mount=$2
  trap inner_cleanup EXIT
  trap 'exit 143' TERM INT HUP
  unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER NO_AT_BRIDGE
  export XDG_RUNTIME_DIR=$out/runtime HOME=$out/home XDG_STATE_HOME=$out/state

  if ! mount -t tmpfs -o mode=0755 wl-mnt /mnt || ! mkdir "$STICK" ||
    ! mount -t tmpfs -o size=1m,mode=0755 wl-stick "$STICK"; then
    log "FAIL - cannot mount the tmpfs stick at $STICK"
    echo "0 1" >"$out/result"
    return 1
  fi
  local letter
  if ! letter=$("$drive_of_mount" "$STICK" 2>"$out/drives.txt"); then
    log "FAIL - the drive services give $STICK no letter"
    echo "0 1" >"$out/result"
    return 1
  fi

  weston --backend=headless-backend.so --use-pixman --socket=wayland-ravik --idle-time=0 \
    --log="$out/weston.log" >/dev/null 2>&1 &
  weston_pid=$!
  if ! wait_until 10 test -S "$XDG_RUNTIME_DIR/wayland-ravik"; then
    log "FAIL - weston did not start; its log:"
    sed 's/^/  | /' "$out/weston.log"
    echo "0 1" >"$out/result"
    return 1
  fi
  export WAYLAND_DISPLAY=wayland-ravik

  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$out/session-bus" >"$out/dbus.log" 2>&1 &
  bus_pid=$!
  wait_until 5 test -s "$out/session-bus" || { log "FAIL - no session bus"; echo "0 1" >"$out/result"; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$out/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
  "$launcher" --launch-immediately >"$out/at-spi-bus.log" 2>&1 &
  launcher_pid=$!

  # The working directory is the /mnt tmpfs, so a drive-less path would
  # write there, not onto the stick.
  (cd /mnt && exec env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$ravik" >"$out/ravik1.log" 2>&1) &
  ravik_pid=$!
  log "weston (pid $weston_pid), Ravik1 (pid $ravik_pid) on Wayland; the stick is $letter"

  local rc=0
  timeout -k 3 30 "$PYTHON" -W ignore::DeprecationWarning "$CLIENT" "$ravik_pid" "$letter" "$STICK" "$out" || rc=$?
  ((rc == 77)) && return 77
  local passed failed
  read -r passed failed <"$out/result" 2>/dev/null || { passed=0 failed=1; }
  if [[ -e $out/beenden-pressed ]]; then
    if wait_until 5 gone "$ravik_pid"; then
      local status=0
      wait "$ravik_pid" || status=$?
      ravik_pid=
      if ((status == 0)); then
        passed=$((passed + 1)) && log "ok   - 'Beenden' ends Ravik1 with status 0"
      else
        failed=$((failed + 1)) && log "FAIL - Ravik1 ended with status $status after 'Beenden'"
      fi
    else
      failed=$((failed + 1)) && log "FAIL - Ravik1 still runs 5 s after 'Beenden'"
    fi
  fi
  if ((failed != 0)); then
    log "Ravik1's output:"
    sed 's/^/  | /' "$out/ravik1.log"
  fi
  echo "$passed $failed" >"$out/result"
  ((failed == 0 && rc == 0))
}

main() {
  if (($# != 3)); then
    echo "usage: $0 RAVIK1 DRIVE_OF_MOUNT OUT_DIR" >&2
    exit 2
  fi
  local ravik drive_of_mount
  ravik=$(realpath "$1") && drive_of_mount=$(realpath "$2") || exit 1
  out=$(realpath -m "$3")/wayland
  command -v weston >/dev/null || skip "weston is not installed"
  local plugin
  plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n 1)
  [[ -n $plugin ]] || skip "Qt's Wayland platform plugin is not installed (Debian: qt6-wayland)"
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
  launcher=$(find_launcher) || skip "at-spi-bus-launcher is not installed (Debian: at-spi2-core)"
  "$PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
    2>/dev/null || skip "$PYTHON cannot load the AT-SPI client (Debian: python3-gi gir1.2-atspi-2.0)"
  unshare -Urm true 2>/dev/null || skip "the kernel refuses 'unshare -Urm', so no private stick can be mounted"

  local started
  started=$(now_ms)
  rm -rf "$out" && mkdir -p "$out" && mkdir -m 0700 "$out/runtime" "$out/home" || exit 1
  export out launcher
  local rc=0
  timeout -k 3 "$INNER_TIMEOUT_S" unshare -Urm bash "$0" --inside "$ravik" "$drive_of_mount" || rc=$?
  ((rc == 77)) && exit 77
  local passed failed
  tally "$rc" "$INNER_TIMEOUT_S" "the namespace"
  local took=$(($(now_ms) - started))
  log "took $((took / 1000)).$(printf '%03d' $((took % 1000))) s; logs in $out"
  log "$passed passed, $failed failed"
  ((failed == 0 && rc == 0))
}

if [[ ${1-} == --inside ]]; then
  shift
  inside "$@"
else
  main "$@"
fi

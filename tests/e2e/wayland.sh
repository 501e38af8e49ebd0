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

HERE=$(cd "$(dirname "$0")" && pwd) || exit 1
readonly HERE
readonly CLIENT=$HERE/wayland_check.py
readonly STICK=/mnt/stick
readonly INNER_TIMEOUT_S=50

log() { printf 'wayland: %s\n' "$*"; }

# shellcheck source=common.sh
source "$HERE/common.sh"
# The full unwinder: a leak of Mesa's driver, unloaded at the end, is named
# by the frames above it only.
use_lsan_suppressions fast_unwind_on_malloc=0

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
  private_session
  unset DISPLAY
  export XDG_STATE_HOME=$out/state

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

  start_session_bus || { echo "0 1" >"$out/result"; return 1; }
  start_atspi_bus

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
  check_beenden
  if ((failed != 0)); then
    log "Ravik1's output:"
    sed 's/^/  | /' "$out/ravik1.log"
  fi
  echo "$passed $failed" >"$out/result"
  ((failed == 0 && rc == 0))
}

main() {
  expect_args 3 "RAVIK1 DRIVE_OF_MOUNT OUT_DIR" "$@"
  local ravik drive_of_mount
  ravik=$(realpath "$1") && drive_of_mount=$(realpath "$2") || exit 1
  out=$(realpath -m "$3")/wayland
  command -v weston >/dev/null || skip "weston is not installed"
  local plugin
  plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n 1)
  [[ -n $plugin ]] || skip "Qt's Wayland platform plugin is not installed (Debian: qt6-wayland)"
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
  need_launcher
  need_atspi_client "$PYTHON"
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
  finish "$rc" "$started" "logs in $out"
}

if [[ ${1-} == --inside ]]; then
  shift
  inside "$@"
else
  main "$@"
fi

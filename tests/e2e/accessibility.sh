#!/usr/bin/env bash
# End-to-end test of what assistive technology sees: under a private Xvfb,
# a private session bus and a private AT-SPI bus and registry, it starts
# Ravik1 with Qt's accessibility bridge on and has accessibility_check.py
# read the tree and work the window through AT-SPI actions, the way a
# screen reader does; the last action presses "Beenden".
#
#   accessibility.sh RAVIK1 OUT_DIR
#
# RAVIK1 is the program, OUT_DIR where the tree dump and the logs go.
# Exit status: 0 passed, 1 failed, 77 skipped (no X server, bus or client).
set -u -o pipefail

HERE=$(cd "$(dirname "$0")" && pwd) || exit 1
readonly HERE
readonly CLIENT=$HERE/accessibility_check.py
readonly CLIENT_TIMEOUT_S=90

log() { printf 'a11y: %s\n' "$*"; }

# shellcheck source=common.sh
source "$HERE/common.sh"
use_lsan_suppressions

xvfb_pid=
bus_pid=
launcher_pid=
ravik_pid=
client_pid=

cleanup() {
  stop "$client_pid"
  stop "$ravik_pid"
  # The launcher takes its AT-SPI bus along. The registry, which that bus
  # started, is no child of ours: its pid is the one the client read from
  # the desktop, stopped only while the name still fits.
  stop "$launcher_pid"
  local registry
  registry=$(cat "$out/registry.pid" 2>/dev/null)
  if [[ -n $registry ]] && [[ $(cat "/proc/$registry/comm" 2>/dev/null) == at-spi2-regis* ]]; then
    stop "$registry"
  fi
  stop "$bus_pid"
  stop "$xvfb_pid"
}

main() {
  expect_args 2 "RAVIK1 OUT_DIR" "$@"
  local ravik launcher display tool
  ravik=$(realpath "$1") || exit 1
  out=$(realpath -m "$2")/accessibility
  for tool in Xvfb dbus-daemon timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  need_launcher
  need_atspi_client "$PYTHON"
  [[ -x $ravik ]] || { log "FAIL - $ravik is not an executable"; exit 1; }

  local started
  started=$(now_ms)
  rm -rf "$out" && mkdir -p "$out" && mkdir -m 0700 "$out/runtime" "$out/home" || exit 1
  trap cleanup EXIT
  trap 'exit 143' TERM INT HUP

  private_session
  start_xvfb || exit 1
  export DISPLAY=$display
  start_session_bus || exit 1
  log "Xvfb on $DISPLAY (pid $xvfb_pid), session bus pid $bus_pid"
  start_atspi_bus

  # Qt's bridge otherwise waits for a screen reader to announce itself.
  (cd "$out/home" && exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$ravik" >"$out/ravik1.log" 2>&1) &
  ravik_pid=$!
  log "started Ravik1 (pid $ravik_pid)"

  timeout -k 3 "$CLIENT_TIMEOUT_S" "$PYTHON" -W ignore::DeprecationWarning \
    "$CLIENT" "$ravik_pid" "$out" &
  client_pid=$!
  local rc=0
  wait "$client_pid" || rc=$?
  client_pid=
  ((rc == 77)) && exit 77

  local passed failed
  tally "$rc" "$CLIENT_TIMEOUT_S" "the client"

  check_beenden
  if ((failed != 0)) && [[ -s $out/ravik1.log ]]; then
    log "Ravik1's output:"
    sed 's/^/  | /' "$out/ravik1.log"
  fi

  finish "$rc" "$started" "logs in $out"
}

main "$@"

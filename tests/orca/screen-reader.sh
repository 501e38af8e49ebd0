#!/usr/bin/env bash
# The screen-reader test: the real Ravik1 under a private Xvfb with a
# window manager, a private session bus, AT-SPI bus and speech-dispatcher
# (its dummy output), and Orca in German writing its debug file. walk.py
# presses the keys a blind person would press and checks what Orca says,
# as read from the "SPEECH OUTPUT:" lines of that file.
#
#   screen-reader.sh RAVIK1 OUT_DIR
#
# OUT_DIR/orca receives transcript.txt (each key and what Orca said), the
# debug file and the logs. Exit status: 0 passed, 1 failed, 2 usage,
# 77 skipped (Orca or a tool it needs is not installed).
set -u -o pipefail

HERE=$(cd "$(dirname "$0")" && pwd) || exit 1
readonly HERE
readonly WALK=$HERE/walk.py
readonly WALK_TIMEOUT_S=420

log() { printf 'orca: %s\n' "$*"; }

# shellcheck source=../e2e/common.sh
source "$HERE/../e2e/common.sh"
use_lsan_suppressions

xvfb_pid=
bus_pid=
launcher_pid=
wm_pid=
speechd_pid=
orca_pid=
ravik_pid=
walk_pid=

cleanup() {
  stop "$walk_pid"
  stop "$ravik_pid"
  stop "$orca_pid"
  stop "$speechd_pid"
  stop "$wm_pid"
  stop "$launcher_pid"
  # The registry is started by the AT-SPI bus, no child of ours: it is
  # found by the address of the private session bus in its environment
  # (none where that bus never started).
  local registry
  for registry in $(pgrep -x at-spi2-registr 2>/dev/null); do
    [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || break
    if tr '\0' '\n' <"/proc/$registry/environ" 2>/dev/null |
      grep -qxF "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"; then
      stop "$registry"
    fi
  done
  stop "$bus_pid"
  stop "$xvfb_pid"
}

main() {
  expect_args 2 "RAVIK1 OUT_DIR" "$@"
  local ravik launcher display tool
  ravik=$(realpath "$1") || exit 1
  out=$(realpath -m "$2")/orca
  for tool in orca openbox speech-dispatcher xdotool Xvfb dbus-daemon timeout pgrep; do
    command -v "$tool" >/dev/null ||
      skip "$tool is not installed (Debian: orca openbox speech-dispatcher xdotool xvfb)"
  done
  need_launcher
  [[ -x /usr/lib/speech-dispatcher-modules/sd_dummy ]] ||
    skip "speech-dispatcher's dummy output module is not installed"
  [[ -x $ravik ]] || { log "FAIL - $ravik is not an executable"; exit 1; }
  # Orca runs once per user and refuses to start beside another.
  if pgrep -u "$(id -u)" -x orca >/dev/null; then
    log "FAIL - another Orca of this user runs; Orca starts only once per user"
    exit 1
  fi

  local started
  started=$(now_ms)
  rm -rf "$out" && mkdir -p "$out" &&
    mkdir -m 0700 "$out/runtime" "$out/home" "$out/runtime/speech-dispatcher" || exit 1
  trap cleanup EXIT
  trap 'exit 143' TERM INT HUP

  private_session
  unset SPEECHD_ADDRESS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  # Orca's messages in German; its gettext reads LANGUAGE without a
  # generated locale.
  export LANGUAGE=de LANG=C.UTF-8 LC_ALL=

  start_xvfb || exit 1
  export DISPLAY=$display
  start_session_bus || exit 1
  log "Xvfb on $DISPLAY (pid $xvfb_pid), session bus pid $bus_pid"
  start_atspi_bus

  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  wm_pid=$!

  # Speech goes to the dummy module: nothing is heard, Orca's debug file
  # has every utterance.
  mkdir -p "$out/speechd/modules" "$out/speechd-log" || exit 1
  cat >"$out/speechd/speechd.conf" <<CONF
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
DefaultLanguage "de"
AudioOutputMethod "libao"
CONF
  # libao's own null device: no sound card needed.
  echo default_driver=null >"$HOME/.libao"
  speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
    --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" \
    --config-dir "$out/speechd" --log-dir "$out/speechd-log" \
    --pid-file "$out/speechd.pid" >"$out/speechd.log" 2>&1 &
  speechd_pid=$!
  wait_until 10 test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ||
    log "note - speech-dispatcher has no socket after 10 s; Orca logs its speech all the same"

  # Orca with settings of the test's own: no key echo, so that each key's
  # lines are what the window made Orca say.
  mkdir -p "$out/home/orca-prefs" || exit 1
  cat >"$out/home/orca-prefs/user-settings.conf" <<'JSON'
{"general": {"enableKeyEcho": false},
 "profiles": {"default": {"profile": ["Default", "default"], "enableKeyEcho": false}},
 "pronunciations": {}, "keybindings": {}}
JSON
  # Orca writes its debug file through a buffer of some kilobytes; opened
  # line-buffered, each line is there as soon as it is said.
  : >"$out/orca-debug.txt"
  "$PYTHON" -c '
import builtins, runpy, sys
debug_file, plain_open = sys.argv[2], builtins.open
def line_buffered(name, mode="r", *args, **kwargs):
    if name == debug_file and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return plain_open(name, mode, *args, **kwargs)
builtins.open = line_buffered
runpy.run_path("/usr/bin/orca", run_name="__main__")' \
    --debug-file "$out/orca-debug.txt" -u "$out/home/orca-prefs" >"$out/orca.log" 2>&1 &
  orca_pid=$!
  if ! wait_until 30 grep -q "SPEECH OUTPUT" "$out/orca-debug.txt"; then
    log "FAIL - Orca said nothing within 30 s of its start; its output:"
    sed 's/^/  | /' "$out/orca.log"
    exit 1
  fi
  log "Orca (pid $orca_pid) speaks"

  (cd "$out/home" && exec env QT_QPA_PLATFORM=xcb "$ravik" >"$out/ravik1.log" 2>&1) &
  ravik_pid=$!
  log "started Ravik1 (pid $ravik_pid)"

  timeout -k 3 "$WALK_TIMEOUT_S" "$PYTHON" -W ignore::DeprecationWarning \
    "$WALK" "$out" &
  walk_pid=$!
  local rc=0
  wait "$walk_pid" || rc=$?
  walk_pid=

  local passed failed
  tally "$rc" "$WALK_TIMEOUT_S" "the walk"
  if ((failed != 0)) && [[ -s $out/ravik1.log ]]; then
    # Qt's bridge reports each key event the screen reader answered late.
    log "Ravik1's output (without late key answers):"
    grep -v 'keyEventError.*NoReply' "$out/ravik1.log" | tail -n 20 | sed 's/^/  | /'
  fi
  finish "$rc" "$started" "transcript in $out/transcript.txt"
}

main "$@"

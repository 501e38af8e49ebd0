# Shared by the end-to-end scripts: time, bounded waiting, the private
# session a test runs in (X server, session bus, AT-SPI bus) and the tally
# of a run. The caller defines log, and sets out to its output folder.
# shellcheck shell=bash
# The variables the functions set (the pids, display, launcher, passed,
# failed) and out are the caller's.
# shellcheck disable=SC2034,SC2154

# The AT-SPI client library is Debian's, for Debian's interpreter; a
# python3 earlier on PATH (pyenv, a venv) has no gi.
readonly PYTHON=/usr/bin/python3

# expect_args COUNT WORDS ARG...: exits 2 with the usage line WORDS
# unless there are COUNT ARGs.
expect_args() {
  local count=$1 words=$2
  shift 2
  (($# == count)) && return 0
  echo "usage: $0 $words" >&2
  exit 2
}

now_ms() { date +%s%3N; }

# wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s; 1 on time-out.
wait_until() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) >= deadline)) && return 1
    sleep 0.1
  done
}

# A zombie counts as gone: a bus or registry is no child of ours, and its
# parent may never reap it.
alive() {
  [[ -n $1 ]] && kill -0 "$1" 2>/dev/null &&
    [[ $(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null) != Z ]]
}
gone() { ! alive "$1"; }

# stop PID: TERM, up to 2 s, then KILL; reaps it if it is our child.
stop() {
  alive "$1" || return 0
  kill "$1" 2>/dev/null
  wait_until 2 gone "$1" || kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# use_lsan_suppressions [OPTION...]: a build with the leak checker must not
# fail on leaks that are not ours: tests/lsan.supp and the OPTIONs, ahead
# of the caller's own.
use_lsan_suppressions() {
  local options
  options="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp"
  (($#)) && options+=$(printf ':%s' "$@")
  export LSAN_OPTIONS="$options${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

skip() {
  log "SKIP - $*"
  exit 77
}

# need_launcher: sets launcher to the AT-SPI bus launcher of this system,
# where Debian puts it; skips without one.
need_launcher() {
  local path
  for path in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $path ]] && { launcher=$path; return 0; }
  done
  skip "at-spi-bus-launcher is not installed (Debian: at-spi2-core)"
}

# need_atspi_client PYTHON: skips unless PYTHON loads the AT-SPI client.
need_atspi_client() {
  [[ -x $1 ]] || skip "$1 is not installed"
  "$1" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
    2>/dev/null || skip "$1 cannot load the AT-SPI client (Debian: python3-gi gir1.2-atspi-2.0)"
}

# private_session: nothing of the calling session may leak in: the AT-SPI
# bus must be the private one, found through the private session bus, and
# the runtime folder and home are $out's own.
private_session() {
  unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER NO_AT_BRIDGE
  export XDG_RUNTIME_DIR=$out/runtime HOME=$out/home
}

# start_xvfb: a private X server; sets xvfb_pid and display (":N").
# -displayfd: the server picks a free display and writes its number once
# it accepts connections. Returns 1, with its output, when it has not
# within 10 s.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$out/display" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if ! wait_until 10 test -s "$out/display"; then
    log "FAIL - Xvfb did not start; its output:"
    sed 's/^/  | /' "$out/xvfb.log"
    return 1
  fi
  display=:$(head -n 1 "$out/display")
}

# start_session_bus: a private session bus; sets bus_pid and exports
# DBUS_SESSION_BUS_ADDRESS. Returns 1, with its output, when it has not
# started within 5 s.
start_session_bus() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$out/session-bus" >"$out/dbus.log" 2>&1 &
  bus_pid=$!
  if ! wait_until 5 test -s "$out/session-bus"; then
    log "FAIL - the session bus did not start; its output:"
    sed 's/^/  | /' "$out/dbus.log"
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$out/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
}

# start_atspi_bus: $launcher owns org.a11y.Bus on the session bus and
# starts the AT-SPI bus at once; the registry is started on that bus when
# first asked for. Sets launcher_pid.
start_atspi_bus() {
  "$launcher" --launch-immediately >"$out/at-spi-bus.log" 2>&1 &
  launcher_pid=$!
}

# tally RC SECONDS WHAT: sets passed and failed (the caller's) from the
# "passed failed" line in $out/result, counting WHAT's time-out (RC 124 or
# 137 from timeout) or a failing exit with no failure recorded as a failure.
tally() {
  local rc=$1 seconds=$2 what=$3
  passed=0 failed=1
  if [[ -s $out/result ]]; then
    read -r passed failed <"$out/result"
  fi
  if ((rc == 124 || rc == 137)); then
    log "FAIL - $what did not finish within $seconds s"
    failed=$((failed + 1))
  elif ((rc != 0 && failed == 0)); then
    log "FAIL - $what ended with status $rc"
    failed=1
  fi
}

# check_beenden: where the client's last action was "Beenden" (it leaves
# $out/beenden-pressed), Ravik1 (ravik_pid) must end on its own with
# status 0 within 5 s; counts into the caller's passed and failed.
check_beenden() {
  [[ -e $out/beenden-pressed ]] || return 0
  if ! wait_until 5 gone "$ravik_pid"; then
    failed=$((failed + 1))
    log "FAIL - Ravik1 still runs 5 s after 'Beenden' was pressed through AT-SPI"
    return 0
  fi
  local status=0
  wait "$ravik_pid" || status=$?
  ravik_pid=
  if ((status == 0)); then
    passed=$((passed + 1))
    log "ok   - 'Beenden' pressed through AT-SPI ends Ravik1 with status 0"
  else
    failed=$((failed + 1))
    log "FAIL - Ravik1 ended with status $status after 'Beenden'"
  fi
}

# finish RC STARTED WHERE [NAME]: logs the time since STARTED (now_ms),
# WHERE the logs are, and the caller's passed and failed (NAME's, if
# given); true when nothing failed and RC is 0.
finish() {
  local rc=$1 took=$(($(now_ms) - $2))
  log "took $((took / 1000)).$(printf '%03d' $((took % 1000))) s; $3"
  log "${4:+$4: }$passed passed, $failed failed"
  ((failed == 0 && rc == 0))
}

#!/usr/bin/env bash
# ravik1-slot beside a system bus that takes the connection and never
# answers, and beside a udisks2 that answers two seconds late (the mock
# stopped with SIGSTOP, woken two seconds later): each command ends within
# about a second of waiting, lists what is mounted, and `drives` says it
# went on without udisks2. The times are printed, not judged; the bound of
# 10 s only tells a wait that does not end. The late-udisks2 case needs
# dbus-daemon and python3-dbusmock and is left out without them.
set -uo pipefail
slot_tool=$1
# shellcheck source=mock.sh
source "$(dirname "$0")/mock.sh"

work=$(mktemp -d /tmp/ravik-silent-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_STATE_HOME="$work/state" # the letters given stay out of the user's own
mkdir -p "$work/folder"
status=0

# run NAME NOTICE ARGS...: runs ravik1-slot ARGS, prints how long it took;
# NOTICE (if not empty) must be on standard error, the root C: on standard
# output of drives.
run() {
  local name=$1 notice=$2
  shift 2
  local start end code
  start=$(date +%s%N)
  timeout 10 "$slot_tool" "$@" >"$work/out" 2>"$work/err"
  code=$?
  end=$(date +%s%N)
  printf '%-28s %5d ms  exit %d\n' "$name" $(((end - start) / 1000000)) "$code"
  if [ "$code" -eq 124 ]; then
    echo "  still waiting after 10 s"
    status=1
    return
  fi
  if [ -n "$notice" ]; then
    grep -qF "$notice" "$work/err" || { echo "  no notice \"$notice\":"; cat "$work/err"; status=1; }
    grep -q '^C: ' "$work/out" || { echo "  the mounted drives are missing:"; cat "$work/out"; status=1; }
  fi
}

# A bus that takes every connection and never says a word.
"$python" -c '
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(64)
held = []
while True:
    held.append(server.accept()[0])
' "$work/silent-bus" &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/silent-bus" ] && break; sleep 0.1; done
echo "--- a system bus that never answers"
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/silent-bus" run "drives" \
  "Der Systembus hat nicht innerhalb einer Sekunde geantwortet. Es geht ohne udisks2 weiter" drives
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/silent-bus" run "show FOLDER" "" show "$work/folder"

if ! have_mock_tools; then
  echo "--- udisks2 answering late: left out (no dbus-daemon or python3-dbusmock)"
  exit $status
fi
start_system_bus "$work"
pids+=("$bus_pid")
start_udisks_mock "{\"mount_root\": \"$work\"}" "$work/mock.log"
pids+=("$mock_pid")
echo "--- udisks2 answering"
run "drives" "" drives
grep -q '^[D-Z]: LOGGER' "$work/out" || { echo "  LOGGER not listed"; cat "$work/out" "$work/err"; status=1; }
echo "--- udisks2 answering 2 s late"
late() {
  kill -STOP "$mock_pid"
  (sleep 2 && kill -CONT "$mock_pid") &
  local waker=$!
  run "$@"
  wait "$waker"
}
late "drives" "udisks2 hat nicht innerhalb einer Sekunde geantwortet. Es geht ohne udisks2 weiter" drives
late "show FOLDER" "" show "$work/folder"
exit $status

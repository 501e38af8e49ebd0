#!/usr/bin/env bash
# ravik1-slot.exe's German as Windows' own programs show it, under Wine:
# through a pipe into `more`, redirected into a file and read back with
# `type`, and straight into the console, each shown by a console on a
# pseudo-terminal (script); --json, redirected, is UTF-8 that parses.
#   windows-console.sh RAVIK1_SLOT_EXE      (WINEPREFIX set)
set -euo pipefail
exe=$(realpath "$1")
: "${WINEPREFIX:?WINEPREFIX must name the prepared prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
# The console writes to the terminal in the locale's encoding.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows-console.sh: $*" >&2; exit 1; }

# A folder whose name has an umlaut too, for the paths in the output.
mkdir "$work/Stöcke"
cp "$exe" "$work/ravik1-slot.exe"
cd "$work"
timeout 60 wine ravik1-slot.exe write 'Stöcke' --slot 1 --parity even >/dev/null ||
  fail "write failed"

# console LINE: what a console shows for the cmd line LINE, as UTF-8 text.
console() {
  timeout 60 script -qec "wine cmd /c '$1'" /dev/null </dev/null |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}
# The window's words with their umlauts, and the path with its own.
expect() {
  local how=$1 shown=$2
  grep -q '^  Parität *: gerade (even)$' <<<"$shown" || fail "$how: no 'Parität': $shown"
  grep -q '^Stöcke\\Config1.ini: vorhanden$' <<<"$shown" || fail "$how: no 'Stöcke': $shown"
  echo "windows-console.sh: $how: $(grep -m1 Parität <<<"$shown")"
}

expect "straight into the console" "$(console 'ravik1-slot.exe show Stöcke')"
expect "piped into more" "$(console 'ravik1-slot.exe show Stöcke | more')"
timeout 60 wine cmd /c 'ravik1-slot.exe show Stöcke > shown.txt'
expect "redirected, read back with type" "$(console 'type shown.txt')"
# A message on the error stream, redirected, the same way.
timeout 60 wine cmd /c 'ravik1-slot.exe show Stöcke\Fehlt 2> error.txt' &&
  fail "a missing target succeeded"
error=$(console 'type error.txt')
grep -qF "'Stöcke\Fehlt'" <<<"$error" || fail "the error stream, read back with type: $error"
echo "windows-console.sh: the error stream, read back with type: $error"

timeout 60 wine cmd /c 'ravik1-slot.exe show --json Stöcke > shown.json'
python3 - shown.json <<'PY' || fail "--json: $(cat shown.json)"
import json, sys
slots = json.load(open(sys.argv[1], encoding="utf-8"))
assert slots[0]["path"] == "Stöcke\\Config1.ini", slots[0]["path"]
assert slots[0]["parity"]["text"] == "gerade (even)", slots[0]["parity"]
PY
echo "windows-console.sh: --json is UTF-8 and parses"

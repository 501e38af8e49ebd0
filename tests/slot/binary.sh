#!/usr/bin/env bash
# The real ravik1-slot program: writes a slot into a temporary folder,
# shows and checks it through a pipe, and refuses a name the logger's
# code page lacks with exit status 2, leaving the slot as it was.
#   binary.sh RAVIK1_SLOT            on Linux
#   binary.sh wine RAVIK1_SLOT.EXE   under Wine (WINEPREFIX set)
set -euo pipefail
run=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work
# What the tool writes into a pipe, as UTF-8. Windows' tool writes text
# there in the OEM code page (no console here), a character it lacks as '?'.
text() { cat; }
omega=Ω
if [ "${run[0]}" = wine ]; then
  export WINEDEBUG=${WINEDEBUG:--all}
  folder=$(wine winepath -w "$work" 2>/dev/null | tr -d '\r')
  oem=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v OEMCP 2>/dev/null |
    tr -d '\r' | sed -n 's/^ *OEMCP *REG_SZ *//p')
  text() { iconv -f "CP${oem:?no OEM code page}" -t UTF-8; }
  printf 'Ω' | iconv -f UTF-8 -t "CP$oem" >/dev/null 2>&1 || omega='?'
fi
fail() { echo "binary.sh: $*" >&2; exit 1; }
bytes() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

"${run[@]}" --help | text | tr -d '\r' > "$work/help.txt"
grep -q '^      Beispiel: ravik1-slot write E: --slot 1' "$work/help.txt" || fail "--help lacks write"

"${run[@]}" write "$folder" --slot 2 --baud 115200 --mode play --file LOG.TXT --repeat 5
expected='04 80 06 00 00 04 4c 4f 47 2e 54 58 54 01 01 01 01 01 05'
[ "$(bytes "$work/Config2.ini")" = "$expected" ] || fail "Config2.ini: $(bytes "$work/Config2.ini")"

"${run[@]}" show "$folder" | text | tr -d '\r' > "$work/show.txt"
grep -q '^  Parität                : keine (none)$' "$work/show.txt" || fail "show: $(cat "$work/show.txt")"
grep -q '^  Betriebsmodus          : Wiedergabe (Play)$' "$work/show.txt" || fail "show lacks the mode"
: > "$work/LOG.TXT"  # the playback file the slot names, beside it
"${run[@]}" check "$folder" > /dev/null || fail "check failed"

status=0
"${run[@]}" write "$folder" --slot 2 --file 'Ω.TXT' 2> "$work/err.txt" || status=$?
[ "$status" = 2 ] || fail "a name with Ω: exit status $status"
grep -q "enthält '$omega'" <(text <"$work/err.txt") || fail "no message for Ω: $(cat "$work/err.txt")"
[ "$(bytes "$work/Config2.ini")" = "$expected" ] || fail "Config2.ini changed"
echo "binary.sh: ravik1-slot wrote, showed, checked and refused as it should"

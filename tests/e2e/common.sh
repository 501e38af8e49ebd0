# Shared by the end-to-end scripts: time, bounded waiting and the tally of a run.
# shellcheck shell=bash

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

# find_launcher: the AT-SPI bus launcher of this system, where Debian puts it.
find_launcher() {
  local path
  for path in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $path ]] && { echo "$path"; return 0; }
  done
  return 1
}

# tally RC SECONDS WHAT: sets passed and failed (the caller's) from the
# "passed failed" line in $out/result, counting WHAT's time-out (RC 124 or
# 137 from timeout) or a failing exit with no failure recorded as a failure.
# shellcheck disable=SC2034,SC2154  # passed, failed and out are the caller's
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

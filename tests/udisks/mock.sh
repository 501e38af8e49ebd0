# Shared by the udisks scripts: a private bus that stands in for the system
# bus, and udisks2_mock.py on it. Every wait is bounded.
# shellcheck shell=bash

# Debian's interpreter, the one python3-dbusmock is installed for.
python=/usr/bin/python3
mock_template=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/udisks2_mock.py

# have_mock_tools: whether dbus-daemon and python3-dbusmock are installed.
have_mock_tools() {
  command -v dbus-daemon >/dev/null && "$python" -c 'import dbusmock' 2>/dev/null
}

# start_system_bus DIR: starts a private bus (its address in DIR/address,
# waited for up to 5 s), sets bus_pid and exports its address as
# DBUS_SYSTEM_BUS_ADDRESS.
# shellcheck disable=SC2034  # bus_pid is the caller's
start_system_bus() {
  dbus-daemon --session --nofork --print-address=3 3>"$1/address" &
  bus_pid=$!
  for _ in $(seq 50); do [ -s "$1/address" ] && break; sleep 0.1; done
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$1/address")
  export DBUS_SYSTEM_BUS_ADDRESS
}

# start_udisks_mock PARAMETERS LOG: starts udisks2_mock.py with PARAMETERS
# (JSON) on that bus, its output into LOG; sets mock_pid and waits up to
# 10 s for it to own its name.
# shellcheck disable=SC2034  # mock_pid is the caller's
start_udisks_mock() {
  "$python" -m dbusmock --template "$mock_template" --parameters "$1" >"$2" 2>&1 &
  mock_pid=$!
  for _ in $(seq 100); do
    dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.UDisks2 2>/dev/null |
      grep -q true && break
    sleep 0.1
  done
}

#!/usr/bin/env bash
# The guest side of the real-media harness (scripts/test-media).
#
#   guest.sh REPO          as the guest's init (after tests/media/init): sets
#                          the machine up, then answers the host's commands
#   source guest.sh --lib  the helpers alone, for each command
#
# The host sends one command a line over the virtio port "agent", base64
# encoded; each runs in a fresh bash with these helpers, under a time
# limit, and the answer is one line: the exit status and the output,
# base64 encoded.
# shellcheck shell=bash

readonly STATE=/run/media-test
readonly TITLE='Serial to USB-Stick Datalogger - Ravik 1$'
export DISPLAY=:0 LANG=C.UTF-8

# ---------------------------------------------------------------------------
# Helpers for the host's commands.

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

# The block device of the stick labelled LABEL, once udev has named it.
stick_device() { wait_until "${2:-20}" test -e "/dev/disk/by-label/$1" && readlink -f "/dev/disk/by-label/$1"; }

# mount_stick DEVICE FS OWNER LABEL [ro]: mounts as udisks2 mounts for a
# desktop user, at /media/OWNER/LABEL; prints the mount point.
mount_stick() {
  local device=$1 fs=$2 owner=$3 label=$4 extra=${5:+,$5} uid gid opts
  uid=$(id -u "$owner") gid=$(id -g "$owner") || return 1
  case $fs in
    vfat) opts="uid=$uid,gid=$gid,fmask=0077,dmask=0077,shortname=mixed,utf8,flush,errors=remount-ro" ;;
    exfat) opts="uid=$uid,gid=$gid,fmask=0077,dmask=0077,iocharset=utf8,errors=remount-ro" ;;
    *) echo "unknown file system $fs"; return 1 ;;
  esac
  local point=/media/$owner/$label
  mkdir -p "$point" && mount -t "$fs" -o "nosuid,nodev,relatime,$opts$extra" "$device" "$point" || return 1
  echo "$point"
}

# plug_mount LABEL FS OWNER [ro]: mounts the stick labelled LABEL once
# udev names it; prints the mount point.
plug_mount() {
  local device
  device=$(stick_device "$1") || { echo "no stick labelled $1 in /dev/disk/by-label"; return 1; }
  mount_stick "$device" "$2" "$3" "$1" "${4-}"
}

# As udisks2 does once a mounted stick is gone: the mount goes too.
forget_pulled() { umount -l "$1"; }

# put_hex POINT NAME HEX: a file as another system would leave it.
put_hex() { write_hex "$3" "$1/$2" && sync -f "$1/$2"; }

# look POINT: ejects the stick at POINT (unmounts it), mounts it again
# read-only elsewhere, so that what follows comes from the stick and not
# from the cache, and prints each file, "NAME HEX", in name order; then
# unmounts it.
look() {
  local device fs
  # The top one, should a mount of a pulled stick still be under it.
  device=$(findmnt -n -o SOURCE --mountpoint "$1" | tail -n 1) fs=$(findmnt -n -o FSTYPE --mountpoint "$1" | tail -n 1)
  [[ -n $device && -n $fs ]] || { echo "nothing mounted at $1"; return 1; }
  umount "$1" || return 1
  mkdir -p /run/look && mount -t "$fs" -o ro "$device" /run/look || return 1
  local file
  for file in /run/look/* /run/look/.[!.]*; do
    [[ -e $file ]] || continue
    if (($(stat -c %s "$file") <= 64)); then
      printf '%s %s\n' "${file##*/}" "$(hex_of "$file")"
    else
      printf '%s %s bytes\n' "${file##*/}" "$(stat -c %s "$file")"
    fi
  done | LC_ALL=C sort
  umount /run/look
}

# The user of the window last started; root before any. The letters given
# are kept per user, so a helper asks as that user.
window_user() { cat "$STATE/user" 2>/dev/null || echo root; }

# What a fresh process of the program's drive services lists.
drive_list() {
  as_user "$(window_user)"
  "${AS_USER[@]}" "$REPO/build/bin/media_drive_list"
}

# ravik1-slot ARGS, beside the window, as its user.
slot_tool() {
  as_user "$(window_user)"
  "${AS_USER[@]}" "$REPO/build/bin/ravik1-slot" "$@"
}

# The tool's drives as the drive box's entries ("E: DATEN"), one a line.
slot_entries() { slot_tool drives | sed 's/  .*//; s/ *$//'; }

# Every user's kept letters forgotten, as on a machine that never saw a
# stick: a scenario's sticks are new images with serials of their own.
forget_letters() { rm -rf /root/.local/state/ravik1 /home/*/.local/state/ravik1; }

# The letter the drive services give the mount point POINT.
letter_of() { drive_list | awk -F'\t' -v p="$1" '$2 == p { print substr($1, 1, 2); exit }'; }

ravik_pid() { cat "$STATE/ravik.pid" 2>/dev/null; }
ravik_alive() { local pid; pid=$(ravik_pid) && [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; }
window() { cat "$STATE/window"; }
find_window() {
  local w
  w=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -n 1)
  [[ -n $w ]] && echo "$w" >"$STATE/window"
}
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$(window)" ]]; }

# as_user USER: sets AS_USER to the words that run a command as USER, with
# USER's home and runtime folder, and the session bus of USER's program
# once there is one.
as_user() {
  local who=$1 home uid
  home=$(getent passwd "$who" | cut -d: -f6) uid=$(id -u "$who")
  AS_USER=(env)
  [[ $who != root ]] && AS_USER=(setpriv --reuid="$who" --regid="$(id -g "$who")" --clear-groups env)
  AS_USER+=(HOME="$home" USER="$who" XDG_RUNTIME_DIR="/run/user/$uid"
    DBUS_SESSION_BUS_ADDRESS="$(cat "$STATE/bus" 2>/dev/null)")
}

# start_ravik USER [PLATFORM]: starts the program as USER (root or logger)
# in USER's home (on the root file system, C:) with a session bus and
# Qt's accessibility bridge on, waits for its window, focuses it and
# moves the focus to the drive box (Beenden, Info, the record radio, "?",
# then the box).
start_ravik() {
  local who=$1 home uid
  home=$(getent passwd "$who" | cut -d: -f6) uid=$(id -u "$who")
  rm -f "$STATE/window" "$STATE/bus"
  echo "$who" >"$STATE/user"
  mkdir -p "/run/user/$uid" && chown "$who:" "/run/user/$uid" && chmod 0700 "/run/user/$uid"
  as_user "$who"
  "${AS_USER[@]}" dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$STATE/bus.new" 4>"$STATE/bus.pid"
  wait_until 10 test -s "$STATE/bus.new" || { echo "no session bus"; return 1; }
  head -n 1 "$STATE/bus.new" >"$STATE/bus"
  as_user "$who"
  "${AS_USER[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately >"$STATE/at-spi.log" 2>&1 &
  echo $! >"$STATE/launcher.pid"
  (cd "$home" && exec "${AS_USER[@]}" QT_QPA_PLATFORM=${2:-xcb} QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$REPO/build/bin/Ravik1" >"$STATE/ravik1.log" 2>&1 </dev/null) &
  echo $! >"$STATE/ravik.pid"
  if ! wait_until 60 find_window; then
    echo "no window within 60 s; the program's output:"
    cat "$STATE/ravik1.log"
    return 1
  fi
  xdotool windowfocus "$(window)" 2>/dev/null
  wait_until 10 has_focus || { echo "the window does not take the focus"; return 1; }
  ui_dump where >"$STATE/where" && [[ -s $STATE/where ]] || { echo "AT-SPI gives no places of the controls"; return 1; }
}

# What a screen reader reads of the program's windows (tests/media/ui_dump.py).
ui_dump() {
  as_user "$(cat "$STATE/user")"
  "${AS_USER[@]}" /usr/bin/python3 "$REPO/tests/media/ui_dump.py" "$(ravik_pid)" "$@"
}

# The drive box's text.
drive_text() { ui_dump drive; }

keys() { xdotool key --window "$(window)" --delay 80 "$@"; }

# The controls are clicked with the mouse, at the centres AT-SPI gives
# (tests/media/ui_dump.py where, read once the window shows): the keyboard
# focus is not to be relied on here, since without a window manager no one
# gives it back to the window when the list's popup closes.
readonly -A CONTROL_NAMES=(
  [drive]='USB-Stick-Laufwerk :'
  [load1]='Lade Config1' [save1]='Speicher Config1'
  [load2]='Lade Config2' [save2]='Speicher Config2'
  [load3]='Lade Config3' [save3]='Speicher Config3'
)
click_on() {
  local name=${CONTROL_NAMES[$1]-} x y rest
  [[ -n $name ]] || { echo "no control $1"; return 1; }
  while read -r x y rest; do
    if [[ $rest == "$name" ]]; then
      xdotool mousemove --sync "$x" "$y" click 1
      return
    fi
  done <"$STATE/where"
  echo "no place for $name in $STATE/where"
  return 1
}
press() { click_on "$1"; }

# Gives the window the keyboard focus again, and the drive box with it.
focus_drive() {
  xdotool windowfocus "$(window)" 2>/dev/null
  wait_until 5 has_focus && click_on drive
}

# type_drive TEXT: types TEXT into the drive box, replacing what it holds.
type_drive() {
  focus_drive && keys ctrl+a BackSpace && xdotool type --window "$(window)" --delay 80 "$1"
}

# open_list: opens the drive box's list (it is filled anew then);
# pick_entry N picks the Nth entry (0 is the first) with the arrow keys and
# Return.
open_list() { focus_drive && keys alt+Down && sleep 1; }
pick_entry() {
  local n
  for ((n = 0; n < $1; n++)); do xdotool key --delay 80 Down; done
  xdotool key Return
}

error_box() { xdotool search --onlyvisible --name '^Fehler$' 2>/dev/null | head -n 1; }
error_box_open() { [[ -n $(error_box) ]]; }

# box_text [SECONDS]: the message of the error box, once one is open
# within SECONDS (5), then closes it with Return; fails when none opens.
box_text() {
  wait_until "${1:-5}" error_box_open || return 1
  ui_dump box
  xdotool key Return
  wait_until 5 eval '! error_box_open' || { echo "the error box stays open after Return"; return 1; }
  xdotool windowfocus "$(window)" 2>/dev/null
  wait_until 5 has_focus
}

# quit_ravik: Escape must end the program with status 0.
quit_ravik() {
  local pid
  pid=$(ravik_pid)
  ravik_alive || { echo "the program is not running"; return 1; }
  xdotool windowfocus "$(window)" 2>/dev/null
  wait_until 5 has_focus
  xdotool key Escape
  if ! wait_until 10 eval '! kill -0 '"$pid"' 2>/dev/null'; then
    echo "the program still runs 10 s after Escape"
    kill -KILL "$pid"
    return 1
  fi
  rm -f "$STATE/ravik.pid"
}
# stop_session: whatever of the program's run is left, with its buses.
stop_session() {
  local pid
  pid=$(ravik_pid) && [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  local file
  for file in launcher.pid bus.pid; do
    pid=$(cat "$STATE/$file" 2>/dev/null) && [[ -n $pid ]] && kill "$pid" 2>/dev/null
  done
  rm -f "$STATE/ravik.pid" "$STATE/bus.pid" "$STATE/launcher.pid" "$STATE/bus"
  true
}

# The bytes of a file as lower-case hex pairs separated by single spaces.
hex_of() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
write_hex() {
  local pair escapes=
  for pair in $1; do escapes+="\\x$pair"; done
  printf '%b' "$escapes" >"$2"
}
holds() { [[ -f $1 && $(hex_of "$1") == "$2" ]]; }

# How many names in FOLDER are NAME, in any case.
entries() {
  local file name n=0
  for file in "$1"/* "$1"/.[!.]*; do
    name=${file##*/}
    [[ -e $file && ${name,,} == "${2,,}" ]] && n=$((n + 1))
  done
  echo "$n"
}

saved_or_refused() { holds "$1" "$2" || error_box_open; }

# expect_saved FILE HEX: a save is over once FILE holds HEX or an error box
# opens (its text is printed, and it is closed); fails unless FILE holds HEX.
expect_saved() {
  wait_until "${3:-15}" saved_or_refused "$1" "$2"
  if holds "$1" "$2"; then
    return 0
  fi
  if error_box_open; then
    echo "error box: $(box_text | tr '\n' ' ')"
  else
    echo "$1 holds '$(hex_of "$1" 2>/dev/null)'"
  fi
  return 1
}

# expect_box TEXT [SECONDS]: an error box opens (within 15 s) whose message
# contains TEXT; closes it. The program must still run.
expect_box() {
  local text
  if ! text=$(box_text "${2:-15}"); then
    echo "no error box within ${2:-15} s"
    return 1
  fi
  echo "error box: $(tr '\n' ' ' <<<"$text")"
  ravik_alive || { echo "and the program is gone"; return 1; }
  [[ $text == *"$1"* ]]
}

# The items of the drive box's list, as the program has them now.
list_items() { ui_dump | awk -F' [|] ' '$1 ~ /list item$/ { print $2 }'; }

# ---------------------------------------------------------------------------
# As init: the machine.

setup() {
  mount -t tmpfs -o mode=0755 run /run
  mkdir -p /dev/pts /dev/shm "$STATE" /media
  mount -t devpts devpts /dev/pts
  mount -t tmpfs -o mode=1777 shm /dev/shm
  ln -sf /proc/self/fd /dev/fd
  hostname media-guest
  ip link set lo up 2>/dev/null
  # The kernel loads file system and character set modules through this.
  echo /usr/sbin/modprobe >/proc/sys/kernel/modprobe

  /usr/lib/systemd/systemd-udevd --daemon --resolve-names=never
  udevadm trigger --type=subsystems --action=add
  udevadm trigger --type=devices --action=add
  udevadm settle --timeout=30
  modprobe -a xhci_pci usb_storage uas sd_mod vfat exfat nls_cp437 nls_utf8 nls_ascii 2>&1
  udevadm settle --timeout=30

  # The system bus and udisks2, where installed: the desktop's view of
  # the sticks.
  if [[ -x /usr/libexec/udisks2/udisksd ]]; then
    mkdir -p /run/dbus /var/lib/udisks2
    dbus-daemon --system --fork --nopidfile 2>&1
    # polkitd answers udisks2's questions of who may mount.
    [[ -x /usr/lib/polkit-1/polkitd ]] && /usr/lib/polkit-1/polkitd --no-debug >/run/polkitd.log 2>&1 &
    sleep 2
    /usr/libexec/udisks2/udisksd --no-debug >/run/udisksd.log 2>&1 &
  fi

  Xvfb :0 -screen 0 1024x768x24 -nolisten tcp -ac >/run/xvfb.log 2>&1 &
  wait_until 30 test -S /tmp/.X11-unix/X0 || echo "Xvfb did not start"
}

agent() {
  local port='' p
  for p in /sys/class/virtio-ports/*; do
    [[ $(cat "$p/name" 2>/dev/null) == agent ]] && port=/dev/${p##*/}
  done
  [[ -n $port ]] || { echo "guest: no agent port"; return 1; }
  exec 3<>"$port"
  echo READY >&3
  local line cmd rc
  while IFS= read -r line <&3; do
    cmd=$(printf '%s' "$line" | base64 -d)
    [[ $cmd == poweroff ]] && break
    REPO=$REPO timeout -k 5 "${AGENT_TIMEOUT_S:-120}" bash -c 'source "$REPO/tests/media/guest.sh" --lib; '"$cmd" \
      >"$STATE/agent.out" 2>&1 </dev/null
    rc=$?
    printf '%s %s\n' "$rc" "$(base64 -w0 <"$STATE/agent.out")" >&3
  done
}

if [[ ${1-} == --lib ]]; then
  return 0
fi
REPO=$1
export REPO PATH=/usr/sbin:/usr/bin
setup >/out/setup.log 2>&1
agent
sync
/ib/busybox poweroff -f

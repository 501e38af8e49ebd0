# The host side of the real-media harness (scripts/test-media): the guest
# machine, its monitor and agent, the stick images, and the tally.
# shellcheck shell=bash

MEDIA_PACKAGES=(
  qemu-system-x86 linux-image-amd64 kmod cpio busybox-static
  mtools dosfstools exfatprogs
  udev dbus-daemon udisks2 xclip dmsetup
)

readonly WORK=${MEDIA_WORK:-$ROOT/build/media}
readonly RUN=$WORK/run
readonly GUEST_RAM_MB=1024
readonly BOOT_TIMEOUT_S=180

log() { printf 'media: %s\n' "$*"; }
now_ms() { date +%s%3N; }
seconds_since() { local ms=$(($(now_ms) - $1)); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }

media_install_packages() {
  local missing=() p
  for p in "${MEDIA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  if (($(id -u) != 0)); then
    echo "Missing Debian packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The newest Debian kernel installed with its modules.
find_kernel() {
  local image version
  for image in $(ls -1v /boot/vmlinuz-* 2>/dev/null | tac); do
    version=${image#/boot/vmlinuz-}
    if [[ -d /usr/lib/modules/$version/kernel/fs/fat && -r $image ]]; then
      KERNEL=$image KERNEL_VERSION=$version
      return 0
    fi
  done
  log "no readable Debian kernel with modules in /boot (package linux-image-amd64)"
  return 1
}

# The initramfs: busybox and the modules that 9p and the agent's port
# need; /bin, /lib, ... point into /usr, which the guest mounts over 9p.
# The rest of the modules come from the shared /usr/lib/modules.
build_initramfs() {
  local dir=$WORK/initramfs module name
  rm -rf "$dir" && mkdir -p "$dir"/{ib/modules,proc,sys,dev,usr,out,run,tmp,media,etc,root,home/logger,var/tmp,var/lib} || return 1
  chmod 1777 "$dir/tmp" "$dir/var/tmp"
  ln -s usr/bin "$dir/bin" && ln -s usr/sbin "$dir/sbin" && ln -s usr/lib "$dir/lib" && ln -s usr/lib64 "$dir/lib64"
  if ldd /usr/bin/busybox >/dev/null 2>&1; then
    log "/usr/bin/busybox is not the static one (package busybox-static)"
    return 1
  fi
  cp /usr/bin/busybox "$dir/ib/busybox" && cp "$ROOT/tests/media/init" "$dir/init" && chmod 0755 "$dir/init" || return 1
  : >"$dir/ib/modules.order"
  for module in $(modprobe -S "$KERNEL_VERSION" --show-depends -a virtio_pci 9pnet_virtio 9p virtio_console |
    awk '$1 == "insmod" { print $2 }'); do
    name=${module##*/}
    grep -qxF "$name" "$dir/ib/modules.order" && continue
    cp "$module" "$dir/ib/modules/" && echo "$name" >>"$dir/ib/modules.order" || return 1
  done
  # An ordinary user, logger (1000), beside root; no passwords.
  printf '%s\n' 'root:x:0:0:root:/root:/bin/bash' 'logger:x:1000:1000:Logger:/home/logger:/bin/bash' \
    'messagebus:x:100:101::/nonexistent:/usr/sbin/nologin' 'polkitd:x:101:102::/nonexistent:/usr/sbin/nologin' >"$dir/etc/passwd"
  printf '%s\n' 'root:x:0:' 'logger:x:1000:' 'messagebus:x:101:' 'polkitd:x:102:' 'plugdev:x:46:logger' >"$dir/etc/group"
  printf 'passwd: files\ngroup: files\nhosts: files\n' >"$dir/etc/nsswitch.conf"
  chown 1000:1000 "$dir/home/logger" && chmod 0700 "$dir/home/logger" "$dir/root"
  printf '%032x\n' $((RANDOM * RANDOM)) >"$dir/etc/machine-id"
  ln -s /proc/self/mounts "$dir/etc/mtab" && ln -s /run "$dir/var/run"
  local path
  for path in /etc/ld.so.cache /etc/alternatives /etc/fonts /etc/dbus-1 /etc/udisks2 /etc/libblockdev /etc/udev; do
    [[ -e $path ]] && cp -a "$path" "$dir/etc/"
  done
  # The user may mount sticks through udisks2 as a desktop session's user
  # may; there is no session manager here to make the user "active".
  mkdir -p "$dir/etc/polkit-1/rules.d" && cat >"$dir/etc/polkit-1/rules.d/50-media-test.rules" <<'RULES'
polkit.addRule(function (action, subject) {
  if (action.id.indexOf("org.freedesktop.udisks2.filesystem-mount") == 0 && subject.user == "logger") {
    return polkit.Result.YES;
  }
});
RULES
  (cd "$dir" && find . | cpio -o -H newc --quiet) | gzip -1 >"$WORK/initramfs.cpio.gz"
}

qemu_pid=
agent_w=
agent_r=
mon_w=

# boot: starts the guest and waits for its agent's READY.
boot() {
  rm -rf "$RUN" && mkdir -p "$RUN/out" || return 1
  mkfifo "$RUN/agent.in" "$RUN/agent.out" "$RUN/mon.in" "$RUN/mon.out" || return 1
  local accel=tcg
  qemu-system-x86_64 -accel "$accel" -m "$GUEST_RAM_MB" -smp 2 \
    -nodefaults -display none -vga none -no-reboot \
    -kernel "$KERNEL" -initrd "$WORK/initramfs.cpio.gz" \
    -append "console=ttyS0 panic=-1 quiet loglevel=4 media.repo=$ROOT" \
    -serial "file:$RUN/console.log" \
    -chardev "pipe,id=mon,path=$RUN/mon" -mon chardev=mon,mode=readline \
    -device virtio-serial-pci -chardev "pipe,id=agent,path=$RUN/agent" \
    -device virtserialport,chardev=agent,name=agent \
    -virtfs "local,path=/usr,mount_tag=usr,security_model=none,readonly=on" \
    -virtfs "local,path=$ROOT,mount_tag=repo,security_model=none,readonly=on" \
    -virtfs "local,path=$RUN/out,mount_tag=out,security_model=none" \
    -device qemu-xhci,id=xhci,p2=8,p3=8 \
    >"$RUN/qemu.log" 2>&1 &
  qemu_pid=$!
  exec {mon_w}>"$RUN/mon.in" {agent_w}>"$RUN/agent.in" {agent_r}<"$RUN/agent.out"
  cat "$RUN/mon.out" >"$RUN/monitor.log" &
  local line
  while :; do
    if ! IFS= read -r -t "$BOOT_TIMEOUT_S" line <&"$agent_r"; then
      log "the guest did not come up within $BOOT_TIMEOUT_S s; its console:"
      tail -n 30 "$RUN/console.log" | sed 's/^/  | /'
      return 1
    fi
    [[ $line == READY* ]] && break
  done
}

shutdown_guest() {
  [[ -n $qemu_pid ]] || return 0
  if kill -0 "$qemu_pid" 2>/dev/null; then
    [[ -n $agent_w ]] && { printf '%s\n' "$(printf poweroff | base64 -w0)" >&"$agent_w"; } 2>/dev/null
    local i
    for ((i = 0; i < 100; i++)); do
      kill -0 "$qemu_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$qemu_pid" 2>/dev/null
  fi
  wait "$qemu_pid" 2>/dev/null
  qemu_pid=
}

# guest COMMAND: runs COMMAND in the guest (bash, with the helpers of
# tests/media/guest.sh), prints its output and returns its status; 124
# when the guest gives no answer in time.
guest() {
  printf '%s\n' "$(printf '%s' "$*" | base64 -w0)" >&"$agent_w" || return 125
  local line
  if ! IFS= read -r -t 150 line <&"$agent_r"; then
    echo "the guest did not answer: $*"
    return 124
  fi
  printf '%s' "${line#* }" | base64 -d
  return "${line%% *}"
}

monitor() {
  printf '%s\n' "$*" >&"$mon_w"
  sleep 0.3
}

# plug NAME IMAGE [SERIAL]: plugs IMAGE in as a USB stick; NAME names it
# for pull. The serial number tells the stick in /dev/disk/by-id.
declare -A PLUGGED=()
plug_count=0
plug() {
  local name=$1 image=$2 serial=${3:-$1}
  plug_count=$((plug_count + 1))
  local drive=drv$plug_count
  PLUGGED[$name]=dev$plug_count
  monitor "drive_add 0 if=none,id=$drive,file=$image,format=raw,cache=writeback"
  monitor "device_add usb-storage,bus=xhci.0,drive=$drive,id=${PLUGGED[$name]},removable=on,serial=$serial"
}
pull() {
  local name=$1
  monitor "device_del ${PLUGGED[$name]}"
  unset "PLUGGED[$name]"
}

# ---------------------------------------------------------------------------
# Stick images.

# new_image FS LABEL FILE: an empty stick of 40 MiB (FAT32 needs some 33
# MiB for its clusters) or 8 MiB (exFAT).
new_image() {
  local fs=$1 label=$2 file=$3
  rm -f "$file"
  case $fs in
    vfat) truncate -s 40M "$file" && mkfs.vfat -F 32 -n "$label" "$file" >/dev/null ;;
    exfat) truncate -s 8M "$file" && mkfs.exfat -L "$label" "$file" >/dev/null ;;
  esac
}

# The bytes of a file as lower-case hex pairs separated by single spaces.
hex_of() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
write_hex() {
  local pair escapes=
  for pair in $1; do escapes+="\\x$pair"; done
  printf '%b' "$escapes" >"$2"
}

# ---------------------------------------------------------------------------
# The tally.

declare -a RESULTS=()
passed=0
failed=0
waiting=0
unexpected_pass=0

# result NAME STATUS DETAIL: STATUS ok, FAIL, WAIT (fails as expected until
# the program's change lands) or XPASS (a WAIT scenario that passed).
result() {
  RESULTS+=("$(printf '%-5s %-34s %s' "$2" "$1" "$3")")
  case $2 in
    ok) passed=$((passed + 1)) ;;
    WAIT) waiting=$((waiting + 1)) ;;
    XPASS) unexpected_pass=$((unexpected_pass + 1)); passed=$((passed + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
  log "$(printf '%-5s %s: %s' "$2" "$1" "$3")"
}

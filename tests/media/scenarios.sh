# The scenarios of the real-media harness (scripts/test-media), run on the
# host; each plugs and pulls sticks and has the guest drive the program.
# shellcheck shell=bash
# The tally (passed, failed, waiting, unexpected_pass) is host.sh's, sourced first.
# shellcheck disable=SC2154

# Scenarios that need a change of the program still to come. While a flag
# is 1 its scenario is expected to fail and is reported WAIT (and XPASS
# should it pass); at 0, the scenario counts like any other. All of these
# changes are in; a flag set to 1 here or in the environment
# (WAIT_LABEL_CHECK=1 scripts/test-media) marks a scenario as waiting again.
#   FULL_REWRITE       a full stick takes a save over an existing slot file
#   OLD_FILE_MESSAGE   "Die bisherige Datei ist unverändert" only when there
#                      was a file
#   LABEL_CHECK        an entry of the opened list ("D: LOGGER") reaches only
#                      a volume that still carries that label
#   NO_RECYCLE         a stick plugged later does not take a freed letter
#   UDISKS_UNMOUNTED   sticks nobody mounted are listed, and mounted through
#                      udisks2 on a save
readonly WAIT_FULL_REWRITE=${WAIT_FULL_REWRITE:-0}
readonly WAIT_OLD_FILE_MESSAGE=${WAIT_OLD_FILE_MESSAGE:-0}
readonly WAIT_LABEL_CHECK=${WAIT_LABEL_CHECK:-0}
readonly WAIT_NO_RECYCLE=${WAIT_NO_RECYCLE:-0}
readonly WAIT_UDISKS_UNMOUNTED=${WAIT_UDISKS_UNMOUNTED:-0}

# The start settings as a save writes them, a play record (115200 bit/s,
# LOG.TXT, 5 times) and a record another system left on the stick.
readonly DEFAULTS_HEX='00 60 06 00 00 03 50 4c 41 59 46 49 4c 45 2e 54 58 54 01'
readonly PLAY_HEX='04 80 06 00 00 04 4c 4f 47 2e 54 58 54 01 01 01 01 01 05'
readonly OTHER_HEX='02 40 07 01 02 03 4f 54 48 45 52 2e 54 58 54 00 00 00 01'

readonly FILE_SYSTEMS=(vfat exfat)

# check NAME WAITFLAG COMMAND: runs COMMAND in the guest and records NAME
# as passed or failed, or, while WAITFLAG (a WAIT_ variable's value, or
# empty) is 1, as waiting. The guest's output goes to the log, and with a
# failure to the screen.
check() {
  local name=$1 waits=$2 output rc=0
  shift 2
  output=$(guest "$@") || rc=$?
  printf '### %s\n%s\n### status %s\n' "$name" "$output" "$rc" >>"$RUN/scenarios.log"
  local detail
  detail=$(tr '\n' ' ' <<<"$output" | cut -c1-160)
  if ((rc == 0)); then
    if [[ $waits == 1 ]]; then
      result "$name" XPASS "passes although flagged as waiting: $detail"
    else
      result "$name" ok "$detail"
    fi
  elif [[ $waits == 1 ]]; then
    result "$name" WAIT "$detail"
  else
    result "$name" FAIL "$detail"
  fi
  return "$rc"
}

# note NAME TEXT: a finding that is not a pass or a failure.
note() {
  RESULTS+=("$(printf '%-5s %-34s %s' info "$1" "$2")")
  log "info  $1: $2"
}

# expect_listing LISTING WANT: the stick's files as look prints them,
# names compared in any case (FAT's 8.3 names are upper case).
expect_listing() {
  local got want
  got=$(tr 'A-Z' 'a-z' <<<"$1" | LC_ALL=C sort) want=$(tr 'A-Z' 'a-z' <<<"$2" | LC_ALL=C sort)
  [[ $got == "$want" ]] && return 0
  echo "the stick holds:"
  echo "$1"
  echo "expected:"
  echo "$2"
  return 1
}

# A stick image with files "NAME=HEX" another system wrote: FAT32 through
# mtools, which writes plain upper-case 8.3 names as DOS does; exFAT
# (which mtools cannot write) later in the guest, by stick_files_in_guest.
EXFAT_FILES=()
make_stick() {
  local fs=$1 label=$2 image=$3 entry
  shift 3
  new_image "$fs" "$label" "$image" || return 1
  EXFAT_FILES=()
  for entry in "$@"; do
    if [[ $fs == vfat ]]; then
      write_hex "${entry#*=}" "$RUN/file.bin" && mcopy -o -i "$image" "$RUN/file.bin" "::${entry%%=*}" || return 1
    else
      EXFAT_FILES+=("$entry")
    fi
  done
}
stick_files_in_guest() {
  local point=$1 entry out=
  for entry in "${EXFAT_FILES[@]}"; do out+="put_hex $point ${entry%%=*} '${entry#*=}' && "; done
  echo "${out}true"
}

# One program run on a stick another system wrote CONFIG1.INI and
# CONFIG3.INI onto: save into the empty slot 2, overwrite CONFIG1.INI,
# load CONFIG3.INI and save it into slot 2; then the stick must hold the
# three files with those bytes, and nothing else.
scenario_basic() {
  local fs=$1 who=$2 image=$WORK/$1-$2.img tag="$1 $2"
  local point=/media/$who/LOGGER
  make_stick "$fs" LOGGER "$image" "CONFIG1.INI=$OTHER_HEX" "CONFIG3.INI=$PLAY_HEX" || return 1
  plug basic "$image"
  if ! check "$tag: plugged, mounted, started" "" \
    "plug_mount LOGGER $fs $who >/dev/null && $(stick_files_in_guest "$point") && start_ravik $who &&
     letter=\$(letter_of $point) && echo \"drive \$letter\" && type_drive \$letter"; then
    guest stop_session >/dev/null
    pull basic
    return 1
  fi
  check "$tag: save into an empty slot" "" \
    "press save2 && expect_saved $point/Config2.ini '$DEFAULTS_HEX'"
  check "$tag: overwrite of CONFIG1.INI" "" \
    "press save1 && expect_saved $point/Config1.ini '$DEFAULTS_HEX' && n=\$(entries $point config1.ini) &&
     echo \"\$n entry named config1.ini: \$(ls $point | grep -i config1)\" && ((n == 1))"
  check "$tag: load of CONFIG3.INI, saved again" "" \
    "press load3 && press save2 && expect_saved $point/Config2.ini '$PLAY_HEX'"
  check "$tag: Escape ends the program" "" quit_ravik
  local listing
  listing=$(guest "look $point")
  check "$tag: stick afterwards, no temporary file" "" \
    "$(declare -f expect_listing); expect_listing '$listing' 'config1.ini $DEFAULTS_HEX
config2.ini $PLAY_HEX
config3.ini $PLAY_HEX'"
  guest stop_session >/dev/null
  pull basic
}

# A stick mounted read-only: the save gives the slot's message, the file
# stays, the program runs on; a load still works.
scenario_readonly() {
  local fs=$1 image=$WORK/$1-ro.img tag="$1 read-only"
  local point=/media/logger/LOGGER
  make_stick "$fs" LOGGER "$image" "CONFIG1.INI=$OTHER_HEX" || return 1
  plug ro "$image"
  if [[ $fs == exfat ]]; then
    # The file first, through a writable mount.
    guest "plug_mount LOGGER $fs logger >/dev/null && $(stick_files_in_guest "$point") && umount $point" >/dev/null
  fi
  check "$tag: save refused with the slot's message" "" \
    "plug_mount LOGGER $fs logger ro >/dev/null && start_ravik logger && type_drive \$(letter_of $point) &&
     press save1 && expect_box \"Datei 'Config1.ini' konnte nicht\""
  check "$tag: load still works" "" \
    "press load1 && sleep 2 && ! error_box_open && press save2 && expect_box \"Datei 'Config2.ini' konnte nicht\""
  check "$tag: Escape ends the program" "" quit_ravik
  local listing
  listing=$(guest "look $point")
  check "$tag: stick unchanged" "" \
    "$(declare -f expect_listing); expect_listing '$listing' 'config1.ini $OTHER_HEX'"
  guest stop_session >/dev/null
  pull ro
}

# A stick filled to its last cluster (a logger that recorded until it was
# full) that holds slot 1: a save over slot 1 needs no new cluster and
# must succeed; a save into slot 2 cannot, and there was no file before.
scenario_full() {
  local fs=$1 image=$WORK/$1-full.img tag="$1 full"
  local point=/media/logger/LOGGER
  make_stick "$fs" LOGGER "$image" "CONFIG1.INI=$OTHER_HEX" || return 1
  plug full "$image"
  if ! check "$tag: filled to the last cluster" "" \
    "plug_mount LOGGER $fs logger >/dev/null && $(stick_files_in_guest "$point") &&
     { cat /dev/zero >$point/RECORD.LOG 2>/dev/null;
       dd if=/dev/zero of=$point/RECORD.LOG bs=512 oflag=append conv=notrunc status=none 2>/dev/null; sync; free=\$(df -B1 --output=avail $point | tail -n 1 | tr -d ' ');
       echo \"\$free bytes free, RECORD.LOG \$(stat -c %s $point/RECORD.LOG) bytes\"; ((free == 0)); }"; then
    pull full
    return 1
  fi
  check "$tag: save over an existing slot" "$WAIT_FULL_REWRITE" \
    "start_ravik logger && type_drive \$(letter_of $point) && press save1 && expect_saved $point/Config1.ini '$DEFAULTS_HEX'"
  check "$tag: new slot refused, no 'bisherige Datei'" "$WAIT_OLD_FILE_MESSAGE" \
    "press save2 && text=\$(box_text 15) && echo \"error box: \$text\" && [[ \$text != *'bisherige Datei'* ]]"
  check "$tag: Escape ends the program" "" quit_ravik
  local listing size
  listing=$(guest "look $point")
  size=$(awk '$1 == "RECORD.LOG" { print $2 }' <<<"$listing")
  # Slot 1 holds either bytes, as the save went; never anything else.
  check "$tag: no temporary file, slot 1 whole" "" \
    "$(declare -f expect_listing); expect_listing '$listing' 'config1.ini $DEFAULTS_HEX
record.log $size bytes' >/dev/null || expect_listing '$listing' 'config1.ini $OTHER_HEX
record.log $size bytes'"
  guest stop_session >/dev/null
  pull full
}

# The stick pulled after its letter was typed: the save fails with a
# message, first while the dead mount is still there, then once it is
# gone as udisks2 removes it; nothing hangs, and the stick is unchanged.
scenario_pulled() {
  local fs=$1 image=$WORK/$1-pulled.img tag="$1 pulled"
  local point=/media/logger/LOGGER
  make_stick "$fs" LOGGER "$image" "CONFIG1.INI=$OTHER_HEX" || return 1
  plug pulled "$image"
  check "$tag: started, letter typed" "" \
    "plug_mount LOGGER $fs logger >/dev/null && $(stick_files_in_guest "$point") && start_ravik logger &&
     type_drive \$(letter_of $point) && readlink -f /dev/disk/by-label/LOGGER >$STATE_DIR_GUEST/pulled-device"
  pull pulled
  check "$tag: save with the mount left behind" "" \
    "wait_until 20 test ! -e \$(cat $STATE_DIR_GUEST/pulled-device) && press save1 && expect_box \"Datei 'Config1.ini'\" 30"
  check "$tag: save once the mount is gone" "" \
    "forget_pulled $point && press save1 && expect_box \"Datei 'Config1.ini' konnte nicht erstellt werden\""
  check "$tag: Escape ends the program" "" quit_ravik
  guest stop_session >/dev/null
  plug pulled "$image"
  local listing
  listing=$(guest "plug_mount LOGGER $fs logger >/dev/null && look $point")
  check "$tag: stick unchanged after plugging it again" "" \
    "$(declare -f expect_listing); expect_listing '$listing' 'config1.ini $OTHER_HEX'"
  pull pulled
}

# The stick pulled while the drive box's list is open: the entry picked
# afterwards names a drive that is gone; the save gives the slot's message.
scenario_list_pulled() {
  local fs=$1 image=$WORK/$1-listpulled.img tag="$1 pulled, list open"
  local point=/media/logger/LOGGER
  make_stick "$fs" LOGGER "$image" || return 1
  plug listpulled "$image"
  check "$tag: list opened" "" \
    "plug_mount LOGGER $fs logger >/dev/null && start_ravik logger && open_list"
  pull listpulled
  check "$tag: save refused with the slot's message" "" \
    "wait_until 20 eval '! test -e /dev/disk/by-label/LOGGER' && forget_pulled $point && pick_entry 1 &&
     echo \"box shows: \$(drive_text)\" && press save1 &&
     expect_box \"Datei 'Config1.ini' konnte nicht erstellt werden\" &&
     ! ls /Config1.ini /home/logger/Config1.ini 2>/dev/null"
  check "$tag: Escape ends the program" "" quit_ravik
  guest stop_session >/dev/null
}

# Two sticks swapped between picking "D: LOGGER" in the opened list and
# saving: LOGGER ejected and pulled, DATEN plugged. The save must refuse
# with the slot's message and leave both sticks byte for byte as they were.
# ravik1-slot, run beside the window, lists the same letters and does not
# reach DATEN through D: either.
scenario_swap() {
  local fs=$1 logger=$WORK/$1-swap-logger.img daten=$WORK/$1-swap-daten.img tag="$1 swap"
  make_stick "$fs" LOGGER "$logger" "CONFIG1.INI=$OTHER_HEX" || return 1
  make_stick "$fs" DATEN "$daten" || return 1
  plug swap1 "$logger"
  guest "plug_mount LOGGER $fs logger >/dev/null && $(stick_files_in_guest /media/logger/LOGGER) && umount /media/logger/LOGGER" \
    >/dev/null
  pull swap1
  local before_logger before_daten
  before_logger=$(sha256sum <"$logger") before_daten=$(sha256sum <"$daten")
  plug swap1 "$logger"
  check "$tag: 'D: LOGGER' picked" "" \
    "plug_mount LOGGER $fs logger >/dev/null && start_ravik logger && open_list && pick_entry 1 &&
     text=\$(drive_text) && echo \"box shows: \$text\" && [[ \$text == 'D: LOGGER' ]]"
  guest "umount /media/logger/LOGGER" >/dev/null
  pull swap1
  plug swap2 "$daten"
  check "$tag: save refused, nothing on DATEN" "$WAIT_LABEL_CHECK" \
    "wait_until 20 eval '! test -e /dev/disk/by-label/LOGGER' && plug_mount DATEN $fs logger >/dev/null &&
     echo \"DATEN is \$(letter_of /media/logger/DATEN) to a new process\" && press save1 &&
     expect_box \"Datei 'Config1.ini' konnte nicht erstellt werden\" 10 &&
     ! ls /media/logger/DATEN/Config1.ini 2>/dev/null"
  check "$tag: DATEN does not take the freed letter" "$WAIT_NO_RECYCLE" \
    "open_list && items=\$(list_items) && xdotool key Escape && echo \"list: \$(tr '\n' ' ' <<<\"\$items\")\" &&
     sed 's/ *\$//' <<<\"\$items\" >\$STATE/items && grep -q '^[E-Z]: DATEN\$' <<<\"\$items\""
  check "$tag: the tool beside the window lists the same" "" \
    "tool=\$(slot_entries) && echo \"tool: \$(tr '\n' ' ' <<<\"\$tool\")\" && [[ \$tool == \"\$(cat \$STATE/items)\" ]] &&
     [[ \$(letter_of /media/logger/DATEN) == \$(grep ' DATEN\$' \$STATE/items | cut -c1-2) ]]"
  check "$tag: the tool does not reach DATEN through D:" "" \
    "! slot_tool write D: --slot 1 && ! slot_tool show 'D: LOGGER' && ! ls /media/logger/DATEN/Config1.ini 2>/dev/null"
  check "$tag: the tool reads DATEN by the window's entry, in any case" "" \
    "entry=\$(grep ' DATEN\$' \$STATE/items) && slot_tool show \"\$entry\" && slot_tool show \"\${entry%% *} daten\""
  check "$tag: Escape ends the program" "" "error_box_open && box_text >/dev/null; quit_ravik"
  guest "stop_session; umount /media/logger/DATEN" >/dev/null
  pull swap2
  sleep 1
  check "$tag: LOGGER byte for byte as it was" "" "[[ '$(sha256sum <"$logger")' == '$before_logger' ]]"
  check "$tag: DATEN byte for byte as it was" "$WAIT_LABEL_CHECK" "[[ '$(sha256sum <"$daten")' == '$before_daten' ]]"
}

# Which label sources the guest sees for a stick: the kernel's label ioctl,
# udev's /dev/disk/by-label, udisks2's IdLabel, and what the program lists.
scenario_labels() {
  local fs=$1 image=$WORK/$1-labels.img tag="$1 labels"
  local point=/media/logger/LOGGER
  make_stick "$fs" LOGGER "$image" || return 1
  plug labels "$image"
  local ioctl='import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
buf = bytearray(256)
try:
    fcntl.ioctl(fd, 0x81009431, buf)  # FS_IOC_GETFSLABEL
    print(buf.split(b"\0")[0].decode())
except OSError as e:
    print(os.strerror(e.errno)); sys.exit(1)'
  local found
  found=$(guest "p=\$(plug_mount LOGGER $fs logger) && d=\$(readlink -f /dev/disk/by-label/LOGGER) &&
    echo \"ioctl as user: \$(setpriv --reuid=logger --regid=logger --clear-groups /usr/bin/python3 -c '$ioctl' \$p)\" &&
    echo \"by-label: \$(ls /dev/disk/by-label | tr '\n' ' ')\" &&
    if pgrep -x udisksd >/dev/null; then echo \"udisks2 IdLabel: \$(udisksctl info -b \$d | awk '/ IdLabel:/ { print \$2 }')\"; else echo 'udisks2: not running'; fi &&
    echo \"program lists: \$(drive_list | grep -F \"\$p\" | cut -f1)\" && umount \$p")
  printf '### %s\n%s\n' "$tag" "$found" >>"$RUN/scenarios.log"
  note "$tag" "$(tr '\n' ';' <<<"$found" | sed 's/;$//; s/;/; /g')"
  check "$tag: the drive box shows LOGGER" "" "grep -q '^program lists: D: 2 LOGGER' <<<'$found'"
  pull labels
}

# A stick nobody mounted, with udisks2 running in the guest: it must be
# listed with its label, and a save to it mounts it through udisks2.
# A stick formatted ext4, as a stick prepared on another machine may be:
# its slot files link to a file of this machine, absolutely and by
# climbing out, and to a file on the stick. ravik1-slot (as root, whom no
# permission stops) neither writes nor reads through the first two; the
# third is followed, and the link stays.
scenario_links() {
  local image=$WORK/ext4-links.img tag="ext4 links"
  local point=/media/root/LINKS
  rm -f "$image" && truncate -s 16M "$image" && mkfs.ext4 -q -L LINKS "$image" || return 1
  plug links "$image"
  check "$tag: links off the stick neither written nor read" "" \
    "device=\$(stick_device LINKS) && mkdir -p $point && mount -t ext4 -o nosuid,nodev \$device $point &&
     printf victim >/root/victim && ln -s /root/victim $point/Config1.ini &&
     ln -s ../../../root/victim $point/Config3.ini && put_hex $point real.ini '$OTHER_HEX' &&
     ln -s real.ini $point/Config2.ini && AS_USER=() &&
     ! \"\$REPO/build/bin/ravik1-slot\" write $point --slot 1 && ! \"\$REPO/build/bin/ravik1-slot\" write $point --slot 3 &&
     ! \"\$REPO/build/bin/ravik1-slot\" show $point/Config1.ini &&
     echo \"victim: \$(cat /root/victim)\" && [[ \$(cat /root/victim) == victim ]]"
  check "$tag: a link on the stick followed, the link kept" "" \
    "\"\$REPO/build/bin/ravik1-slot\" write $point --slot 2 && [[ -L $point/Config2.ini ]] &&
     holds $point/real.ini '$DEFAULTS_HEX'"
  guest "umount $point; rm -f /root/victim" >/dev/null
  pull links
}

# A FAT stick holding what a killed save of an earlier version may have
# left: a file under the short name FAT gives a temporary file, its long
# name lost. Nothing proves it was a save's, and a person may name a file
# so: the next save leaves it, and a file of the person's with a like name.
scenario_leftover() {
  local image=$WORK/vfat-leftover.img tag="vfat leftover"
  local point=/media/root/LOGGER
  make_stick vfat LOGGER "$image" "CONFIG1.INI=$OTHER_HEX" "RAVIK1~1=$PLAY_HEX" \
    "RAVIK1~2.TXT=$PLAY_HEX" || return 1
  plug leftover "$image"
  check "$tag: a save beside the short-named file" "" \
    "plug_mount LOGGER vfat root >/dev/null && \"\$REPO/build/bin/ravik1-slot\" write $point --slot 1"
  local listing
  listing=$(guest "look $point")
  check "$tag: stick afterwards" "" \
    "$(declare -f expect_listing); expect_listing '$listing' 'config1.ini $DEFAULTS_HEX
ravik1~1 $PLAY_HEX
ravik1~2.txt $PLAY_HEX'"
  pull leftover
}

scenario_unmounted() {
  local fs=$1 image=$WORK/$1-unmounted.img tag="$1 unmounted"
  if ! guest "pgrep -x udisksd" >/dev/null; then
    note "$tag" "udisks2 does not run in the guest; see $RUN/out/setup.log"
    return 0
  fi
  make_stick "$fs" LOGGER "$image" || return 1
  plug unmounted "$image"
  check "$tag: listed with its label" "$WAIT_UDISKS_UNMOUNTED" \
    "stick_device LOGGER >/dev/null && start_ravik logger && open_list && items=\$(list_items) &&
     xdotool key Escape && echo \"list: \$(tr '\n' ' ' <<<\"\$items\")\" && grep -q ' LOGGER\$' <<<\"\$items\""
  check "$tag: save mounts it through udisks2" "$WAIT_UDISKS_UNMOUNTED" \
    "open_list && n=\$(list_items | grep -n ' LOGGER\$' | cut -d: -f1) && [[ -n \$n ]] && pick_entry \$((n - 1)) &&
     press save1 && wait_until 20 eval 'findmnt -n -S \$(stick_device LOGGER) >/dev/null' &&
     p=\$(findmnt -n -o TARGET -S \$(stick_device LOGGER)) && expect_saved \$p/Config1.ini '$DEFAULTS_HEX'"
  # As a person would go on: the box still shows the entry picked.
  check "$tag: a second save to the same entry" "$WAIT_UDISKS_UNMOUNTED" \
    "p=\$(findmnt -n -o TARGET -S \$(stick_device LOGGER)) && rm \$p/Config1.ini && echo \"box shows: \$(drive_text)\" &&
     press save1 && expect_saved \$p/Config1.ini '$DEFAULTS_HEX'"
  guest "stop_session; p=\$(findmnt -n -o TARGET -S \$(stick_device LOGGER)) && umount \$p" >/dev/null
  pull unmounted
}

readonly STATE_DIR_GUEST=/run/media-test

run_scenarios() {
  local fs who want=("$@")
  selected() {
    ((${#want[@]} == 0)) && return 0
    local w
    for w in "${want[@]}"; do [[ $1 == *"$w"* ]] && return 0; done
    return 1
  }
  # Each scenario starts on a machine whose users remember no stick.
  fresh() { guest forget_letters >/dev/null; "$@"; }
  for fs in "${FILE_SYSTEMS[@]}"; do
    selected "$fs labels" && fresh scenario_labels "$fs"
    for who in root logger; do
      selected "$fs $who" && fresh scenario_basic "$fs" "$who"
    done
    selected "$fs read-only" && fresh scenario_readonly "$fs"
    selected "$fs full" && fresh scenario_full "$fs"
    selected "$fs pulled" && fresh scenario_pulled "$fs"
    selected "$fs pulled, list open" && fresh scenario_list_pulled "$fs"
    selected "$fs swap" && fresh scenario_swap "$fs"
    selected "$fs unmounted" && fresh scenario_unmounted "$fs"
  done
  selected "vfat leftover" && fresh scenario_leftover
  selected "ext4 links" && fresh scenario_links
}

# --fifo: for working on a scenario by hand, the booted guest takes
# commands from the FIFO build/media/commands, one a line (a leading "!"
# runs it on the host, with plug and pull), and answers in
# build/media/answers; "quit" ends it.
serve_fifo() {
  local line t0
  rm -f "$WORK/commands" && mkfifo "$WORK/commands" && : >"$WORK/answers"
  log "waiting for commands in $WORK/commands"
  while :; do
    while IFS= read -r line; do
      [[ $line == quit ]] && return 0
      t0=$(now_ms)
      {
        echo "### $line"
        if [[ $line == '!'* ]]; then eval "${line#!}"; else guest "$line"; fi
        echo "### status $? after $(seconds_since "$t0") s"
      } >>"$WORK/answers" 2>&1
    done <"$WORK/commands"
  done
}

main() {
  local started
  started=$(now_ms)
  media_install_packages || exit 1
  if [[ ! -x $ROOT/build/bin/Ravik1 || ! -x $ROOT/build/bin/media_drive_list || ! -x $ROOT/build/bin/ravik1-slot ]]; then
    ravik_build default || exit 1
  fi
  find_kernel || exit 1
  mkdir -p "$WORK" && build_initramfs || exit 1
  trap shutdown_guest EXIT
  trap 'exit 143' TERM INT HUP
  local booting
  booting=$(now_ms)
  boot || exit 1
  log "kernel $KERNEL_VERSION booted under qemu (TCG) in $(seconds_since "$booting") s"
  : >"$RUN/scenarios.log"
  if [[ ${1-} == --fifo ]]; then
    serve_fifo
    return
  fi
  run_scenarios "$@"
  shutdown_guest

  echo
  log "summary (guest output in $RUN/scenarios.log):"
  printf '  %s\n' "${RESULTS[@]}"
  if ((waiting > 0 || unexpected_pass > 0)); then
    log "WAIT: $waiting scenario(s) wait for a change of the program (flags in tests/media/scenarios.sh)"
  fi
  ((unexpected_pass > 0)) && log "XPASS: $unexpected_pass flagged scenario(s) passed: set their WAIT_ flag to 0"
  log "took $(seconds_since "$started") s"
  echo "media: $passed passed, $failed failed"
  ((failed == 0 && passed > 0))
}

#!/usr/bin/env python3
"""One scenario of the block-level crash test (scripts/test-crash), run in
the guest of the media harness as root.

The stick image sits under the kernel's dm-log-writes target while one
operation runs on it (marks "start", "done1", ... tell where it began and
where each step returned); then every prefix and subsets of each flush
epoch of the logged writes are laid onto a copy of the stick and read by
the kernel's driver (mounted read-only) and by a strict reader standing
for the logger's firmware: mtools for FAT (it reads FAT without repair,
fsck.fat -n counts lost clusters), the kernel plus fsck.exfat -n for exFAT.

    crash.py guest NAME... [--seed N --limit N]   in the guest: records each
                                                  scenario and reads its states
    crash.py host NAME [--seed N --limit N --out DIR]
                                                  on the host: the strict reader
                                                  and the verdict, one JSON line
    crash.py list                                 the scenarios' names
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import logwrites as lw  # noqa: E402

REPO = os.environ.get("REPO", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
TOOL = f"{REPO}/build/bin/ravik1-slot"
WORK = "/run/crash"
POINT = "/media/logger/LOGGER"
LOOK = f"{WORK}/look"
OUT = "/out/crash"
DM_NAME = "crash-log"
USER_ID = 1000

# The start settings as a save writes them, a play record and a record
# another system left on the stick.
DEFAULTS = bytes.fromhex("00 60 06 00 00 03 50 4c 41 59 46 49 4c 45 2e 54 58 54 01")
PLAY = bytes.fromhex("04 80 06 00 00 04 4c 4f 47 2e 54 58 54 01 01 01 01 01 05")
OTHER = bytes.fromhex("02 40 07 01 02 03 4f 54 48 45 52 2e 54 58 54 00 00 00 01")
# Longer than one 512-byte cluster, and shorter than a record.
LONG = bytes((i * 7 + 3) % 251 for i in range(700))
SHORT = bytes.fromhex("0a 0b 0c 0d 0e 0f 10")

FILE_SYSTEMS = {
    "fat32": ("vfat", "40M", ["mkfs.vfat", "-F", "32"]),  # 512-byte clusters
    "fat32-4k": ("vfat", "260M", ["mkfs.vfat", "-F", "32", "-s", "8"]),
    "fat32-32k": ("vfat", "2100M", ["mkfs.vfat", "-F", "32", "-s", "64"]),
    "fat16": ("vfat", "16M", ["mkfs.vfat", "-F", "16"]),
    "exfat": ("exfat", "8M", ["mkfs.exfat"]),
}


def mount_options(kind, flush=True):
    """As udisks2 mounts a stick for a desktop user."""
    own = f"uid={USER_ID},gid={USER_ID},fmask=0077,dmask=0077"
    if kind == "vfat":
        return f"nosuid,nodev,relatime,{own},shortname=mixed,utf8{',flush' if flush else ''},errors=remount-ro"
    return f"nosuid,nodev,relatime,{own},iocharset=utf8,errors=remount-ro"


def write_cmd(slot, *options):
    """ravik1-slot as the user: a list; a string is a command for bash with
    the media harness's guest helpers."""
    return [TOOL, "write", POINT, "--slot", str(slot), *options]


PLAY_OPTIONS = ("--mode", "play", "--baud", "115200", "--file", "LOG.TXT", "--repeat", "5")
COPY_SOURCE = "/home/logger/source"
# A step's new content for a slot file it removes.
GONE = object()


def scenarios():
    """name -> scenario. files: what is on the stick before, in the order
    written; fillers: files written before them (to move their directory
    entries); steps: (bash command, {slot file: new bytes})."""
    out = {}

    def add(name, fs, files=None, steps=None, fillers=0, full=False, flush=True, setup="", teardown="",
            source=None, limit=None):
        out[name] = dict(name=name, fs=fs, files=files or {}, fillers=fillers, full=full, flush=flush, limit=limit,
                         steps=steps or [(write_cmd(1), {"Config1.ini": DEFAULTS})], setup=setup,
                         teardown=teardown,
                         source=source or {"Config1.ini": PLAY, "Config2.ini": DEFAULTS, "Config3.ini": PLAY})

    for fs in ("fat32", "exfat"):
        add(f"{fs} over a slot", fs, {"Config1.ini": OTHER})
        add(f"{fs} no slot before", fs)
        add(f"{fs} over a longer slot", fs, {"Config1.ini": LONG})
        add(f"{fs} over a shorter slot", fs, {"Config1.ini": SHORT})
        # The slot's directory entries cross a sector boundary: 14 8.3
        # names after FAT32's label entry; 4 files of 3 entries after
        # exFAT's label, bitmap and upcase entries.
        across = 14 if fs == "fat32" else 4
        add(f"{fs} entries across sectors", fs, {"Config1.ini": OTHER}, fillers=across)
        add(f"{fs} longer slot, entries across sectors", fs, {"Config1.ini": LONG}, fillers=across)
        # On exFAT no sequence of writes takes this one from OLD to NEW
        # without a state between: its size and its set's checksum lie in
        # two sectors, and so does removing the set for another.
        add(f"{fs} shorter slot, entries across sectors", fs, {"Config1.ini": SHORT}, fillers=across,
            limit=None if fs == "fat32" else "a shorter slot's entry set across two sectors cannot "
            "grow, nor give way to another, in one sector write")
        add(f"{fs} three slots in a row", fs, {"Config1.ini": OTHER},
            [(write_cmd(1), {"Config1.ini": DEFAULTS}), (write_cmd(2, *PLAY_OPTIONS), {"Config2.ini": PLAY}),
             (write_cmd(3), {"Config3.ini": DEFAULTS})])
        add(f"{fs} full stick", fs, {"Config1.ini": OTHER}, full=True)
        add(f"{fs} copy", fs, {"Config1.ini": OTHER, "Config3.ini": DEFAULTS},
            [([TOOL, "copy", COPY_SOURCE, POINT],
              {"Config1.ini": PLAY, "Config2.ini": DEFAULTS, "Config3.ini": PLAY})])
        # The slot the source lacks is removed once the copies stand.
        add(f"{fs} copy --exact", fs, {"Config1.ini": OTHER, "Config2.ini": DEFAULTS},
            [([TOOL, "copy", "--exact", COPY_SOURCE, POINT],
              {"Config1.ini": PLAY, "Config2.ini": GONE, "Config3.ini": PLAY})],
            source={"Config1.ini": PLAY, "Config3.ini": PLAY})
        add(f"{fs} window", fs, {"Config1.ini": OTHER},
            [(f"press save1 && expect_saved {POINT}/Config1.ini '{DEFAULTS.hex(' ')}' && drive_text >/dev/null",
              {"Config1.ini": DEFAULTS})],
            # One program serves both file systems' sticks: starting it
            # under emulation costs a minute.
            setup=f"{{ ravik_alive || start_ravik logger; }} && type_drive $(letter_of {POINT})")
    add("fat32 without flush", "fat32", {"Config1.ini": OTHER}, flush=False)
    add("fat32 no slot, without flush", "fat32", flush=False)
    for fs in ("fat32-4k", "fat32-32k", "fat16"):
        add(f"{fs} over a slot", fs, {"Config1.ini": OTHER})
        add(f"{fs} no slot before", fs)
    return out


TIMES = []


def run(args, check=True, **kw):
    t0 = time.monotonic()
    try:
        return subprocess.run(args, check=check, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    finally:
        TIMES.append((args[0], round(time.monotonic() - t0, 2)))


def bash(command, timeout=90):
    """A command with the media harness's guest helpers, or a list: a
    program run as the user."""
    if isinstance(command, list):
        t0 = time.monotonic()
        r = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                           timeout=timeout, user=USER_ID, group=USER_ID, extra_groups=[], cwd="/home/logger",
                           env=dict(PATH="/usr/bin:/bin", HOME="/home/logger", USER="logger", LANG="C.UTF-8"))
        TIMES.append((command[0], round(time.monotonic() - t0, 2)))
        return r
    script = f'source "{REPO}/tests/media/guest.sh" --lib; {command}'
    # Into a file: what the command leaves running must not hold a pipe open.
    with open(f"{WORK}/bash.out", "w+b") as out:
        r = subprocess.run(["bash", "-c", script], stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                           timeout=timeout, env=dict(os.environ, REPO=REPO))
        out.seek(0)
        r.stdout = out.read()
    return r


def prepare(sc, base, log):
    """The stick image as it is before the operation."""
    kind, size, mkfs = FILE_SYSTEMS[sc["fs"]]
    if os.path.exists(base):
        os.unlink(base)
    with open(base, "wb") as f:
        f.truncate(parse_size(size))
    label = ["-n", "LOGGER"] if kind == "vfat" else ["-L", "LOGGER"]
    run(mkfs + label + [base])
    os.makedirs(POINT, exist_ok=True)
    if not sc["fillers"] and not sc["files"] and not sc["full"]:
        return
    loop = loop_attach(base)
    mount(loop, POINT, kind, mount_options(kind))
    try:
        for i in range(sc["fillers"]):
            with open(f"{POINT}/LOG{i:02d}.TXT", "wb") as f:
                f.write(b"x")
        for name, content in sc["files"].items():
            with open(f"{POINT}/{name}", "wb") as f:
                f.write(content)
        if sc["full"]:
            # A logger that recorded until the stick was full.
            with open(f"{POINT}/RECORD.LOG", "wb") as f:
                chunk = bytes(1 << 20)
                try:
                    while True:
                        f.write(chunk)
                        f.flush()
                except OSError:
                    pass
            run(["dd", "if=/dev/zero", f"of={POINT}/RECORD.LOG", "bs=512", "oflag=append", "conv=notrunc",
                 "status=none"], check=False)
            free = os.statvfs(POINT).f_bavail
            log.write(f"full stick: {free} blocks free\n")
    finally:
        umount(POINT)
        loop_detach(loop)
    if "copy" in sc["steps"][0][0]:
        shutil.rmtree(COPY_SOURCE, ignore_errors=True)
        os.makedirs(COPY_SOURCE)
        for name, content in sc["source"].items():
            with open(f"{COPY_SOURCE}/{name}", "wb") as f:
                f.write(content)
        run(["chown", "-R", f"{USER_ID}:{USER_ID}", COPY_SOURCE])


# Loop devices and mounts by system call: under emulation each process
# started costs up to a second.
LOOP_SET_FD, LOOP_CLR_FD, LOOP_CTL_GET_FREE = 0x4C00, 0x4C01, 0x4C82
MS_RDONLY = 1
MS_NOSUID, MS_NODEV, MS_RELATIME = 2, 4, 1 << 21
_libc = None


def libc():
    global _libc
    if _libc is None:
        import ctypes
        _libc = ctypes.CDLL(None, use_errno=True)
    return _libc


def loop_attach(path, read_only=False):
    import fcntl
    control = os.open("/dev/loop-control", os.O_RDWR)
    try:
        number = fcntl.ioctl(control, LOOP_CTL_GET_FREE)
    finally:
        os.close(control)
    device = f"/dev/loop{number}"
    for _ in range(100):
        if os.path.exists(device):
            break
        time.sleep(0.02)
    backing = os.open(path, os.O_RDONLY if read_only else os.O_RDWR)
    fd = os.open(device, os.O_RDONLY if read_only else os.O_RDWR)
    try:
        fcntl.ioctl(fd, LOOP_SET_FD, backing)
    finally:
        os.close(fd)
        os.close(backing)
    return device


def loop_detach(device):
    import fcntl
    fd = os.open(device, os.O_RDONLY)
    try:
        fcntl.ioctl(fd, LOOP_CLR_FD)
    except OSError:
        pass
    finally:
        os.close(fd)


def mount(device, point, kind, options, flags=0):
    """options as mount(8) takes them; nosuid, nodev, relatime and ro become flags."""
    data = []
    for word in options.split(","):
        bit = {"nosuid": MS_NOSUID, "nodev": MS_NODEV, "relatime": MS_RELATIME, "ro": MS_RDONLY}.get(word)
        if bit:
            flags |= bit
        elif word:
            data.append(word)
    if libc().mount(device.encode(), point.encode(), kind.encode(), flags, ",".join(data).encode()):
        import ctypes
        error = ctypes.get_errno()
        raise OSError(error, f"mount {device} on {point}: {os.strerror(error)}")


def umount(point):
    if libc().umount2(point.encode(), 0):
        import ctypes
        error = ctypes.get_errno()
        raise OSError(error, f"umount {point}: {os.strerror(error)}")


def parse_size(text):
    return int(text[:-1]) << {"K": 10, "M": 20, "G": 30}[text[-1]]


def dm_device(name):
    for entry in os.listdir("/sys/block"):
        try:
            with open(f"/sys/block/{entry}/dm/name") as f:
                if f.read().strip() == name:
                    return f"/dev/{entry}"
        except OSError:
            pass
    raise RuntimeError(f"no device-mapper device {name}")


def dm_present(name):
    try:
        dm_device(name)
        return True
    except RuntimeError:
        return False


def check_replay(recorded, log_image):
    """The log laid onto the stick as it was must give the stick as it is:
    every sector the log wrote reads as its last logged write."""
    entries, sector_size = lw.read_log(log_image)
    delta = lw.image_delta([e for e in entries if e.is_write()], sector_size)
    with open(recorded, "rb") as f:
        for sector in sorted(delta):
            f.seek(sector * sector_size)
            if f.read(sector_size) != delta[sector]:
                raise RuntimeError(f"the log's replay differs from the recorded stick at sector {sector}")


def message(text):
    run(["dmsetup", "message", DM_NAME, "0", text])


def record(sc, base, log):
    """Runs the scenario's steps on a copy of base under dm-log-writes;
    returns the log's path and what each step said."""
    kind = FILE_SYSTEMS[sc["fs"]][0]
    recorded, log_image = f"{WORK}/recorded.img", f"{WORK}/log.img"
    run(["cp", "--sparse=always", base, recorded])
    for f in (log_image,):
        if os.path.exists(f):
            os.unlink(f)
    with open(log_image, "wb") as f:
        f.truncate(256 << 20)
    data = loop_attach(recorded)
    logdev = loop_attach(log_image)
    sectors = os.path.getsize(recorded) // 512
    said = []
    try:
        run(["dmsetup", "create", "--noudevsync", DM_NAME, "--table",
             f"0 {sectors} log-writes {data} {logdev}"])
        device = dm_device(DM_NAME)
        for _ in range(100):
            if os.path.exists(device):
                break
            time.sleep(0.05)
        mount(device, POINT, kind, mount_options(kind, sc["flush"]))
        try:
            if sc["setup"]:
                r = bash(sc["setup"])
                if r.returncode:
                    raise RuntimeError("setup failed: " + r.stdout.decode(errors="replace"))
            os.sync()
            message("mark start")
            for i, (command, _) in enumerate(sc["steps"], 1):
                t0 = time.monotonic()
                r = bash(command)
                message(f"mark done{i}")
                said.append(dict(status=r.returncode, seconds=round(time.monotonic() - t0, 2),
                                 output=r.stdout.decode(errors="replace").strip()))
            if sc["teardown"]:
                bash(sc["teardown"])
        finally:
            try:
                umount(POINT)
            except OSError:
                pass
            message("mark end")
        run(["dmsetup", "remove", DM_NAME])
        check_replay(recorded, log_image)
    finally:
        if dm_present(DM_NAME):
            run(["dmsetup", "remove", DM_NAME], check=False)
        loop_detach(data)
        loop_detach(logdev)
        os.unlink(recorded)
    return log_image, said


# ---------------------------------------------------------------------------
# Reading a state.

SLOT_NAMES = ("Config1.ini", "Config2.ini", "Config3.ini")
BLKFLSBUF = 0x1261


class KernelReader:
    """Mounts states of one image read-only through one loop device."""

    def __init__(self, kind, image):
        self.kind = kind
        self.options = "ro,utf8,shortname=mixed" if kind == "vfat" else "ro,iocharset=utf8"
        self.device = loop_attach(image, read_only=True)

    def read(self):
        """(mounted, {name: bytes, or None when unreadable}, note)."""
        import fcntl
        # Nothing of the last state may come from the device's cache.
        fd = os.open(self.device, os.O_RDONLY)
        try:
            fcntl.ioctl(fd, BLKFLSBUF, 0)
        finally:
            os.close(fd)
        try:
            mount(self.device, LOOK, self.kind, self.options)
        except OSError as e:
            return False, {}, e.strerror
        files = {}
        note = []
        try:
            for name in os.listdir(LOOK):
                if name.lower() not in {s.lower() for s in SLOT_NAMES}:
                    files[name] = b""
                    continue
                try:
                    with open(f"{LOOK}/{name}", "rb") as f:
                        files[name] = f.read(4096)
                except OSError as e:
                    files[name] = None
                    note.append(f"{name}: {e.strerror}")
        finally:
            umount(LOOK)
        return True, files, "; ".join(note)

    def close(self):
        loop_detach(self.device)


def mtools_read(image, work):
    """mtools' view of the root folder: (readable, {name: bytes or None}, note)."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    r = run(["mdir", "-a", "-b", "-i", image, "::/"], check=False, env=env)
    text = r.stdout.decode(errors="replace")
    if r.returncode:
        return False, {}, text.strip()
    names = [line[3:] for line in text.splitlines() if line.startswith("::/")]
    files = {}
    wanted = [n for n in names if n.lower() in {s.lower() for s in SLOT_NAMES}]
    dest = f"{work}/mcopy"
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    note = ""
    if wanted:
        r = run(["mcopy", "-n", "-i", image] + [f"::/{n}" for n in wanted] + [dest + "/"], check=False, env=env)
        if r.returncode:
            note = r.stdout.decode(errors="replace").strip()
    for n in names:
        path = f"{dest}/{n}"
        if n in wanted:
            files[n] = open(path, "rb").read() if os.path.exists(path) else None
        else:
            files[n] = b""
    return True, files, note


LOST_FAT = re.compile(r"Reclaimed (\d+) unused clusters?")
# What any crash between two sector writes of FAT leaves and nothing reads
# wrong: the second FAT or the backup boot sector not yet written, the
# free count of FSInfo, the dirty flag.
BENIGN_FAT = re.compile(r"^fsck\.fat \d|Dirty bit is set|Automatically removing dirty bit|"
                        r"differences between boot sector and its backup|mostly harmless|"
                        r"^\s*(Offset|Differences|[0-9]+:[0-9a-f]+/[0-9a-f]+)|Not automatically fixing|"
                        r"Free cluster summary|Leaving filesystem unchanged|^\S+: \d+ files, \d+/\d+ clusters|"
                        r"FATs differ but appear to be intact|Using first FAT|Checking|Reclaimed|"
                        r"unused clusters?|^\s*$")


def exfat_name_at(read, offset):
    """The name of the entry set whose file entry is at byte offset, or
    None; read(offset, count) gives the bytes."""
    first = read(offset, 32)
    if len(first) < 32 or first[0] & 0x7F != 0x05:
        return None
    count = first[1]
    entries = read(offset + 32, 32 * count)
    if len(entries) < 64 or entries[0] & 0x7F != 0x40:
        return None
    length = entries[3]
    chars = b"".join(entries[k + 2:k + 32] for k in range(32, len(entries), 32) if entries[k] & 0x7F == 0x41)
    try:
        name = chars[:2 * length].decode("utf-16-le")
    except UnicodeDecodeError:
        return None
    return name if len(name) == length and name.isprintable() else None


def fsck_read(kind, image, resolve=None):
    """(lost clusters, {path or "": [findings a check would repair]})."""
    if kind == "vfat":
        r = run(["fsck.fat", "-n", image], check=False)
        text = r.stdout.decode(errors="replace")
        lost = sum(int(m.group(1)) for m in LOST_FAT.finditer(text))
        findings = {}
        path = ""
        benign = False
        for line in text.splitlines():
            if line.startswith("/"):
                path, benign = line.strip(), False
                continue
            continued = line.startswith(" ")
            if not continued:
                path = ""
            # What follows a harmless finding, indented, belongs to it.
            if BENIGN_FAT.search(line) or (continued and benign and not path):
                benign = True
                continue
            benign = False
            findings.setdefault(path, []).append(line.strip())
        return lost, findings
    lost = exfat_lost_clusters(image)
    r = run(["fsck.exfat", "-n", image], check=False)
    text = r.stdout.decode(errors="replace")
    findings = {}
    if r.returncode:
        for line in text.splitlines():
            m = re.match(r"ERROR: (/[^:]*): (.*)", line.strip())
            if m:
                path = m.group(1)
                at = re.search(r" at (0x[0-9a-f]+)\.", m.group(2))
                if path == "/" and at and resolve:
                    # A broken entry set of the root folder: whose it is, is
                    # read where it stands now, or stood before the operation.
                    name = resolve(int(at.group(1), 16))
                    if name:
                        path = "/" + name
                findings.setdefault(path, []).append(m.group(2))
        if not findings:
            findings[""] = [line.strip() for line in text.splitlines()
                            if line.strip() and not line.startswith("exfatprogs version")] + [f"exit {r.returncode}"]
    return lost, findings


def exfat_lost_clusters(image):
    """Clusters the allocation bitmap marks used that no entry of the root
    folder (the only folder of these sticks) reaches: what a check would
    free. fsck.exfat -n does not count them."""
    with open(image, "rb") as f:
        boot = f.read(512)
        fat_offset = int.from_bytes(boot[80:84], "little")
        heap = int.from_bytes(boot[88:92], "little")
        count = int.from_bytes(boot[92:96], "little")
        root = int.from_bytes(boot[96:100], "little")
        spc = 1 << boot[109]
        cluster_bytes = spc * 512

        def fat(c):
            f.seek(fat_offset * 512 + c * 4)
            return int.from_bytes(f.read(4), "little")

        def chain(first, length, contiguous):
            n = max(1, -(-length // cluster_bytes))
            if contiguous:
                return list(range(first, first + n))
            out, c = [], first
            while 2 <= c < count + 2 and len(out) < n and c not in out:
                out.append(c)
                c = fat(c)
            return out

        def read_cluster(c):
            f.seek((heap + (c - 2) * spc) * 512)
            return f.read(cluster_bytes)

        used = set(chain(root, 1 << 40, False)) if root else set()
        folder = b"".join(read_cluster(c) for c in sorted(used, key=list(used).index))
        bitmap = None
        for k in range(0, len(folder), 32):
            kind = folder[k]
            if kind == 0:
                break
            if kind in (0x81, 0x82, 0xC0):
                flags = folder[k + 1] if kind == 0xC0 else 0
                first = int.from_bytes(folder[k + 20:k + 24], "little")
                length = int.from_bytes(folder[k + 24:k + 32], "little")
                if first >= 2 and length:
                    clusters = chain(first, length, bool(flags & 2))
                    used.update(clusters)
                    if kind == 0x81:
                        bitmap = (first, length)
        if bitmap is None:
            return 0
        f.seek((heap + (bitmap[0] - 2) * spc) * 512)
        bits = f.read(bitmap[1])
    marked = {i + 2 for i in range(count) if bits[i >> 3] >> (i & 7) & 1}
    return len(marked - used)


RECORD_SIZE = 19


def as_read(content):
    """What the logger and the window take of a slot file: its first 19
    bytes; a shorter file whole (neither loads it)."""
    return content[:RECORD_SIZE]


def classify(content, old, new):
    """A slot's reading: OLD, NEW, absent, empty, missing or torn."""
    if new is GONE:
        return "NEW" if content is _ABSENT else "OLD" if content == old else "torn"
    if content is _ABSENT:
        return "absent" if old is None else "missing"
    if content is None:
        return "torn"
    if old is not None and as_read(content) == as_read(old):
        return "OLD"
    if as_read(content) == new:
        return "NEW"
    if content == b"" and old is None:
        return "empty"
    return "torn"


_ABSENT = object()


def slot_content(files, name):
    for n, content in files.items():
        if n.lower() == name.lower():
            return content
    return _ABSENT


# ---------------------------------------------------------------------------
# Where a sector lies, for the block traces.

class Layout:
    def __init__(self, kind, image):
        with open(image, "rb") as f:
            boot = f.read(512)
            self.kind = kind
            if kind == "vfat":
                bps = int.from_bytes(boot[11:13], "little")
                self.spc = boot[13]
                self.reserved = int.from_bytes(boot[14:16], "little")
                nfats = boot[16]
                root_entries = int.from_bytes(boot[17:19], "little")
                fatsz = int.from_bytes(boot[22:24], "little") or int.from_bytes(boot[36:40], "little")
                self.fat32 = root_entries == 0
                self.fats = [(self.reserved + k * fatsz, fatsz) for k in range(nfats)]
                self.root16 = self.reserved + nfats * fatsz
                self.data = self.root16 + (root_entries * 32 + bps - 1) // bps
                self.root = int.from_bytes(boot[44:48], "little") if self.fat32 else None
                self.per_fat_sector = 128 if self.fat32 else 256
            else:
                self.fat_offset = int.from_bytes(boot[80:84], "little")
                self.fat_length = int.from_bytes(boot[84:88], "little")
                self.data = int.from_bytes(boot[88:92], "little")
                self.root = int.from_bytes(boot[96:100], "little")
                self.spc = 1 << boot[109]
                self.per_fat_sector = 128

        self.names = {}
        with open(image, "rb") as f:
            if self.root:
                # The root folder's clusters, from the first FAT.
                cluster, seen = self.root, 0
                fat = self.fats[0][0] if kind == "vfat" else self.fat_offset
                while 2 <= cluster < 0x0FFFFFF7 and seen < 64:
                    self.names[cluster] = "root folder"
                    f.seek(fat * 512 + cluster * 4)
                    cluster = int.from_bytes(f.read(4), "little") & 0x0FFFFFFF
                    seen += 1
            if kind == "exfat":
                f.seek((self.data + (self.root - 2) * self.spc) * 512)
                folder = f.read(512)
                for k in range(0, 512, 32):
                    kind_byte = folder[k]
                    if kind_byte in (0x81, 0x82):
                        first = int.from_bytes(folder[k + 20:k + 24], "little")
                        self.names[first] = "allocation bitmap" if kind_byte == 0x81 else "upcase table"

    def where(self, sector):
        if self.kind == "vfat":
            if sector < self.reserved:
                return {0: "boot sector", 1: "FSInfo", 6: "backup boot sector"}.get(sector, "reserved")
            for k, (start, length) in enumerate(self.fats):
                if start <= sector < start + length:
                    first = (sector - start) * self.per_fat_sector
                    return f"FAT{k + 1} (clusters {first}-{first + self.per_fat_sector - 1})"
            if sector < self.data:
                return f"root folder sector {sector - self.root16}"
        else:
            if sector < 12:
                return "boot region"
            if sector < 24:
                return "backup boot region"
            if self.fat_offset <= sector < self.fat_offset + self.fat_length:
                first = (sector - self.fat_offset) * self.per_fat_sector
                return f"FAT (clusters {first}-{first + self.per_fat_sector - 1})"
            if sector < self.data:
                return "before the cluster heap"
        cluster = (sector - self.data) // self.spc + 2
        within = (sector - self.data) % self.spc
        what = f" ({self.names[cluster]})" if cluster in self.names else ""
        return f"cluster {cluster}{what} sector {within}"


def trace(entries, layout, sector_size, limit=40):
    lines = []
    for e in entries[:limit]:
        lines.append(f"  #{e.index} sector {e.sector} +{e.count} {e.describe_flags()}: {layout.where(e.sector)}")
    if len(entries) > limit:
        lines.append(f"  ... {len(entries) - limit} more")
    return lines


# ---------------------------------------------------------------------------
# The states of a recording.


class Plan:
    """The crash states of one recorded scenario, the same on both sides:
    in the guest for the kernel's reading, on this side of the harness
    for the strict reader and the verdict."""

    def __init__(self, sc, base, log_image, limit, seed, work):
        self.sc = sc
        self.kind = FILE_SYSTEMS[sc["fs"]][0]
        entries, self.sector_size = lw.read_log(log_image)
        self.entries = entries
        self.rec = lw.Recording(entries, self.sector_size)
        self.states = self.rec.states(limit, random.Random(seed))
        steps = len(sc["steps"])
        self.successes = [(f"success of step {i}", i, self.rec.durable_at(f"done{i}")) for i in range(1, steps + 1)]
        self.deltas = {}
        self.keys = []
        for applied in [[]] + [a for *_, a in self.states] + [a for *_, a in self.successes]:
            delta = lw.image_delta(applied, self.sector_size)
            key = lw.delta_key(delta)
            if key not in self.deltas:
                self.deltas[key] = delta
                self.keys.append(key)
        self.work = f"{work}/state.img"
        run(["cp", "--sparse=always", base, self.work])
        # What was on the stick when the operation began.
        with open(self.work, "r+b") as f:
            for sector, data in lw.image_delta(self.rec.before, self.sector_size).items():
                f.seek(sector * self.sector_size)
                f.write(data)
        touched = set()
        for e in self.rec.writes:
            touched.update(range(e.sector, e.sector + e.count))
        self.layout = Layout(self.kind, self.work)
        self.image = lw.Image(self.work, self.sector_size, touched)

    def each(self):
        """Lays each distinct state onto the working image in turn."""
        for key in self.keys:
            self.image.lay(self.deltas[key])
            yield key

    def name_at(self, offset):
        """The exFAT entry set's name at a byte offset, in this state or
        else as the stick was before the operation."""
        def now(at, count):
            with open(self.work, "rb") as f:
                f.seek(at)
                return f.read(count)

        def before(at, count):
            out = b""
            for sector in range(at // self.sector_size, (at + count - 1) // self.sector_size + 1):
                data = self.image.original.get(sector)
                out += data if data is not None else now(sector * self.sector_size, self.sector_size)
            skip = at % self.sector_size
            return out[skip:skip + count]

        name = exfat_name_at(now, offset) or exfat_name_at(before, offset)
        if name is None and before(offset, 1)[:1] < b"\x80":
            # Nothing stood there before: an entry set the operation began,
            # of a file that did not exist.
            return "(an entry set begun here)"
        return name

    def key_of(self, applied):
        return lw.delta_key(lw.image_delta(applied, self.sector_size))

    def close(self):
        self.image.close()
        os.unlink(self.work)


def encode_reading(reading):
    ok, files, note = reading
    return [ok, {n: (c.hex() if c is not None else None) for n, c in files.items()}, note]


def decode_reading(reading):
    ok, files, note = reading
    return ok, {n: (bytes.fromhex(c) if c is not None else None) for n, c in files.items()}, note


def write_json(path, value):
    with open(path + ".part", "w") as f:
        json.dump(value, f)
    os.replace(path + ".part", path)


def wait_for(paths, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for p in paths:
            if os.path.exists(p):
                return p
        time.sleep(0.5)
    raise TimeoutError(f"none of {paths} within {seconds} s")


def guest_side(sc, limit, seed, folder):
    """Prepares, records, hands the recording over, then reads every state
    through the kernel."""
    os.makedirs(folder, exist_ok=True)
    TIMES.clear()
    base = f"{WORK}/base.img"
    with open(f"{folder}/record.log", "w") as log:
        t0 = time.monotonic()
        log_image = None
        try:
            prepare(sc, base, log)
            log_image, said = record(sc, base, log)
            run(["cp", "--sparse=always", base, f"{folder}/base.img"])
            entries, sector_size = lw.read_log(log_image)
            with open(log_image, "rb") as f, open(f"{folder}/log.img", "wb") as out:
                out.write(f.read(lw.log_size(entries, sector_size)))
            log.write(f"commands: {TIMES}\n")
            write_json(f"{folder}/recorded.json", dict(said=said, record_s=round(time.monotonic() - t0, 1)))
            t1 = time.monotonic()
            plan = Plan(sc, base, log_image, limit, seed, WORK)
            reader = KernelReader(plan.kind, plan.work)
            readings = {}
            try:
                for key in plan.each():
                    readings[key] = encode_reading(reader.read())
            finally:
                reader.close()
                plan.close()
            write_json(f"{folder}/kernel.json", dict(readings=readings, kernel_s=round(time.monotonic() - t1, 1)))
        except Exception as e:
            log.write(f"error: {type(e).__name__}: {e}\n")
            write_json(f"{folder}/error.json", dict(error=f"{type(e).__name__}: {e}"))
        finally:
            for f in (base, log_image):
                if f and os.path.exists(f):
                    os.unlink(f)


def strict_readings(plan, folder):
    readings = {}
    for key in plan.each():
        if plan.kind == "vfat":
            reading = mtools_read(plan.work, folder)
        else:
            reading = None  # the kernel's, with the check
        lost, findings = fsck_read(plan.kind, plan.work, plan.name_at)
        readings[key] = (reading, lost, findings)
    return readings


def await_guest(folder, name, seconds):
    """The guest's file name of folder once there, or its error.json; a
    guest that ended without writing either gives a missing file."""
    gone = f"{os.path.dirname(folder)}/guest-done.json"
    wanted = [f"{folder}/{name}", f"{folder}/error.json"]
    if wait_for(wanted + [gone], seconds) == gone:
        wait_for(wanted, 2)
    done = next(p for p in wanted if os.path.exists(p))
    return json.load(open(done)), done.endswith("error.json")


def host_side(sc, limit, seed, folder):
    """Waits for the guest's recording, reads every state as the strict
    reader, then judges with the kernel's readings."""
    t0 = time.monotonic()
    recorded, failed = await_guest(folder, "recorded.json", 600)
    if failed:
        return recorded
    plan = Plan(sc, f"{folder}/base.img", f"{folder}/log.img", limit, seed, folder)
    try:
        strict = strict_readings(plan, folder)
    finally:
        plan.close()
    strict_s = time.monotonic() - t0
    kernel_data, failed = await_guest(folder, "kernel.json", 900)
    if failed:
        return kernel_data
    kernel = {k: decode_reading(v) for k, v in kernel_data["readings"].items()}
    with open(f"{folder}/states.log", "w") as log:
        for i, s in enumerate(recorded["said"], 1):
            log.write(f"step {i}: status {s['status']} in {s['seconds']} s: {s['output'][:300]}\n")
        result = judge(plan, kernel, strict, log)
    result.update(record_s=recorded["record_s"], kernel_s=kernel_data["kernel_s"], strict_s=round(strict_s, 1),
                  said=recorded["said"])
    for s in recorded["said"]:
        if s["status"] != 0:
            result["violations"].append(f"the operation failed: {s['output'][:200]}")
    return result


def judge(plan, kernel, strict, log):
    sc, rec = plan.sc, plan.rec
    log.write(f"log: {len(plan.entries)} entries, {len(rec.before)} writes before the start, "
              f"{len(rec.writes)} after it in {len(rec.epochs)} flush epochs "
              f"({', '.join(str(len(e)) for e in rec.epochs)} writes); marks {rec.marks}\n")
    for e in plan.entries:
        if e.index >= rec.marks["start"]:
            what = "mark " + e.name if e.flags & lw.MARK else f"sector {e.sector} +{e.count}"
            where = "" if e.flags & lw.MARK or not e.count else ": " + plan.layout.where(e.sector)
            log.write(f"  #{e.index} {what} {e.describe_flags()}{where}\n")
    slots = {}
    for name in SLOT_NAMES:
        old = sc["files"].get(name)
        new = None
        for _, writes in sc["steps"]:
            new = writes.get(name, new)
        if old is not None or new is not None:
            slots[name] = (old, new if new is not None else old)
    # The windows between the start and the return of each step.
    windows = []
    prev = rec.marks["start"]
    for i in range(1, len(sc["steps"]) + 1):
        windows.append((prev, rec.marks[f"done{i}"]))
        prev = rec.marks[f"done{i}"]

    def inside_step(epoch):
        """Whether an epoch lies within a step and a flush of that step
        closes it before the step returns: a state of it lasts no longer
        than until that flush."""
        if not rec.epochs[epoch]:
            return False
        first = rec.epochs[epoch][0].index
        end = rec.epoch_starts[epoch + 1] if epoch + 1 < len(rec.epoch_starts) else None
        return end is not None and any(a < first and end < b for a, b in windows)

    def readings_of(key):
        k = kernel[key]
        s, lost, findings = strict[key]
        if s is None:
            s = k
        # A check's finding on a slot file means the strict reader cannot
        # trust what it read of it.
        s_ok, s_files, s_note = s
        s_files = dict(s_files)
        if "/" in findings:
            # A broken entry set in the root folder (a wrong checksum): which
            # file it was, a check does not say, and repairs by deleting it.
            findings = dict(findings)
            findings[""] = findings.pop("/")
        for path in findings:
            for n in list(s_files):
                if path.lower() == "/" + n.lower() and n.lower() in {x.lower() for x in SLOT_NAMES}:
                    s_files[n] = None
        if "" in findings:
            # A finding of no particular file: no slot is to be trusted.
            s_files = {n: (None if n.lower() in {x.lower() for x in SLOT_NAMES} else c) for n, c in s_files.items()}
        return dict(kernel=k, strict=(s_ok, s_files, s_note)), lost, findings

    base_readings, _, _ = readings_of(plan.keys[0])
    base_names = {r: {n.lower() for n in base_readings[r][1]} for r in ("kernel", "strict")}
    slot_lower = {s.lower() for s in SLOT_NAMES}
    counts = {r: dict(OLD=0, NEW=0, absent=0, empty=0, missing=0, torn=0, unmountable=0, temps=0)
              for r in ("kernel", "strict")}
    totals = dict(lost_states=0, lost_max=0, repair=0)
    violations = []
    traced = set()

    def check(label, epoch, complete, applied, counting, success_step=None):
        key = plan.key_of(applied)
        result, lost, findings = readings_of(key)
        problems = []
        readings = {}
        written = {}
        for _, w in sc["steps"][:success_step or 0]:
            written.update(w)
        for reader in ("kernel", "strict"):
            ok, files, note = result[reader]
            if not ok:
                readings[reader] = "unmountable"
                if counting:
                    counts[reader]["unmountable"] += 1
                problems.append(f"{reader}: unmountable ({note[:200]})")
                continue
            temps = sorted(n for n in files if n.lower() not in base_names[reader] and n.lower() not in slot_lower)
            if counting and temps:
                counts[reader]["temps"] += 1
            marks = []
            for name, (old, new) in slots.items():
                what = classify(slot_content(files, name), old, new)
                marks.append(f"{name}={what}")
                if counting:
                    counts[reader][what] += 1
                if success_step is not None:
                    if name in written and what != "NEW":
                        problems.append(f"{reader}: {name} reads {what} when step {success_step} returned")
                    elif name not in written and what not in ("OLD", "absent", "NEW"):
                        problems.append(f"{reader}: {name} reads {what} when step {success_step} returned")
                elif what in ("missing", "torn"):
                    problems.append(f"{reader}: {name} {what}")
                elif what == "empty" and not inside_step(epoch):
                    problems.append(f"{reader}: {name} empty outside a window between two flushes of the save")
            if success_step is not None and temps:
                problems.append(f"{reader}: temporary files when step {success_step} returned: {temps}")
            readings[reader] = " ".join(marks) + (f" temps={temps}" if temps else "")
        if counting:
            if findings:
                totals["repair"] += 1
            if lost:
                totals["lost_states"] += 1
                totals["lost_max"] = max(totals["lost_max"], lost)
        found = "; ".join(f"{p or 'check'}: {' '.join(f)}" for p, f in findings.items())
        log.write(f"{label}: kernel {readings['kernel']} | strict {readings['strict']}"
                  f"{' | lost ' + str(lost) if lost else ''}{' | fsck ' + found[:300] if found else ''}"
                  f"{' | VIOLATION ' + '; '.join(problems) if problems else ''}\n")
        if problems:
            violations.append(f"{label}: " + "; ".join(problems))
            kind = tuple(sorted({p.split(":")[0] + " " + p.split(" ", 2)[-1][:40] for p in problems}))
            if kind not in traced and len(traced) < 6:
                traced.add(kind)
                op = [e for e in applied if e.index > rec.marks["start"]]
                log.write(f"  block trace: on the medium (since the start, in log order):\n")
                log.write("\n".join(trace(op, plan.layout, plan.sector_size)) + "\n")
                lost_writes = [e for e in rec.writes if e not in op]
                if lost_writes:
                    log.write("  not on the medium:\n" + "\n".join(trace(lost_writes, plan.layout,
                                                                           plan.sector_size)) + "\n")
        return readings

    seen = set()
    for label, epoch, complete, applied in plan.states:
        key = plan.key_of(applied)
        if key in seen:
            continue
        seen.add(key)
        check(label, epoch, complete, applied, True)
    at_success = [check(label, None, True, applied, False, success_step=step)
                  for label, step, applied in plan.successes]
    last = at_success[-1]

    def short(reading):
        if reading == "unmountable":
            return reading
        return ",".join(w.split("=")[1] for w in reading.split() if "=" in w and not w.startswith("temps"))

    return dict(name=sc["name"], states=len(seen), sampled=len(plan.states), counts=counts, **totals,
                violations=violations, success=dict(kernel=short(last["kernel"]), strict=short(last["strict"])),
                epochs=[len(e) for e in rec.epochs])


def slug_of(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("side", choices=("guest", "host", "list"))
    parser.add_argument("names", nargs="*")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--limit", type=int, default=256)
    parser.add_argument("--out", default=OUT, help="the folder shared by guest and host")
    args = parser.parse_args()
    all_scenarios = scenarios()
    if args.side == "list":
        print("\n".join(all_scenarios))
        return 0
    if args.side == "guest":
        os.makedirs(WORK, exist_ok=True)
        if not os.path.ismount(WORK):
            run(["mount", "-t", "tmpfs", "-o", "size=900M,mode=0755", "crash", WORK])
        os.makedirs(LOOK, exist_ok=True)
        run(["modprobe", "-a", "dm-mod", "dm-log-writes", "loop"], check=False)
        try:
            for name in args.names:
                guest_side(all_scenarios[name], args.limit, args.seed, f"{args.out}/{slug_of(name)}")
        finally:
            bash("stop_session")
            write_json(f"{args.out}/guest-done.json", {})
        return 0
    sc = all_scenarios[args.names[0]]
    folder = f"{args.out}/{slug_of(sc['name'])}"
    try:
        result = host_side(sc, args.limit, args.seed, folder)
    except Exception as e:
        result = dict(error=f"{type(e).__name__}: {e}")
    result["name"] = sc["name"]
    result["log"] = folder
    if sc["limit"] and "violations" in result:
        # Only states within the operation: what it leaves at its return
        # must pass all the same.
        within = [v for v in result["violations"]
                  if not any(w in v for w in ("returned", "unmountable", "operation failed"))]
        result["violations"] = [v for v in result["violations"] if v not in within]
        result.update(limit=sc["limit"], known=within)
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The log the kernel's dm-log-writes target keeps, and the crash states
that can be built from it.

The log device starts with a super block (sector 0); each entry then takes
one sector for its header (and, for a mark, its name) followed by the data
it wrote, sector by sector. Entries are in the order the writes completed;
an entry flagged FLUSH stands where a cache flush completed.
"""

import hashlib
import random
import struct

FLUSH, FUA, DISCARD, MARK, METADATA = 1, 2, 4, 8, 16
MAGIC = 0x6A736677736872
SUPER = struct.Struct("<QQQI")
ENTRY = struct.Struct("<QQQQ")


class Entry:
    __slots__ = ("index", "sector", "count", "flags", "data", "name")

    def __init__(self, index, sector, count, flags, data, name=None):
        self.index, self.sector, self.count, self.flags = index, sector, count, flags
        self.data, self.name = data, name

    def is_write(self):
        return not self.flags & MARK and (self.count > 0)

    def describe_flags(self):
        names = [n for bit, n in ((FLUSH, "FLUSH"), (FUA, "FUA"), (DISCARD, "DISCARD"),
                                  (METADATA, "META")) if self.flags & bit]
        return "|".join(names) or "-"


def read_log(path):
    """The entries of a log, in order."""
    with open(path, "rb") as f:
        raw = f.read()
    magic, version, count, sector_size = SUPER.unpack_from(raw, 0)
    if magic != MAGIC or version != 1:
        raise ValueError(f"{path}: no dm-log-writes log (magic {magic:#x}, version {version})")
    entries = []
    offset = sector_size
    for index in range(count):
        sector, nr, flags, data_len = ENTRY.unpack_from(raw, offset)
        name = None
        if flags & MARK:
            name = raw[offset + ENTRY.size: offset + ENTRY.size + data_len].decode()
        offset += sector_size
        data = b""
        if nr and not flags & (DISCARD | MARK):
            data = raw[offset: offset + nr * sector_size]
            if len(data) != nr * sector_size:
                raise ValueError(f"{path}: entry {index} runs past the end of the log")
            offset += nr * sector_size
        entries.append(Entry(index, sector, nr, flags, data, name))
    return entries, sector_size


class Recording:
    """The writes of one recorded operation, cut into flush epochs.

    Everything logged before the mark "start" is taken as on the medium
    (the harness syncs before it). From there, an epoch ends at each
    completed flush: a crash leaves every earlier epoch on the medium and
    any subset of the writes of the epoch it fell into.
    """

    def __init__(self, entries, sector_size):
        self.sector_size = sector_size
        marks = [e for e in entries if e.flags & MARK]
        self.marks = {e.name: e.index for e in marks}
        if "start" not in self.marks:
            raise ValueError("the log has no mark 'start'")
        start = self.marks["start"]
        self.before = [e for e in entries[:start] if e.is_write()]
        self.epochs = [[]]
        # Where each epoch begins, as an index into the log.
        self.epoch_starts = [start]
        for e in entries[start + 1:]:
            if e.flags & FLUSH:
                # A flush covers what completed before it; data it carries
                # belongs to the epoch it opens.
                self.epochs.append([])
                self.epoch_starts.append(e.index)
            if e.is_write():
                self.epochs[-1].append(e)
        self.writes = [e for epoch in self.epochs for e in epoch]

    def epoch_of(self, log_index):
        """The epoch the log position log_index falls into."""
        i = 0
        while i + 1 < len(self.epoch_starts) and self.epoch_starts[i + 1] < log_index:
            i += 1
        return i

    def durable_at(self, mark):
        """What a crash right after the mark leaves for certain: the epochs
        closed by a flush before it, and FUA writes completed before it."""
        at = self.marks[mark]
        i = self.epoch_of(at)
        done = [e for epoch in self.epochs[:i] for e in epoch]
        done += [e for e in self.epochs[i] if e.flags & FUA and e.index < at]
        return done

    def logged_before(self, mark):
        at = self.marks[mark]
        return [e for e in self.writes if e.index < at]

    def states(self, limit, rng):
        """Crash states as (label, epoch, complete, entries): per epoch,
        every subset when there are at most `limit` of them, else every
        prefix, every single write, every write but one and a seeded sample of subsets up to `limit`."""
        out = []
        done = []
        for i, epoch in enumerate(self.epochs):
            n = len(epoch)
            chosen = set()
            if n == 0:
                chosen.add(())
            elif 2 ** n <= limit:
                for mask in range(2 ** n):
                    chosen.add(tuple(k for k in range(n) if mask >> k & 1))
            else:
                for k in range(n + 1):
                    chosen.add(tuple(range(k)))
                for k in range(n):
                    chosen.add((k,))
                    chosen.add(tuple(j for j in range(n) if j != k))
                while len(chosen) < limit:
                    chosen.add(tuple(k for k in range(n) if rng.random() < 0.5))
            for subset in sorted(chosen, key=lambda s: (len(s), s)):
                label = f"epoch {i}: " + ("all" if len(subset) == n and n else
                                          "none" if not subset else
                                          "+".join(str(epoch[k].index) for k in subset))
                out.append((label, i, len(subset) == n, done + [epoch[k] for k in subset]))
            done = done + epoch
        return out


def image_delta(entries, sector_size):
    """sector -> bytes after applying entries in order."""
    delta = {}
    zero = bytes(sector_size)
    for e in entries:
        for k in range(e.count):
            if e.flags & DISCARD:
                delta[e.sector + k] = zero
            else:
                delta[e.sector + k] = e.data[k * sector_size:(k + 1) * sector_size]
    return delta


def delta_key(delta):
    h = hashlib.sha256()
    for sector in sorted(delta):
        h.update(struct.pack("<Q", sector))
        h.update(delta[sector])
    return h.hexdigest()


class Image:
    """A working copy of the stick onto which states are laid, sector by
    sector: only what the recording touched is rewritten between states."""

    def __init__(self, path, sector_size, touched):
        self.path, self.sector_size = path, sector_size
        self.fd = open(path, "r+b", buffering=0)
        self.original = {}
        for s in sorted(touched):
            self.fd.seek(s * sector_size)
            self.original[s] = self.fd.read(sector_size).ljust(sector_size, b"\0")
        self.current = {}

    def lay(self, delta):
        for s in set(self.current) | set(delta):
            want = delta.get(s, self.original.get(s))
            if want is None or self.current.get(s, self.original.get(s)) == want:
                continue
            self.fd.seek(s * self.sector_size)
            self.fd.write(want)
        self.current = dict(delta)
        self.fd.flush()

    def close(self):
        self.lay({})
        self.fd.close()


def new_rng(seed):
    return random.Random(seed)


def log_size(entries, sector_size):
    """How many bytes of the log device the entries take."""
    sectors = 1
    for e in entries:
        sectors += 1
        if e.count and not e.flags & (DISCARD | MARK):
            sectors += e.count
    return sectors * sector_size

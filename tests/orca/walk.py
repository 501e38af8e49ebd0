#!/usr/bin/python3
"""Presses keys at the running Ravik1 through xdotool, as a blind person
would, and reads what Orca says from the "SPEECH OUTPUT:" lines of its
debug file: every control by Tab and the arrow keys, the drive list and
the three message boxes; each control's line is checked for its caption,
its group, its state and its value.

    walk.py OUT_DIR

OUT_DIR holds Orca's debug file (orca-debug.txt); the walk writes
transcript.txt there (each key, then what Orca said, one utterance a
line) and result ("PASSED FAILED"). Exit status: 0 passed, 1 failed.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_tally import Tally  # noqa: E402

TALLY = Tally("orca")
log = TALLY.log
check = TALLY.check

# Each entry of the debug file starts with a time stamp; an utterance may
# run over several lines, and Orca appends the voice it used.
ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ", re.M)
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?:\s*\{.*\}| voice=\w+)?\s*$", re.S)


class Orca:
    def __init__(self, out):
        self.path = os.path.join(out, "orca-debug.txt")
        self.transcript = open(os.path.join(out, "transcript.txt"), "w")
        self.offset = 0  # bytes of the debug file read so far
        self.pending = ""  # the last entry, perhaps not complete yet

    def _entries(self, final):
        """The entries of the debug file completed since the last call; with
        final, the last one too."""
        with open(self.path, "rb") as debug:
            debug.seek(self.offset)
            data = debug.read()
        self.offset += len(data)
        text = self.pending + data.decode("utf-8", "replace")
        starts = [m.start() for m in ENTRY.finditer(text)]
        if not starts:
            self.pending = text
            return [], bool(data)
        cut = len(text) if final and text.endswith("\n") else starts[-1]
        entries = [text[a:b] for a, b in zip(starts, starts[1:] + [len(text)]) if b <= cut]
        self.pending = text[cut:]
        return [e[ENTRY.match(e).end():] for e in entries], bool(data)

    def said(self, wait_s=8, settle_s=0.5, until=None):
        """What Orca says from now: once something is said (and until(spoken)
        holds) and the debug file has been quiet for settle_s, or after
        wait_s."""
        deadline = time.monotonic() + wait_s
        spoken = []
        quiet_since = time.monotonic()
        while True:
            now = time.monotonic()
            settled = now - quiet_since >= settle_s
            entries, grew = self._entries(final=settled)
            if grew:
                quiet_since = now
            for entry in entries:
                match = SPEECH.match(entry.strip("\n"))
                if match and match.group(1).strip():
                    spoken.append(match.group(1).replace("\n", " / "))
            done = spoken and (until is None or until(spoken))
            if (done and settled and not self.pending) or now >= deadline:
                return spoken
            time.sleep(0.05)

    def note(self, heading, spoken):
        self.transcript.write(f"{heading}\n" + "".join(f"    {line}\n" for line in spoken))
        self.transcript.flush()

    def key(self, keys, expect=None, wait_s=15):
        """Presses keys; what Orca says until a line holds expect (a text)
        and Orca has settled, at most wait_s."""
        late = self.said(wait_s=0.2, settle_s=0.2)
        if late:
            self.note("(said late)", late)
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=False, timeout=10)
        until = (lambda spoken: any(expect in line for line in spoken)) if expect else None
        spoken = self.said(wait_s=wait_s, until=until)
        self.note(f"[{keys}]", spoken)
        return spoken


# Orca's German words for roles and states.
BUTTON, RADIO, CHECK_BOX, EDIT = "Druckknopf", "Radioknopf", "Kontrollkästchen", "Text"
CHECKED, UNCHECKED = "ausgewählt", "nicht ausgewählt"

MODE, REPEAT = "Betriebsmodus", "Anzahl der Wiedergaben :"
BAUD, START, DATA, STOP, PARITY = (
    "Baudrate (bit/s)", "Start-Bit", "Daten-Bits", "Stopp-Bit(s)", "Parität")
DRIVE = "USB-Stick-Laufwerk :"
FOOTNOTE = "* Außerhalb der MAX232-Spezifikation. Im Test jedoch fehlerfrei."

# One stop of a walk: the caption Orca must say (the step waits for it),
# then the texts that must be said with it, and those that must not: a
# text, "=text" for an utterance that is that text alone (Orca's
# "ausgewählt" after a field's text), or "twice" for any utterance said
# twice. A radio's group is said on entering
# the group and not again within it.


def stop(caption, *said, never=()):
    return (caption, said, never)


def radio(caption, checked, group=None, other_groups=()):
    state = CHECKED if checked else UNCHECKED
    never = tuple(g for g in other_groups if g != group)
    return stop(caption, *((group,) if group else ()), state, RADIO, never=never)


GROUPS = (MODE, REPEAT, BAUD, START, DATA, STOP, PARITY)


def radios(*steps):
    return [radio(c, k, g, GROUPS) for c, k, g in steps]


def button(caption, *said):
    return stop(caption, BUTTON, *said)


SLOT_BUTTONS = [button(f"{verb} Config{slot}") for slot in (1, 2, 3)
                for verb in ("Lade", "Speicher")]
SERIAL_STOPS = radios(("300", False, BAUD), ("9600", True, None), ("1", True, START),
                      ("5", False, DATA), ("8", True, None), ("1", True, STOP),
                      ("keine (none)", True, PARITY))
# What the drive box must not add: a bare "ausgewählt" or a blank, a
# selection deleted, any utterance twice ("twice").
NO_DRIVE_NOISE = ("Auswahl gelöscht", "=ausgewählt", "= ", "twice")

# The Tab round at start (recording): the dialog manager's stops, "300"
# and "9600" both among them.
START_ROUND = [
    button("Info"),
    *radios(("Aufnahme (Record)", True, MODE)),
    button("?", "Regeln für den Namen der Wiedergabedatei"),
    stop(DRIVE, "C:", never=NO_DRIVE_NOISE),
    *SLOT_BUTTONS,
    *SERIAL_STOPS,
    button("Beenden"),
]

# Playing, the repeat value chosen, after the drive list was opened: the
# drive box leads the Tab order; "Aufnahme" and "1 mal", unchecked by the
# window, are no tab stops any more.
PLAY_ROUND = [
    button("Beenden"),
    button("Info"),
    *radios(("Wiedergabe (Play) :", True, MODE)),
    stop("Baudrate am Ravik 1 einstellen", CHECK_BOX),
    stop("Wiedergabedatei :", "PLAYFILE.TXT", EDIT),
    button("?", "Regeln für den Namen der Wiedergabedatei"),
    *radios(("Wert (1 bis 254) :", True, REPEAT)),
    stop("Wert (1 bis 254) :", "Ganze Zahl von 1 bis 254", EDIT, never=(REPEAT,)),
    *SLOT_BUTTONS,
    *SERIAL_STOPS,
    stop(DRIVE, "C:", never=NO_DRIVE_NOISE),
]


class Walk:
    def __init__(self, orca):
        self.orca = orca

    def expect(self, keys, step, what=None):
        caption, said, never = step
        spoken = self.orca.key(keys, caption)
        line = " | ".join(spoken)
        what = what or f"{keys} to '{caption}'"
        missing = [t for t in (caption, *said) if t not in line]
        alone = [u.strip(" .") or " " for u in spoken]
        heard = [t for t in never
                 if (t[1:] in alone if t.startswith("=")
                     else len(set(alone)) < len(alone) if t == "twice" else t in line)]
        faults = ([f"missing {missing}"] if missing else []) + ([f"also {heard}"] if heard else [])
        check(not faults, f"{what}: {line!r}" + (f" ({'; '.join(faults)})" if faults else ""))
        return spoken

    def round(self, steps, title):
        self.orca.note(f"=== {title}", [])
        for step in steps:
            self.expect("Tab", step)

    def tab_to(self, caption, limit=30):
        """Tab until Orca names caption; false after limit stops."""
        for _ in range(limit):
            if any(line.startswith(caption) for line in self.orca.key("Tab")):
                return True
        return check(False, f"Tab reaches '{caption}' within {limit} stops")

    def message_box(self, keys, what, *said):
        """A box opened by keys is read with said, closed by Enter; the
        focus comes back to the button."""
        # A key that opens a box may wait for Orca's answer to the key
        # event itself (Qt asks the screen reader first) on a busy machine.
        spoken = self.orca.key(keys, said[-1], wait_s=40)
        line = " | ".join(spoken)
        missing = [t for t in said if t not in line]
        check(not missing, f"{what} is read: {line!r}" + (f" (missing {missing})" if missing else ""))
        return self.orca.key("Return", wait_s=40)


def main():
    out = sys.argv[1]
    try:
        return run(Orca(out))
    finally:
        with open(os.path.join(out, "result"), "w") as result:
            result.write(f"{TALLY.passed} {TALLY.failed}\n")


def run(orca):
    spoken = orca.said(wait_s=30, until=lambda s: any("Beenden" in x for x in s))
    orca.note("[start]", spoken)
    if not check(any(line.startswith("Beenden") for line in spoken),
                 f"the window opens with the focus on 'Beenden': {' | '.join(spoken)!r}"):
        return 1
    walk = Walk(orca)

    walk.round(START_ROUND, "Tab round at start")

    orca.note("=== playing, the repeat value, the drive list", [])
    walk.tab_to("Aufnahme (Record)")
    walk.expect("Down", radio("Wiedergabe (Play) :", True, None, GROUPS))
    walk.tab_to("1 mal")
    walk.expect("Down", radio("Wert (1 bis 254) :", True, None, GROUPS))
    walk.tab_to(DRIVE)
    walk.expect("alt+Down", stop("Liste", never=NO_DRIVE_NOISE + ("ausgewählt",)),
                "Alt+Down opens the drive list")
    walk.expect("Escape", stop("C:", never=NO_DRIVE_NOISE), "Escape closes the drive list")

    walk.round(PLAY_ROUND, "Tab round, playing, the drive box first")

    orca.note("=== the baud rates by the arrow keys", [])
    walk.tab_to("9600")
    for caption in ("14.400", "19.200", "28.800", "38.400", "57.600", "76.800", "115.200"):
        walk.expect("Down", radio(caption, True, None, GROUPS))
    walk.expect("Down", stop("(230.400 *)", CHECKED, FOOTNOTE, never=GROUPS),
                "Down to '(230.400 *)', described by the footnote")

    orca.note("=== the message boxes", [])
    walk.tab_to("?")
    walk.message_box("space", "the name rules box", "Dateinamen", "OK")
    walk.expect("Tab", radio("Wert (1 bis 254) :", True, REPEAT, GROUPS),
                "the focus is back on '?'")
    walk.tab_to("Info")
    walk.message_box("space", "the Info box", "Ravik 1", "OK")
    # A drive letter no volume has: the load fails whatever lies on C:.
    walk.tab_to(DRIVE)
    for key in ("ctrl+a", "q", "colon"):
        orca.key(key, wait_s=3)
    walk.tab_to("Lade Config1")
    walk.message_box("space", "the error box of a failed load", "Fehler", "Config1", "OK")
    walk.expect("Tab", button("Speicher Config1"), "the focus is back on 'Lade Config1'")
    return 0 if TALLY.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

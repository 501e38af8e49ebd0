#!/usr/bin/python3
"""Works the running Ravik1 under Wayland through AT-SPI (no input can be
injected into a headless compositor from outside): types the stick's drive
into the drive box, saves slot 1, loads a play record from slot 1 and saves
it into slot 2, checking the bytes on the stick after each step; then
presses "Beenden".

    wayland_check.py PID DRIVE STICK OUT_DIR

PID is the Ravik1 process, DRIVE the stick's letter ("E:"), STICK its
folder, OUT_DIR receives result ("PASSED FAILED") and, once "Beenden" is
pressed, beenden-pressed. Exit status: 0 passed, 1 failed, 2 usage, 77
skipped (no AT-SPI client library).
"""
import os
import sys
import time

from e2e_tally import Tally, wait_for

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print(f"wayland: SKIP - no AT-SPI client library for {sys.executable}: {error}")
    sys.exit(77)

TITLE = "Vendra - Serial to USB-Stick Datalogger - Ravik 1"
DEFAULTS = bytes.fromhex("00 60 06 00 00 03 50 4c 41 59 46 49 4c 45 2e 54 58 54 01")
PLAY = bytes.fromhex("04 80 06 00 00 04 4c 4f 47 2e 54 58 54 01 01 01 01 01 05")
PRESS = {"press", "click"}

TALLY = Tally("wayland")
log = TALLY.log
check = TALLY.check


def children(node):
    node.clear_cache()
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def find_application(pid):
    for app in children(Atspi.get_desktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.GError:
            pass
    return None


def window_named(app, name):
    for window in children(app):
        if window.get_name() == name:
            return window
    return None


def control(dialog, role, name):
    for child in children(dialog):
        if child.get_role() == role and child.get_name() == name:
            return child
    return None


def press(dialog, name):
    button = control(dialog, Atspi.Role.PUSH_BUTTON, name)
    if button is None:
        return False
    for index in range(Atspi.Action.get_n_actions(button)):
        if Atspi.Action.get_action_name(button, index).lower() in PRESS:
            return Atspi.Action.do_action(button, index)
    return False


def file_holds(path, data):
    try:
        with open(path, "rb") as f:
            return f.read() == data
    except OSError:
        return False


def error_box_text(app):
    box = window_named(app, "Fehler")
    if box is None:
        return None
    return " ".join(c.get_name() for c in children(box) if c.get_role() == Atspi.Role.LABEL)


def expect_file(app, path, data, what):
    wait_for(5, lambda: file_holds(path, data) or error_box_text(app) is not None)
    box = error_box_text(app)
    if box is not None:
        return check(False, f"{what}: an error box: {box}")
    return check(file_holds(path, data), f"{what}: {os.path.basename(path)} holds {data.hex(' ')}")


def run(pid, drive, stick, out):
    app = wait_for(20, lambda: find_application(pid))
    if not check(app is not None, f"an application with pid {pid} on the AT-SPI desktop"):
        return 1
    dialog = wait_for(10, lambda: window_named(app, TITLE))
    if not check(dialog is not None, f"a window titled '{TITLE}' (Wayland)"):
        return 1

    combo = control(dialog, Atspi.Role.COMBO_BOX, "USB-Stick-Laufwerk :")
    entry = next((c for c in children(combo) if c.get_role() == Atspi.Role.TEXT), None) if combo else None
    if not check(entry is not None, "the drive box and its text"):
        return 1
    Atspi.EditableText.set_text_contents(entry, drive)
    check(wait_for(3, lambda: Atspi.Text.get_text(entry, 0, -1) == drive),
          f"the drive box holds {drive}")

    check(press(dialog, "Speicher Config1"), "'Speicher Config1' pressed")
    expect_file(app, os.path.join(stick, "Config1.ini"), DEFAULTS, "save of the start settings")

    with open(os.path.join(stick, "Config1.ini"), "wb") as f:
        f.write(PLAY)
    check(press(dialog, "Lade Config1"), "'Lade Config1' pressed")
    check(press(dialog, "Speicher Config2"), "'Speicher Config2' pressed")
    expect_file(app, os.path.join(stick, "Config2.ini"), PLAY, "load of slot 1, saved into slot 2")
    extra = sorted(set(os.listdir(stick)) - {"Config1.ini", "Config2.ini"})
    check(not extra, f"no other files on the stick{': ' + ', '.join(extra) if extra else ''}")

    if check(press(dialog, "Beenden"), "'Beenden' pressed"):
        open(os.path.join(out, "beenden-pressed"), "w").close()
    return 0 if TALLY.failed == 0 else 1


def main():
    if len(sys.argv) != 5:
        print(f"usage: {sys.argv[0]} PID DRIVE STICK OUT_DIR", file=sys.stderr)
        return 2
    pid, drive, stick, out = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    try:
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        Atspi.init()
        Atspi.set_timeout(3000, 10000)
        return run(pid, drive, stick, out)
    finally:
        with open(os.path.join(out, "result"), "w") as result:
            result.write(f"{TALLY.passed} {TALLY.failed}\n")


if __name__ == "__main__":
    sys.exit(main())

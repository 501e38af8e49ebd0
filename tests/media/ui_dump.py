"""Reads what a screen reader reads of a running program, through AT-SPI,
on X11 and Wayland alike:

  ui_dump.py PID box     the labels of the window titled "Fehler", one a line
  ui_dump.py PID drive   the text of the drive box (the first combo box)
  ui_dump.py PID where   "x y name" of the centre of each push button and of
                         the drive box, in screen pixels (X11 only)
  ui_dump.py PID         every node of every window, "<depth> <role> | <name> | <text>"

Exit status 1 when the program is not on the AT-SPI bus in time, or there
is no such window or control.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def children(node):
    node.clear_cache()
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def text_of(node):
    try:
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except GLib.GError:
        return ""


def dump(node, depth):
    flat = lambda s: (s or "").replace("\n", "\\n")
    print(f"{depth} {node.get_role_name()} | {flat(node.get_name())} | {flat(text_of(node))}")
    for child in children(node):
        dump(child, depth + 1)


def error_box(windows):
    for window in windows:
        if window.get_name() == "Fehler":
            for child in children(window):
                if child.get_role_name() == "label" and child.get_name():
                    print(child.get_name())
            return 0
    return 1


def drive_box(windows):
    for window in windows:
        for child in children(window):
            if child.get_role_name() == "combo box":
                for part in children(child):
                    if part.get_role_name() == "text":
                        print(text_of(part))
                        return 0
    return 1


def where(windows):
    for window in windows:
        for child in children(window):
            if child.get_role_name() in ("push button", "combo box"):
                box = Atspi.Component.get_extents(child, Atspi.CoordType.SCREEN)
                print(f"{box.x + box.width // 2} {box.y + box.height // 2} {child.get_name()}")
        return 0
    return 1


def main():
    pid = int(sys.argv[1])
    what = sys.argv[2] if len(sys.argv) > 2 else ""
    Atspi.init()
    Atspi.set_timeout(3000, 10000)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for app in children(Atspi.get_desktop(0)):
            try:
                if app.get_process_id() == pid:
                    windows = children(app)
                    if what == "box":
                        return error_box(windows)
                    if what == "drive":
                        return drive_box(windows)
                    if what == "where":
                        return where(windows)
                    for window in windows:
                        dump(window, 0)
                    return 0
            except GLib.GError:
                pass
        time.sleep(0.2)
    print(f"no application with pid {pid} on the AT-SPI bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

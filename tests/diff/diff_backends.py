#!/usr/bin/env python3
"""Runs the gesture sequences of a range of seeds on both backends, compares
their state lines and, for each seed that diverges, prints the first
diverging step and a shortened sequence that still diverges.

  diff_backends.py --linux CMD --windows CMD FROM TO LENGTH

CMD is the command line of diff_gestures on that backend (split on spaces).
Exit status: 0 no divergence, 1 divergences, 2 a run failed.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def run(command, args):
    return subprocess.Popen(command + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(process, name):
    out, err = process.communicate()
    if process.returncode != 0:
        sys.stderr.write(f"{name} run failed ({process.returncode}):\n{err.decode(errors='replace')}\n")
        sys.exit(2)
    return out.decode("utf-8", errors="replace").splitlines()


def by_sequence(lines):
    """Lines grouped by their label (the seed, or "play")."""
    runs = {}
    for line in lines:
        label = line.split(":", 1)[0]
        runs.setdefault(label, []).append(line)
    return runs


def first_divergence(a, b):
    for step, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return step
    return None if len(a) == len(b) else min(len(a), len(b))


def state_tokens(line):
    return line.split(" | ", 1)[1].split(" ") if " | " in line else []


def describe(step, a, b):
    """The gesture of the diverging step and the fields that differ."""
    x = a[step] if step < len(a) else "(no line)"
    y = b[step] if step < len(b) else "(no line)"
    head = (x if " | " in x else y).split(" | ", 1)[0]
    tx, ty = state_tokens(x), state_tokens(y)
    only_linux = [t for t in tx if t not in ty]
    only_windows = [t for t in ty if t not in tx]
    return (f"  first diverging step {head}\n"
            f"    Linux:   {' '.join(only_linux)}\n"
            f"    Windows: {' '.join(only_windows)}")


class Shrinker:
    def __init__(self, linux, windows, folder):
        self.linux, self.windows, self.folder = linux, windows, folder
        self.runs = 0

    def diverges(self, gestures):
        path = os.path.join(self.folder, f"play-{self.runs}.txt")
        self.runs += 1
        with open(path, "w", encoding="utf-8") as out:
            out.write("".join(g + "\n" for g in gestures))
        rel = os.path.relpath(path)
        a = run(self.linux, ["play", rel])
        b = run(self.windows, ["play", rel])
        la, lb = finish(a, "Linux"), finish(b, "Windows")
        os.remove(path)
        return first_divergence(la, lb) is not None

    def shrink(self, gestures):
        """Drops chunks of gestures, then single ones, while it still diverges."""
        chunk = max(1, len(gestures) // 2)
        while chunk >= 1:
            i = 0
            while i < len(gestures):
                trial = gestures[:i] + gestures[i + chunk:]
                if trial and self.diverges(trial):
                    gestures = trial
                else:
                    i += chunk
            chunk //= 2
        return gestures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--shrink", type=int, default=3, help="shorten at most this many seeds")
    parser.add_argument("first", type=int)
    parser.add_argument("last", type=int)
    parser.add_argument("length", type=int)
    args = parser.parse_args()
    linux, windows = args.linux.split(), args.windows.split()
    seeds = ["seeds", str(args.first), str(args.last), str(args.length)]

    start = time.monotonic()
    a, b = run(linux, seeds), run(windows, seeds)
    la = finish(a, "Linux")
    linux_done = time.monotonic()
    lb = finish(b, "Windows")
    windows_done = time.monotonic()
    ra, rb = by_sequence(la), by_sequence(lb)
    count = args.last - args.first + 1
    print(f"{count} seeds of {args.length} gestures: Linux {linux_done - start:.1f} s, "
          f"Windows {windows_done - start:.1f} s (side by side)")

    diverging = []
    for seed in range(args.first, args.last + 1):
        x, y = ra.get(str(seed), []), rb.get(str(seed), [])
        step = first_divergence(x, y)
        if step is not None:
            diverging.append((seed, step, x, y))
    if not diverging:
        print("no divergence")
        return 0

    print(f"{len(diverging)} of {count} seeds diverge")
    with tempfile.TemporaryDirectory(prefix="diff-", dir=".") as folder:
        shrinker = Shrinker(linux, windows, folder)
        for n, (seed, step, x, y) in enumerate(diverging):
            print(f"seed {seed}:")
            print(describe(step, x, y))
            if n >= args.shrink:
                continue
            listing = subprocess.run(linux + ["list", str(seed), str(args.length)],
                                     capture_output=True, text=True, check=True).stdout.splitlines()
            # Gestures after the diverging one cannot matter.
            gestures = shrinker.shrink(listing[:max(step, 1)])
            print(f"  shortened to {len(gestures)} gestures (replay with diff_gestures play FILE):")
            for g in gestures:
                print(f"    {g}")
    return 1


if __name__ == "__main__":
    sys.exit(main())

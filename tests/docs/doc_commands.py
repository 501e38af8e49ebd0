#!/usr/bin/env python3
"""Holds README.md and docs/*.md to what the tree does, so that a newcomer
can trust them.

    doc_commands.py --root SRC --build BUILD [--slot-tool PATH]
    doc_commands.py --root SRC --build BUILD --write-figures FILE

Every command the documents show (the lines of their sh/bash/console code
blocks, only the "$ " lines where a block shows output too, and inline code
that starts with a command) is checked by its kind:

  ctest ...         run with -N against BUILD: it must select at least one
                    test, so `-R`/`-L` with a stale name fails
  ravik1-slot ...   run, in the order shown, in a folder of its own where
                    each drive letter (E:, F:, ...) is a folder: the tool must
                    not refuse the call (exit status 2)
  scripts/NAME ...  the script exists and is executable, each option shown
                    is one it reads, and .ci/run runs it (or SCRIPTS_ELSEWHERE
                    says what does)
  man PAGE          the page is in the tree
  the rest          SKIP below says which test proves them instead

Counts in prose ("224 tests", "four fuzz targets") fail: nothing keeps them
true. The counts of docs/generated/tests.md, written by
scripts/doc-figures, must equal what BUILD registers.
Exits 1 and names each finding with its file and line, 0 when all holds.
"""

import argparse
import collections
import datetime
import glob
import json
import os
import platform
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

GENERATED = "docs/generated/tests.md"

# Commands a test other than this one runs, or that cannot run here; each
# with the reason. Matched against the start of the command.
SKIP = {
    # The package proofs install it into fresh Debian 12 and 13 roots
    # (tests/install/deb-root.sh from scripts/package and scripts/test-debian13).
    "sudo apt-get install ./ravik1_": "deb-root.sh installs the package",
    "sudo apt-get purge ravik1": "deb-root.sh purges the package",
    "apt-get install --no-install-recommends ./ravik1_": "deb-root.sh installs the package",
    "apt-get purge ravik1": "deb-root.sh purges the package",
    # install.tree runs it into a folder and checks every file.
    "cmake --install": "the install.tree test",
    # The update proof installs the next package over this one.
    "apt-get install ./": "tests/install/update-deb.sh from scripts/package",
    # .ci/run installs Orca (ravik_install_screen_reader); the CTest test
    # orca.screen_reader runs the script.
    "apt-get install --no-install-recommends orca": "ravik_install_screen_reader in .ci/run",
    "bash tests/orca/screen-reader.sh": "the orca.screen_reader test",
}

# Scripts shown in the documents that .ci/run does not start itself, and
# what runs them.
SCRIPTS_ELSEWHERE = {
    "scripts/run": "scripts/test-debian13 runs `scripts/run --screenshot` in a fresh root",
    "scripts/bench": "prints figures only; no test may time the product",
    "scripts/doc-figures": "writes docs/generated/tests.md; this test checks what it wrote",
    "scripts/xvfb-shot": "scripts/run and the package proofs start the program through it",
    "scripts/check-reproducible": "scripts/package --twice, a stage of .ci/run",
    "scripts/compare-packages": "scripts/check-reproducible, from scripts/package --twice",
    "scripts/release": "run at a release; what it packs is built and proved by scripts/package",
}

COMMAND_START = re.compile(r"^(?:[A-Z_]+=\S+\s+)*(scripts/[\w.-]+|ctest|ravik1-slot|man|cmake|sudo|apt-get)\b")
FENCE = re.compile(r"^```(\w*)\s*$")
INLINE = re.compile(r"`([^`\n]+)`")
# A drive letter as a call names it: "E:", "E:\", not a part of a longer word.
DRIVE = re.compile(r"(?<![\w/\\.])([A-Z]):(?=[\s\"'\\;]|$)")
COUNT_WORDS = r"(?:\d[\d.,]*|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)"
COUNT = re.compile(
    r"\b" + COUNT_WORDS + r"\s+(?:[\w-]+\s+)?(?:tests|suites|fuzz targets|test cases)\b",
    re.IGNORECASE,
)


def documents(root):
    paths = [os.path.join(root, "README.md")]
    paths += sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    return [p for p in paths if os.path.isfile(p)]


def commands_of(path):
    """(line number, command) for each command the document shows."""
    found = []
    lines = open(path, encoding="utf-8").read().split("\n")
    block = None
    for number, line in enumerate(lines, 1):
        fence = FENCE.match(line)
        if fence:
            if block is None:
                block = (fence.group(1), [])
            else:
                language, body = block
                if language in ("sh", "bash", "console", "shell"):
                    prompted = [(n, text[2:]) for n, text in body if text.startswith("$ ")]
                    for n, text in prompted or body:
                        text = strip_comment(text)
                        if text:
                            found.append((n, text, False))
                block = None
            continue
        if block is not None:
            block[1].append((number, line))
            continue
        for span in INLINE.findall(line):
            span = span.strip()
            start = COMMAND_START.match(span)
            if not start or "[" in span or "NAME" in span:
                continue  # a usage form or a placeholder, not a command
            if start.group(1).startswith("scripts/") or " " in span:
                found.append((number, span, True))
    return found


def strip_comment(text):
    """The command without a trailing comment (a "#" after a blank)."""
    return re.sub(r"(^|\s)#.*$", "", text).strip()


class Checker:
    def __init__(self, args):
        self.root = args.root
        self.build = args.build
        self.slot_tool = args.slot_tool
        self.findings = []
        self.ran = collections.Counter()
        self.ci = open(os.path.join(self.root, ".ci", "run"), encoding="utf-8").read()
        self.sandbox = tempfile.mkdtemp(prefix="ravik-doc-commands-")

    def finding(self, where, text):
        self.findings.append(f"{where}: {text}")

    def check(self, where, command, inline):
        for prefix, reason in SKIP.items():
            if command.startswith(prefix):
                self.ran["skipped: " + reason] += 1
                return
        bare = re.sub(r"^(?:[A-Z_]+=\S+\s+)+", "", command)
        if bare.startswith("ravik1-slot") and inline:
            self.slot_words(where, bare)
        elif bare.startswith("ravik1-slot") or bare.startswith("for ") and "ravik1-slot" in bare:
            self.slot(where, command)
        elif bare.startswith("ctest"):
            self.ctest(where, bare)
        elif bare.startswith("scripts/"):
            self.script(where, bare)
        elif bare.startswith("man "):
            self.manual(where, bare)
        else:
            self.finding(where, f"no test runs `{command}`: run it here or add it to SKIP with the test that does")

    def ctest(self, where, command):
        words = shlex.split(command)[1:]
        args, skip = [], False
        for i, word in enumerate(words):
            if skip:
                skip = False
                continue
            if word == "--preset":
                skip = True  # the build under test stands for the preset's
                continue
            if word.startswith("-j"):
                skip = word == "-j"
                continue
            args.append(word)
        run = subprocess.run(["ctest", "--test-dir", self.build, "-N", *args],
                             capture_output=True, text=True, timeout=120)
        total = re.search(r"Total Tests: (\d+)", run.stdout)
        if run.returncode != 0 or not total:
            self.finding(where, f"`{command}` fails: {run.stderr.strip() or run.stdout[-300:]}")
        elif int(total.group(1)) == 0:
            self.finding(where, f"`{command}` selects no test (and so passes doing nothing)")
        else:
            self.ran["ctest"] += 1

    def script(self, where, command):
        words = shlex.split(command)
        path = os.path.join(self.root, words[0])
        if len(words) == 1 and os.path.isfile(path) and not os.access(path, os.X_OK):
            return  # a file the scripts share (lib.sh), named, not run
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
            self.finding(where, f"`{words[0]}` is no executable script")
            return
        text = open(path, encoding="utf-8").read()
        # The options a script reads may sit in the files it sources.
        for sourced in re.findall(r"^\s*(?:source|\.)\s+\S*?((?:tests|scripts)/[\w./-]+)", text, re.M):
            if os.path.isfile(os.path.join(self.root, sourced)):
                text += open(os.path.join(self.root, sourced), encoding="utf-8").read()
        for word in words[1:]:
            if word.startswith("-") and not re.search(re.escape(word) + r"(?![\w-])", text):
                self.finding(where, f"`{words[0]}` reads no option `{word}`")
        if words[0] in SCRIPTS_ELSEWHERE:
            self.ran["scripts elsewhere"] += 1
        elif not re.search(r"^stage\s+" + re.escape(words[0]) + r"\b", self.ci, re.M):
            self.finding(where, f"`{words[0]}` is run by no stage of .ci/run nor named in SCRIPTS_ELSEWHERE")
        else:
            self.ran["scripts in .ci/run"] += 1

    def manual(self, where, command):
        page = command.split()[1]
        # The sources only: build folders hold Wine prefixes and Debian roots
        # (with /proc mounted), far too deep to walk.
        found = False
        for folder, subfolders, files in os.walk(self.root):
            subfolders[:] = [d for d in subfolders if not d.startswith(("build", "."))]
            if any(re.fullmatch(re.escape(page) + r"\.[1-8]", name) for name in files):
                found = True
                break
        if not found:
            self.finding(where, f"`{command}`: no manual page {page} in the tree")
        else:
            self.ran["man"] += 1

    def slot_words(self, where, command):
        """A call named in prose ("`ravik1-slot copy --exact`"): its command
        and options must be ones the tool's help lists."""
        if not self.slot_tool:
            return
        if not hasattr(self, "slot_help"):
            self.slot_help = subprocess.run([self.slot_tool, "--help"], capture_output=True,
                                            text=True, timeout=30, env=self.slot_env()).stdout
            self.slot_help += "\n--help\n"  # it answered that one
        for word in shlex.split(command)[1:]:
            if re.fullmatch(r"--?[\w-]+|[a-z]+", word) and not re.search(
                    r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", self.slot_help):
                self.finding(where, f"`{command}`: ravik1-slot --help knows no `{word}`")
                return
        self.ran["ravik1-slot named"] += 1

    def slot(self, where, command):
        if not self.slot_tool:
            return
        bin_dir = os.path.join(self.sandbox, "bin")
        if not os.path.isdir(bin_dir):
            os.makedirs(bin_dir)
            os.symlink(os.path.abspath(self.slot_tool), os.path.join(bin_dir, "ravik1-slot"))
            os.makedirs(os.path.join(self.sandbox, "state"), exist_ok=True)

        def folder(match):
            path = os.path.join(self.sandbox, "drive-" + match.group(1))
            os.makedirs(path, exist_ok=True)
            return path

        line = DRIVE.sub(folder, command)
        # A slot file named on its own ("check Config2.ini") is one the
        # tool wrote into a folder of that name's.
        for name in re.findall(r"(?<!\S)((?:[\w.~-]+/)*Config[123]\.ini)\b", line):
            path = os.path.join(self.sandbox, "work", name)
            if not os.path.exists(path):
                os.makedirs(os.path.dirname(path), exist_ok=True)
                subprocess.run([self.slot_tool, "write", os.path.dirname(path),
                                "--slot", name[-5]], capture_output=True, timeout=30,
                               env=self.slot_env(), check=False)
        os.makedirs(os.path.join(self.sandbox, "work"), exist_ok=True)
        run = subprocess.run(["bash", "-c", line], cwd=os.path.join(self.sandbox, "work"),
                             capture_output=True, text=True, timeout=60, env=self.slot_env())
        if run.returncode not in (0, 1) or "Unbekannt" in run.stderr:
            self.finding(where, f"`{command}` is refused (exit {run.returncode}): {run.stderr.strip()[:300]}")
        elif not (run.stdout + run.stderr).strip() and ">" not in line:
            self.finding(where, f"`{command}` says nothing")
        else:
            self.ran["ravik1-slot"] += 1

    def slot_env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DISPLAY", "WAYLAND"))}
        env["PATH"] = os.path.join(self.sandbox, "bin") + os.pathsep + env.get("PATH", "")
        env["XDG_STATE_HOME"] = os.path.join(self.sandbox, "state")
        env["HOME"] = self.sandbox
        env["LC_ALL"] = "C.UTF-8"
        return env

    def counts(self, path, relative):
        if relative.startswith("docs/generated/"):
            return
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            for match in COUNT.finditer(line):
                self.finding(f"{relative}:{number}",
                             f'"{match.group(0)}": a count nothing keeps true; '
                             f"take it from {GENERATED} or leave it out")

    def generated(self):
        path = os.path.join(self.root, GENERATED)
        if not os.path.isfile(path):
            self.finding(GENERATED, "missing: run scripts/doc-figures")
            return
        written = {}
        for line in open(path, encoding="utf-8"):
            row = re.match(r"^\| `([\w.]+)` \| (\d+) \|", line)
            if row:
                written[row.group(1)] = int(row.group(2))
        actual = suite_counts(self.build)
        if written != actual:
            changed = sorted(set(written.items()) ^ set(actual.items()))
            self.finding(GENERATED, "stale counts (written, or now registered): "
                         + ", ".join(f"{name} {count}" for name, count in changed)
                         + "; run scripts/doc-figures")

    def close(self):
        shutil.rmtree(self.sandbox, ignore_errors=True)


def registered(build):
    run = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                         capture_output=True, text=True, timeout=120, check=True)
    return json.loads(run.stdout)["tests"]


def suite_of(test):
    """A GoogleTest suite's name (its tests carry it as their label and the
    start of their names), or the test's own name for a single test."""
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            for label in prop["value"]:
                if label.endswith("_tests") and test["name"].startswith(label + "."):
                    return label
    return test["name"]


def suite_counts(build):
    counts = collections.Counter(suite_of(test) for test in registered(build))
    return dict(counts)


def write_figures(root, build, out):
    """The table of suites with their tests and times from one ctest run."""
    tests = registered(build)
    seconds = collections.Counter()
    junit = os.path.join(build, "doc-figures.xml")
    if os.path.isfile(junit):
        for case in ElementTree.parse(junit).getroot().iter("testcase"):
            name = case.get("name")
            for test in tests:
                if test["name"] == name:
                    seconds[suite_of(test)] += float(case.get("time", 0))
    counts = collections.Counter(suite_of(test) for test in tests)
    try:
        cpu = next(line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                   if line.startswith("model name"))
    except (OSError, StopIteration):
        cpu = platform.processor()
    system = dict(re.findall(r'^(\w+)="?([^"\n]*)"?$', open("/etc/os-release").read(), re.M))
    commit = subprocess.run(["git", "-C", root, "log", "-1", "--format=%h"],
                            capture_output=True, text=True).stdout.strip()
    try:
        load = open("/proc/loadavg").read().split()[2]
    except OSError:
        load = "unknown"
    lines = [
        "# The suites in figures",
        "",
        "Written by `scripts/doc-figures`; do not edit. The tests each suite of",
        "the Linux build registers with CTest, and the seconds one run of all of",
        "them (`ctest -j1`) spent in each. `docs.commands` fails when a count here",
        "is no longer what the build registers.",
        "",
        f"- date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC",
        f"- commit: `{commit or 'unknown'}`",
        f"- machine: {system.get('PRETTY_NAME', platform.system())}, {os.cpu_count()} cores, {cpu}; "
        f"load average (15 min) {load} when the table was written",
        "",
        "| suite | tests | seconds |",
        "|---|---:|---:|",
    ]
    for name in sorted(counts, key=lambda n: (counts[n] == 1, n)):
        lines.append(f"| `{name}` | {counts[name]} | {seconds[name]:.1f} |")
    lines.append(f"| all | {sum(counts.values())} | {sum(seconds.values()):.1f} |")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--slot-tool")
    parser.add_argument("--write-figures")
    args = parser.parse_args()
    if args.write_figures:
        write_figures(args.root, args.build, args.write_figures)
        return 0
    checker = Checker(args)
    try:
        for path in documents(args.root):
            relative = os.path.relpath(path, args.root)
            checker.counts(path, relative)
            for number, command, inline in commands_of(path):
                checker.check(f"{relative}:{number}", command, inline)
        checker.generated()
    finally:
        checker.close()
    for kind, count in sorted(checker.ran.items()):
        print(f"doc-commands: {count} × {kind}")
    for finding in checker.findings:
        print(f"doc-commands: {finding}")
    return 1 if checker.findings else 0


if __name__ == "__main__":
    sys.exit(main())

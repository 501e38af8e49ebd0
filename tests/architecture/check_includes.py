#!/usr/bin/env python3
"""Checks every include of the product's sources against the rules table of
docs/architecture.md, so that the document and the code cannot part.

    check_includes.py [--root DIR] [--doc FILE]

Every .cpp and .h of the repository outside tests/ and the build is read.
The document's tables are the input: "folder | may include | libraries"
(which files and libraries the sources matching a folder pattern may
include), "library | headers" (the headers that make up each library) and
"file | includes | until" (a single include still allowed while it waits
to move). Patterns: `*` stands for any text within one folder, `**` for any
text across folders. The C++ standard library (a header with neither a dot
nor a capital letter, such as <vector> or <cstdio>) is allowed everywhere.
Exits 1 and names each offending line, 0 when all is allowed.
"""

import argparse
import os
import re
import subprocess
import sys

# Everything else of the repository that holds C++ is the product.
NOT_PRODUCT = ("tests", "cmake", "packaging", "docs", "scripts")
SOURCE_SUFFIXES = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def glob_regex(pattern):
    """A folder pattern as a regular expression over a whole path."""
    out = []
    i = 0
    while i < len(pattern):
        if pattern.startswith("**", i):
            out.append(".*")
            i += 2
        elif pattern[i] == "*":
            out.append("[^/]*")
            i += 1
        else:
            out.append(re.escape(pattern[i]))
            i += 1
    return re.compile("".join(out) + r"\Z")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def tokens(cell):
    """The backticked names of a cell, angle brackets taken off."""
    return [t.strip("<>") for t in re.findall(r"`([^`]+)`", cell)]


def read_tables(text):
    """Every table of the document as (header cells, [row cells])."""
    tables, current = [], None
    for line in text.splitlines():
        if line.lstrip().startswith("|"):
            row = cells(line)
            if current is None:
                current = (tuple(c.lower() for c in row), [])
                tables.append(current)
            elif not all(re.fullmatch(r":?-+:?", c) for c in row):
                current[1].append(row)
        else:
            current = None
    return tables


class Rules:
    def __init__(self, text):
        self.folders = []     # (pattern, regex, [include regexes], {libraries})
        self.libraries = {}   # name -> [header regexes]
        self.waiting = []     # [file, include, used]
        for header, rows in read_tables(text):
            if header[:3] == ("folder", "may include", "libraries"):
                for row in rows:
                    pattern = tokens(row[0])[0]
                    self.folders.append((pattern, glob_regex(pattern),
                                         [glob_regex(t) for t in tokens(row[1])],
                                         set(tokens(row[2]))))
            elif header[:2] == ("library", "headers"):
                for row in rows:
                    self.libraries[tokens(row[0])[0]] = [glob_regex(t) for t in tokens(row[1])]
            elif header[:2] == ("file", "includes"):
                for row in rows:
                    self.waiting.append([tokens(row[0])[0], tokens(row[1])[0], False])
        if not self.folders or not self.libraries:
            raise ValueError("the document has no folder table or no library table")
        for pattern, _, _, libs in self.folders:
            for lib in libs - set(self.libraries):
                raise ValueError(f"the row {pattern} names the unknown library {lib}")

    def row_of(self, path):
        rows = [r for r in self.folders if r[1].match(path)]
        return rows

    def libraries_of(self, header):
        return {name for name, regexes in self.libraries.items()
                if any(r.match(header) for r in regexes)}


def is_standard(header):
    return "." not in header and header == header.lower() and "/" not in header


def is_product(path):
    top = path.split("/")[0]
    return ("/" in path and top not in NOT_PRODUCT and not top.startswith((".", "build"))
            and path.endswith(SOURCE_SUFFIXES))


def sources(root):
    """The product's sources: what git tracks or would track (so a build folder
    of any name stays out), or every folder but the excluded ones without git."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard"],
                                capture_output=True, text=True, check=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        listed = []
        for folder, dirs, files in os.walk(root):
            listed += [os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")
                       for f in files]
    return sorted(p for p in listed if is_product(p) and os.path.isfile(os.path.join(root, p)))


def check(root, rules):
    faults = []
    for path in sources(root):
        rows = rules.row_of(path)
        if len(rows) != 1:
            names = ", ".join(r[0] for r in rows) or "none"
            faults.append(f"{path}: matches {len(rows)} rows of the table ({names}); "
                          "it needs exactly one")
            continue
        pattern, _, allowed, libs = rows[0]
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = f"{path}:{number}: {kind}{name}{'>' if kind == '<' else kind}"
                if kind == '"':
                    if any(a.match(name) for a in allowed):
                        continue
                    waiting = [w for w in rules.waiting if w[0] == path and w[1] == name]
                    if waiting:
                        waiting[0][2] = True
                        continue
                    if "/" not in name:
                        faults.append(f"{where}: an include names its folder from the "
                                      "repository's root")
                    else:
                        faults.append(f"{where}: {pattern} may not include it")
                elif not is_standard(name):
                    found = rules.libraries_of(name)
                    if not found:
                        faults.append(f"{where}: a header of no library in the table")
                    elif not found & libs:
                        faults.append(f"{where}: {pattern} may not use "
                                      f"{' or '.join(sorted(found))}")
    for file, include, used in rules.waiting:
        if not used:
            faults.append(f"{file}: no longer includes \"{include}\"; "
                          "take its row out of the table")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(here, "..", ".."))
    parser.add_argument("--doc")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    doc = args.doc or os.path.join(root, "docs", "architecture.md")
    try:
        with open(doc, encoding="utf-8") as f:
            rules = Rules(f.read())
    except (OSError, ValueError, IndexError) as e:
        print(f"{doc}: {e}", file=sys.stderr)
        return 1
    faults = check(root, rules)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against {os.path.relpath(doc, root)}")
        return 1
    print(f"every include follows {os.path.relpath(doc, root)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

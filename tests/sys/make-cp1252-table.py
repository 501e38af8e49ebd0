#!/usr/bin/env python3
"""Writes tests/sys/data/cp1252.tsv: Windows-1252 as Python's own codec has it,
the reference the code page and its upper case are tested against.

One line a byte: the byte, the code point it stands for, and the byte of its
capital (the byte itself where the code page has no single capital of it).
The five bytes the codec leaves undefined stand for the C1 control of the
same value, as Windows' own conversion has them. Run it again only to check:
the table is committed and must not change.
"""
import pathlib

lines = ["# byte\tcode point\tcapital byte (made by make-cp1252-table.py)"]
for byte in range(256):
    try:
        char = bytes([byte]).decode("cp1252")
    except UnicodeDecodeError:
        char = chr(byte)  # undefined: the C1 control of that value
    capital = byte
    upper = char.upper()
    if len(upper) == 1 and upper != char:
        try:
            capital = upper.encode("cp1252")[0]
        except UnicodeEncodeError:
            pass  # its capital is not in the code page (µ)
    lines.append(f"{byte:02X}\tU+{ord(char):04X}\t{capital:02X}")

out = pathlib.Path(__file__).with_name("data") / "cp1252.tsv"
out.write_text("\n".join(lines) + "\n", encoding="ascii")

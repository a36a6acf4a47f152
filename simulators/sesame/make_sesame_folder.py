#!/usr/bin/env python3
"""Turns a copy of the demo program folder into one for a SESAME automation
(interface type 3) on the serial device PORT:

    make_sesame_folder.py FOLDER PORT

The SESAME interface has no fixed spectrometers and no rotating stage axis,
so the fixed spectrometers' columns leave SCALERS.DAT and DETECTORS.DAT, the
W column leaves MOTORS.DAT, and the motors are labelled as the automation
addresses them: 1 to 5 and X, Y, Z. TARNIVEX.INI gets InterfaceType=3,
NumberOfFixedSpecs=0, NumberOfStageMotors=3 and [Serial] PortName=PORT.
The files are edited in place; run it on a copy of demo/, not on demo/.
"""

import re
import sys
from pathlib import Path

ITEM = re.compile(r'"[^"]*"|[^\s"]+')


def edit_table(path, drop, relabel=None):
    """Drops the item columns in `drop` (0-based) from every row; the row's
    last item, its comment, stays. `relabel` replaces the first row's items."""
    rows = []
    for n, line in enumerate(path.read_text(encoding="latin-1").splitlines()):
        items = ITEM.findall(line)
        if not items:
            rows.append(line)
            continue
        values, comment = items[:-1], items[-1]
        values = [v for i, v in enumerate(values) if i not in drop]
        if n == 0 and relabel:
            values = ['"%s"' % label for label in relabel]
        rows.append(" ".join(v.rjust(11) for v in values) + "        " + comment)
    path.write_text("\r\n".join(rows) + "\r\n", encoding="latin-1")


def set_key(text, section, key, value):
    """Sets key=value in [section], adding the key when it is missing."""
    lines = text.splitlines()
    start = next(i for i, l in enumerate(lines) if l.strip().lower() == "[%s]" % section.lower())
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
    for i in range(start + 1, end):
        if lines[i].split("=", 1)[0].strip().lower() == key.lower():
            lines[i] = "%s=%s" % (key, value)
            return "\r\n".join(lines) + "\r\n"
    while end > start + 1 and not lines[end - 1].strip():
        end -= 1
    lines.insert(end, "%s=%s" % (key, value))
    return "\r\n".join(lines) + "\r\n"


def find(folder, name):
    for p in folder.iterdir():
        if p.name.lower() == name.lower():
            return p
    sys.exit("make_sesame_folder: no %s in %s" % (name, folder))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, port = Path(sys.argv[1]), sys.argv[2]
    edit_table(find(folder, "MOTORS.DAT"), {8}, ["1", "2", "3", "4", "5", "X", "Y", "Z"])
    edit_table(find(folder, "SCALERS.DAT"), {0, 1})
    edit_table(find(folder, "DETECTORS.DAT"), {0, 1})
    ini = find(folder, "TARNIVEX.INI")
    text = ini.read_text(encoding="latin-1")
    for section, key, value in [("Hardware", "InterfaceType", "3"),
                                ("Hardware", "NumberOfFixedSpecs", "0"),
                                ("Hardware", "NumberOfStageMotors", "3"),
                                ("Serial", "PortName", port)]:
        text = set_key(text, section, key, value)
    ini.write_text(text, encoding="latin-1")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the stage pictures of the demo program folder as Windows metafiles.

The stage map shows a .WMF picture of the sample holder and maps its edges to
the stage coordinates given in TARNIVEX.INI ([Standards] StageBitMapXmin,
StageBitMapXmax, StageBitMapYmin, StageBitMapYmax). Each picture here is drawn
in millimetres of the holder, with the same edges, so that the marks on the
picture fall on the stage positions of the mounts.

    tools/make_wmf.py [OUTPUT_FOLDER]      (default: demo/ beside this folder)

Writes MOUNTS6.WMF and THINSEC3.WMF, placeable metafiles (Aldus header) with
0.1 mm logical units, and prints the stage coordinates of every mount centre.
"""

import os
import struct
import sys

UNITS_PER_MM = 10  # logical units of the pictures: 0.1 mm, so 254 to the inch

# record functions
META_EOF = 0x0000
META_SETBKMODE = 0x0102
META_SETMAPMODE = 0x0103
META_SETTEXTCOLOR = 0x0209
META_SETWINDOWORG = 0x020B
META_SETWINDOWEXT = 0x020C
META_SELECTOBJECT = 0x012D
META_SETTEXTALIGN = 0x012E
META_DELETEOBJECT = 0x01F0
META_LINETO = 0x0213
META_MOVETO = 0x0214
META_CREATEPENINDIRECT = 0x02FA
META_CREATEFONTINDIRECT = 0x02FB
META_CREATEBRUSHINDIRECT = 0x02FC
META_ELLIPSE = 0x0418
META_RECTANGLE = 0x041B
META_TEXTOUT = 0x0521
META_ROUNDRECT = 0x061C

MM_ANISOTROPIC = 8
TRANSPARENT = 1
PS_SOLID = 0
BS_SOLID = 0
BS_NULL = 1
TA_CENTER_BASELINE = 6 | 24


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


class Metafile:
    """Collects metafile records; coordinates are millimetres of the picture,
    x to the right and y downwards from the top-left corner."""

    def __init__(self, width_mm, height_mm):
        self.width = round(width_mm * UNITS_PER_MM)
        self.height = round(height_mm * UNITS_PER_MM)
        self.records = []
        self.objects = []  # slot -> in use
        self.max_objects = 0
        self.record(META_SETMAPMODE, "H", MM_ANISOTROPIC)
        self.record(META_SETWINDOWORG, "hh", 0, 0)
        self.record(META_SETWINDOWEXT, "hh", self.height, self.width)
        self.record(META_SETBKMODE, "H", TRANSPARENT)

    @staticmethod
    def units(mm):
        value = round(mm * UNITS_PER_MM)
        if not -32768 <= value <= 32767:
            raise ValueError(f"{mm} mm does not fit a 16-bit coordinate")
        return value

    def record(self, function, fmt, *values, payload=b""):
        params = struct.pack("<" + fmt, *values) + payload
        if len(params) % 2:
            params += b"\0"
        size_words = 3 + len(params) // 2
        self.records.append(struct.pack("<IH", size_words, function) + params)

    # objects take the lowest free slot of the object table, as a player assigns them
    def _new_object(self):
        for slot, used in enumerate(self.objects):
            if not used:
                self.objects[slot] = True
                return slot
        self.objects.append(True)
        self.max_objects = max(self.max_objects, len(self.objects))
        return len(self.objects) - 1

    def select(self, slot):
        self.record(META_SELECTOBJECT, "H", slot)

    def delete(self, slot):
        self.record(META_DELETEOBJECT, "H", slot)
        self.objects[slot] = False

    def pen(self, width_mm, color):
        self.record(META_CREATEPENINDIRECT, "HhhI", PS_SOLID, self.units(width_mm), 0, color)
        return self._new_object()

    def brush(self, color=None):
        if color is None:
            self.record(META_CREATEBRUSHINDIRECT, "HIH", BS_NULL, 0, 0)
        else:
            self.record(META_CREATEBRUSHINDIRECT, "HIH", BS_SOLID, color, 0)
        return self._new_object()

    def font(self, height_mm, face="Arial", weight=700):
        name = face.encode("latin-1")[:31].ljust(32, b"\0")
        self.record(META_CREATEFONTINDIRECT, "hhhhhBBBBBBBB", -self.units(height_mm), 0, 0, 0,
                    weight, 0, 0, 0, 0, 0, 0, 2, 0, payload=name)
        return self._new_object()

    def rectangle(self, left, top, right, bottom):
        u = self.units
        self.record(META_RECTANGLE, "hhhh", u(bottom), u(right), u(top), u(left))

    def round_rectangle(self, left, top, right, bottom, corner_mm):
        u = self.units
        self.record(META_ROUNDRECT, "hhhhhh", u(corner_mm), u(corner_mm), u(bottom), u(right),
                    u(top), u(left))

    def circle(self, cx, cy, radius):
        u = self.units
        self.record(META_ELLIPSE, "hhhh", u(cy + radius), u(cx + radius), u(cy - radius),
                    u(cx - radius))

    def line(self, x1, y1, x2, y2):
        u = self.units
        self.record(META_MOVETO, "hh", u(y1), u(x1))
        self.record(META_LINETO, "hh", u(y2), u(x2))

    def cross(self, cx, cy, half):
        self.line(cx - half, cy, cx + half, cy)
        self.line(cx, cy - half, cx, cy + half)

    def text(self, x, y, text, color=rgb(0, 0, 0)):
        data = text.encode("latin-1")
        self.record(META_SETTEXTCOLOR, "I", color)
        self.record(META_SETTEXTALIGN, "H", TA_CENTER_BASELINE)
        padded = data + (b"\0" if len(data) % 2 else b"")
        self.record(META_TEXTOUT, "H", len(data),
                    payload=padded + struct.pack("<hh", self.units(y), self.units(x)))

    def bytes(self):
        body = b"".join(self.records) + struct.pack("<IH", 3, META_EOF)
        header_words = 9
        total_words = header_words + len(body) // 2
        max_record = max(len(r) for r in self.records) // 2
        meta_header = struct.pack("<HHHIHIH", 1, header_words, 0x0300, total_words,
                                  self.max_objects, max(max_record, 3), 0)
        key, handle, inch = 0x9AC6CDD7, 0, 254
        words = struct.pack("<IHhhhhH", key, handle, 0, 0, self.width, self.height, inch)
        words += struct.pack("<I", 0)
        checksum = 0
        for (word,) in struct.iter_unpack("<H", words):
            checksum ^= word
        return words + struct.pack("<H", checksum) + meta_header + body


class StagePicture:
    """A picture whose edges are the stage coordinates xmin (left), xmax (right),
    ymin (bottom) and ymax (top), in millimetres; max may be below min."""

    def __init__(self, xmin, xmax, ymin, ymax):
        self.xmin, self.xmax, self.ymin, self.ymax = xmin, xmax, ymin, ymax
        self.wmf = Metafile(abs(xmax - xmin), abs(ymax - ymin))

    def stage(self, px, py):
        """Stage coordinates of the picture point (px, py) in mm from the top-left."""
        sx = self.xmin + px * (1 if self.xmax > self.xmin else -1)
        sy = self.ymax - py * (1 if self.ymax > self.ymin else -1)
        return sx, sy


BLACK = rgb(0, 0, 0)
HOLDER = rgb(205, 210, 215)
EDGE = rgb(70, 75, 80)
GLASS = rgb(235, 245, 250)
SECTION = rgb(190, 170, 140)
EPOXY = rgb(250, 250, 240)
MARK = rgb(0, 70, 200)


def draw_outline(picture, corner):
    wmf = picture.wmf
    pen = wmf.pen(0.6, EDGE)
    fill = wmf.brush(HOLDER)
    wmf.select(pen)
    wmf.select(fill)
    wmf.round_rectangle(0.5, 0.5, wmf.width / UNITS_PER_MM - 0.5, wmf.height / UNITS_PER_MM - 0.5,
                        corner)
    return pen, fill


def mounts6():
    """A block holding six one-inch round mounts in two rows of three."""
    picture = StagePicture(xmin=8, xmax=92, ymin=20, ymax=80)
    wmf = picture.wmf
    pen, fill = draw_outline(picture, corner=6)
    epoxy = wmf.brush(EPOXY)
    mark = wmf.pen(0.3, MARK)
    label = wmf.font(4.0)
    wmf.select(label)
    centres = []
    number = 1
    for row_y in (16, 44):
        for col_x in (15, 42, 69):
            wmf.select(pen)
            wmf.select(epoxy)
            wmf.circle(col_x, row_y, 12.7)
            wmf.select(mark)
            wmf.cross(col_x, row_y, 2.0)
            wmf.text(col_x, row_y - 6.5, str(number))
            centres.append((number, picture.stage(col_x, row_y)))
            number += 1
    for slot in (label, mark, epoxy, fill, pen):
        wmf.delete(slot)
    return wmf, centres


def thin_sections3():
    """A holder for three petrographic thin sections (27 x 46 mm slides); the
    stage X axis runs from right to left on this holder."""
    picture = StagePicture(xmin=98, xmax=2, ymin=20, ymax=80)
    wmf = picture.wmf
    pen, fill = draw_outline(picture, corner=3)
    glass = wmf.brush(GLASS)
    rock = wmf.brush(SECTION)
    mark = wmf.pen(0.3, MARK)
    label = wmf.font(4.0)
    wmf.select(label)
    centres = []
    for number, left in enumerate((2.5, 34.5, 66.5), start=1):
        cx, cy = left + 13.5, 30.0
        wmf.select(pen)
        wmf.select(glass)
        wmf.rectangle(left, 7.0, left + 27.0, 53.0)
        wmf.select(rock)
        wmf.round_rectangle(left + 2.5, 13.0, left + 24.5, 47.0, 4.0)
        wmf.select(mark)
        wmf.cross(cx, cy, 2.0)
        wmf.text(cx, 51.5, str(number))
        centres.append((number, picture.stage(cx, cy)))
    for slot in (label, mark, rock, glass, fill, pen):
        wmf.delete(slot)
    return wmf, centres


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "demo")
    for name, draw in (("MOUNTS6.WMF", mounts6), ("THINSEC3.WMF", thin_sections3)):
        wmf, centres = draw()
        with open(os.path.join(out, name), "wb") as f:
            f.write(wmf.bytes())
        where = ", ".join(f"{n}: X {x:g} Y {y:g}" for n, (x, y) in centres)
        print(f"{name}: mount centres at {where}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the font fuzzer's seed: a TrueType font of a few hundred bytes with two glyphs.

The shipped font is 700 kB, too big for the fuzzer to mutate usefully; this one has every table
the loader reads (head, hhea, maxp, hmtx, loca, glyf, cmap, name, post) and little else.

    tools/fuzz/make-seed-font.py tools/fuzz/corpus/font/two-glyphs.ttf
"""

import struct
import sys


def glyph(points):
    """One closed contour of on-curve points, with 16-bit coordinate deltas."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    out += struct.pack(">H", len(points) - 1) + struct.pack(">H", 0)
    out += bytes([0x01] * len(points))
    px = py = 0
    for x, _ in points:
        out += struct.pack(">h", x - px)
        px = x
    for _, y in points:
        out += struct.pack(">h", y - py)
        py = y
    return out + (b"\0" if len(out) % 2 else b"")


def cmap(first, last, first_glyph):
    seg = [(first, last, first_glyph - first), (0xFFFF, 0xFFFF, 1)]
    n = len(seg)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 2, 0, 2 * n - 2)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in seg) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in seg)
    sub += b"".join(struct.pack(">h", d) for _, _, d in seg)
    sub += b"\0\0" * n
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def main():
    glyphs = [b"", glyph([(50, 0), (550, 0), (300, 700)]),
              glyph([(50, 0), (550, 0), (550, 700), (50, 700)])]
    loca, offset = [], 0
    for g in glyphs:
        loca.append(offset // 2)
        offset += len(g)
    loca.append(offset // 2)
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000,
                             0, 0, 0, 0, 550, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">Ihhh" + "H" + "hhh" + "hhh" + "hhhh" + "hH", 0x10000, 800, -200,
                             0, 600, 0, 0, 550, 1, 0, 0, 0, 0, 0, 0, 0, 3),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0,
                             0, 0),
        b"hmtx": struct.pack(">HhHhHh", 600, 0, 600, 50, 600, 50),
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"glyf": b"".join(glyphs),
        b"cmap": cmap(ord("A"), ord("B"), 1),
        b"name": struct.pack(">HHH", 0, 0, 6),
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    tags = sorted(tables)
    header = struct.pack(">IHHHH", 0x10000, len(tags), 128, 3, len(tags) * 16 - 128)
    offset = 12 + 16 * len(tags)
    records, body = b"", b""
    for tag in tags:
        data = tables[tag]
        padded = data + b"\0" * (-len(data) % 4)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        records += tag + struct.pack(">III", checksum, offset + len(body), len(data))
        body += padded
    with open(sys.argv[1], "wb") as f:
        f.write(header + records + body)


if __name__ == "__main__":
    main()

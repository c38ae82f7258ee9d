#!/usr/bin/env python3
"""Writes a synthetic SCASM scenery source of an exact size, for benchmarks.

    bench/gen_scenery.py SIZE_BYTES OUTFILE [--seed N] [--kind realistic|dense|empty|keywords]

The same size, seed and kind always give the same bytes. The source reads like a
hand-made scenery: a header, then areas of objects with reference points,
layer calls in the spellings people use, point lists, polygons, jumps,
comments (some with code page 437 umlauts), blank lines and now and then a
very long line. Lines end with CR LF.

Every line that names LayerCall or RefPoint has its ")" where the rules need
it, so tolmar converts the whole file. None of the bytes 0x00, 0x1A, 0x98,
0xA6 or 0xA7 occurs: the awk version of the rules (rules.awk) does not know
the three code page 437 letters, and the other two end or shorten lines.

The realistic kind is an object file: about one line in twelve names a
keyword. "dense" is the same scenery with short objects, about a third of
its lines keyword lines. Two other kinds bound them: "empty" is nothing
but empty lines (CR LF only), the most lines per byte; "keywords" is
nothing but LayerCall and RefPoint lines in the forms above, every one of
them a line the rules look at.
"""

import argparse
import random
import sys

CRLF = "\r\n"

LAYERCALL_SPELLINGS = ["LayerCall", "LayerCall", "LayerCall", "layercall",
                       "LAYERCALL", "Layercall", "layerCall"]
REFPOINT_SPELLINGS = ["RefPoint", "RefPoint", "RefPoint", "refpoint",
                      "REFPOINT", "Refpoint"]
INDENTS = ["", "", "  ", "    ", "    ", "\t", "        "]

# Comment texts; the umlauts are code page 437 bytes (0x84 ä, 0x94 ö, 0x81 ü,
# 0xE1 ß), encoded through latin-1 so that each stays one byte.
COMMENTS = [
    "; Geb\x84ude am Seeufer",
    "; Hangar Nord, Dach und W\x84nde",
    "; Stra\xe1enlaterne",
    "; Br\x81cke \x81ber den Kanal",
    "; Kirchturm mit Uhr",
    "; Rollweg B, Befeuerung",
    "; Baumgruppe (Laubw\x84lder)",
    "; Tankstelle und Zufahrt",
    "; H\x94he \x81ber Grund in Metern",
    ";--------------------------------------------------------------",
    "; object block",
    "; tower cab, glass",
    ";",
]


def coord(rng, hemi, deg):
    return "%s%03d:%02d:%05.2f" % (hemi, deg, rng.randrange(60), rng.uniform(0, 60)) \
        if hemi in "EW" else "%s%02d:%02d:%05.2f" % (hemi, deg, rng.randrange(60), rng.uniform(0, 60))


class Source:
    def __init__(self, rng):
        self.rng = rng
        self.label = 0

    def new_label(self):
        self.label += 1
        return ":L%04d" % self.label

    def header(self):
        return [
            "; Szenerie Seeplatz - Quelltext",
            ";",
            "Header( 1 N47:40:00 N47:30:00 E010:50:00 E010:30:00 )",
            "LatRange( N47:30:00 N47:40:00 )",
            "",
        ]

    def refpoint(self, ind, label):
        rng = self.rng
        kw = rng.choice(REFPOINT_SPELLINGS)
        lat = coord(rng, "N", 47)
        lon = coord(rng, "E", 10)
        scale = rng.choice(["0.5", "1", "0.25", "2.0"])
        r = rng.random()
        if r < 0.55:
            # Form 7 without an elevation: the rule rewrites it.
            if rng.random() < 0.1:
                return "%s%s( 7 %s %s %s %s)" % (ind, kw, label, scale, lat, lon)
            return "%s%s( 7 %s %s %s %s )" % (ind, kw, label, scale, lat, lon)
        if r < 0.9:
            # Form 2 with its elevation: left alone.
            mark = " E= " if rng.random() < 0.9 else " e= "
            return "%s%s( 2 %s %s %s %s%s%d.%d )" % (
                ind, kw, label, scale, lat, lon, mark, rng.randrange(300, 2000), rng.randrange(10))
        if r < 0.95:
            # E= without its blanks is no mark.
            return "%s%s( 2 %s %s %s %s E=%d.0 )" % (ind, kw, label, scale, lat, lon,
                                                     rng.randrange(300, 2000))
        return "%s%s( 7 %s %s %s %s ) ; Bezugspunkt" % (ind, kw, label, scale, lat, lon)

    def layercall(self, ind, label):
        rng = self.rng
        kw = rng.choice(LAYERCALL_SPELLINGS)
        layer = rng.choice([8, 12, 16, 20, 24, 28, 32, 40, 44, 48, 52, 56, 64])
        r = rng.random()
        if r < 0.8:
            return "%s%s( %s %d )" % (ind, kw, label, layer)
        if r < 0.9:
            return "%s%s ( %s %d )" % (ind, kw, label, layer)
        if r < 0.95:
            return "%s%s( %s %d ) ; %s" % (ind, kw, label, layer, rng.choice(["Boden", "refpoint", "Geb\x84ude"]))
        return "%s%s(%s %d)" % (ind, kw, label, layer)

    def points(self, ind, n):
        rng = self.rng
        lines = ["%sPoints( 0" % ind]
        for _ in range(n):
            lines.append("%s    %d %d %d" % (ind, rng.randrange(-400, 400), rng.randrange(0, 120),
                                              rng.randrange(-400, 400)))
        lines.append("%s)" % ind)
        return lines

    def long_line(self, ind):
        # A point list or polygon written on one line, as generators emit it.
        rng = self.rng
        n = rng.randrange(30, 330)
        if rng.random() < 0.5:
            body = " ".join("%d %d %d" % (rng.randrange(-900, 900), rng.randrange(0, 200),
                                           rng.randrange(-900, 900)) for _ in range(n))
            return "%sPoints( 0 %s )" % (ind, body)
        body = " ".join(str(rng.randrange(0, 2000)) for _ in range(n))
        return "%sPoly( m %s )" % (ind, body)

    def dense_area(self):
        # Objects of a reference point, a layer call and one polygon each.
        rng = self.rng
        out = [rng.choice(COMMENTS),
               "Area( 5 %s %s %d )" % (coord(rng, "N", 47), coord(rng, "E", 10), rng.choice([12, 16, 22, 28, 40]))]
        skip = self.new_label()
        for _ in range(rng.randrange(2, 8)):
            ind = rng.choice(INDENTS[2:])
            obj = self.new_label()
            out.append(self.refpoint(ind, skip))
            out.append(self.layercall(ind, obj))
            out.append("%s" % obj)
            out.append("%sPoly( m %s )" % (ind, " ".join(str(rng.randrange(0, 12)) for _ in range(rng.randrange(3, 7)))))
            out.append("%sReturn" % ind)
        out.append(skip)
        out.append("EndA")
        return out

    def area(self):
        rng = self.rng
        out = []
        out.append(rng.choice(COMMENTS))
        out.append("Area( 5 %s %s %d )" % (coord(rng, "N", 47), coord(rng, "E", 10),
                                           rng.choice([12, 16, 22, 28, 40])))
        skip = self.new_label()
        for _ in range(rng.randrange(1, 6)):
            ind = rng.choice(INDENTS[2:])
            obj = self.new_label()
            out.append("%sIfVarRange( %s 0346 %d 5 )" % (ind, skip, rng.randrange(1, 4)))
            out.append(self.refpoint(ind, skip))
            if rng.random() < 0.7:
                out.append(self.layercall(ind, obj))
            out.append("%sJump( %s )" % (ind, skip))
            out.append("%s" % obj)
            out.append("%sSetColor( %d )" % (ind, rng.randrange(1, 250)))
            if rng.random() < 0.02:
                out.append(self.long_line(ind))
            else:
                out.extend(self.points(ind, rng.randrange(4, 12)))
            for _ in range(rng.randrange(1, 5)):
                if rng.random() < 0.5:
                    out.append("%sShadedPoly( %s )" % (ind, " ".join(
                        str(rng.randrange(0, 12)) for _ in range(rng.randrange(3, 7)))))
                else:
                    out.append("%sPoly( m %s )" % (ind, " ".join(
                        str(rng.randrange(0, 12)) for _ in range(rng.randrange(3, 7)))))
            if rng.random() < 0.3:
                out.append("%s%s" % (ind, rng.choice(COMMENTS)))
            out.append("%sReturn" % ind)
            if rng.random() < 0.3:
                out.append("")
        out.append(skip)
        out.append("EndA")
        out.append("")
        return out


def generate_empty(size, stream):
    chunk = (CRLF * 65536).encode("latin-1")
    remaining = size
    while remaining >= len(chunk):
        stream.write(chunk)
        remaining -= len(chunk)
    stream.write(chunk[:remaining - remaining % 2])
    if remaining % 2:
        stream.write(b";")


def generate_keywords(size, seed, stream):
    rng = random.Random(seed)
    src = Source(rng)
    remaining = size
    pending = []
    while True:
        ind = rng.choice(INDENTS)
        label = src.new_label() if src.label < 9999 else ":L%04d" % rng.randrange(1, 10000)
        line = (src.layercall(ind, label) if rng.random() < 0.5 else src.refpoint(ind, label)) + CRLF
        if len(line) > remaining - 64:
            break
        pending.append(line)
        remaining -= len(line)
        if len(pending) >= 50000:
            stream.write("".join(pending).encode("latin-1"))
            pending.clear()
    # The rest in lines of 22 bytes or more, keyword lines as well (with
    # their mark, so left as they are).
    def filler(length):
        return ("RefPoint( 2 E= 0 ) ;" + "-" * length)[:length - 2] + CRLF
    while remaining > 148:
        pending.append(filler(74))
        remaining -= 74
    if remaining > 100:
        pending.append(filler(remaining // 2))
        remaining -= remaining // 2
    pending.append(filler(remaining))
    stream.write("".join(pending).encode("latin-1"))


def generate(size, seed, stream, kind="realistic"):
    if kind == "empty":
        return generate_empty(size, stream)
    if kind == "keywords":
        return generate_keywords(size, seed, stream)
    rng = random.Random(seed)
    src = Source(rng)
    next_area = src.dense_area if kind == "dense" else src.area
    remaining = size
    pending = []

    def emit(lines):
        nonlocal remaining
        data = CRLF.join(lines) + CRLF
        pending.append(data)
        remaining -= len(data)

    block = src.header()
    if len(CRLF.join(block)) + 2 <= size - 64:
        emit(block)
    written = 0
    while True:
        block = next_area()
        n = sum(len(s) + 2 for s in block)
        if n > remaining - 64:
            break
        emit(block)
        written += n
        if written >= 1 << 20:
            stream.write("".join(pending).encode("latin-1"))
            pending.clear()
            written = 0
    # Fill the exact size with comment lines; the last one takes what is left
    # (at least 2 bytes unless the whole size is below 2).
    while remaining > 74:
        emit([";" + "=" * 59])
    if remaining >= 2:
        emit([(";" + "-" * remaining)[:remaining - 2]])
    elif remaining == 1:
        pending.append(";")
    stream.write("".join(pending).encode("latin-1"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("size", type=int, help="size of the source in bytes")
    parser.add_argument("outfile", help="file to write ('-' for standard output)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kind", choices=["realistic", "dense", "empty", "keywords"], default="realistic")
    args = parser.parse_args()
    if args.size < 0:
        parser.error("size must not be negative")
    if args.outfile == "-":
        generate(args.size, args.seed, sys.stdout.buffer, args.kind)
    else:
        with open(args.outfile, "wb") as f:
            generate(args.size, args.seed, f, args.kind)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks TAVRIN's SVG plot files with parsers and a renderer of its own.

Usage: svg_check.py [--render] DIR

DIR holds, for each case NAME, the plot file NAME.svg, the screen's raster of
the same plot NAME.pbm (P4), and NAME.json with what the plot must hold:

  {"width": 640, "height": 350,
   "frame": [left, top, right, bottom],      pixels of the frame rectangle
   "markers": n,                             one marker per data point
   "polylines": [vertices, ...],             each line drawn, in order
   "texts": ["Y: ...", ...]}                 the titles, without outer blanks

Without --render the SVG is parsed as XML (xml.etree) and checked against
the JSON. With --render it is drawn by rsvg-convert (librsvg) at the
raster's size and the picture compared with the raster: the frame, every
marker and every line where the raster has them, within a pixel, and ink in
every character cell the raster writes. Exits 77 when rsvg-convert is not
installed, 1 on any difference.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def read_pbm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P4":
        raise ValueError(f"{path}: not a P4 bitmap")
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    stride = (width + 7) // 8
    return [[bool(data[pos + y * stride + x // 8] & (0x80 >> (x % 8))) for x in range(width)]
            for y in range(height)]


def read_png_darkness(path):
    """The darkness (0 white .. 255 black) of every pixel of an 8-bit PNG."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0:
                raise ValueError(f"{path}: not an 8-bit non-interlaced PNG")
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows, i = [], 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        row = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            grey = sum(px[:3]) // 3 if colour in (2, 6) else px[0]
            alpha = px[-1] if colour in (4, 6) else 255
            # Composited on white.
            shown = (grey * alpha + 255 * (255 - alpha)) // 255
            row.append(255 - shown)
        rows.append(row)
    return rows


def number(element, name):
    return float(element.get(name))


def drawing(root):
    """The drawn elements in order: those outside defs, the background excepted."""
    out = []
    for element in root.iter():
        if element.tag in (SVG + "svg", SVG + "g", SVG + "defs", SVG + "clipPath"):
            continue
        if any(element is c for d in root.iter(SVG + "defs") for c in d.iter()):
            continue
        if element.tag == SVG + "rect" and element.get("fill") == "white":
            continue
        out.append(element)
    return out


def clip_box(root, element, width, height):
    """The pixels (inclusive) the element is drawn in."""
    ref = element.get("clip-path")
    if not ref:
        return 0, 0, width - 1, height - 1
    name = ref[len("url(#"):-1]
    for clip in root.iter(SVG + "clipPath"):
        if clip.get("id") == name:
            r = clip.find(SVG + "rect")
            x, y = number(r, "x"), number(r, "y")
            return int(x), int(y), int(x + number(r, "width")) - 1, int(y + number(r, "height")) - 1
    raise ValueError(f"no clip path {name}")


def points_of(polyline):
    return [tuple(float(v) for v in p.split(",")) for p in polyline.get("points").split()]


def check_structure(root, expected, problems):
    w, h = expected["width"], expected["height"]
    if root.tag != SVG + "svg":
        problems.append(f"root element {root.tag}")
    if (root.get("width"), root.get("height"), root.get("viewBox")) != (str(w), str(h),
                                                                       f"0 0 {w} {h}"):
        problems.append(f"size {root.get('width')} x {root.get('height')}, "
                        f"view box {root.get('viewBox')}")
    elements = drawing(root)
    rects = [e for e in elements if e.tag == SVG + "rect"]
    ellipses = [e for e in elements if e.tag == SVG + "ellipse"]
    polylines = [e for e in elements if e.tag == SVG + "polyline"]
    texts = [e for e in elements if e.tag == SVG + "text"]
    left, top, right, bottom = expected["frame"]
    if len(rects) != 1:
        problems.append(f"{len(rects)} rectangles, 1 expected (the frame)")
    else:
        got = tuple(number(rects[0], k) for k in ("x", "y", "width", "height"))
        want = (left + 0.5, top + 0.5, right - left, bottom - top)
        if got != want:
            problems.append(f"frame rectangle {got}, {want} expected")
    if len(ellipses) != expected["markers"]:
        problems.append(f"{len(ellipses)} markers, {expected['markers']} expected")
    for e in ellipses:
        if (number(e, "rx"), number(e, "ry")) != (2, 1):
            problems.append(f"marker at {e.get('cx')},{e.get('cy')} is not 5 x 3 pixels")
            break
    counts = [len(points_of(p)) for p in polylines]
    if counts != expected["polylines"]:
        problems.append(f"lines with {counts} vertices, {expected['polylines']} expected")
    got_texts = ["".join(t.itertext()) for t in texts]
    if got_texts != expected["texts"]:
        problems.append(f"texts {got_texts}, {expected['texts']} expected")
    for t in texts:
        if "monospace" not in (t.get("font-family") or "") + "".join(
                g.get("font-family") or "" for g in root.iter(SVG + "g")):
            problems.append("text not in a monospace font")
            break


def check_rendering(svg_path, root, raster, expected, problems):
    w, h = expected["width"], expected["height"]
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "plot.png")
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png, svg_path],
                       check=True)
        dark = read_png_darkness(png)
    if len(dark) != h or len(dark[0]) != w or len(raster) != h or len(raster[0]) != w:
        problems.append("picture or raster of another size")
        return

    def inked(x, y, reach=1, level=64):
        return any(0 <= y + dy < h and 0 <= x + dx < w and dark[y + dy][x + dx] >= level
                   for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1))

    def lit(x, y, reach=0):
        return any(0 <= y + dy < h and 0 <= x + dx < w and raster[y + dy][x + dx]
                   for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1))

    # The frame: every pixel of its outline lit on the screen, and drawn.
    left, top, right, bottom = expected["frame"]
    outline = [(x, y) for x in range(left, right + 1) for y in (top, bottom)]
    outline += [(x, y) for y in range(top, bottom + 1) for x in (left, right)]
    missing = [p for p in outline if not lit(*p)]
    if missing:
        problems.append(f"the raster has no frame at {missing[:3]}")
    missing = [p for p in outline if not dark[p[1]][p[0]] >= 128]
    if missing:
        problems.append(f"the rendering has no frame at {missing[:3]}")

    elements = drawing(root)
    # Markers: the raster's ring of 5 x 3 pixels around the centre pixel,
    # and ink at its four extremes in the rendering.
    for e in (e for e in elements if e.tag == SVG + "ellipse"):
        cx, cy = int(number(e, "cx")), int(number(e, "cy"))
        ring = [(-1, -1), (0, -1), (1, -1), (-2, 0), (2, 0), (-1, 1), (0, 1), (1, 1)]
        if not all(lit(cx + dx, cy + dy) for dx, dy in ring):
            problems.append(f"the raster has no marker at {cx},{cy}")
        extremes = [(-2, 0), (2, 0), (0, -1), (0, 1)]
        if not all(inked(cx + dx, cy + dy) for dx, dy in extremes):
            problems.append(f"the rendering has no marker at {cx},{cy}")

    # Lines: along each stretch, at every step of its longer axis inside its
    # clip region, the raster lit and the rendering inked within a pixel.
    for e in (e for e in elements if e.tag == SVG + "polyline"):
        x1c, y1c, x2c, y2c = clip_box(root, e, w, h)
        pts = points_of(e)
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            steps = int(max(abs(bx - ax), abs(by - ay))) or 1
            for k in range(steps + 1):
                x = int(ax + (bx - ax) * k / steps)
                y = int(ay + (by - ay) * k / steps)
                if not (x1c + 1 <= x <= x2c - 1 and y1c + 1 <= y <= y2c - 1):
                    continue
                if not lit(x, y, 1):
                    problems.append(f"the raster has no line at {x},{y}")
                    return
                if not inked(x, y):
                    problems.append(f"the rendering has no line at {x},{y}")
                    return

    # Text: ink in the rendering in every cell where the raster shows a
    # character, and none in the cells the raster leaves blank.
    cell_w, cell_h = w // 80, h // 25
    for e in (e for e in elements if e.tag == SVG + "text"):
        text = "".join(e.itertext())
        column = round((number(e, "x") - 1) / cell_w) + 1 if cell_w else 1
        row = int(number(e, "y")) // cell_h + 1
        for i, ch in enumerate(text):
            x0, y0 = (column - 1 + i) * cell_w, (row - 1) * cell_h
            cell = [(x, y) for x in range(x0, x0 + cell_w) for y in range(y0, y0 + cell_h)]
            raster_ink = any(raster[y][x] for x, y in cell)
            render_ink = any(dark[y][x] >= 96 for x, y in cell)
            if raster_ink != (ch != " ") or render_ink != (ch != " "):
                problems.append(f"text {text!r}: cell {row},{column + i} ({ch!r}) shows "
                                f"raster {raster_ink}, rendering {render_ink}")
                return


def main():
    args = sys.argv[1:]
    render = "--render" in args
    args = [a for a in args if a != "--render"]
    if len(args) != 1:
        sys.exit(__doc__)
    if render and shutil.which("rsvg-convert") is None:
        print("SKIPPED: rsvg-convert is not installed "
              "(Debian package librsvg2-bin, installed by scripts/install-deps.sh)")
        sys.exit(77)
    directory = args[0]
    cases = sorted(f[:-4] for f in os.listdir(directory) if f.endswith(".svg"))
    if not cases:
        sys.exit(f"no .svg files in {directory}")
    failed = 0
    for name in cases:
        base = os.path.join(directory, name)
        expected = json.load(open(base + ".json"))
        problems = []
        try:
            root = ET.parse(base + ".svg").getroot()
        except ET.ParseError as e:
            problems.append(f"not well-formed XML: {e}")
            root = None
        if root is not None:
            check_structure(root, expected, problems)
            if render and not problems:
                check_rendering(base + ".svg", root, read_pbm(base + ".pbm"), expected, problems)
        if problems:
            failed += 1
            print(f"{name}: " + "; ".join(problems))
    print(f"{len(cases) - failed} of {len(cases)} plot files as expected"
          + (" (rendered with rsvg-convert)" if render else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

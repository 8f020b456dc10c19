#!/usr/bin/env python3
"""Checks TAVRIN's SVG plot figures with a parser and a renderer of its own.

Usage: svg_check.py [--render] DIR

DIR holds, for each case NAME, the figure NAME.svg, the window's raster of
the same plot NAME.pbm (P4), and NAME.json with what the figure must show:

  {"x": [...], "y": [...],                    the data, one circle each, in order
   "window": [xlow, xhigh, ylow, yhigh],      the ranges the window scales
   "x_ticks": ["0", "2", ...], "y_ticks": [...],   the tick values, in order
   "x_title": "...", "y_title": "...",        the axis titles
   "titles": ["...", ...],                    the title lines above the plot
   "lines": [["fit", vertices], ...],         each polyline's class and size
   "change_point": [c],                       where the change point is marked
   "limits": [mean, lower, upper],            the mean difference and the
                                              limits of agreement
   "labels": [["mean difference", "..."]]}    the lines' labels

Without --render the SVG is parsed as XML (xml.etree): the page, <title> and
<desc>, the two axes with their tick marks, tick values and titles; every
tick value at the place the axis's first and last ticks give it (the axis is
linear); every circle, of one radius, where the ticks put its data point;
the lines, inside the plot area; TAVRIN's mark in a <metadata> element
and the first title line as the <title>; fitted lines ("fit",
"structural") over the data's x range only; the change point as an
upright dashed line at its x from the foot of the y axis to its top; the
mean difference and the limits of agreement as dashed level lines at their
values; the labels. With --render it is also drawn by
rsvg-convert (librsvg) as a PNG, which must be a picture of the page's size
with ink in the plot area, and the window's markers are found in its raster
where the window puts the data: the points keep their order and relative
places from the window to the figure. Exits 77 when rsvg-convert is not
installed, 1 on any difference.
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def number(element, name):
    return float(element.get(name))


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


def read_png(path):
    """Width, height and the darkness (0 white .. 255 black) of every pixel."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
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
            shown = (grey * alpha + 255 * (255 - alpha)) // 255  # on white
            row.append(255 - shown)
        rows.append(row)
    return width, height, rows


def label_value(text):
    """A tick value as written: plain or scientific ("2.5E-7")."""
    return float(text.replace("E", "e"))


def text_of(element):
    return "".join(element.itertext())


class Axis:
    """An axis of the figure: its line, ticks, values and title."""

    def __init__(self, root, name, problems):
        self.ok = False
        group = next((g for g in root.iter(SVG + "g") if g.get("id") == name + "-axis"), None)
        if group is None:
            problems.append(f"no {name} axis")
            return
        lines = [e for e in group.iter(SVG + "line")]
        axis = [e for e in lines if e.get("class") == "axis"]
        ticks = [e for e in lines if e.get("class") == "tick"]
        label_groups = [g for g in group.iter(SVG + "g") if g.get("class") == "tick-labels"]
        titles = [e for e in group.iter(SVG + "text") if e.get("class") == "axis-title"]
        if len(axis) != 1 or len(label_groups) != 1 or len(titles) != 1:
            problems.append(f"{name} axis: {len(axis)} axis lines, {len(label_groups)} "
                            f"tick label groups, {len(titles)} titles")
            return
        self.line = axis[0]
        self.title = text_of(titles[0])
        self.labels = [text_of(t) for t in label_groups[0].iter(SVG + "text")]
        along = "x" if name == "x" else "y"
        # Where each tick is along the axis, from its mark.
        self.places = [number(t, along + "1") for t in ticks]
        label_places = [number(t, along) for t in label_groups[0].iter(SVG + "text")]
        if len(self.places) != len(self.labels):
            problems.append(f"{name} axis: {len(self.places)} ticks, {len(self.labels)} values")
            return
        if name == "x" and any(abs(a - b) > 0.01 for a, b in zip(self.places, label_places)):
            problems.append("x axis: tick values not under their ticks")
            return
        if name == "y" and any(abs(b - a - 0.35 * 11) > 0.01
                               for a, b in zip(self.places, label_places)):
            problems.append("y axis: tick values not beside their ticks")
            return
        values = [label_value(v) for v in self.labels]
        if len(values) < 2:
            problems.append(f"{name} axis: fewer than two ticks")
            return
        # The linear map from values to the page, through the end ticks; each
        # tick between must be where the map puts its value.
        self.scale = (self.places[-1] - self.places[0]) / (values[-1] - values[0])
        self.origin = self.places[0] - self.scale * values[0]
        for v, p in zip(values, self.places):
            if abs(self.page(v) - p) > 0.02:
                problems.append(f"{name} axis: tick {v} at {p}, {self.page(v)} by the others")
                return
        ends = (number(self.line, along + "1"), number(self.line, along + "2"))
        self.low, self.high = min(ends), max(ends)
        if not all(self.low <= p <= self.high for p in self.places):
            problems.append(f"{name} axis: ticks beyond the axis line")
            return
        self.ok = True

    def page(self, value):
        return self.origin + self.scale * value


def check_figure(root, expected, problems):
    if root.tag != SVG + "svg":
        problems.append(f"root element {root.tag}")
        return None
    width, height = root.get("width"), root.get("height")
    if (width, height, root.get("viewBox")) != ("480", "360", "0 0 480 360"):
        problems.append(f"page {width} x {height}, view box {root.get('viewBox')}")
    font = root.get("font-family") or ""
    if not font.replace(" ", "").endswith(",sans-serif"):
        problems.append(f"font family {font!r} without the generic sans-serif at its end")
    for tag in ("title", "desc"):
        element = root.find(SVG + tag)
        if element is None or not text_of(element).strip():
            problems.append(f"no <{tag}>")
    mark = root.find(SVG + "metadata")
    if mark is None or mark.get("id") != "tavrin-plot" or "TAVRIN" not in text_of(mark):
        problems.append("no TAVRIN mark in <metadata>")
    title = root.find(SVG + "title")
    if title is not None and expected["titles"] and text_of(title) != expected["titles"][0]:
        problems.append(f"<title> {text_of(title)!r}, {expected['titles'][0]!r} expected")
    if not any(e.get("fill") == "white" and e.get("width") == "100%"
               for e in root.iter(SVG + "rect")):
        problems.append("no white background")

    title_group = next((g for g in root.iter(SVG + "g") if g.get("id") == "title"), None)
    titles = [text_of(t) for t in title_group.iter(SVG + "text")] if title_group is not None else []
    if titles != expected["titles"]:
        problems.append(f"titles {titles}, {expected['titles']} expected")

    x_axis, y_axis = Axis(root, "x", problems), Axis(root, "y", problems)
    if not (x_axis.ok and y_axis.ok):
        return None
    for axis, name in ((x_axis, "x"), (y_axis, "y")):
        if axis.labels != expected[name + "_ticks"]:
            problems.append(f"{name} tick values {axis.labels}, {expected[name + '_ticks']} "
                            "expected")
        if axis.title != expected[name + "_title"]:
            problems.append(f"{name} axis title {axis.title!r}, {expected[name + '_title']!r} "
                            "expected")

    group = next((g for g in root.iter(SVG + "g") if g.get("id") == "points"), None)
    circles = list(group.iter(SVG + "circle")) if group is not None else []
    if len(circles) != len(expected["x"]):
        problems.append(f"{len(circles)} circles, {len(expected['x'])} points expected")
        return None
    if len({c.get("r") for c in circles}) != 1:
        problems.append("circles of different radii")
    # Each circle where the axes' ticks put its point, in the data's order:
    # within 0.01 units (the file's coordinates have two decimals).
    centres = [(number(c, "cx"), number(c, "cy")) for c in circles]
    for i, ((cx, cy), x, y) in enumerate(zip(centres, expected["x"], expected["y"])):
        if abs(cx - x_axis.page(x)) > 0.011 or abs(cy - y_axis.page(y)) > 0.011:
            problems.append(f"point {i + 1} ({x}, {y}) drawn at {cx}, {cy}, the ticks put it at "
                            f"{x_axis.page(x):.2f}, {y_axis.page(y):.2f}")
            break

    group = next((g for g in root.iter(SVG + "g") if g.get("id") == "lines"), None)
    polylines = list(group.iter(SVG + "polyline")) if group is not None else []
    got = [[p.get("class"), len(p.get("points").split())] for p in polylines]
    if got != expected["lines"]:
        problems.append(f"lines {got}, {expected['lines']} expected")
    def vertices(p):
        return [tuple(float(v) for v in xy.split(",")) for xy in p.get("points").split()]

    for p in polylines:
        for px, py in vertices(p):
            if not (x_axis.low - 0.01 <= px <= x_axis.high + 0.01
                    and y_axis.low - 0.01 <= py <= y_axis.high + 0.01):
                problems.append(f"line {p.get('class')} leaves the plot at {px}, {py}")
                break
    # Fitted lines over the data's x range only.
    first_x, last_x = x_axis.page(min(expected["x"])), x_axis.page(max(expected["x"]))
    for p in polylines:
        if p.get("class") in ("fit", "structural"):
            xs = [px for px, _ in vertices(p)]
            if min(xs) < first_x - 0.011 or max(xs) > last_x + 0.011:
                problems.append(f"line {p.get('class')} from {min(xs)} to {max(xs)}, beyond the "
                                f"data's {first_x:.2f} to {last_x:.2f}")
    y_foot = y_axis.page(label_value(y_axis.labels[0]))
    y_top = y_axis.page(label_value(y_axis.labels[-1]))
    for c in expected.get("change_point", []):
        marks = [p for p in polylines if p.get("class") == "change point"]
        at = x_axis.page(c)
        if len(marks) != 1 or not marks[0].get("stroke-dasharray"):
            problems.append(f"{len(marks)} dashed change point lines")
        elif not all(abs(px - at) <= 0.011 for px, _ in vertices(marks[0])) or sorted(
                py for _, py in vertices(marks[0])) != sorted([round(y_foot, 2), round(y_top, 2)]):
            problems.append(f"change point line {marks[0].get('points')}, upright at {at:.2f} "
                            f"from {y_foot:.2f} to {y_top:.2f} expected")
    roles = ("mean difference", "lower limit of agreement", "upper limit of agreement")
    for role, value in zip(roles, expected.get("limits", [])):
        found = [p for p in polylines if p.get("class") == role]
        if len(found) != 1 or not found[0].get("stroke-dasharray"):
            problems.append(f"{len(found)} dashed lines {role!r}")
            continue
        at = y_axis.page(value)
        if not all(abs(py - at) <= 0.02 for _, py in vertices(found[0])):
            problems.append(f"{role} at {found[0].get('points')}, level at {at:.2f} expected")
    group = next((g for g in root.iter(SVG + "g") if g.get("id") == "labels"), None)
    labels = [[t.get("class"), text_of(t)] for t in group.iter(SVG + "text")] if group else []
    if labels != expected.get("labels", []):
        problems.append(f"labels {labels}, {expected.get('labels', [])} expected")
    return centres


def window_pixel(x, y, window, width, height):
    """Where the window draws a point: its frame, spans and truncation."""
    left, right = int(width * 0.10000000149011612), int(width * 0.89999997615814209)
    top, bottom = int(height * 0.10000000149011612), int(height * 0.80000001192092896)
    xlow, xhigh, ylow, yhigh = window
    px = math.floor((x - xlow) / (xhigh - xlow) * (right - left + 0.999999) + left)
    py = bottom + top - math.floor((y - ylow) / (yhigh - ylow) * (bottom - top + 0.999999) + top)
    return px, py


def check_rendering(svg_path, raster, centres, expected, problems):
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "plot.png")
        run = subprocess.run(["rsvg-convert", "-f", "png", "-o", png, svg_path],
                             capture_output=True, text=True)
        if run.returncode != 0:
            problems.append(f"rsvg-convert failed: {run.stderr.strip()}")
            return
        width, height, dark = read_png(png)
    if (width, height) != (480, 360):
        problems.append(f"rendered as {width} x {height}")
        return
    # Ink at every circle's rim.
    for cx, cy in centres:
        rim = [(round(cx + dx), round(cy + dy)) for dx, dy in ((-2.5, 0), (2.5, 0), (0, -2.5),
                                                                (0, 2.5))]
        if not all(any(dark[y + j][x + i] >= 64 for i in (-1, 0, 1) for j in (-1, 0, 1))
                   for x, y in rim if 1 <= x < width - 1 and 1 <= y < height - 1):
            problems.append(f"no circle drawn at {cx}, {cy}")
            return

    # The window: its marker ring at each point's pixel, and the figure's
    # circles in the same order and relative places: the page position is
    # the same linear function of the window's pixel for every point, within
    # the pixel the window truncates to.
    h, w = len(raster), len(raster[0])
    ring = [(-1, -1), (0, -1), (1, -1), (-2, 0), (2, 0), (-1, 1), (0, 1), (1, 1)]
    pixels = [window_pixel(x, y, expected["window"], w, h)
              for x, y in zip(expected["x"], expected["y"])]
    for (px, py), x, y in zip(pixels, expected["x"], expected["y"]):
        if not all(0 <= px + dx < w and 0 <= py + dy < h and raster[py + dy][px + dx]
                   for dx, dy in ring):
            problems.append(f"the window has no marker at {px}, {py} for ({x}, {y})")
            return
    for axis in (0, 1):
        window = [p[axis] for p in pixels]
        page = [c[axis] for c in centres]
        lo, hi = window.index(min(window)), window.index(max(window))
        if window[lo] == window[hi]:
            continue
        per_pixel = (page[hi] - page[lo]) / (window[hi] - window[lo])
        for i, (a, b) in enumerate(zip(window, page)):
            if abs(page[lo] + (a - window[lo]) * per_pixel - b) > abs(per_pixel) * 1.01:
                problems.append(f"point {i + 1} is out of place against the window "
                                f"({'xy'[axis]}: pixel {a}, page {b})")
                return
        for i in range(len(window)):
            for j in range(len(window)):
                # Both count from the top left: rows and page y grow downwards.
                if window[i] < window[j] - 1 and not page[i] < page[j]:
                    problems.append(f"points {i + 1} and {j + 1} change order")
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
            centres = check_figure(root, expected, problems)
            if render and not problems and centres is not None:
                check_rendering(base + ".svg", read_pbm(base + ".pbm"), centres, expected,
                                problems)
        if problems:
            failed += 1
            print(f"{name}: " + "; ".join(problems))
    print(f"{len(cases) - failed} of {len(cases)} plot files as expected"
          + (" (rendered with rsvg-convert)" if render else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

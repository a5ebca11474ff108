#!/usr/bin/env python3
"""tools/make-icons.py — draws the program's icons from simple shapes and writes them as .ico files
into res/ (run it from anywhere; no packages needed). Each icon holds one picture per size, drawn
for that size (line widths and positions follow the pixel grid), so nothing is scaled by Windows.

  app.ico        the application: a globe              16 20 24 32 48 64
  logo.ico       the logo picture: the same globe      32 48 64 72 96
  st_ok.ico      list: up to date (green, check)      16 20 24 32
  st_notconf.ico list: not confirmed (amber, !)       16 20 24 32
  st_unknown.ico list: unknown (blue, ?)              16 20 24 32
  st_inactive.ico list: inactive (grey, bar)          16 20 24 32
  tray_ok.ico    tray: every account up to date       16 20 24 32
  tray_err.ico   tray: no account up to date          16 20 24 32
  tray_some.ico  tray: some accounts up to date       16 20 24 32
"""
import math
import os
import struct

SUPER = 8  # samples per pixel along each axis

GREEN = (0x2E, 0x9E, 0x3F)
AMBER = (0xE8, 0x9A, 0x0C)
BLUE = (0x1F, 0x6F, 0xD1)
GREY = (0x8A, 0x8F, 0x96)
RED = (0xD6, 0x32, 0x2F)
WHITE = (0xFF, 0xFF, 0xFF)
GLOBE_TOP = (0x4A, 0x9B, 0xF0)
GLOBE_BOTTOM = (0x15, 0x55, 0xB0)
OUTLINE = (0x0E, 0x3D, 0x80)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


class Canvas:
    """An RGBA picture of n x n pixels; shapes are painted over it with coverage from supersampling."""

    def __init__(self, n):
        self.n = n
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(n)] for _ in range(n)]

    def paint(self, inside, colour, shade=None):
        """inside(x, y) -> bool in pixel units; shade(x, y) -> colour overrides colour."""
        n = self.n
        for j in range(n):
            for i in range(n):
                hits = 0
                for sj in range(SUPER):
                    for si in range(SUPER):
                        x = i + (si + 0.5) / SUPER
                        y = j + (sj + 0.5) / SUPER
                        if inside(x, y):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SUPER * SUPER)
                c = shade(i + 0.5, j + 0.5) if shade else colour
                r0, g0, b0, a0 = self.px[j][i]
                out_a = a + a0 * (1 - a)
                mix = lambda new, old: (new * a + old * a0 * (1 - a)) / out_a
                self.px[j][i] = (mix(c[0], r0), mix(c[1], g0), mix(c[2], b0), out_a)

    def erase(self, inside):
        """Clears what lies inside, as far as it is covered."""
        n = self.n
        for j in range(n):
            for i in range(n):
                hits = sum(1 for sj in range(SUPER) for si in range(SUPER)
                           if inside(i + (si + 0.5) / SUPER, j + (sj + 0.5) / SUPER))
                if hits:
                    r, g, b, a = self.px[j][i]
                    self.px[j][i] = (r, g, b, a * (1 - hits / (SUPER * SUPER)))

    def disc(self, cx, cy, r, colour, shade=None):
        self.paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, shade)

    def ring(self, cx, cy, r, width, colour):
        self.paint(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2, colour)

    def line(self, ax, ay, bx, by, width, colour):
        self.paint(lambda x, y: seg_dist(x, y, ax, ay, bx, by) <= width / 2, colour)

    def arc(self, cx, cy, r, start, end, width, colour):
        """Angles in degrees, 0 to the right, growing clockwise on screen."""
        def inside(x, y):
            if abs(math.hypot(x - cx, y - cy) - r) > width / 2:
                return False
            angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
            s, e = start % 360, end % 360
            return s <= angle <= e if s <= e else angle >= s or angle <= e
        self.paint(inside, colour)
        # round ends
        for a in (start, end):
            ex, ey = cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))
            self.disc(ex, ey, width / 2, colour)

    def ellipse_outline(self, cx, cy, rx, ry, width, colour, clip=None):
        def inside(x, y):
            if clip and not clip(x, y):
                return False
            # distance to the ellipse, to first order
            dx, dy = (x - cx) / rx, (y - cy) / ry
            f = dx * dx + dy * dy - 1
            g = math.hypot(2 * dx / rx, 2 * dy / ry)
            return g > 0 and abs(f) / g <= width / 2
        self.paint(inside, colour)

    def rows_bgra(self):
        out = []
        for row in self.px:
            line = []
            for r, g, b, a in row:
                line.append((int(round(b)), int(round(g)), int(round(r)), int(round(a * 255))))
            out.append(line)
        return out


def status_badge(canvas, n, colour, symbol, cx=None, cy=None, r=None):
    """A filled circle with a white symbol: check, bang, question, bar, cross."""
    cx = n / 2 if cx is None else cx
    cy = n / 2 if cy is None else cy
    r = (n / 2 - 0.5) if r is None else r
    dark = tuple(max(0, c - 0x30) for c in colour)
    canvas.disc(cx, cy, r, dark)
    canvas.disc(cx, cy, r - max(1.0, r / 8), colour)
    w = max(1.6, r * 0.30)  # stroke of the symbol
    s = r / 8.0
    if symbol == "check":
        canvas.line(cx - 4.2 * s, cy + 0.2 * s, cx - 1.3 * s, cy + 3.0 * s, w, WHITE)
        canvas.line(cx - 1.3 * s, cy + 3.0 * s, cx + 4.2 * s, cy - 3.2 * s, w, WHITE)
    elif symbol == "bang":
        canvas.line(cx, cy - 4.6 * s, cx, cy + 0.9 * s, w, WHITE)
        canvas.disc(cx, cy + 3.9 * s, w * 0.62, WHITE)
    elif symbol == "question":
        canvas.arc(cx, cy - 2.0 * s, 2.6 * s, 180, 45, w * 0.9, WHITE)
        canvas.line(cx + 1.84 * s, cy - 0.16 * s, cx, cy + 1.2 * s, w * 0.9, WHITE)
        canvas.disc(cx, cy + 4.1 * s, w * 0.6, WHITE)
    elif symbol == "bar":
        canvas.line(cx - 4.0 * s, cy, cx + 4.0 * s, cy, w, WHITE)
    elif symbol == "cross":
        canvas.line(cx - 3.2 * s, cy - 3.2 * s, cx + 3.2 * s, cy + 3.2 * s, w, WHITE)
        canvas.line(cx + 3.2 * s, cy - 3.2 * s, cx - 3.2 * s, cy + 3.2 * s, w, WHITE)


def globe(canvas, cx, cy, r):
    def shade(x, y):
        t = max(0.0, min(1.0, ((x - (cx - r)) + (y - (cy - r))) / (4 * r)))
        return tuple(GLOBE_TOP[k] + (GLOBE_BOTTOM[k] - GLOBE_TOP[k]) * t for k in range(3))
    canvas.disc(cx, cy, r, OUTLINE)
    edge = max(1.0, r / 12)
    canvas.disc(cx, cy, r - edge, None, shade)
    inner = r - edge
    w = max(1.0, r / 11)
    within = lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= (inner - w * 0.3) ** 2
    canvas.line(cx - inner, cy, cx + inner, cy, w, WHITE)                 # equator
    canvas.line(cx, cy - inner, cx, cy + inner, w, WHITE)                 # central meridian
    canvas.ellipse_outline(cx, cy, inner * 0.52, inner, w, WHITE, within)  # meridians
    if r >= 10:
        for k in (-1, 1):                                                  # two parallels
            y0 = cy + k * inner * 0.55
            half = math.sqrt(max(0.0, inner ** 2 - (inner * 0.55) ** 2))
            canvas.line(cx - half, y0, cx + half, y0, w, WHITE)


def app_picture(n):
    c = Canvas(n)
    globe(c, n / 2, n / 2, n / 2 - 0.5)
    return c


def tray_picture(n, colour, symbol):
    c = Canvas(n)
    g = n * 0.40
    globe(c, g + 0.5, g + 0.5, g)
    br = n * 0.30
    bc = n - br - 0.2
    gap = br + max(1.0, n / 16)  # a transparent gap keeps the badge apart from the globe
    c.erase(lambda x, y: (x - bc) ** 2 + (y - bc) ** 2 <= gap * gap)
    status_badge(c, n, colour, symbol, bc, bc, br)
    return c


def status_picture(n, colour, symbol):
    c = Canvas(n)
    status_badge(c, n, colour, symbol)
    return c


def write_ico(path, pictures):
    entries, blobs = [], []
    for canvas in pictures:
        n = canvas.n
        rows = canvas.rows_bgra()
        header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
        colour = b"".join(bytes(p) for row in reversed(rows) for px in row for p in [px])
        mask_row = ((n + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            bits = bytearray(mask_row)
            for i, px in enumerate(row):
                if px[3] == 0:
                    bits[i // 8] |= 0x80 >> (i % 8)
            mask += bits
        blob = header + colour + bytes(mask)
        blobs.append(blob)
        entries.append(n)
    offset = 6 + 16 * len(blobs)
    out = struct.pack("<HHH", 0, 1, len(blobs))
    for n, blob in zip(entries, blobs):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    out += b"".join(blobs)
    with open(path, "wb") as f:
        f.write(out)


def main():
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    small = (16, 20, 24, 32)
    write_ico(os.path.join(res, "app.ico"), [app_picture(n) for n in (16, 20, 24, 32, 48, 64)])
    write_ico(os.path.join(res, "logo.ico"), [app_picture(n) for n in (32, 48, 64, 72, 96)])
    for name, colour, symbol in (("st_ok", GREEN, "check"), ("st_notconf", AMBER, "bang"),
                                 ("st_unknown", BLUE, "question"), ("st_inactive", GREY, "bar")):
        write_ico(os.path.join(res, name + ".ico"), [status_picture(n, colour, symbol) for n in small])
    for name, colour, symbol in (("tray_ok", GREEN, "check"), ("tray_err", RED, "cross"),
                                 ("tray_some", AMBER, "bang")):
        write_ico(os.path.join(res, name + ".ico"), [tray_picture(n, colour, symbol) for n in small])


if __name__ == "__main__":
    main()

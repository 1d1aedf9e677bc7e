#!/usr/bin/env python3
"""Draws the toolbar images of resources/images (run once; the PNGs are kept).

Each button is a 16x15 picture drawn from a few shapes; a strip holds the
buttons of one toolbar side by side, in the toolbar resource's order.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

W, H = 16, 15

BLACK = (40, 40, 40, 255)
GREY = (128, 128, 128, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 240, 255)
YELLOW = (236, 196, 64, 255)
BLUE = (48, 96, 200, 255)
GREEN = (40, 150, 60, 255)
RED = (200, 40, 40, 255)
ORANGE = (230, 130, 30, 255)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * W for _ in range(H)]

    def put(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge and line:
                    self.put(x, y, line)
                elif fill:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def circle(self, cx, cy, r, c, fill=None):
        for y in range(H):
            for x in range(W):
                d = math.hypot(x - cx, y - cy)
                if fill and d < r - 0.5:
                    self.put(x, y, fill)
                elif abs(d - r) < 0.6:
                    self.put(x, y, c)

    def poly(self, points, c):
        # A filled polygon by the even-odd rule at pixel centres.
        for y in range(H):
            for x in range(W):
                inside = False
                px, py = x + 0.5, y + 0.5
                for i in range(len(points)):
                    (x0, y0), (x1, y1) = points[i], points[i - 1]
                    if (y0 > py) != (y1 > py) and px < (x1 - x0) * (py - y0) / (y1 - y0) + x0:
                        inside = not inside
                if inside:
                    self.put(x, y, c)


def page(c, x0=3, y0=1, x1=12, y1=13):
    c.rect(x0, y0, x1, y1, PAPER, GREY)
    c.line(x1 - 3, y0, x1, y0 + 3, GREY)


def lines(c, x0, x1, ys):
    for y in ys:
        c.line(x0, y, x1, y, GREY)


def folder(c, x0=1, y0=4, x1=14, y1=13, col=YELLOW):
    c.rect(x0, y0 - 2, x0 + 5, y0, col, BLACK)
    c.rect(x0, y0, x1, y1, col, BLACK)


def arrow(c, direction, col=BLUE, cx=8, cy=7):
    if direction == "left":
        c.poly([(cx - 6, cy + 0.5), (cx, cy - 5), (cx, cy + 6)], col)
        c.rect(cx, cy - 1, cx + 6, cy + 1, col)
    elif direction == "right":
        c.poly([(cx + 7, cy + 0.5), (cx + 1, cy - 5), (cx + 1, cy + 6)], col)
        c.rect(cx - 5, cy - 1, cx + 1, cy + 1, col)
    elif direction == "up":
        c.poly([(cx + 0.5, cy - 6), (cx - 5, cy), (cx + 6, cy)], col)
        c.rect(cx - 1, cy, cx + 1, cy + 6, col)
    else:
        c.poly([(cx + 0.5, cy + 7), (cx - 5, cy + 1), (cx + 6, cy + 1)], col)
        c.rect(cx - 1, cy - 5, cx + 1, cy + 1, col)


def tick(c, x, y, col=GREEN):
    c.line(x, y, x + 2, y + 2, col)
    c.line(x, y + 1, x + 2, y + 3, col)
    c.line(x + 2, y + 2, x + 6, y - 2, col)
    c.line(x + 2, y + 3, x + 6, y - 1, col)


def star(c, cx, cy, r, col=ORANGE):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.poly(pts, col)


def refresh(c, col=GREEN):
    c.circle(7.5, 7.5, 5, col)
    c.rect(8, 1, 10, 3, (0, 0, 0, 0))
    c.poly([(8, 0), (12, 2.5), (8, 5)], col)


def draw(name):
    c = Canvas()
    if name == "new":
        page(c)
    elif name == "open":
        folder(c)
        arrow(c, "up", GREEN, cx=10, cy=6)
    elif name == "save":
        c.rect(2, 1, 13, 13, BLUE, BLACK)
        c.rect(4, 1, 11, 5, WHITE, BLACK)
        c.rect(5, 9, 10, 13, GREY)
    elif name == "back":
        arrow(c, "left")
    elif name == "forward":
        arrow(c, "right")
    elif name == "up":
        folder(c, col=(240, 220, 140, 255))
        arrow(c, "up", GREEN, cx=8, cy=7)
    elif name == "browser":
        c.circle(7, 7, 5.5, BLUE, (180, 210, 250, 255))
        c.line(2, 7, 12, 7, BLUE)
        c.line(7, 2, 7, 12, BLUE)
        c.rect(11, 10, 15, 12, GREEN)
        c.rect(12, 9, 14, 13, GREEN)
    elif name == "cut":
        c.circle(4, 11, 2, BLACK)
        c.circle(11, 11, 2, BLACK)
        c.line(5, 9, 11, 1, GREY)
        c.line(10, 9, 4, 1, GREY)
    elif name == "copy":
        page(c, 1, 0, 9, 10)
        page(c, 6, 4, 14, 14)
    elif name == "paste":
        c.rect(2, 2, 12, 14, (190, 140, 80, 255), BLACK)
        c.rect(5, 1, 9, 3, GREY, BLACK)
        page(c, 7, 6, 14, 14)
    elif name == "search":
        c.circle(6, 6, 4, BLACK, (200, 230, 255, 255))
        c.line(9, 9, 14, 14, BLACK)
        c.line(10, 9, 14, 13, BLACK)
    elif name == "properties":
        page(c)
        lines(c, 5, 10, [4, 6, 8, 10])
    elif name == "reset":
        page(c)
        refresh(c, RED)
    elif name == "state":
        page(c)
        star(c, 8, 8, 5, BLUE)
    elif name == "checktree":
        folder(c, 0, 4, 9, 10)
        folder(c, 4, 9, 12, 14)
        tick(c, 8, 3)
    elif name == "checkfolder":
        folder(c)
        tick(c, 7, 6)
    elif name == "check":
        page(c)
        tick(c, 4, 6)
    elif name == "download":
        c.rect(2, 11, 13, 13, GREY, BLACK)
        arrow(c, "down", GREEN, cx=7, cy=4)
    elif name == "stop":
        c.poly([(5, 1), (10, 1), (14, 5), (14, 10), (10, 14), (5, 14), (1, 10), (1, 5)], RED)
        c.rect(4, 6, 11, 8, WHITE)
    elif name == "next":
        star(c, 7.5, 7.5, 7)
    elif name == "halt":
        c.line(3, 3, 12, 12, RED)
        c.line(4, 3, 12, 11, RED)
        c.line(12, 3, 3, 12, RED)
        c.line(11, 3, 3, 11, RED)
    elif name == "refresh":
        refresh(c)
    elif name == "explorer":
        folder(c, col=(240, 220, 140, 255))
        c.circle(10, 9, 3, BLUE, (180, 210, 250, 255))
    elif name == "blank":
        pass
    else:
        raise SystemExit("unknown image " + name)
    return c


def write_png(path, canvases):
    width = W * len(canvases)
    raw = bytearray()
    for y in range(H):
        raw.append(0)
        for canvas in canvases:
            for pixel in canvas.px[y]:
                raw.extend(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


MAIN = ["new", "open", "save", "back", "forward", "up", "browser", "cut", "copy", "paste",
        "search", "properties", "reset", "state", "checktree", "checkfolder", "check",
        "download", "stop", "next"]
BROWSER = ["back", "forward", "halt", "refresh", "explorer", "blank"]

if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "toolbar128.png", [draw(n) for n in MAIN])
    write_png(out / "toolbar215.png", [draw(n) for n in BROWSER])

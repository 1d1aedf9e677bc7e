#!/usr/bin/env python3
"""Draws the node images and state overlays of resources/images (run once; the
PNGs are kept).

Each is a 16x16 bitmap as a resource script holds it: opaque, with the mask
colour (white for the node images, magenta for the overlays) where the image
is transparent. The shapes come from the toolbar images' drawing helpers.
"""
import sys
from pathlib import Path

import gen_toolbar_images as draw

draw.W, draw.H = 16, 16

WHITE = (255, 255, 255, 255)
MAGENTA = (255, 0, 255, 255)


def canvas(background):
    c = draw.Canvas()
    c.rect(0, 0, 15, 15, background)
    return c


def shortcut_arrow(c):
    # The shell's link mark: a white box with a curved arrow, bottom left.
    c.rect(0, 9, 6, 15, (255, 255, 254, 255), draw.BLACK)
    c.line(2, 13, 2, 12, draw.BLUE)
    c.line(2, 12, 4, 11, draw.BLUE)
    c.poly([(3, 10), (5.5, 11.5), (3, 13)], draw.BLUE)


def saved_mark(c):
    c.rect(9, 9, 14, 14, draw.GREEN, draw.BLACK)
    c.rect(10, 10, 13, 11, (254, 254, 254, 255))


def node(name):
    c = canvas(WHITE)
    draw.page(c, 3, 1, 12, 14)
    draw.lines(c, 5, 10, [5, 7, 9])
    if name in ("saved", "saved-alias"):
        saved_mark(c)
    if name in ("alias", "saved-alias"):
        shortcut_arrow(c)
    return c


def overlay(name):
    c = canvas(MAGENTA)
    if name == "updated":
        draw.star(c, 4.5, 11.5, 4.5, draw.RED)
    elif name == "checking":
        c.circle(4, 11, 3.5, draw.BLUE, (254, 254, 254, 255))
        c.line(4, 11, 4, 9, draw.BLACK)
        c.line(4, 11, 6, 11, draw.BLACK)
    elif name == "downloading":
        draw.arrow(c, "down", draw.GREEN, cx=4, cy=10)
    elif name == "error":
        c.line(1, 8, 7, 14, draw.RED)
        c.line(2, 8, 7, 13, draw.RED)
        c.line(7, 8, 1, 14, draw.RED)
        c.line(6, 8, 1, 13, draw.RED)
    elif name == "timeout":
        c.poly([(1, 8), (8, 8), (4.5, 11.5)], draw.ORANGE)
        c.poly([(1, 15), (8, 15), (4.5, 11.5)], draw.ORANGE)
    elif name == "virtual":
        c.circle(4, 11, 3, draw.BLACK, (200, 230, 254, 255))
        c.line(6, 13, 8, 15, draw.BLACK)
    else:
        raise SystemExit("unknown overlay " + name)
    return c


# Resource number and drawing, in the order of the image list.
NODES = [(135, "page"), (205, "saved"), (146, "alias"), (206, "saved-alias")]
OVERLAYS = [(171, "updated"), (172, "checking"), (203, "downloading"), (173, "error"),
            (174, "timeout"), (175, "virtual")]

if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    out.mkdir(parents=True, exist_ok=True)
    for number, name in NODES:
        draw.write_png(out / f"bitmap{number}.png", [node(name)])
    for number, name in OVERLAYS:
        draw.write_png(out / f"bitmap{number}.png", [overlay(name)])

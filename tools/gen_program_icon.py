#!/usr/bin/env python3
"""Draws the program's icon (icon 128) of resources/images (run once; the PNGs
are kept): a folder of bookmarks, a yellow folder with a red bookmark ribbon
hanging over its front, at 16, 32 and 48 pixels.

The shapes are laid out on a 16-unit grid and scaled, so each size is drawn
sharp rather than stretched from another; every outline is one pixel wide.
"""
import sys
from pathlib import Path

import gen_toolbar_images as draw

SIZES = (16, 32, 48)

OUTLINE = draw.BLACK
FOLDER_BACK = (214, 170, 40, 255)
FOLDER_FRONT = draw.YELLOW
RIBBON = draw.RED
RIBBON_SHADE = (150, 24, 24, 255)


def box(c, s, x0, y0, x1, y1, fill):
    """A filled box with a one-pixel outline; corners in grid units."""
    c.poly([(x0 * s, y0 * s), (x1 * s, y0 * s), (x1 * s, y1 * s), (x0 * s, y1 * s)], OUTLINE)
    c.poly([(x0 * s + 1, y0 * s + 1), (x1 * s - 1, y0 * s + 1), (x1 * s - 1, y1 * s - 1),
            (x0 * s + 1, y1 * s - 1)], fill)


def icon(size):
    draw.W, draw.H = size, size
    s = size / 16
    c = draw.Canvas()
    # The folder's tab and back, then its front a little lower.
    box(c, s, 1, 2, 7, 6, FOLDER_BACK)
    box(c, s, 1, 4, 15, 15, FOLDER_BACK)
    box(c, s, 1, 6, 15, 15, FOLDER_FRONT)
    # The ribbon over the front, notched at its end.
    ribbon = [(9, 1), (13, 1), (13, 12), (11, 10), (9, 12)]
    c.poly([(x * s, y * s) for x, y in ribbon], OUTLINE)
    # The notch's edges run at 45 degrees: one pixel in is 1.41 pixels up.
    inner = [(9 * s + 1, 1 * s + 1), (13 * s - 1, 1 * s + 1), (13 * s - 1, 12 * s - 2.41),
             (11 * s, 10 * s - 1.41), (9 * s + 1, 12 * s - 2.41)]
    c.poly(inner, RIBBON)
    # A darker fold where the ribbon leaves the folder's top edge.
    c.poly([(9 * s + 1, 4 * s), (13 * s - 1, 4 * s), (13 * s - 1, 4 * s + max(1, s)),
            (9 * s + 1, 4 * s + max(1, s))], RIBBON_SHADE)
    return c


if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    out.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        canvas = icon(size)
        draw.write_png(out / f"icon128-{size}.png", [canvas])

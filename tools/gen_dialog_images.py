#!/usr/bin/env python3
"""Draws the dialogs' small bitmaps of resources/images (run once; the PNGs are
kept): the list headers' sort marks (9x9, ascending and descending) and the
picture of the check result dialog's group box (16x16).

The sort marks are drawn on the button face's grey, which the header shows
around them, as a system-colour bitmap would be.
"""
import sys
from pathlib import Path

import gen_toolbar_images as draw

FACE = (240, 240, 240, 255)


def sort_mark(ascending):
    c = draw.Canvas()
    c.rect(0, 0, 8, 8, FACE)
    if ascending:
        c.poly([(4, 1), (8, 7), (0, 7)], draw.GREY)
    else:
        c.poly([(0, 1), (8, 1), (4, 7)], draw.GREY)
    return c


def result_picture():
    c = draw.Canvas()
    draw.page(c, 2, 1, 11, 14)
    draw.lines(c, 4, 9, [4, 6, 8])
    draw.tick(c, 9, 11)
    return c


if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    out.mkdir(parents=True, exist_ok=True)
    draw.W, draw.H = 9, 9
    draw.write_png(out / "bitmap142.png", [sort_mark(True)])
    draw.write_png(out / "bitmap143.png", [sort_mark(False)])
    draw.W, draw.H = 16, 16
    draw.write_png(out / "bitmap182.png", [result_picture()])

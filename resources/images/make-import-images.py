#!/usr/bin/env python3
"""Draws the pictures of the wizard's OPML, templates and keyword search pages: touch 96 dpi, touch 192 dpi and the soft-key size:
python3 make-import-images.py"""
import os

from picture_files import CLEAR, WHITE, png

here = os.path.dirname(os.path.abspath(__file__))


def folder(u, v):
    # A folder with its tab.
    tab = 0.12 < u < 0.45 and 0.2 < v < 0.32
    body = 0.12 < u < 0.88 and 0.3 < v < 0.8
    return WHITE if tab or body else CLEAR


def feed(u, v):
    # A feed: a dot and two arcs from the lower left corner.
    d = ((u - 0.2) ** 2 + (v - 0.8) ** 2) ** 0.5
    return WHITE if d < 0.1 or 0.3 < d < 0.4 or 0.52 < d < 0.62 and u > 0.15 and v < 0.85 else CLEAR


def check(u, v):
    # A tick.
    d1 = abs((v - 0.55) - (u - 0.2)) < 0.09 and 0.2 < u < 0.42
    d2 = abs((v - 0.77) + (u - 0.42) * 1.3) < 0.09 and 0.38 < u < 0.85
    return WHITE if d1 or d2 else CLEAR


def choose(u, v):
    # A list with one line ticked.
    lines = any(top < v < top + 0.1 and 0.42 < u < 0.88 for top in (0.2, 0.45, 0.7))
    box = 0.12 < u < 0.32 and 0.43 < v < 0.59
    return WHITE if lines or box else CLEAR


def entire(u, v):
    # Every line of a list.
    lines = any(top < v < top + 0.1 and 0.12 < u < 0.88 for top in (0.2, 0.45, 0.7))
    return WHITE if lines else CLEAR


def up(u, v):
    # Back to the folder above: an arrow pointing up.
    head = 0.12 < v < 0.5 and abs(u - 0.5) < (v - 0.12) * 0.9
    stem = 0.45 <= v < 0.88 and abs(u - 0.5) < 0.11
    return WHITE if head or stem else CLEAR


def keywords(u, v):
    # Keywords to search for: a magnifying glass.
    d = ((u - 0.42) ** 2 + (v - 0.42) ** 2) ** 0.5
    ring = 0.2 < d < 0.29
    handle = abs((u - v)) < 0.09 and 0.6 < u < 0.88 and 0.6 < v < 0.88
    return WHITE if ring or handle else CLEAR


if __name__ == "__main__":
    os.chdir(here)
    for small, large, keys, draw in ((241, 291, 369, folder), (None, None, 373, feed), (None, None, 371, check),
                                     (320, 321, 375, choose), (318, 319, 374, entire), (322, 323, 368, up),
                                     (384, 386, 385, keywords)):
        if small:
            png("import-%d.png" % small, (24, 24), draw)
            png("import-%d.png" % large, (48, 48), draw)
        png("import-%d.png" % keys, (16, 16), draw)

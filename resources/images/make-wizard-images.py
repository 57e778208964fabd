#!/usr/bin/env python3
"""Draws the pictures of the new-channel wizard's pages: each row icon in the touch size (96 and 192 dpi) and the
soft-key size: python3 make-wizard-images.py"""
import math
import os

from picture_files import CLEAR, WHITE, png

here = os.path.dirname(os.path.abspath(__file__))


def arrows(u, v):
    # Synchronise: two arrows around a ring.
    d = math.hypot(u - 0.5, v - 0.5)
    a = math.atan2(v - 0.5, u - 0.5)
    ring = 0.26 < d < 0.36 and not (abs(math.sin(a)) < 0.25)
    tip1 = 0.78 < u < 0.94 and abs(v - 0.58) < (u - 0.78) * 0.9 and v > 0.4
    tip2 = 0.06 < u < 0.22 and abs(v - 0.42) < (0.22 - u) * 0.9 and v < 0.6
    return WHITE if ring or tip1 or tip2 else CLEAR


def book(u, v):
    # Catalogue: an open book.
    left = 0.1 < u < 0.48 and 0.22 + (0.48 - u) * 0.15 < v < 0.82
    right = 0.52 < u < 0.9 and 0.22 + (u - 0.52) * 0.15 < v < 0.82
    lines = any(abs(v - y) < 0.025 for y in (0.42, 0.55, 0.68)) and (0.18 < u < 0.42 or 0.58 < u < 0.82)
    return CLEAR if lines else (WHITE if left or right else CLEAR)


def waves(u, v):
    # Feed address: a dot and two arcs.
    d = math.hypot(u - 0.18, v - 0.82)
    dot = d < 0.11
    arcs = (0.32 < d < 0.42 or 0.56 < d < 0.66) and u > 0.12 and v < 0.88
    return WHITE if dot or arcs else CLEAR


def opml(u, v):
    # Import a file: a page with an arrow going in.
    page = 0.3 < u < 0.85 and 0.1 < v < 0.9 and not (0.38 < u < 0.77 and 0.18 < v < 0.82)
    arrow = (abs(v - 0.5) < 0.06 and 0.08 < u < 0.5) or (0.42 < u < 0.62 and abs(v - 0.5) < (0.62 - u) * 1.1)
    return WHITE if page or arrow else CLEAR


def lens(u, v):
    # Search: a magnifying glass.
    d = math.hypot(u - 0.42, v - 0.42)
    handle = abs((u - v)) < 0.1 and 0.6 < u < 0.88 and 0.6 < v < 0.88
    return WHITE if 0.2 < d < 0.29 or handle else CLEAR


def pages(u, v):
    # Installed templates: three stacked sheets.
    for k in range(3):
        x, y = 0.14 + 0.12 * k, 0.14 + 0.12 * k
        if x < u < x + 0.5 and y < v < y + 0.5:
            inner = x + 0.06 < u < x + 0.44 and y + 0.06 < v < y + 0.44
            return CLEAR if inner and k == 2 else WHITE
    return CLEAR


def download(u, v):
    # Online download: an arrow into a tray.
    stem = abs(u - 0.5) < 0.08 and 0.1 < v < 0.5
    head = 0.45 < v < 0.68 and abs(u - 0.5) < (0.68 - v) * 1.2
    tray = (0.12 < u < 0.88 and 0.78 < v < 0.88) or ((0.12 < u < 0.2 or 0.8 < u < 0.88) and 0.62 < v < 0.88)
    return WHITE if stem or head or tray else CLEAR


def link(u, v):
    # The address: two chain links.
    def ring(cx, cy):
        return 0.1 < math.hypot((u - cx) * 1.0, (v - cy) * 1.6) < 0.18
    return WHITE if ring(0.36, 0.5) or ring(0.64, 0.5) else CLEAR


def letter(u, v):
    # The title: a large T.
    bar = 0.15 < u < 0.85 and 0.15 < v < 0.3
    stem = abs(u - 0.5) < 0.09 and 0.15 < v < 0.85
    return WHITE if bar or stem else CLEAR


def disk(u, v):
    # Save: a disk.
    body = 0.15 < u < 0.85 and 0.15 < v < 0.85 and not (u > 0.72 and v < 0.28)
    shutter = 0.3 < u < 0.66 and 0.15 < v < 0.38
    label = 0.27 < u < 0.73 and 0.55 < v < 0.85
    return CLEAR if shutter or label else (WHITE if body else CLEAR)


def person(u, v):
    # User name: a head and shoulders.
    head = math.hypot(u - 0.5, v - 0.32) < 0.17
    body = v > 0.55 and v < 0.88 and math.hypot((u - 0.5) / 1.4, v - 0.88) < 0.3
    return WHITE if head or body else CLEAR


def key(u, v):
    # Password: a key.
    bow = 0.08 < math.hypot(u - 0.3, v - 0.5) < 0.19
    shaft = abs(v - 0.5) < 0.05 and 0.45 < u < 0.9
    bits = (0.72 < u < 0.78 or 0.84 < u < 0.9) and 0.5 < v < 0.66
    return WHITE if bow or shaft or bits else CLEAR


def folder(u, v):
    # Folders to synchronise: a folder.
    tab = 0.12 < u < 0.45 and 0.2 < v < 0.32
    body = 0.12 < u < 0.88 and 0.3 < v < 0.8
    return WHITE if tab or body else CLEAR


if __name__ == "__main__":
    os.chdir(here)
    # touch 96 dpi, touch 192 dpi, soft keys
    for small, large, keys, draw in ((310, 309, 357, arrows), (235, 292, 358, book), (236, 290, 359, waves),
                                     (316, 317, 360, opml), (303, 304, 356, lens), (237, 293, 361, pages),
                                     (238, 294, 362, download), (396, 394, 395, link), (393, 391, 392, letter),
                                     (390, 388, 389, download), (244, 300, 367, disk), (311, 312, 363, person),
                                     (313, 314, 364, key), (381, 383, 382, folder)):
        png("wizard-%d.png" % small, (24, 24), draw)
        png("wizard-%d.png" % large, (48, 48), draw)
        png("wizard-%d.png" % keys, (16, 16), draw)

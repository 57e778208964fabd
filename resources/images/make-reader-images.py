#!/usr/bin/env python3
"""Draws the pictures of the headline list and the reader, in a 96-dpi and a 192-dpi size where they come in two:
python3 make-reader-images.py"""
import os

from picture_files import CLEAR, WHITE, bmp, png

here = os.path.dirname(os.path.abspath(__file__))


def back(u, v):
    # A white arrow pointing left.
    if 0.12 < u < 0.5 and abs(v - 0.5) < (u - 0.12) * 0.9:
        return WHITE
    if 0.45 <= u < 0.88 and abs(v - 0.5) < 0.11:
        return WHITE
    return CLEAR


def previous(u, v):
    # A white triangle pointing left.
    if 0.2 < u < 0.8 and abs(v - 0.5) < (u - 0.2) * 0.6:
        return WHITE
    return CLEAR


def mail(u, v):
    # A white envelope with its flap.
    if not (0.1 < u < 0.9 and 0.25 < v < 0.75):
        return CLEAR
    if abs((v - 0.25) - abs(u - 0.5) * -1 - 0.0) < 0.0:
        return WHITE
    edge = u < 0.16 or u > 0.84 or v < 0.31 or v > 0.69
    flap = abs((v - 0.25) - (0.5 - abs(u - 0.5)) * 0.7) < 0.05
    return WHITE if edge or flap else CLEAR


def header(u, v):
    # Three white lines: a list of headlines.
    for top in (0.2, 0.45, 0.7):
        if top < v < top + 0.12 and 0.12 < u < 0.88:
            return WHITE
    return CLEAR


def check(colour):
    def draw(u, v):
        # A tick.
        d1 = abs((v - 0.55) - (u - 0.2)) < 0.09 and 0.2 < u < 0.42
        d2 = abs((v - 0.77) + (u - 0.42) * 1.3) < 0.09 and 0.38 < u < 0.85
        return colour if d1 or d2 else CLEAR
    return draw


def mark(fill):
    def draw(u, v):
        # A round mark: the read and unread state of the page.
        d = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
        if d < 0.4:
            return fill
        return CLEAR
    return draw


def filler(u, v):
    return WHITE


if __name__ == "__main__":
    os.chdir(here)
    for small, large, size, draw in ((234, 273, 28, back), (267, 287, 28, previous), (341, 340, 28, mail),
                                     (245, 299, 24, header), (265, 301, 24, check(WHITE))):
        png("reader-%d.png" % small, (size, size), draw)
        png("reader-%d.png" % large, (2 * size, 2 * size), draw)
    png("reader-378.png", (16, 16), check((230, 230, 230, 1)))
    bmp("bitmap-157.bmp", (16, 16), mark((150, 150, 150, 1)))
    bmp("bitmap-158.bmp", (16, 16), mark((40, 110, 220, 1)))
    bmp("bitmap-160.bmp", (16, 16), mark((220, 40, 40, 1)))
    bmp("bitmap-174.bmp", (1, 1), filler)

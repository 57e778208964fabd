#!/usr/bin/env python3
"""Draws the pictures of the channel list's menu and the about box, in a 96-dpi and a 192-dpi size:
python3 make-menus-images.py"""
import math
import os

from picture_files import CLEAR, WHITE, bmp, png

here = os.path.dirname(os.path.abspath(__file__))


def plus(u, v):
    # New channel: a plus.
    return WHITE if (abs(u - 0.5) < 0.09 and 0.15 < v < 0.85) or (abs(v - 0.5) < 0.09 and 0.15 < u < 0.85) else CLEAR


def cross(u, v):
    # Delete all data: a cross.
    d1, d2 = abs((u - 0.5) - (v - 0.5)), abs((u - 0.5) + (v - 0.5))
    inside = 0.15 < u < 0.85 and 0.15 < v < 0.85
    return WHITE if inside and (d1 < 0.1 or d2 < 0.1) else CLEAR


def export(u, v):
    # Export: an arrow leaving a box.
    box = (0.15 < u < 0.7 and 0.3 < v < 0.85) and not (0.23 < u < 0.62 and 0.38 < v < 0.77)
    arrow = (abs(v - 0.45) < 0.07 and 0.4 < u < 0.8) or (0.72 < u < 0.9 and abs(v - 0.45) < (0.9 - u) * 1.1)
    return WHITE if box or arrow else CLEAR


def globe(u, v):
    # Language: a globe.
    d = math.hypot(u - 0.5, v - 0.5)
    ring = 0.3 < d < 0.38
    lines = d < 0.34 and (abs(u - 0.5) < 0.04 or abs(v - 0.5) < 0.04)
    return WHITE if ring or lines else CLEAR


def grid(u, v):
    # More apps: four squares.
    for x in (0.18, 0.56):
        for y in (0.18, 0.56):
            if x < u < x + 0.26 and y < v < y + 0.26:
                return WHITE
    return CLEAR


def door(u, v):
    # Exit: a door with an arrow.
    frame = (0.15 < u < 0.55 and 0.12 < v < 0.88) and not (0.23 < u < 0.47 and 0.2 < v < 0.8)
    arrow = (abs(v - 0.5) < 0.06 and 0.45 < u < 0.8) or (0.72 < u < 0.9 and abs(v - 0.5) < (0.9 - u) * 1.1)
    return WHITE if frame or arrow else CLEAR


def gear(u, v):
    # General: a gear.
    a = math.atan2(v - 0.5, u - 0.5)
    d = math.hypot(u - 0.5, v - 0.5)
    outer = 0.33 if math.cos(8 * a) > 0 else 0.26
    return WHITE if 0.12 < d < outer else CLEAR


def clock(u, v):
    # Auto update: a clock.
    d = math.hypot(u - 0.5, v - 0.5)
    hands = (abs(u - 0.5) < 0.04 and 0.25 < v < 0.52) or (abs(v - 0.5) < 0.04 and 0.48 < u < 0.7)
    return WHITE if 0.3 < d < 0.38 or hands else CLEAR


def card(u, v):
    # Data storage: a memory card.
    body = 0.22 < u < 0.78 and 0.12 < v < 0.88 and not (u > 0.62 and v < 0.28 and (u - 0.62) > (v - 0.12))
    hole = 0.3 < u < 0.7 and 0.45 < v < 0.8
    return WHITE if body and not hole else CLEAR


def bars(u, v):
    # Network: signal bars.
    for i, x in enumerate((0.15, 0.37, 0.59)):
        if x < u < x + 0.16 and 0.85 - 0.22 * (i + 1) < v < 0.85:
            return WHITE
    return CLEAR


def info(u, v):
    # About: an "i" in a ring.
    d = math.hypot(u - 0.5, v - 0.5)
    dot = math.hypot(u - 0.5, v - 0.3) < 0.06
    stem = abs(u - 0.5) < 0.05 and 0.42 < v < 0.72
    return WHITE if 0.3 < d < 0.38 or dot or stem else CLEAR


def settings(u, v):
    # Tool bar: the settings submenu, three sliders.
    for y, k in ((0.28, 0.35), (0.5, 0.65), (0.72, 0.45)):
        if abs(v - y) < 0.04 and 0.15 < u < 0.85:
            return WHITE
        if abs(v - y) < 0.1 and abs(u - k) < 0.06:
            return WHITE
    return CLEAR


def sheet(u, v):
    # Properties: a page with text lines and a folded corner.
    inside = 0.2 < u < 0.8 and 0.1 < v < 0.9 and not (u > 0.62 and v < 0.28 and (u - 0.62) > (v - 0.1))
    if not inside:
        return CLEAR
    border = u < 0.27 or u > 0.73 or v < 0.17 or v > 0.83 or (u > 0.55 and v < 0.35 and abs((u - 0.62) - (v - 0.1)) < 0.07)
    lines = 0.33 < u < 0.67 and any(abs(v - y) < 0.035 for y in (0.42, 0.55, 0.68))
    return WHITE if border or lines else CLEAR


def picture(u, v):
    # The about box's picture: a blue rounded square with a white wave, on red (drawn transparent).
    inside = 1 / 12 < u < 11 / 12 and 1 / 12 < v < 11 / 12
    if not inside:
        return (255, 0, 0, 1)
    wave = abs(v - (0.5 + 0.15 * math.sin(u * 2 * math.pi))) < 0.07
    return WHITE if wave else (40, 90, 200, 1)


if __name__ == "__main__":
    os.chdir(here)
    for small, large, draw in ((242, 295, plus), (330, 336, cross), (254, 281, export), (345, 346, globe),
                               (351, 352, grid), (253, 297, door), (258, 277, gear), (257, 276, clock),
                               (259, 278, card), (260, 279, bars), (256, 268, info), (264, 296, settings),
                               (329, 335, sheet)):
        png("menus-%d.png" % small, (24, 24), draw)
        png("menus-%d.png" % large, (48, 48), draw)
    bmp("bitmap-227.bmp", (48, 48), picture)
    bmp("bitmap-302.bmp", (96, 96), picture)

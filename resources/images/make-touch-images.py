#!/usr/bin/env python3
"""Draws the pictures of the touch lists, tool bar and reader overlay, in a 96-dpi and a 192-dpi size:
python3 make-touch-images.py"""
from picture_files import CLEAR, bmp, png


def channel(u, v):
    # An orange tile with a white dot and two arcs.
    if not (0.06 < u < 0.94 and 0.06 < v < 0.94):
        return CLEAR
    du, dv = u - 0.25, v - 0.75
    d = (du * du + dv * dv) ** 0.5
    if d < 0.1 or 0.28 < d < 0.4 or 0.52 < d < 0.64:
        if du > -0.02 and dv < 0.02 or d < 0.1:
            return (255, 255, 255, 1)
    return (240, 130, 30, 1)


def arrow(u, v):
    # A green arrow pointing down.
    if 0.35 < u < 0.65 and 0.08 < v < 0.55:
        return (60, 190, 70, 1)
    if 0.5 <= v < 0.92 and abs(u - 0.5) < (0.92 - v) * 0.9:
        return (60, 190, 70, 1)
    return CLEAR


def picture(u, v):
    # A framed landscape: sky, sun and a green hill.
    if not (0.06 < u < 0.94 and 0.12 < v < 0.88):
        return CLEAR
    if not (0.12 < u < 0.88 and 0.18 < v < 0.82):
        return (235, 235, 235, 1)
    if v > 0.62 - 0.25 * (1 - abs(u - 0.55) * 2.2):
        return (70, 160, 60, 1)
    if (u - 0.3) ** 2 + (v - 0.35) ** 2 < 0.008:
        return (250, 210, 60, 1)
    return (110, 170, 230, 1)


def page(paper, ink, sign):
    def draw(u, v):
        if sign is not None and (u - 0.72) ** 2 + (v - 0.74) ** 2 < 0.045:
            if (u - 0.72) ** 2 + (v - 0.74) ** 2 < 0.03:
                return sign + (1,)
            return (255, 255, 255, 1)
        if not (0.18 < u < 0.82 and 0.06 < v < 0.94):
            return CLEAR
        if u > 0.6 and v < 0.06 + (u - 0.6):
            return CLEAR
        if u < 0.2 or u > 0.8 or v < 0.08 or v > 0.92:
            return ink + (1,)
        for line in (0.32, 0.48, 0.64, 0.8):
            if abs(v - line) < 0.035 and 0.3 < u < 0.7:
                return ink + (1,)
        return paper + (1,)
    return draw


def pressed(u, v):
    # A soft white plate behind a pressed button.
    if 0.04 < u < 0.96 and 0.06 < v < 0.94:
        return (255, 255, 255, 0.35)
    return CLEAR


def overlay(u, v):
    # Leave full-screen reading: a dark translucent plate, four white arrows pointing into its middle.
    cu, cv = abs(u - 0.5), abs(v - 0.5)
    r = 0.14
    if not (0.04 < u < 0.96 and 0.04 < v < 0.96):
        return CLEAR
    ex, ey = max(0.0, cu - (0.46 - r)), max(0.0, cv - (0.46 - r))
    if ex * ex + ey * ey > r * r:
        return CLEAR
    # Each quarter holds one arrow along its diagonal, its head at the middle's side.
    along = (cu + cv) / 2 ** 0.5
    across = abs(cu - cv) / 2 ** 0.5
    if 0.2 < along < 0.52 and across < 0.045:
        return (255, 255, 255, 1)
    if 0.08 < cu < 0.26 and 0.08 < cv < 0.26 and (abs(cu - 0.08) < 0.05 or abs(cv - 0.08) < 0.05):
        return (255, 255, 255, 1)
    return (30, 30, 30, 0.6)


images = [
    (248, 298, channel, (16, 16)),
    (255, 280, arrow, (16, 16)),
    (250, 272, picture, (32, 32)),
    (252, 271, page((255, 255, 255), (40, 110, 200), None), (16, 16)),
    (251, 269, page((255, 255, 255), (40, 110, 200), (60, 190, 70)), (16, 16)),
    (326, 327, page((200, 200, 200), (120, 120, 120), None), (16, 16)),
    (324, 325, page((200, 200, 200), (120, 120, 120), (140, 140, 140)), (16, 16)),
    (349, 350, pressed, (40, 36)),
    (343, 344, overlay, (32, 32)),
]
for small, large, draw, (w, h) in images:
    png("touch-%d.png" % small, (w, h), draw)
    png("touch-%d.png" % large, (2 * w, 2 * h), draw)


def up_folder(u, v):
    # A yellow folder with a green arrow pointing up, on white (the blit leaves pure green out, so the arrow is not).
    if 0.42 < u < 0.62 and 0.3 < v < 0.62 or 0.12 <= v <= 0.36 and abs(u - 0.52) < (v - 0.1) * 1.1:
        return (30, 150, 50, 1)
    if 0.05 < u < 0.95 and 0.4 < v < 0.9 or 0.05 < u < 0.45 and 0.3 < v <= 0.4:
        if u < 0.1 or u > 0.9 or v > 0.85 or (v < 0.45 and u > 0.45) or (v < 0.35):
            return (190, 140, 20, 1)
        return (250, 205, 60, 1)
    return CLEAR


def category(u, v):
    # A blue folder, for the category rows (white is their mask colour).
    if 0.06 < u < 0.94 and 0.3 < v < 0.88 or 0.06 < u < 0.48 and 0.18 < v <= 0.3:
        if u < 0.12 or u > 0.88 or v > 0.82 or v < 0.24:
            return (30, 70, 150, 1)
        return (80, 140, 220, 1)
    return CLEAR


for small, large, draw, (w, h) in [(306, 307, up_folder, (20, 20)), (163, 182, category, (16, 16))]:
    bmp("bitmap-%d.bmp" % small, (w, h), draw)
    bmp("bitmap-%d.bmp" % large, (2 * w, 2 * h), draw)

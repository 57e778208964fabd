#!/usr/bin/env python3
"""Draws the pictures of the main program's screens (header, progress, tool bar, channel menu), in a 96-dpi and a
192-dpi size: python3 make-main-images.py"""
import math

from picture_files import CLEAR, png


def ring(u, v, r0, r1, cx=0.5, cy=0.5):
    d = math.hypot(u - cx, v - cy)
    return r0 < d < r1


def header(u, v):
    # A stack of two news pages, the front one with a headline bar.
    if 0.3 < u < 0.92 and 0.08 < v < 0.72:
        return (200, 215, 235, 1)
    if 0.1 < u < 0.72 and 0.28 < v < 0.92:
        if 0.18 < u < 0.64 and 0.36 < v < 0.48:
            return (240, 130, 30, 1)
        if 0.18 < u < 0.64 and any(abs(v - y) < 0.03 for y in (0.58, 0.7, 0.82)):
            return (90, 100, 120, 1)
        return (255, 255, 255, 1)
    return CLEAR


def progress(u, v):
    # A ring with a bright quarter.
    if ring(u, v, 0.24, 0.44):
        a = math.atan2(v - 0.5, u - 0.5)
        return (255, 255, 255, 1) if -math.pi / 2 < a < 0 else (150, 190, 240, 1)
    return CLEAR


def refresh(u, v):
    # Two green arrows turning round.
    if ring(u, v, 0.22, 0.36):
        a = math.degrees(math.atan2(v - 0.5, u - 0.5)) % 360
        if not (60 < a < 110 or 240 < a < 290):
            return (70, 200, 80, 1)
    for (tx, ty, dx) in ((0.72, 0.2, -1), (0.28, 0.8, 1)):
        if abs(v - ty) < 0.14 - abs(u - tx) * 0.9 and (u - tx) * dx >= -0.02:
            return (70, 200, 80, 1)
    return CLEAR


def cancel(colour):
    def draw(u, v):
        d = math.hypot(u - 0.5, v - 0.5)
        if d < 0.42:
            if abs((u - 0.5) - (v - 0.5)) < 0.07 and d < 0.28 or abs((u - 0.5) + (v - 0.5)) < 0.07 and d < 0.28:
                return (255, 255, 255, 1)
            return colour + (1,)
        return CLEAR
    return draw


def folder(u, v):
    if 0.1 < u < 0.45 and 0.2 < v < 0.32:
        return (230, 180, 60, 1)
    if 0.1 < u < 0.9 and 0.3 < v < 0.82:
        return (250, 200, 80, 1)
    return CLEAR


def menu(u, v):
    for y in (0.28, 0.5, 0.72):
        if abs(v - y) < 0.07 and 0.16 < u < 0.84:
            return (255, 255, 255, 1)
    return CLEAR


def next_arrow(u, v):
    if 0.14 < u < 0.56 and abs(v - 0.5) < 0.1:
        return (255, 255, 255, 1)
    if 0.5 <= u < 0.88 and abs(v - 0.5) < (0.88 - u) * 1.1:
        return (255, 255, 255, 1)
    return CLEAR


def envelope(opened):
    def draw(u, v):
        if not (0.1 < u < 0.9 and 0.24 < v < 0.8):
            return CLEAR
        on_flap = abs((v - 0.24) - abs(u - 0.5) * 0.0 - (0.5 - abs(u - 0.5)) * 0.7) < 0.05
        if opened and 0.55 < u < 0.95 and 0.5 < v < 0.95:
            du, dv = u - 0.72, v - 0.75
            if abs(dv + du) < 0.05 and du < 0.12 or abs(dv - du * 0.6 - 0.05) < 0.05 and du < 0:
                return (70, 200, 80, 1)
        if on_flap:
            return (90, 100, 120, 1)
        return (235, 235, 240, 1) if opened else (255, 220, 120, 1)
    return draw


def change(u, v):
    c = folder(u, v)
    if 0.42 < u < 0.86 and abs(v - 0.56) < 0.06 or 0.7 <= u < 0.92 and abs(v - 0.56) < (0.92 - u) * 1.0:
        return (40, 110, 200, 1)
    return c


def trash(u, v):
    if 0.2 < u < 0.8 and 0.16 < v < 0.26 or 0.4 < u < 0.6 and 0.1 < v < 0.18:
        return (200, 200, 205, 1)
    if 0.26 < u < 0.74 and 0.3 < v < 0.9:
        if any(abs(u - x) < 0.03 for x in (0.4, 0.5, 0.6)) and 0.38 < v < 0.82:
            return (120, 120, 130, 1)
        return (215, 60, 50, 1)
    return CLEAR


def edit_categories(u, v):
    # A folder with a pencil across it, its point at the lower left: the category editor.
    x0, y0, x1, y1 = 0.2, 0.86, 0.88, 0.18
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    t = ((u - x0) * dx + (v - y0) * dy) / length  # 0 at the point, 1 at the eraser
    a = (u - x0) * -dy + (v - y0) * dx            # across the pencil
    width = 0.1 * min(1.0, t / 0.2)               # the point tapers
    if 0 <= t <= 1 and abs(a) < width + 0.035:
        if abs(a) >= width:
            return (60, 60, 70, 1)      # outline
        if t < 0.2:
            return (60, 60, 70, 1) if t < 0.08 else (240, 210, 170, 1)  # lead and wood
        if t > 0.86:
            return (230, 120, 130, 1)   # eraser
        return (250, 225, 80, 1) if a < 0.02 else (220, 170, 40, 1)
    return folder(u, v)


images = [
    (229, 275, header, (24, 24)),
    (231, 274, progress, (16, 16)),
    (246, 288, refresh, (28, 28)),
    (247, 289, cancel((215, 60, 50)), (28, 28)),
    (249, 284, folder, (28, 28)),
    (266, 286, menu, (28, 28)),
    (263, 285, next_arrow, (28, 28)),
    (261, 282, cancel((140, 140, 150)), (24, 24)),
    (262, 283, edit_categories, (24, 24)),
    (332, 338, envelope(True), (24, 24)),
    (333, 339, envelope(False), (24, 24)),
    (331, 337, trash, (24, 24)),
    (328, 334, change, (24, 24)),
]
for small, large, draw, (w, h) in images:
    png("main-%d.png" % small, (w, h), draw)
    png("main-%d.png" % large, (2 * w, 2 * h), draw)

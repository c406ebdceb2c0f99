#!/usr/bin/env python3
"""Draws Varnelo's toolbar buttons and icons into XPM files under res/.

Every picture is drawn here from lines, boxes and ellipses in the sixteen
standard colours; run it again after changing a picture.
"""
import math
import os

PALETTE = {
    '.': None,  # transparent
    'k': '#000000', 'r': '#800000', 'g': '#008000', 'y': '#808000',
    'b': '#000080', 'm': '#800080', 'c': '#008080', 's': '#C0C0C0',
    'd': '#808080', 'R': '#FF0000', 'G': '#00FF00', 'Y': '#FFFF00',
    'B': '#0000FF', 'M': '#FF00FF', 'C': '#00FFFF', 'w': '#FFFFFF',
}


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rows = [['.'] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = c

    def box(self, x0, y0, x1, y1, fill, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                self.dot(x, y, edge if edge and border else fill)

    def line(self, x0, y0, x1, y1, c, dotted=False):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            if dotted and i % 2:
                continue
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def path(self, points, c, dotted=False, closed=True):
        pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
        for (x0, y0), (x1, y1) in pairs:
            self.line(x0, y0, x1, y1, c, dotted)

    def ellipse(self, cx, cy, rx, ry, fill):
        for y in range(self.height):
            for x in range(self.width):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.dot(x, y, fill)

    def paste(self, other, left):
        for y, row in enumerate(other.rows):
            for x, c in enumerate(row):
                if c != '.':
                    self.dot(left + x, y, c)


def open_folder():
    p = Canvas(16, 15)
    p.box(1, 4, 12, 13, 'y', 'k')
    p.box(1, 3, 5, 4, 'y', 'k')
    p.path([(3, 13), (6, 7), (15, 7), (12, 13)], 'k')
    for y in range(8, 13):
        p.line(6 - (y - 7) // 2 + 1, y, 14 - (y - 7) // 2, y, 'Y')
    return p


def save_disk():
    p = Canvas(16, 15)
    p.box(1, 1, 14, 14, 'b', 'k')
    p.box(4, 1, 11, 6, 'w', 'k')
    p.box(4, 9, 11, 14, 's', 'k')
    p.box(8, 10, 9, 13, 'b')
    return p


def page(p, x, y, w, h):
    p.box(x, y, x + w, y + h, 'w', 'k')
    for row in range(y + 2, y + h - 1, 2):
        p.line(x + 2, row, x + w - 2, row, 'd')


def copy_pages():
    p = Canvas(16, 15)
    page(p, 1, 1, 8, 10)
    page(p, 6, 4, 8, 10)
    return p


def paste_board():
    p = Canvas(16, 15)
    p.box(1, 2, 11, 14, 'y', 'k')
    p.box(4, 1, 8, 3, 's', 'k')
    page(p, 7, 6, 7, 8)
    return p


def undo_arrow():
    p = Canvas(16, 15)
    for t in range(0, 181, 6):
        a = math.radians(t)
        p.dot(round(8 + 5 * math.cos(a)), round(9 - 5 * math.sin(a)), 'b')
        p.dot(round(8 + 5 * math.cos(a)), round(10 - 5 * math.sin(a)), 'b')
    p.path([(0, 7), (6, 7), (3, 11)], 'b')
    for y in range(8, 11):
        p.line(1 + (y - 7), y, 5 - (y - 8), y, 'b')
    return p


def rectangle_tool():
    p = Canvas(16, 15)
    p.path([(1, 2), (14, 2), (14, 12), (1, 12)], 'k', dotted=True)
    return p


def polygon_tool():
    p = Canvas(16, 15)
    p.path([(1, 12), (3, 3), (9, 1), (14, 6), (8, 8), (11, 13)], 'k', dotted=True)
    return p


def free_tool():
    p = Canvas(16, 15)
    points = []
    for t in range(0, 360, 15):
        a = math.radians(t)
        r = 5.2 + 1.0 * math.sin(2 * a + 0.5) + 0.8 * math.cos(5 * a)
        points.append((round(7.5 + r * math.cos(a)), round(7 + r * 0.9 * math.sin(a))))
    p.path(points, 'k', dotted=True)
    return p


def landscape(size, doc):
    """A small picture with a pasted disc in it; doc adds a folded page."""
    p = Canvas(size, size)
    s = size / 32
    edge = round(2 * s)
    p.box(edge, edge, size - 1 - edge, size - 1 - edge, 'C', 'k')
    p.ellipse(size * 0.7, size * 0.3, 4 * s, 4 * s, 'Y')
    for x in range(edge + 1, size - 1 - edge):
        top = round(size * 0.62 + 3 * s * math.sin(x / (5 * s)))
        p.line(x, top, x, size - 2 - edge, 'g')
    p.ellipse(size * 0.38, size * 0.52, 6 * s, 6 * s, 'R')
    p.ellipse(size * 0.38, size * 0.52, 3 * s, 3 * s, 'M')
    if doc:
        fold = round(8 * s)
        for i in range(fold):
            p.line(size - 1 - edge - fold + i, edge, size - 1 - edge, edge + fold - i - 1, '.')
        p.path([(size - 1 - edge - fold, edge), (size - 1 - edge - fold, edge + fold),
                (size - 1 - edge, edge + fold)], 'k', closed=False)
        p.line(size - 1 - edge - fold, edge, size - 1 - edge, edge + fold, 'k')
    return p


def write_xpm(path, canvas):
    name = os.path.splitext(os.path.basename(path))[0].replace('-', '_')
    used = sorted({c for row in canvas.rows for c in row})
    lines = ['/* XPM */', f'static const char *{name}[] = {{',
             f'"{canvas.width} {canvas.height} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c] or "None"}",' for c in used]
    lines += [f'"{"".join(row)}",' for row in canvas.rows]
    lines[-1] = lines[-1].rstrip(',')
    lines.append('};')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


def main():
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res')
    buttons = [open_folder, save_disk, copy_pages, paste_board, undo_arrow,
               rectangle_tool, polygon_tool, free_tool]
    strip = Canvas(16 * len(buttons), 15)
    for i, draw in enumerate(buttons):
        strip.paste(draw(), 16 * i)
    write_xpm(os.path.join(res, 'toolbar.xpm'), strip)
    for size in (32, 16):
        write_xpm(os.path.join(res, f'varnelo-{size}.xpm'), landscape(size, doc=False))
        write_xpm(os.path.join(res, f'image-{size}.xpm'), landscape(size, doc=True))


if __name__ == '__main__':
    main()

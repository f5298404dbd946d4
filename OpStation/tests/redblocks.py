#!/usr/bin/env python3
"""Lists the red rectangles of a screenshot (a binary PPM), such as a red button or a red
status bar, as "x y width height", the largest first. A red pixel is a strong red of any
shade (the style draws buttons with a gradient). A rectangle is a run of rows that each
hold a red run at least MIN_WIDTH long with nearly the same ends, or, where a text crosses
it, at least half red between those ends.
Usage: redblocks.py <file.ppm> <min width>"""
import sys

SLACK = 3  # pixels the ends of a rectangle's runs may differ by


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "a binary PPM of 8-bit colours"
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def red_mask(row):
    return [r >= 200 and g <= 170 and b <= 170 and abs(g - b) <= 16 for r, g, b in zip(row[0::3], row[1::3], row[2::3])]


def runs(mask, min_width):
    found, x, width = [], 0, len(mask)
    while x < width:
        if not mask[x]:
            x += 1
            continue
        start = x
        while x < width and mask[x]:
            x += 1
        if x - start >= min_width:
            found.append((start, x))
    return found


def continues(block, spans, mask):
    x0, x1 = block
    for s0, s1 in spans:
        if abs(s0 - x0) <= SLACK and abs(s1 - x1) <= SLACK:
            return True
    return 2 * sum(mask[x0:x1]) >= x1 - x0  # a text across the rectangle


def blocks(path, min_width):
    width, height, pixels = read_ppm(path)
    stride, open_blocks, done = width * 3, {}, []
    for y in range(height + 1):
        mask = red_mask(pixels[y * stride:(y + 1) * stride]) if y < height else [False] * width
        spans = runs(mask, min_width)
        still = {}
        for span, top in open_blocks.items():
            if continues(span, spans, mask):
                still[span] = top
            else:
                done.append((span[0], top, span[1] - span[0], y - top))
        for span in spans:
            if not any(abs(span[0] - s[0]) <= SLACK and abs(span[1] - s[1]) <= SLACK for s in still):
                still[span] = y
        open_blocks = still
    return sorted(done, key=lambda b: -b[2] * b[3])


if __name__ == "__main__":
    for x, y, w, h in blocks(sys.argv[1], int(sys.argv[2])):
        print(x, y, w, h)

#!/usr/bin/env python3
"""Draws the configurator's built-in images (window icon, four arrows, the image of an
object the server no longer knows) as 24-bit BMP files beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE = (255, 255, 255)


def write_bmp(name, width, height, pixel):
    row_pad = (4 - (width * 3) % 4) % 4
    rows = []
    for y in range(height - 1, -1, -1):  # BMP rows run bottom up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * row_pad)
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def arrow(direction):
    """A dark blue arrow on white, 40 by 40, pointing up, down, left or right."""
    def up(x, y):
        head = y < 20 and abs(x - 19.5) <= y
        shaft = y >= 20 and 13 <= x <= 26 and y <= 36
        return (20, 60, 140) if head or shaft else WHITE

    def pixel(x, y):
        if direction == "up":
            return up(x, y)
        if direction == "down":
            return up(x, 39 - y)
        if direction == "left":
            return up(y, x)
        return up(y, 39 - x)
    return pixel


def app_icon(x, y):
    """A plan sheet with a red marker: the configurator's window icon."""
    if x < 3 or y < 3 or x > 46 or y > 46:
        return (40, 40, 40)
    if (x - 25) ** 2 + (y - 25) ** 2 <= 64:
        return (220, 30, 30)
    if x % 12 == 0 or y % 12 == 0:
        return (120, 160, 200)
    return (235, 240, 250)


def no_rto(x, y):
    """A grey square with a red cross: an object that the server no longer knows."""
    if x < 2 or y < 2 or x > 29 or y > 29:
        return (60, 60, 60)
    if abs(x - y) <= 1 or abs(x - (31 - y)) <= 1:
        return (200, 0, 0)
    return (190, 190, 190)


if __name__ == "__main__":
    write_bmp("app_icon50x50.bmp", 50, 50, app_icon)
    for name, direction in (("Up.bmp", "up"), ("down.bmp", "down"), ("left.bmp", "left"), ("right.bmp", "right")):
        write_bmp(name, 40, 40, arrow(direction))
    write_bmp("no_rto.bmp", 32, 32, no_rto)

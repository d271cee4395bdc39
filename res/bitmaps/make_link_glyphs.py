#!/usr/bin/env python3
"""Writes the small inline bitmaps that documents name by picture kind 6 to 12
as 16-colour BMP files of 16 x 16 pixels: HTML_IMAGE (a framed globe that
stands for an image of a web page) and CIM_L, CIM_R, CIM_U (arrows to the
left, right and up), each arrow also as a "_D" form drawn pressed (shifted by
one pixel, on a darker tile). Run it from this folder; the BMP files it
writes are committed.
"""
import struct

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
SIZE = 16
ARROW_LEFT = [
    "................",
    "................",
    "......#.........",
    ".....##.........",
    "....###.........",
    "...##########...",
    "..###########...",
    ".############...",
    ".############...",
    "..###########...",
    "...##########...",
    "....###.........",
    ".....##.........",
    "......#.........",
    "................",
    "................"]


def tile(fill):
    pixels = [[fill] * SIZE for _ in range(SIZE)]
    for i in range(SIZE):
        pixels[0][i] = pixels[i][0] = 15
        pixels[SIZE - 1][i] = pixels[i][SIZE - 1] = 0
    return pixels


def stamp(pixels, shape, colour, shift):
    for y, row in enumerate(shape):
        for x, c in enumerate(row):
            if c == '#' and 0 < x + shift < SIZE - 1 and 0 < y + shift < SIZE - 1:
                pixels[y + shift][x + shift] = colour


def mirrored(shape):
    return [row[::-1] for row in shape]


def rotated_up(shape):
    # The left arrow turned so that it points up.
    return ["".join(shape[x][y] for x in range(SIZE)) for y in range(SIZE)]


def globe():
    pixels = tile(7)
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x - 7.5, y - 7.5
            d = dx * dx + dy * dy
            if d <= 36:
                pixels[y][x] = 12
            if 30 <= d <= 36 or abs(dx) < 0.6 and d <= 36 or abs(dy) < 0.6 and d <= 36:
                pixels[y][x] = 0
    return pixels


def write_bmp(path, pixels):
    row_bytes = ((SIZE * 4 + 31) // 32) * 4
    rows = b""
    for y in range(SIZE - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(SIZE):
            row[x // 2] |= pixels[y][x] << (4 if x % 2 == 0 else 0)
        rows += bytes(row)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


def main():
    write_bmp("html_image.bmp", globe())
    shapes = {"l": ARROW_LEFT, "r": mirrored(ARROW_LEFT), "u": rotated_up(ARROW_LEFT)}
    for key, shape in shapes.items():
        up = tile(7)
        stamp(up, shape, 4, 0)
        write_bmp("cim_%s.bmp" % key, up)
        down = tile(8)
        stamp(down, shape, 4, 1)
        write_bmp("cim_%s_d.bmp" % key, down)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the toolbar's glyph strips as 16-colour BMP files.

Each strip is 15 pixels high and holds one 16-pixel cell per glyph; cell 0
is blank and cell n carries the glyph of the n-th command of its group: a
framed tile in the group's colour with the number n drawn in a 3x5 digit
font. Run it from this folder; the BMP files it writes are committed.
"""
import struct

# The 16 colours of the Windows default palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BACKGROUND = 7
FRAME = 0
TEXT = 15

DIGITS = {
    '0': ["###", "#.#", "#.#", "#.#", "###"], '1': [".#.", "##.", ".#.", ".#.", "###"],
    '2': ["###", "..#", "###", "#..", "###"], '3': ["###", "..#", "###", "..#", "###"],
    '4': ["#.#", "#.#", "###", "..#", "..#"], '5': ["###", "#..", "###", "..#", "###"],
    '6': ["###", "#..", "###", "#.#", "###"], '7': ["###", "..#", ".#.", ".#.", ".#."],
    '8': ["###", "#.#", "###", "#.#", "###"], '9': ["###", "#.#", "###", "..#", "###"]}

# Strip name, glyph count, tile colour.
STRIPS = [
    ("file_bttns", 22, 4), ("edit_bttns", 20, 2), ("view_bttns", 15, 6),
    ("actions_bttns", 17, 1), ("document_bttns", 13, 5), ("format_bttns", 23, 3),
    ("report_bttns", 9, 8), ("options_bttns", 8, 12), ("windows_bttns", 4, 9),
    ("help_bttns", 2, 13), ("srch_bttns", 2, 4)]

WIDTH_PER_CELL = 16
HEIGHT = 15


def draw_cell(pixels, cell, number, colour):
    x0 = cell * WIDTH_PER_CELL
    for y in range(1, 14):
        for x in range(1, 15):
            edge = y in (1, 13) or x in (1, 14)
            pixels[y][x0 + x] = FRAME if edge else colour
    text = str(number)
    width = 4 * len(text) - 1
    left = x0 + (16 - width) // 2
    for k, ch in enumerate(text):
        for row, bits in enumerate(DIGITS[ch]):
            for col, bit in enumerate(bits):
                if bit == '#':
                    pixels[5 + row][left + 4 * k + col] = TEXT


def write_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_bytes = ((width * 4 + 31) // 32) * 4
    rows = b""
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            if x % 2 == 0:
                row[x // 2] |= pixels[y][x] << 4
            else:
                row[x // 2] |= pixels[y][x]
        rows += bytes(row)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


def main():
    for name, count, colour in STRIPS:
        cells = count + 1
        pixels = [[BACKGROUND] * (cells * WIDTH_PER_CELL) for _ in range(HEIGHT)]
        for n in range(1, cells):
            draw_cell(pixels, n, n, colour)
        write_bmp(name + ".bmp", pixels)


if __name__ == "__main__":
    main()

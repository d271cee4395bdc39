#!/usr/bin/env python3
"""Writes the toolbar's glyph strips as 16-colour BMP files.

Each strip is 15 pixels high and holds one 16-pixel cell per glyph; cell 0
is blank and cell n carries the glyph of the n-th command of its group: a
framed tile in the group's colour with the number n drawn in a 3x5 digit
font, except for the commands of the default toolbar row and the query
bar's two buttons, which get the pictures of pictograms.py. Run it from
this folder; the BMP files it writes are committed.
"""
from pictograms import check_pictures, draw_picture, write_bmp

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

# Cells that show a picture in place of their numbered tile: strip name ->
# {cell: picture name}.
PICTURE_CELLS = {
    "file_bttns": {2: "open"},
    "edit_bttns": {3: "copy"},
    "view_bttns": {1: "next", 2: "previous", 3: "first", 4: "last", 14: "zoom_in", 15: "zoom_out"},
    "report_bttns": {3: "report"},
    "help_bttns": {1: "help_mode"},
    "srch_bttns": {1: "exact", 2: "fuzzy"}}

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




def main():
    check_pictures()
    for name, count, colour in STRIPS:
        cells = count + 1
        pixels = [[BACKGROUND] * (cells * WIDTH_PER_CELL) for _ in range(HEIGHT)]
        pictures = PICTURE_CELLS.get(name, {})
        for n in range(1, cells):
            if n in pictures:
                draw_picture(pixels, n, pictures[n])
            else:
                draw_cell(pixels, n, n, colour)
        write_bmp(name + ".bmp", pixels)


if __name__ == "__main__":
    main()

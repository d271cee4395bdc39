#!/usr/bin/env python3
"""Writes the program's own cursors as Windows .cur files (32 x 32 pixels,
1 bit per pixel, an AND mask and an XOR mask): the reversed arrow over the
left margin strip, the hand over link text and the three sizing cursors
over the handles of a selected picture. Run it in this folder; the files it
writes are checked in beside it."""
import struct

# '#' black, '.' white, ' ' transparent. Rows top down; the hot spot is
# given per cursor.
CURSORS = {
    "rev_cur.cur": ((11, 0), [
        "           #",
        "          ##",
        "         #.#",
        "        #..#",
        "       #...#",
        "      #....#",
        "     #.....#",
        "    #......#",
        "   #.......#",
        "  #........#",
        " #.....#####",
        "   #..#.#",
        "   #..# ##",
        "  #..#   #",
        "  #..#",
        "   ##",
    ]),
    "hand_cur.cur": ((5, 0), [
        "    ##",
        "   #..#",
        "   #..#",
        "   #..#",
        "   #..###",
        "   #..#..###",
        " ###..#..#..##",
        "#..#..#..#..#.#",
        "#..#........#.#",
        "#.............#",
        " #............#",
        " #...........#",
        "  #..........#",
        "  #.........#",
        "   #........#",
        "   ##########",
    ]),
    "pic_v_h.cur": ((7, 7), [
        "##########",
        "#......#",
        "#.....#",
        "#....#",
        "#.....#",
        "#..#...#",
        "#.# #...#",
        "##   #...#   ##",
        "      #...# #.#",
        "       #...#..#",
        "        #.....#",
        "         #....#",
        "        #.....#",
        "       #......#",
        "     ##########",
    ]),
    "pic_v.cur": ((5, 8), [
        "     #",
        "    #.#",
        "   #...#",
        "  #.....#",
        " #.......#",
        "####...####",
        "   #...#",
        "   #...#",
        "   #...#",
        "   #...#",
        "####...####",
        " #.......#",
        "  #.....#",
        "   #...#",
        "    #.#",
        "     #",
    ]),
    "pic_h.cur": ((8, 5), [
        "     #     #",
        "    ##     ##",
        "   #.#     #.#",
        "  #..#######..#",
        " #.............#",
        "#...............#",
        " #.............#",
        "  #..#######..#",
        "   #.#     #.#",
        "    ##     ##",
        "     #     #",
    ]),
}

SIZE = 32


def cursor_bytes(hotspot, rows):
    and_mask = bytearray()
    xor_mask = bytearray()
    grid = [row.ljust(SIZE)[:SIZE] for row in rows] + [" " * SIZE] * (SIZE - len(rows))
    # Bitmap rows are stored bottom up, 4 bytes each.
    for row in reversed(grid):
        a = x = 0
        for c in row:
            a = (a << 1) | (1 if c == " " else 0)
            x = (x << 1) | (1 if c == "." else 0)
        and_mask += struct.pack(">I", a)
        xor_mask += struct.pack(">I", x)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0,
                         len(and_mask) + len(xor_mask), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + palette + bytes(xor_mask) + bytes(and_mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


for name, (hotspot, rows) in CURSORS.items():
    with open(name, "wb") as f:
        f.write(cursor_bytes(hotspot, rows))

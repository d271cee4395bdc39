#!/usr/bin/env python3
"""Writes the product picture of the about box and the splash dialog.

The picture is one scene, drawn from the description below into two BMP
files:

  qel_256.bmp  8 bits per pixel with a full 256-entry colour table: the
               night sky is a smooth gradient over 128 shades of blue, so
               the picture needs its own palette. The splash dialog reads
               it as a 40-byte header followed by 256 colour entries.
  noctil.bmp   4 bits per pixel in the 16 colours of the Windows default
               palette, for displays with fewer than 256 colours: the sky
               is plain navy.

The scene (160 x 96 pixels): a night sky growing lighter towards the
horizon, a crescent moon at the top right, a few stars, a dark hill along
the bottom, an open document page on the hill and the word "Noctil" in a
5 x 7 letter font drawn at twice its size. Run it from this folder; the
BMP files it writes are committed.
"""
import struct

WIDTH = 160
HEIGHT = 96

# Fixed colours of the scene: name -> (RGB, index in the 16-colour palette).
COLOURS = {
    "black": ((0, 0, 0), 0),
    "navy": ((0, 0, 128), 4),
    "hill": ((0, 64, 48), 2),
    "page": ((255, 255, 255), 15),
    "page_edge": ((128, 128, 128), 8),
    "text_line": ((0, 0, 128), 4),
    "moon": ((255, 255, 160), 11),
    "star": ((255, 255, 255), 15),
    "title": ((255, 255, 0), 11),
    "title_shadow": ((0, 0, 0), 0),
}

# The 16 colours of the Windows default palette.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

SKY_SHADES = 128
SKY_TOP = (4, 6, 40)
SKY_HORIZON = (40, 70, 150)

STARS = [(12, 8), (30, 20), (47, 6), (66, 15), (88, 5), (100, 24), (20, 34), (140, 40),
         (6, 50), (74, 30), (116, 10), (150, 22)]
MOON = {"centre": (132, 18), "radius": 11, "bite": (137, 14), "bite_radius": 10}
HILL = {"base": 80, "height": 10}  # a sine-like bump along the bottom
PAGE = {"left": 104, "top": 48, "width": 30, "height": 38, "fold": 7}
TITLE = {"text": "Noctil", "left": 10, "top": 50, "scale": 2}

FONT = {
    'N': ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    'c': [".....", ".....", ".####", "#....", "#....", "#....", ".####"],
    't': [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    'i': ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    'l': [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
}


def sky_shade(y):
    """The sky's shade index (0 darkest) at row y."""
    return min(SKY_SHADES - 1, y * SKY_SHADES // (HILL["base"] + 1))


def draw_scene():
    """The scene as rows of names: ("sky", shade) or a COLOURS key."""
    px = [[("sky", sky_shade(y)) for _ in range(WIDTH)] for y in range(HEIGHT)]

    def put(x, y, name):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            px[y][x] = name

    for x, y in STARS:
        put(x, y, "star")
        if x % 2 == 0:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                put(x + dx, y + dy, "star")

    cx, cy = MOON["centre"]
    bx, by = MOON["bite"]
    r, br = MOON["radius"], MOON["bite_radius"]
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            inside = (x - cx) ** 2 + (y - cy) ** 2 <= r * r
            bitten = (x - bx) ** 2 + (y - by) ** 2 <= br * br
            if inside and not bitten:
                put(x, y, "moon")

    for x in range(WIDTH):
        # A gentle bump: highest in the middle of the picture.
        t = (x - WIDTH / 2) / (WIDTH / 2)
        top = HILL["base"] - round(HILL["height"] * (1 - t * t))
        for y in range(top, HEIGHT):
            put(x, y, "hill")

    left, top = PAGE["left"], PAGE["top"]
    w, h, fold = PAGE["width"], PAGE["height"], PAGE["fold"]
    for y in range(top, top + h):
        for x in range(left, left + w):
            cut = x - left > w - fold + (y - top)  # the folded top right corner
            if cut:
                continue
            edge = x in (left, left + w - 1) or y in (top, top + h - 1) or \
                x - left == w - fold + (y - top)
            put(x, y, "page_edge" if edge else "page")
    for k in range(5):
        y = top + 10 + 5 * k
        for x in range(left + 4, left + w - 5 - (6 if k == 4 else 0)):
            put(x, y, "text_line")

    s = TITLE["scale"]
    for n, ch in enumerate(TITLE["text"]):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit != '#':
                    continue
                x0 = TITLE["left"] + n * 6 * s + col * s
                y0 = TITLE["top"] + row * s
                for dy in range(s):
                    for dx in range(s):
                        put(x0 + dx + 1, y0 + dy + 1, "title_shadow")
                for dy in range(s):
                    for dx in range(s):
                        put(x0 + dx, y0 + dy, "title")
    return px


def palette256():
    """The 256 colours: the sky's shades first, then the fixed colours."""
    colours = []
    for i in range(SKY_SHADES):
        colours.append(tuple(a + (b - a) * i // (SKY_SHADES - 1)
                             for a, b in zip(SKY_TOP, SKY_HORIZON)))
    fixed = {}
    for name, (rgb, _) in COLOURS.items():
        if rgb not in colours[SKY_SHADES:]:
            colours.append(rgb)
        fixed[name] = SKY_SHADES + colours[SKY_SHADES:].index(rgb)
    colours += [(0, 0, 0)] * (256 - len(colours))
    return colours, fixed


def bmp_bytes(width, height, bits, colours, rows):
    """A BMP file: rows are lists of colour indexes, top row first."""
    row_bytes = ((width * bits + 31) // 32) * 4
    data = b""
    for row in reversed(rows):
        out = bytearray(row_bytes)
        for x, v in enumerate(row):
            if bits == 8:
                out[x] = v
            elif x % 2 == 0:
                out[x // 2] |= v << 4
            else:
                out[x // 2] |= v
        data += bytes(out)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + table + data


def main():
    scene = draw_scene()
    colours, fixed = palette256()
    rows8 = [[p[1] if isinstance(p, tuple) else fixed[p] for p in row] for row in scene]
    with open("qel_256.bmp", "wb") as f:
        f.write(bmp_bytes(WIDTH, HEIGHT, 8, colours, rows8))
    navy = COLOURS["navy"][1]
    rows4 = [[navy if isinstance(p, tuple) else COLOURS[p][1] for p in row] for row in scene]
    with open("noctil.bmp", "wb") as f:
        f.write(bmp_bytes(WIDTH, HEIGHT, 4, PALETTE16, rows4))


if __name__ == "__main__":
    main()

"""Pictograms of the button glyphs, 16 x 15 pixels each, as readable text.

Each letter is one pixel in a colour of the 16-colour default palette (see
COLOURS); "." is the button face, so the painter's masks treat it as the
background. make_glyph_strips.py and make_standard_images.py draw their
cells from these pictures.
"""
import struct

# The 16 colours of the default palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

# Letter -> palette index.
COLOURS = {
    '.': 7, 'k': 0, 'm': 1, 'G': 2, 'o': 3, 'n': 4, 'p': 5, 't': 6, 'g': 8,
    'r': 9, 'l': 10, 'y': 11, 'b': 12, 'M': 13, 'c': 14, 'w': 15}

WIDTH = 16
HEIGHT = 15

PICTURES = {
    "new": [
        "................",
        "...kkkkkkk......",
        "...kwwwwwkk.....",
        "...kwwwwwkwk....",
        "...kwwwwwkkkk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kkkkkkkkkk...",
        "................"],
    "open": [
        "................",
        "................",
        "..........kkk...",
        ".........k...k.k",
        ".kkk.........kk.",
        "kyyyk.......kkk.",
        "kyyyykkkkkkk....",
        "kyyyyyyyyyyk....",
        "kyyykkkkkkkkkkk.",
        "kyykooooooooook.",
        "kykoooooooooook.",
        "kkoooooooooook..",
        "kkkkkkkkkkkkk...",
        "................",
        "................"],
    "save": [
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kokwwwwwwwwkok.",
        ".kokwwwwwwwwkkk.",
        ".kokwwwwwwwwkok.",
        ".kokwwwwwwwwkok.",
        ".kookkkkkkkkook.",
        ".kooooooooooook.",
        ".kooookkkkkkook.",
        ".kooookkkwwkook.",
        ".kooookkkwwkook.",
        ".kooookkkwwkook.",
        "..kkkkkkkkkkkkk.",
        "................",
        "................"],
    "cut": [
        "................",
        "....k.....k.....",
        "....k.....k.....",
        "....kk...kk.....",
        ".....k...k......",
        ".....kk.kk......",
        "......kkk.......",
        ".......k........",
        "......n.n.......",
        "...nnn...nnn....",
        "..n..n...n..n...",
        "..n..n...n..n...",
        "..n..n...n..n...",
        "...nn.....nn....",
        "................"],
    "copy": [
        "................",
        "kkkkkk..........",
        "kwwwwkk.........",
        "kwkkwkwk........",
        "kwwwwkkkkkkkk...",
        "kwkkkkwwwwwkkk..",
        "kwwwwkwkkkwkwk..",
        "kwkkkkwwwwwkkkk.",
        "kwwwwkwkkkkkkwk.",
        "kkkkkkwwwwwwwwk.",
        "......wkkkkkkwk.",
        "......kwwwwwwwk.",
        "......kkkkkkkkk.",
        "................",
        "................"],
    "paste": [
        "................",
        "....kkkkk.......",
        ".kkkkyyykkkk....",
        "kooky...ykook...",
        "kookkkkkkkook...",
        "kooooooooooook..",
        "kooooookkkkkkkk.",
        "kooooookwwwwwkwk",
        "kooooookwkkkwkkk",
        "kooooookwwwwwwwk",
        "kooooookwkkkkkwk",
        "kooooookwwwwwwwk",
        ".kkkkkkkkkkkkkkk",
        "................",
        "................"],
    "print": [
        "................",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwkkkkwk....",
        "....kwwwwwwk....",
        "..kkkkkkkkkkkk..",
        ".k............k.",
        "kkkkkkkkkkkkkkkk",
        "k..............k",
        "k..........lll.k",
        "kkkkkkkkkkkkkkkk",
        "k..............k",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................"],
    "help": [
        "................",
        ".....kkkkkk.....",
        "....kbbbbbbk....",
        "...kbbk..kbbk...",
        "...kbbk..kbbk...",
        "....kk...kbbk...",
        ".........kbbk...",
        "........kbbk....",
        ".......kbbk.....",
        "......kbbk......",
        "......kbbk......",
        ".......kk.......",
        "......kbbk......",
        "......kbbk......",
        ".......kk......."],
    "find": [
        "................",
        "....kkkk........",
        "...kwwwwk.......",
        "..kwwccwwk......",
        "..kwcwwwwk......",
        "..kwcwwwwk......",
        "..kwwwwwwk......",
        "...kwwwwk.......",
        "....kkkkkk......",
        "........kkk.....",
        ".........kkk....",
        "..........kkk...",
        "...........kk...",
        "................",
        "................"],
    "next": [
        "................",
        "................",
        "......k.........",
        "......kk........",
        "......kGk.......",
        "......kGGk......",
        "......kGGGk.....",
        "......kGGGGk....",
        "......kGGGk.....",
        "......kGGk......",
        "......kGk.......",
        "......kk........",
        "......k.........",
        "................",
        "................"],
    "previous": [
        "................",
        "................",
        ".........k......",
        "........kk......",
        ".......kGk......",
        "......kGGk......",
        ".....kGGGk......",
        "....kGGGGk......",
        ".....kGGGk......",
        "......kGGk......",
        ".......kGk......",
        "........kk......",
        ".........k......",
        "................",
        "................"],
    "first": [
        "................",
        "................",
        "...kk....k......",
        "...kk...kk......",
        "...kk..kGk......",
        "...kk.kGGk......",
        "...kkkGGGk......",
        "...kkGGGGk......",
        "...kkkGGGk......",
        "...kk.kGGk......",
        "...kk..kGk......",
        "...kk...kk......",
        "...kk....k......",
        "................",
        "................"],
    "last": [
        "................",
        "................",
        "......k....kk...",
        "......kk...kk...",
        "......kGk..kk...",
        "......kGGk.kk...",
        "......kGGGkkk...",
        "......kGGGGkk...",
        "......kGGGkkk...",
        "......kGGk.kk...",
        "......kGk..kk...",
        "......kk...kk...",
        "......k....kk...",
        "................",
        "................"],
    "report": [
        "................",
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwkkkkwkwk....",
        "..kwwwwwwkkkk...",
        "..kwkkkkkkwwk...",
        "..kwwwwwwwwwk...",
        "..kwkkkkk.......",
        "..kwwwwwk.r.....",
        "..kwkkkkk.rr....",
        "..kwwwwwk.rrr...",
        "..kwwwwwk.rrrr..",
        "..kkkkkkk.rrr...",
        "..........rr....",
        "..........r....."],
    "zoom_in": [
        "................",
        "....kkkk........",
        "...kwwwwk.......",
        "..kwwkkwwk......",
        "..kwwkkwwk......",
        "..kkkkkkkk......",
        "..kkkkkkkk......",
        "..kwwkkwwk......",
        "...kwkkwk.......",
        "....kkkkkk......",
        "........kkk.....",
        ".........kkk....",
        "..........kkk...",
        "...........kk...",
        "................"],
    "zoom_out": [
        "................",
        "....kkkk........",
        "...kwwwwk.......",
        "..kwwwwwwk......",
        "..kwwwwwwk......",
        "..kkkkkkkk......",
        "..kkkkkkkk......",
        "..kwwwwwwk......",
        "...kwwwwk.......",
        "....kkkkkk......",
        "........kkk.....",
        ".........kkk....",
        "..........kkk...",
        "...........kk...",
        "................"],
    "help_mode": [
        "................",
        "k.........kkkk..",
        "kk.......kbbbbk.",
        "kwk......kbkkbk.",
        "kwwk.........bk.",
        "kwwwk.......bk..",
        "kwwwwk.....bk...",
        "kwwwwwk....bk...",
        "kwwwwwwk........",
        "kwwwwkkkk..bk...",
        "kwkwwk.....bk...",
        "kk.kwwk.........",
        "k..kwwk.........",
        "....kwwk........",
        ".....kk........."],
    "exact": [
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwkkkkkkkkwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwkkkkkkkkwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................"],
    "fuzzy": [
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwkkwwwwkwwwk.",
        ".kwkwwkwwkwkwwk.",
        ".kwwwwwkkwwwwwk.",
        ".kwwkkwwwwkwwwk.",
        ".kwkwwkwwkwkwwk.",
        ".kwwwwwkkwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................"],
}


def check_pictures():
    for name, rows in PICTURES.items():
        assert len(rows) == HEIGHT, name
        for row in rows:
            assert len(row) == WIDTH, (name, row)
            for ch in row:
                assert ch in COLOURS, (name, ch)


def draw_picture(pixels, cell, name):
    """Draws the picture `name` into cell `cell` of a strip's pixel rows."""
    x0 = cell * WIDTH
    for y, row in enumerate(PICTURES[name]):
        for x, ch in enumerate(row):
            pixels[y][x0 + x] = COLOURS[ch]


def write_bmp(path, pixels):
    """Writes 4-bit pixel rows (palette indexes) as a 16-colour BMP file."""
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

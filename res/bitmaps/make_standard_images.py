#!/usr/bin/env python3
"""Writes the default glyph strip "IDB_STANDARDIMAGES" as a 16-colour BMP.

The tool-button painter takes this strip when a caller passes no strip of
its own: nine images of 16 x 15 pixels side by side, image i at x = 16 * i,
drawn from the pictures of pictograms.py. Run it from this folder; the BMP
file it writes is committed.
"""
from pictograms import HEIGHT, WIDTH, check_pictures, draw_picture, write_bmp

# Image index -> picture.
IMAGES = ["new", "open", "save", "cut", "copy", "paste", "print", "help", "find"]


def main():
    check_pictures()
    pixels = [[7] * (len(IMAGES) * WIDTH) for _ in range(HEIGHT)]
    for i, name in enumerate(IMAGES):
        draw_picture(pixels, i, name)
    write_bmp("standard_images.bmp", pixels)


if __name__ == "__main__":
    main()

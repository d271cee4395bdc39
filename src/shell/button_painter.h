// The tool-button painter: one routine draws every owner-drawn button of
// the toolbar and the query bar, a three-dimensional face with a glyph from
// a strip bitmap, up, pressed, disabled (embossed) or indeterminate
// (dithered). Two memory DCs and a dither brush live from start to exit.
#pragma once

#include "windows.h"

// The painter's fixed colours (not the system colours).
constexpr COLORREF kButtonFace = RGB(192, 192, 192);
constexpr COLORREF kButtonShadow = RGB(128, 128, 128);
constexpr COLORREF kButtonHighlight = RGB(255, 255, 255);
constexpr COLORREF kButtonFrame = RGB(0, 0, 0);

// State bits of DrawToolButton.
constexpr int kToolPressed = 0x01;
constexpr int kToolGlyph = 0x02;
constexpr int kToolDisabled = 0x04;
constexpr int kToolIndeterminate = 0x08;
constexpr int kToolNoGlyph = 0x10;
constexpr int kToolDeeper = 0x20;

// The default glyph strip's geometry (images 0 to 8).
constexpr int kDefaultButtonWidth = 24;
constexpr int kDefaultButtonHeight = 22;
constexpr int kDefaultGlyphWidth = 16;
constexpr int kDefaultGlyphHeight = 15;
constexpr int kDefaultStripImages = 9;

// Makes the glyph DC, the mask DC and the dither brush; FALSE (with all
// freed) when one cannot be made.
BOOL InitButtonDrawing();
// Deletes the DCs, the dither brush and the default glyph strip, each
// only when it exists.
void FreeButtonDrawing();
// Remakes the dither brush from the face and highlight colours.
void CreateDitherBrush();

// Draws a button of width x height at (x, y) with image `image` of
// `strip` (glyphs glyphWidth x glyphHeight side by side); `strip` 0 takes
// the default strip. TRUE when drawn.
BOOL DrawToolButton(HDC hdc, int x, int y, int width, int height, HBITMAP strip, int glyphWidth,
                    int glyphHeight, int image, int state);
// Fills a rectangle with `colour` (an empty opaque text).
void FillColourRect(HDC hdc, int x, int y, int width, int height, COLORREF colour);
// Builds the glyph's mask (white background, black shape) in the mask DC;
// the strip must be selected into the glyph DC.
void BuildGlyphMask(int image, int width, int height, int glyphWidth, int glyphHeight, int x, int y,
                    int state);

// The painter's objects, for tests (0 before InitButtonDrawing).
HDC ButtonGlyphDC();
HDC ButtonMaskDC();
HBRUSH ButtonDitherBrush();

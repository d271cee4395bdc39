// The tool-button painter (see button_painter.h).
#include "shell/button_painter.h"

#include <array>

#include "shell/startup.h"

namespace {

// These three are shared by all button drawing. DrawToolButton selects the strip into GlyphDC and
// its own mask into MaskDC and takes both out before it returns, so between calls neither DC holds
// a bitmap that someone may want to delete.
HDC GlyphDC;
HDC MaskDC;
HBRUSH DitherBrush;

// Whether an image of the default strip may be drawn indeterminate.
constexpr std::array<BYTE, kDefaultStripImages> kDefaultIndeterminate{};

// The brush where the mask is black, the screen where it is white.
constexpr DWORD kRopBrushOnBlack = 0x00B8074A;
// The brush where the mask is white, the screen where it is black.
constexpr DWORD kRopBrushOnWhite = 0x00E20746;

// An 8 x 8 checkerboard of face (colour 0) and highlight (colour 1).
HBITMAP CreateDitherBitmap() {
  // BITMAPINFO declares room for one colour only; this layout puts the two colours of a 1-bit
  // bitmap directly behind the header.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 8;
  info.header.biHeight = 8;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  // RGBQUAD is ordered blue, green, red, the reverse of a COLORREF.
  info.colours[0] = RGBQUAD{GetBValue(kButtonFace), GetGValue(kButtonFace), GetRValue(kButtonFace), 0};
  info.colours[1] = RGBQUAD{GetBValue(kButtonHighlight), GetGValue(kButtonHighlight),
                            GetRValue(kButtonHighlight), 0};
  // Rows of 4 bytes (DWORD aligned), alternating 0xAA and 0x55.
  std::array<DWORD, 8> bits{};
  // Only the first byte of each row holds pixels, the other three are padding. 0xAA sets every
  // second pixel starting with the first, 0x55 the ones between.
  for (int row = 0; row < 8; ++row) bits[row] = (row & 1) ? 0x55 : 0xAA;
  HDC screen = GetDC(HWND());
  // On a colour screen the bitmap carries the two colours itself, so the brush does not depend on
  // the text and background colours of the DC it paints.
  HBITMAP bitmap = CreateDIBitmap(screen, &info.header, CBM_INIT, bits.data(),
                                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ReleaseDC(HWND(), screen);
  return bitmap;
}

HBRUSH MakeDitherBrush() {
  HBITMAP bitmap = CreateDitherBitmap();
  if (!bitmap) return HBRUSH();
  HBRUSH brush = CreatePatternBrush(bitmap);
  // The brush keeps its own pattern, so the bitmap is not needed any longer.
  DeleteObject(bitmap);
  return brush;
}

// Combines the mask with a solid brush of `colour` at (x, y).
void EmbossPass(HDC hdc, int x, int y, int width, int height, COLORREF colour) {
  // The caller must have set black text on a white background, since those colours turn the 1-bit
  // mask into the black and white that the raster operation expects.
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ old = SelectObject(hdc, brush);
  BitBlt(hdc, x, y, width, height, MaskDC, 0, 0, kRopBrushOnBlack);
  SelectObject(hdc, old);
  DeleteObject(brush);
}

}  // namespace

HDC ButtonGlyphDC() { return GlyphDC; }
HDC ButtonMaskDC() { return MaskDC; }
HBRUSH ButtonDitherBrush() { return DitherBrush; }

BOOL InitButtonDrawing() {
  HDC screen = GetDC(HWND());
  if (screen) {
    GlyphDC = CreateCompatibleDC(screen);
    MaskDC = CreateCompatibleDC(screen);
    ReleaseDC(HWND(), screen);
  }
  DitherBrush = MakeDitherBrush();
  if (GlyphDC && MaskDC && DitherBrush) return TRUE;
  // This also deletes the default glyph strip, so a failed start leaves no strip behind either.
  FreeButtonDrawing();
  return FALSE;
}

void FreeButtonDrawing() {
  if (GlyphDC) DeleteDC(GlyphDC);
  if (MaskDC) DeleteDC(MaskDC);
  if (DitherBrush) DeleteObject(DitherBrush);
  if (GlyphStripBitmap) DeleteObject(GlyphStripBitmap);
  // With the handles cleared a second call does nothing, and DrawToolButton returns FALSE.
  GlyphDC = HDC();
  MaskDC = HDC();
  DitherBrush = HBRUSH();
  GlyphStripBitmap = HBITMAP();
}

void CreateDitherBrush() {
  // The new brush replaces the old one even when it could not be made; DrawToolButton then leaves
  // out the dithering.
  HBRUSH brush = MakeDitherBrush();
  if (DitherBrush) DeleteObject(DitherBrush);
  DitherBrush = brush;
}

void FillColourRect(HDC hdc, int x, int y, int width, int height, COLORREF colour) {
  // The opaque rectangle is filled with the background colour, which stays changed in the DC
  // afterwards.
  SetBkColor(hdc, colour);
  RECT rect{x, y, x + width, y + height};
  ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Copying colour to a 1-bit bitmap turns pixels of the source's background colour white and all
// others black. The first pass whitens the face pixels, the second adds the highlight pixels, so
// only the darker parts of the glyph stay black.
void BuildGlyphMask(int image, int width, int height, int glyphWidth, int glyphHeight, int x, int y,
                    int state) {
  PatBlt(MaskDC, 0, 0, width, height, WHITENESS);
  if (state & kToolNoGlyph) return;
  SetBkColor(GlyphDC, kButtonFace);
  BitBlt(MaskDC, x, y, glyphWidth, glyphHeight, GlyphDC, image * glyphWidth, 0, SRCCOPY);
  // For exactly this state the highlight pixels stay black too, which keeps the dither off them.
  if (state != (kToolGlyph | kToolIndeterminate)) {
    SetBkColor(GlyphDC, kButtonHighlight);
    BitBlt(MaskDC, x, y, glyphWidth, glyphHeight, GlyphDC, image * glyphWidth, 0, SRCPAINT);
  }
  // ANDs the mask with itself moved by 1,1, so the black shape also covers the highlight copy that
  // the embossing puts one pixel lower and to the right.
  if (state == (kToolPressed | kToolDisabled | kToolIndeterminate))
    BitBlt(MaskDC, 1, 1, width - 1, height - 1, MaskDC, 0, 0, SRCAND);
}

BOOL DrawToolButton(HDC hdc, int x, int y, int width, int height, HBITMAP strip, int glyphWidth,
                    int glyphHeight, int image, int state) {
  if (!hdc) return FALSE;
  // The default strip brings its own button and glyph sizes, which replace the caller's. A button
  // without a glyph needs no strip and keeps the size passed in.
  if (!strip && !(state & kToolNoGlyph)) {
    if (image < 0 || image >= kDefaultStripImages) return FALSE;
    strip = GlyphStripBitmap;
    width = kDefaultButtonWidth;
    height = kDefaultButtonHeight;
    glyphWidth = kDefaultGlyphWidth;
    glyphHeight = kDefaultGlyphHeight;
    if ((state & kToolIndeterminate) && !kDefaultIndeterminate[size_t(image)]) return FALSE;
  }
  if (!GlyphDC || !MaskDC || width < 2 || height < 2) return FALSE;
  // The fills and masks below change the text and background colours; RestoreDC puts them back on
  // each way out.
  int saved = SaveDC(hdc);
  // The mask covers the button inside its frame and must have 1 bit per pixel for the colour
  // comparison in BuildGlyphMask.
  HBITMAP mask = CreateBitmap(width - 2, height - 2, 1, 1, nullptr);
  if (!mask) {
    RestoreDC(hdc, saved);
    return FALSE;
  }
  HGDIOBJ oldMask = SelectObject(MaskDC, mask);

  // The four frame lines leave out the corner pixels, so the background shows there and the button
  // looks rounded.
  FillColourRect(hdc, x + 1, y, width - 2, 1, kButtonFrame);
  FillColourRect(hdc, x + 1, y + height - 1, width - 2, 1, kButtonFrame);
  FillColourRect(hdc, x, y + 1, 1, height - 2, kButtonFrame);
  FillColourRect(hdc, x + width - 1, y + 1, 1, height - 2, kButtonFrame);
  FillColourRect(hdc, x + 1, y + 1, width - 2, height - 2, kButtonFace);

  // Centres the glyph inside the frame: a 24 x 22 button with a 16 x 15 glyph gives dx 3 and dy 2.
  int dy = ((height - 2) - glyphHeight) >> 1;
  int dx = ((width - 2) - glyphWidth) >> 1;
  // A pressed button has a shadow at the top and left only, and its glyph moves right and down by
  // 1 pixel, or by 2 with kToolDeeper.
  if (state & kToolPressed) {
    FillColourRect(hdc, x + 1, y + 1, 1, height - 2, kButtonShadow);
    FillColourRect(hdc, x + 1, y + 1, width - 2, 1, kButtonShadow);
    int shift = (state & kToolDeeper) ? 2 : 1;
    dx += shift;
    dy += shift;
  } else {
    FillColourRect(hdc, x + 1, y + 1, 1, height - 3, kButtonHighlight);
    FillColourRect(hdc, x + 1, y + 1, width - 3, 1, kButtonHighlight);
    FillColourRect(hdc, x + width - 2, y + 1, 1, height - 2, kButtonShadow);
    FillColourRect(hdc, x + 1, y + height - 2, width - 2, 1, kButtonShadow);
    // A second, shorter shadow line inside the first makes the raised edge two pixels thick.
    FillColourRect(hdc, x + width - 3, y + 2, 1, height - 4, kButtonShadow);
    FillColourRect(hdc, x + 2, y + height - 3, width - 4, 1, kButtonShadow);
  }

  // The strip has to be selected before BuildGlyphMask, which reads the glyph from GlyphDC.
  HGDIOBJ oldGlyph = strip ? SelectObject(GlyphDC, strip) : HGDIOBJ();
  bool haveGlyph = strip && !(state & kToolNoGlyph);
  if (haveGlyph && (state & kToolGlyph))
    BitBlt(hdc, x + 1 + dx, y + 1 + dy, glyphWidth, glyphHeight, GlyphDC, image * glyphWidth, 0,
           SRCCOPY);

  bool disabled = (state & kToolDisabled) || state == (kToolGlyph | kToolIndeterminate);
  if (haveGlyph && disabled) {
    BuildGlyphMask(image, width - 2, height - 2, glyphWidth, glyphHeight, dx, dy, 0);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));
    if (state & kToolDisabled) {
      // The highlight goes first, one pixel lower and to the right; the shadow drawn over it
      // leaves only a light rim, which makes the glyph look engraved.
      EmbossPass(hdc, x + 2, y + 2, width - 4, height - 4, kButtonHighlight);
      EmbossPass(hdc, x + 1, y + 1, width - 4, height - 4, kButtonShadow);
    }
  }
  if ((state & kToolIndeterminate) && DitherBrush) {
    HGDIOBJ oldBrush = SelectObject(hdc, DitherBrush);
    // The mask is copied to x + 2, one pixel further in than the glyph's origin, so dx - 1 and dy
    // - 1 bring it back over the glyph. Without a glyph the mask is all white and the whole area
    // is dithered.
    if (haveGlyph)
      BuildGlyphMask(image, width - 2, height - 2, glyphWidth, glyphHeight, dx - 1, dy - 1, state);
    else
      PatBlt(MaskDC, 0, 0, width - 2, height - 2, WHITENESS);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));
    // A raised button keeps its two shadow lines free of dither: at width 24, 3 ends the dither at
    // column 20, before the shadow in 21 and 22. With 1 it runs to column 22, next to the frame.
    int r = (state == (kToolGlyph | kToolIndeterminate) ||
             state == (kToolGlyph | kToolIndeterminate | kToolNoGlyph))
                ? 3
                : 1;
    BitBlt(hdc, x + 2, y + 2, width - 2 - r, height - 2 - r, MaskDC, 0, 0, kRopBrushOnWhite);
    SelectObject(hdc, oldBrush);
  }

  // Strip and mask leave the DCs before the mask is deleted; a strip still selected could not be
  // deleted by its owner or selected into another DC.
  if (oldGlyph) SelectObject(GlyphDC, oldGlyph);
  SelectObject(MaskDC, oldMask);
  DeleteObject(mask);
  RestoreDC(hdc, saved);
  return TRUE;
}

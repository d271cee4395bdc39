// Fonts and text: Windows face names matched to installed fonts through
// fontconfig ("Arial" gives Liberation Sans, "Helv" a sans face, "Courier
// New" Liberation Mono), metrics from FreeType as integer pixels the way
// GDI reports them for TrueType faces, and text output through cairo with
// every glyph placed at our own integer advances, so that what is drawn
// matches GetCharWidth and GetTextExtent exactly. Text is Windows-1252;
// each byte is drawn as its Unicode character.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "layer_log.h"
#include "platform/gdi/gdi_objects.h"
#include "user.h"

namespace platform::gdi {

namespace {

constexpr char32_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char32_t Unicode(BYTE c) {
  return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char32_t>(c);
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Windows face names and the installed faces that stand in for them
// (metric-compatible where one exists).
struct FaceAlias {
  const char* windows;
  const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"helv", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"small fonts", "Liberation Sans"},
    {"system", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"tms rmn", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"terminal", "Liberation Mono"},
    {"fixedsys", "Liberation Mono"},
    {"symbol", "DejaVu Sans"},
    {"wingdings", "DejaVu Sans"},
};

// The Windows names that EnumFonts offers first, in this order.
constexpr const char* kWindowsFaces[] = {"Arial", "Courier New", "Times New Roman", "Symbol"};

const char* AliasFor(const std::string& face) {
  std::string l = Lower(face);
  for (const FaceAlias& a : kAliases)
    if (l == a.windows) return a.family;
  return nullptr;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Faces stay open for the life of the process: cairo's font faces point
// at them.
FT_Face OpenFace(const std::string& file, int index) {
  static std::map<std::pair<std::string, int>, FT_Face> faces;
  auto key = std::make_pair(file, index);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), file.c_str(), index, &face) != 0) face = nullptr;
  faces[key] = face;
  return face;
}

// One character as raster text draws it: cairo's coverage of its glyph
// drawn alone at an integer pen position, trimmed to the inked pixels.
struct GlyphImage {
  bool made = false;
  bool kept = false;  // false: larger than the room it was drawn in
  int left = 0, top = 0;  // of the inked pixels, from the pen and the baseline
  int width = 0, height = 0;
  std::vector<unsigned char> alpha;
};
struct GlyphImages {
  GlyphImage of[256];
};

struct Realized {
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  int ppem = 12;
  bool synthBold = false;
  TEXTMETRIC tm{};
  int widths[256]{};
  unsigned glyphs[256]{};
  std::string faceName;
  int underlinePos = 1;  // below the baseline
  int lineThickness = 1;
  int strikePos = 3;  // above the baseline
  // The cairo fonts that raster text is drawn with, grey and one-bit,
  // made on first use.
  mutable cairo_scaled_font_t* scaled[2] = {nullptr, nullptr};
  // The glyph images of those fonts, made on first use.
  mutable std::unique_ptr<GlyphImages> images[2];
};

struct FontKey {
  std::string face;
  int height;
  int weight;
  int italic, underline, strike;
  int pitch;
  int charSet;
  auto operator<=>(const FontKey&) const = default;
};

std::map<FontKey, std::unique_ptr<Realized>>& Cache() {
  static std::map<FontKey, std::unique_ptr<Realized>> cache;
  return cache;
}

struct Match {
  std::string file;
  int index = 0;
  std::string family;
  bool bold = false;
};

bool MatchFont(const LOGFONT& lf, Match& out) {
  static bool ready = FcInit();
  if (!ready) return false;
  std::string face = lf.lfFaceName;
  const char* alias = AliasFor(face);
  std::string family = alias ? alias : face;
  if (family.empty()) {
    int pitch = lf.lfPitchAndFamily & 0x03;
    int fam = lf.lfPitchAndFamily & 0xF0;
    if (pitch == FIXED_PITCH || fam == FF_MODERN)
      family = "Liberation Mono";
    else if (fam == FF_ROMAN)
      family = "Liberation Serif";
    else
      family = "Liberation Sans";
  }
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  int weight = lf.lfWeight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  FcPatternAddInteger(pat, FC_WEIGHT, weight);
  FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!m) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0, w = FC_WEIGHT_REGULAR;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
  FcPatternGetInteger(m, FC_INDEX, 0, &index);
  FcPatternGetInteger(m, FC_WEIGHT, 0, &w);
  if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch)
    out.family = reinterpret_cast<const char*>(fam);
  if (ok) out.file = reinterpret_cast<const char*>(file);
  out.index = index;
  out.bold = w >= FC_WEIGHT_DEMIBOLD;
  FcPatternDestroy(m);
  return ok;
}

int RoundDiv(long long a, long long b) {
  return static_cast<int>((a * 2 + (a >= 0 ? b : -b)) / (2 * b));
}

// The GDI family of a proportional face. The face's own PANOSE class says
// it where the font carries one, so that "Times New Roman", which reaches
// a metric-compatible serif family under another name, is a roman face as
// the documents that name it expect; the name decides only for fonts
// without that table.
BYTE FamilyOfFace(FT_Face f, const std::string& faceName) {
  if (f) {
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
      const FT_Byte kind = os2->panose[0], serif = os2->panose[1];
      if (kind == 2 && serif >= 2 && serif <= 10) return FF_ROMAN;
      if (kind == 2 && serif >= 11 && serif <= 13) return FF_SWISS;
      if (kind == 3) return FF_SCRIPT;
      if (kind == 4 || kind == 5) return FF_DECORATIVE;
    }
  }
  std::string name = Lower(faceName);
  const bool serifName =
      name.find("serif") != std::string::npos && name.find("sans") == std::string::npos;
  return serifName ? FF_ROMAN : FF_SWISS;
}

void Measure(Realized& r, const LOGFONT& lf, int deviceHeight, int dpi) {
  FT_Face f = r.face;
  int upem = f && f->units_per_EM ? f->units_per_EM : 2048;
  int winAscent = f ? f->ascender : 1854, winDescent = f ? -f->descender : 434, lineGap = 0;
  int hheaAscent = winAscent, hheaDescent = winDescent;
  int avgWidth = upem / 2;
  if (f) {
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
      avgWidth = os2->xAvgCharWidth;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA))) {
      hheaAscent = hhea->Ascender;
      hheaDescent = -hhea->Descender;
      lineGap = hhea->Line_Gap;
    }
  }
  int cellUnits = std::max(1, winAscent + winDescent);
  if (deviceHeight < 0)
    r.ppem = -deviceHeight;
  else
    r.ppem = std::max(1, RoundDiv(static_cast<long long>(deviceHeight) * upem, cellUnits));
  r.ppem = std::clamp(r.ppem, 1, 2000);
  TEXTMETRIC& tm = r.tm;
  tm.tmAscent = RoundDiv(static_cast<long long>(winAscent) * r.ppem, upem);
  tm.tmDescent = RoundDiv(static_cast<long long>(winDescent) * r.ppem, upem);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - r.ppem);
  int external = lineGap - ((winAscent + winDescent) - (hheaAscent + hheaDescent));
  tm.tmExternalLeading = std::max(0, RoundDiv(static_cast<long long>(external) * r.ppem, upem));
  tm.tmAveCharWidth = std::max(1, RoundDiv(static_cast<long long>(avgWidth) * r.ppem, upem));
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  bool fixed = f && FT_IS_FIXED_WIDTH(f);
  BYTE family = lf.lfPitchAndFamily & 0xF0;
  if (!family) family = fixed ? FF_MODERN : FamilyOfFace(f, r.faceName);
  tm.tmPitchAndFamily =
      static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = lf.lfCharSet == SYMBOL_CHARSET ? SYMBOL_CHARSET : ANSI_CHARSET;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = dpi;
  tm.tmDigitizedAspectY = dpi;
  int maxWidth = 0;
  if (f) FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(r.ppem));
  for (int c = 0; c < 256; ++c) {
    int w = r.ppem / 2;
    unsigned gi = 0;
    if (f) {
      gi = FT_Get_Char_Index(f, Unicode(static_cast<BYTE>(c)));
      if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT) == 0)
        w = static_cast<int>((f->glyph->advance.x + 32) >> 6);
    }
    if (r.synthBold) ++w;
    r.widths[c] = w;
    r.glyphs[c] = gi;
    maxWidth = std::max(maxWidth, w);
  }
  tm.tmMaxCharWidth = maxWidth;
  if (f) {
    r.lineThickness =
        std::max(1, RoundDiv(static_cast<long long>(f->underline_thickness) * r.ppem, upem));
    r.underlinePos =
        std::max(1, RoundDiv(-static_cast<long long>(f->underline_position) * r.ppem, upem));
  }
  r.strikePos = std::max(1, tm.tmAscent / 3);
}

}  // namespace

// The font of a DC, realized for the DC's device and mapping.
static const Realized* RealizeFont(const DC& d) {
  const Object* o = FindObjectOf(d.st.font, Kind::Font);
  if (!o) o = FindObjectOf(StockObject(SYSTEM_FONT), Kind::Font);
  if (!o) return nullptr;
  const LOGFONT& lf = o->font;
  int dpi = d.kind == DcKind::Printer || d.kind == DcKind::Info ? d.logPixels : kScreenLogPixels;
  int h = lf.lfHeight;
  if (h == 0) h = MulDiv(16, dpi, kScreenLogPixels);
  int dh = DeviceLengthY(d.st, h);
  if (h < 0) dh = -dh;
  if (dh == 0) dh = h < 0 ? -1 : 1;
  FontKey key{Lower(lf.lfFaceName),
              dh,
              lf.lfWeight >= FW_SEMIBOLD ? 700 : 400,
              lf.lfItalic ? 1 : 0,
              lf.lfUnderline ? 1 : 0,
              lf.lfStrikeOut ? 1 : 0,
              lf.lfPitchAndFamily,
              lf.lfCharSet};
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  auto r = std::make_unique<Realized>();
  Match m;
  if (MatchFont(lf, m)) r->face = OpenFace(m.file, m.index);
  if (!r->face) LayerLog("fonts: no font file for \"%s\"; using fixed metrics", lf.lfFaceName);
  r->faceName =
      lf.lfFaceName[0] && (AliasFor(lf.lfFaceName) || Lower(m.family) == Lower(lf.lfFaceName))
          ? std::string(lf.lfFaceName)
          : m.family;
  r->synthBold = lf.lfWeight >= FW_SEMIBOLD && !m.bold;
  Measure(*r, lf, dh, dpi);
  if (r->face) {
    r->cairoFace = cairo_ft_font_face_create_for_ft_face(r->face, FT_LOAD_DEFAULT);
    if (r->synthBold) cairo_ft_font_face_set_synthesize(r->cairoFace, CAIRO_FT_SYNTHESIZE_BOLD);
  }
  // A bounded cache: the system makes and deletes fonts all the time.
  if (cache.size() >= 512) ReleaseFonts();
  const Realized* result = r.get();
  Cache().emplace(key, std::move(r));
  return result;
}

void ReleaseFonts() {
  for (auto& [key, r] : Cache()) {
    for (cairo_scaled_font_t*& sf : r->scaled)
      if (sf) cairo_scaled_font_destroy(sf);
    if (r->cairoFace) cairo_font_face_destroy(r->cairoFace);
  }
  Cache().clear();
}

void SetDefaultFont(DcState& st) {
  st.font = HFONT(StockObject(SYSTEM_FONT));
}

namespace {

int TextWidth(const Realized& r, const DcState& st, const BYTE* text, int count) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += r.widths[text[i]] + st.charExtra;
  return w;
}

// The font options of raster text: no metric hinting (our own integer
// advances place every glyph), grey or no antialiasing.
void SetFontOn(cairo_t* cr, const Realized& r, bool mono) {
  cairo_set_font_face(cr, r.cairoFace);
  cairo_set_font_size(cr, r.ppem);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(opt, mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, opt);
  cairo_font_options_destroy(opt);
  if (r.tm.tmItalic && r.face && !(r.face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, r.ppem, 0, -0.2 * r.ppem, r.ppem, 0, 0);
    cairo_set_font_matrix(cr, &m);
  }
}

// The bytes of the A8 masks that glyphs are drawn on, kept from call to
// call so that a mask costs neither an allocation nor fresh pages.
std::vector<unsigned char>& MaskBytes() {
  static std::vector<unsigned char> bytes;
  return bytes;
}

// The cairo font of `r` for raster text, made once with the options an
// image surface gives it.
cairo_scaled_font_t* ScaledFont(const Realized& r, bool mono) {
  cairo_scaled_font_t*& sf = r.scaled[mono ? 1 : 0];
  if (sf || !r.cairoFace) return sf;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(probe);
  SetFontOn(cr, r, mono);
  cairo_scaled_font_t* made = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(made) == CAIRO_STATUS_SUCCESS) sf = cairo_scaled_font_reference(made);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  return sf;
}

// Fonts up to this size keep an image of every character they draw.
constexpr int kKeptGlyphPpem = 128;

// The image of character `ch` in `sf`, the cairo font of `r`: the glyph is
// drawn alone on a cleared mask with room of twice the em on every side of
// the pen, which is what the glyph adds to any mask it is drawn on at an
// integer position.
const GlyphImage& GlyphImageOf(const Realized& r, bool mono, cairo_scaled_font_t* sf, BYTE ch) {
  std::unique_ptr<GlyphImages>& images = r.images[mono ? 1 : 0];
  if (!images) images = std::make_unique<GlyphImages>();
  GlyphImage& g = images->of[ch];
  if (g.made) return g;
  g.made = true;
  const int room = 2 * r.ppem + 8;
  const int side = 2 * room;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_scaled_font(cr, sf);
  const cairo_glyph_t glyph{r.glyphs[ch], static_cast<double>(room), static_cast<double>(room)};
  cairo_show_glyphs(cr, &glyph, 1);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!data || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return g;
  }
  int x0 = side, y0 = side, x1 = -1, y1 = -1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (data[static_cast<std::size_t>(y) * stride + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    g.kept = true;  // nothing inked
  } else if (x0 > 0 && y0 > 0 && x1 < side - 1 && y1 < side - 1) {
    g.kept = true;
    g.left = x0 - room;
    g.top = y0 - room;
    g.width = x1 - x0 + 1;
    g.height = y1 - y0 + 1;
    g.alpha.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
    for (int y = 0; y < g.height; ++y)
      std::memcpy(&g.alpha[static_cast<std::size_t>(y) * g.width],
                  data + static_cast<std::size_t>(y0 + y) * stride + x0,
                  static_cast<std::size_t>(g.width));
  }
  cairo_surface_destroy(surface);
  return g;
}

// Puts text colour `color` on a pixel with the coverage `a` (1 to 255):
// each channel becomes (colour * a + pixel * (255 - a) + 127) / 255, red
// and blue side by side in one word, divided by 255 as
// (u + (u >> 8) + 1) >> 8, which is exact for every u up to 65,534.
inline void BlendPixel(Pixel& px, unsigned a, Pixel color, bool mono) {
  if (mono) {
    if (a >= 128) px = color;
    return;
  }
  if (a == 255) {
    px = color;
    return;
  }
  const unsigned na = 255 - a;
  std::uint32_t rb = (color & 0xFF00FFu) * a + (px & 0xFF00FFu) * na + 0x007F007Fu;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu;
  std::uint32_t g = ((color >> 8) & 0xFFu) * a + ((px >> 8) & 0xFFu) * na + 127u;
  g = (g + (g >> 8) + 1) >> 8;
  px = rb | (g << 8);
}

// Blends `count` coverages onto `out`, leaving the pixels of coverage 0.
template <bool kMono>
void BlendRow(Pixel* out, const unsigned char* coverage, int count, Pixel color) {
  for (int i = 0; i < count; ++i)
    if (const unsigned a = coverage[i]) BlendPixel(out[i], a, color, kMono);
}

void BlendRow(Pixel* out, const unsigned char* coverage, int count, Pixel color, bool mono) {
  if (mono)
    BlendRow<true>(out, coverage, count, color);
  else
    BlendRow<false>(out, coverage, count, color);
}

// An empty intersection keeps right >= left and bottom >= top, so that its
// width and height are 0 and never the difference of far-apart edges.
RECT Intersection(const RECT& a, const RECT& b) {
  const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  return RECT{left, top, std::max(left, std::min(a.right, b.right)),
              std::max(top, std::min(a.bottom, b.bottom))};
}

// True when two glyph images, placed with their top left at (x, y), ink a
// pixel in common.
template <typename Placed>
bool Inked(const Placed& a, const Placed& b) {
  const int left = std::max(a.x, b.x), right = std::min(a.x + a.image->width, b.x + b.image->width);
  const int top = std::max(a.y, b.y), bottom = std::min(a.y + a.image->height, b.y + b.image->height);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (a.image->alpha[static_cast<std::size_t>(y - a.y) * a.image->width + (x - a.x)] &&
          b.image->alpha[static_cast<std::size_t>(y - b.y) * b.image->width + (x - b.x)])
        return true;
  return false;
}

// The glyphs of a line of text go on the canvas straight from their kept
// images, as the mask they would be drawn on holds them: each glyph's own
// image where no other glyph inks the same pixel, and where two do, the
// sum of their coverages up to full. Then the lines are drawn over them
// fully covering, in the text colour. All within the `partCount` rectangles
// `parts` (canvas pixels), whose bounds are `bounds`.
// False, with nothing drawn, when a glyph has no kept image.
bool DrawKeptGlyphs(const DC& d, Canvas& c, const Realized& r, const cairo_glyph_t* glyphs,
                    const BYTE* text, int count, const RECT* parts, int partCount,
                    const RECT& bounds, const RECT* lineRects, int lineCount) {
  if (r.ppem > kKeptGlyphPpem) return false;
  cairo_scaled_font_t* sf = ScaledFont(r, c.mono);
  struct Placed {
    const GlyphImage* image;
    int pen;   // canvas x of the glyph's pen
    int x, y;  // canvas pixels of the image's top left
  };
  constexpr int kMostPlaced = 256;
  Placed placed[kMostPlaced];
  int n = 0;
  bool meet = false;  // two glyphs ink a pixel in common
  RECT inked{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  if (sf) {
    int lastPen = INT32_MIN;
    int reach = 0;  // the farthest right any placed image inks, from its pen
    for (int i = 0; i < count; ++i) {
      const GlyphImage& g = GlyphImageOf(r, c.mono, sf, text[i]);
      if (!g.kept) return false;
      const int pen = static_cast<int>(glyphs[i].x) + c.origin.x;
      if (pen < lastPen) return false;
      lastPen = pen;
      if (!g.width) continue;
      if (n == kMostPlaced) return false;
      const Placed p{&g, pen, pen + g.left, static_cast<int>(glyphs[i].y) + g.top + c.origin.y};
      for (int k = n - 1; !meet && k >= 0 && placed[k].pen + reach > p.x; --k)
        meet = Inked(placed[k], p);
      reach = std::max(reach, g.left + g.width);
      inked = RECT{std::min(inked.left, p.x), std::min(inked.top, p.y),
                   std::max(inked.right, p.x + g.width), std::max(inked.bottom, p.y + g.height)};
      placed[n++] = p;
    }
  }
  // Where glyphs meet, they are summed on a mask of the inked box first.
  const RECT box = meet ? Intersection(inked, bounds) : RECT{0, 0, 0, 0};
  const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  unsigned char* sum = nullptr;
  if (meet && boxWidth > 0 && boxHeight > 0) {
    const std::size_t size = static_cast<std::size_t>(boxWidth) * static_cast<std::size_t>(boxHeight);
    constexpr std::size_t kKeptMaskBytes = 4 << 20;
    if (size > kKeptMaskBytes) return false;
    std::vector<unsigned char>& bytes = MaskBytes();
    if (bytes.size() < size) bytes.resize(size);
    sum = bytes.data();
    std::memset(sum, 0, size);
    for (int k = 0; k < n; ++k) {
      const Placed& p = placed[k];
      const RECT on = Intersection(box, RECT{p.x, p.y, p.x + p.image->width, p.y + p.image->height});
      for (int yy = on.top; yy < on.bottom; ++yy) {
        const unsigned char* from =
            p.image->alpha.data() + static_cast<std::size_t>(yy - p.y) * p.image->width;
        unsigned char* to = sum + static_cast<std::size_t>(yy - box.top) * boxWidth;
        for (int xx = on.left; xx < on.right; ++xx) {
          const unsigned total = to[xx - box.left] + from[xx - p.x];
          to[xx - box.left] = static_cast<unsigned char>(std::min(total, 255u));
        }
      }
    }
  }
  const Pixel color = CanvasColor(c, d.st.text);
  for (const RECT& part : std::span(parts, static_cast<std::size_t>(partCount))) {
    if (sum) {
      const RECT on = Intersection(part, box);
      for (int yy = on.top; yy < on.bottom; ++yy)
        BlendRow(&c.At(on.left, yy),
                 sum + static_cast<std::size_t>(yy - box.top) * boxWidth + (on.left - box.left),
                 on.right - on.left, color, c.mono);
    } else {
      for (int k = 0; k < n; ++k) {
        const Placed& p = placed[k];
        const RECT on =
            Intersection(part, RECT{p.x, p.y, p.x + p.image->width, p.y + p.image->height});
        for (int yy = on.top; yy < on.bottom; ++yy)
          BlendRow(&c.At(on.left, yy),
                   p.image->alpha.data() + static_cast<std::size_t>(yy - p.y) * p.image->width +
                       (on.left - p.x),
                   on.right - on.left, color, c.mono);
      }
    }
    for (int k = 0; k < lineCount; ++k) {
      const RECT on = Intersection(part, lineRects[k]);
      if (on.right <= on.left) continue;
      for (int yy = on.top; yy < on.bottom; ++yy)
        std::fill_n(&c.At(on.left, yy), on.right - on.left, color);
    }
  }
  return true;
}

// Draws `count` bytes with their left edge at device x and baseline at
// device y, with optional advances, clipped to `clip` (device) if given.
void DrawGlyphs(const DC& d, Canvas& c, const Realized& r, int x, int baseline, const BYTE* text,
                int count, const int* dx, const RECT* clip) {
  if (count <= 0) return;
  // Kept from call to call: a line of text costs no allocation.
  static std::vector<cairo_glyph_t> glyphs;
  glyphs.resize(static_cast<std::size_t>(count));
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  int pen = x;
  for (int i = 0; i < count; ++i) {
    glyphs[static_cast<std::size_t>(i)] =
        cairo_glyph_t{r.glyphs[text[i]], static_cast<double>(pen), static_cast<double>(baseline)};
    pen +=
        dx ? DeviceLengthX(d.st, dx[i]) : r.widths[text[i]] + DeviceLengthX(d.st, d.st.charExtra);
    // Only printed text carries its characters along with the glyphs.
    if (c.Raster()) continue;
    std::size_t before = utf8.size();
    AppendUtf8(utf8, Unicode(text[i]));
    clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
  }
  int width = pen - x;
  RECT box{x - r.ppem, baseline - r.tm.tmAscent - 1, pen + r.ppem, baseline + r.tm.tmDescent + 2};
  auto lines = [&](cairo_t* cr) {
    if (r.tm.tmUnderlined)
      cairo_rectangle(cr, x, baseline + r.underlinePos, width, r.lineThickness);
    if (r.tm.tmStruckOut) cairo_rectangle(cr, x, baseline - r.strikePos, width, r.lineThickness);
    cairo_fill(cr);
  };
  auto setFont = [&](cairo_t* cr) {
    if (!r.cairoFace) return false;
    SetFontOn(cr, r, c.mono);
    return true;
  };
  if (!c.Raster()) {
    cairo_t* cr = c.vector;
    cairo_save(cr);
    if (clip) {
      cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left,
                      clip->bottom - clip->top);
      cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, GetRValue(d.st.text) / 255.0, GetGValue(d.st.text) / 255.0,
                         GetBValue(d.st.text) / 255.0);
    if (setFont(cr))
      cairo_show_text_glyphs(cr, utf8.c_str(), static_cast<int>(utf8.size()), glyphs.data(), count,
                             clusters.data(), static_cast<int>(clusters.size()),
                             static_cast<cairo_text_cluster_flags_t>(0));
    lines(cr);
    cairo_restore(cr);
    return;
  }
  if (clip) {
    box.left = std::max(box.left, clip->left);
    box.top = std::max(box.top, clip->top);
    box.right = std::min(box.right, clip->right);
    box.bottom = std::min(box.bottom, clip->bottom);
  }
  RECT canvasBox = box;
  OffsetRect(&canvasBox, c.origin.x, c.origin.y);
  // The parts of the box inside the canvas's clip, and their bounds.
  constexpr std::size_t kFewParts = 8;
  RECT few[kFewParts];
  RectRegion many;
  const RECT* parts = few;
  int partCount = 0;
  if (c.clip.Rects().size() <= kFewParts) {
    for (const RECT& inside : c.clip.Rects()) {
      const RECT part = Intersection(canvasBox, inside);
      if (!RectRegion::Empty(part)) few[partCount++] = part;
    }
  } else {
    many = RectRegion(canvasBox);
    many.Intersect(c.clip);
    parts = many.Rects().data();
    partCount = static_cast<int>(many.Rects().size());
  }
  if (!partCount) return;
  RECT b = parts[0];
  for (int k = 1; k < partCount; ++k)
    b = RECT{std::min(b.left, parts[k].left), std::min(b.top, parts[k].top),
             std::max(b.right, parts[k].right), std::max(b.bottom, parts[k].bottom)};
  {
    // The underline and strike-out bars in canvas pixels.
    RECT bars[2];
    int barCount = 0;
    const int from = std::min(x, pen) + c.origin.x, to = std::max(x, pen) + c.origin.x;
    if (r.tm.tmUnderlined) {
      const int top = baseline + r.underlinePos + c.origin.y;
      bars[barCount++] = RECT{from, top, to, top + r.lineThickness};
    }
    if (r.tm.tmStruckOut) {
      const int top = baseline - r.strikePos + c.origin.y;
      bars[barCount++] = RECT{from, top, to, top + r.lineThickness};
    }
    if (DrawKeptGlyphs(d, c, r, glyphs.data(), text, count, parts, partCount, b, bars, barCount)) {
      c.Touch(b);
      return;
    }
  }
  int w = b.right - b.left, h = b.bottom - b.top;
  // A mask far larger than a line of text (a bitmap-sized one) gets bytes
  // of its own that go with the call.
  constexpr std::size_t kKeptMaskBytes = 4 << 20;
  const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  if (maskStride <= 0) return;
  const std::size_t maskSize = static_cast<std::size_t>(maskStride) * static_cast<std::size_t>(h);
  std::vector<unsigned char> own;
  std::vector<unsigned char>& bytes = maskSize > kKeptMaskBytes ? own : MaskBytes();
  if (bytes.size() < maskSize) bytes.resize(maskSize);
  cairo_surface_t* mask =
      cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, w, h, maskStride);
  cairo_t* cr = cairo_create(mask);
  // Cleared through cairo, which then knows the mask is empty and draws the
  // glyphs the direct way, as on a new surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_translate(cr, c.origin.x - b.left, c.origin.y - b.top);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (cairo_scaled_font_t* sf = ScaledFont(r, c.mono)) {
    cairo_set_scaled_font(cr, sf);
    cairo_show_glyphs(cr, glyphs.data(), count);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  lines(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  Pixel color = CanvasColor(c, d.st.text);
  if (data) {
    for (const RECT& part : std::span(parts, static_cast<std::size_t>(partCount)))
      for (int yy = part.top; yy < part.bottom; ++yy) {
        const unsigned char* row = data + static_cast<std::size_t>(yy - b.top) * stride;
        Pixel* out = &c.At(0, yy);
        int xx = part.left;
        while (xx < part.right) {
          // Most of the mask is empty: step over it eight bytes at a time.
          if (part.right - xx >= 8) {
            std::uint64_t word;
            std::memcpy(&word, row + (xx - b.left), sizeof word);
            if (!word) {
              xx += 8;
              continue;
            }
          }
          unsigned a = row[xx - b.left];
          if (!a) {
            ++xx;
            continue;
          }
          BlendPixel(out[xx], a, color, c.mono);
          ++xx;
        }
      }
    c.Touch(b);
  }
  cairo_surface_destroy(mask);
}

void FillDevice(const DC& d, Canvas& c, const RECT& r, COLORREF color) {
  if (RectRegion::Empty(r)) return;
  if (!c.Raster()) {
    cairo_set_source_rgb(c.vector, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
    cairo_rectangle(c.vector, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(c.vector);
    return;
  }
  (void)d;
  FillCanvasRect(c, r, CanvasColor(c, color));
}

bool TextCall(HDC dc, int x, int y, UINT options, const RECT* rect, const BYTE* text, int count,
              const int* dx, const char* caller) {
  DC* d = FindDC(dc, caller);
  if (!d) return false;
  if (count < 0 || (count > 0 && !text)) return false;
  const Realized* r = RealizeFont(*d);
  if (!r) return false;
  bool updateCp = d->st.align & TA_UPDATECP;
  if (updateCp) {
    x = d->st.pos.x;
    y = d->st.pos.y;
  }
  int logicalWidth = 0;
  for (int i = 0; i < count; ++i)
    logicalWidth += dx ? dx[i] : LogicalLengthX(d->st, r->widths[text[i]]) + d->st.charExtra;
  POINT p = ToDevice(d->st, x, y);
  int width = dx ? DeviceLengthX(d->st, logicalWidth) : TextWidth(*r, d->st, text, count);
  UINT h = d->st.align & 6, v = d->st.align & 24;
  int left = p.x;
  if (h == TA_CENTER)
    left -= width / 2;
  else if (h == TA_RIGHT)
    left -= width;
  int baseline = p.y + r->tm.tmAscent;
  if (v == TA_BASELINE)
    baseline = p.y;
  else if (v == TA_BOTTOM)
    baseline = p.y - r->tm.tmDescent;
  if (updateCp) d->st.pos.x = h == TA_RIGHT ? x - logicalWidth : x + logicalWidth;
  if (d->kind == DcKind::Printer && count > 0) RecordPrinterText(*d, left, baseline, text, count);
  Canvas c;
  if (!OpenCanvas(*d, c)) return true;
  RECT devRect{};
  if (rect) devRect = ToDeviceRect(d->st, *rect);
  if (rect && (options & ETO_OPAQUE)) FillDevice(*d, c, devRect, d->st.bk);
  if (count > 0) {
    RECT cell{left, baseline - r->tm.tmAscent, left + width, baseline + r->tm.tmDescent};
    bool clipped = rect && (options & ETO_CLIPPED);
    if (d->st.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE))) {
      RECT fill = cell;
      if (clipped) {
        fill.left = std::max(fill.left, devRect.left);
        fill.top = std::max(fill.top, devRect.top);
        fill.right = std::min(fill.right, devRect.right);
        fill.bottom = std::min(fill.bottom, devRect.bottom);
      }
      FillDevice(*d, c, fill, d->st.bk);
    }
    DrawGlyphs(*d, c, *r, left, baseline, text, count, dx, clipped ? &devRect : nullptr);
  }
  CloseCanvas(c);
  return true;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

namespace {
const BYTE* Bytes(LPCSTR s) {
  return reinterpret_cast<const BYTE*>(s);
}
}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
  return TextCall(dc, x, y, 0, nullptr, Bytes(text), count, nullptr, "TextOut") ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count,
                const int* dx) {
  if (count > 0x7FFF) return FALSE;
  return TextCall(dc, x, y, options, rect, Bytes(text), static_cast<int>(count), dx, "ExtTextOut")
             ? TRUE
             : FALSE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, LPSIZE size) {
  DC* d = FindDC(dc, "GetTextExtentPoint");
  if (!d || !size || count < 0 || (count > 0 && !text)) return FALSE;
  const Realized* r = RealizeFont(*d);
  if (!r) return FALSE;
  size->cx = LogicalLengthX(d->st, TextWidth(*r, d->st, Bytes(text), count));
  size->cy = LogicalLengthY(d->st, r->tm.tmHeight);
  return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  SIZE s{0, 0};
  if (!GetTextExtentPoint(dc, text, count < 0 ? 0 : count, &s)) return 0;
  return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics) {
  DC* d = FindDC(dc, "GetTextMetrics");
  if (!d || !metrics) return FALSE;
  const Realized* r = RealizeFont(*d);
  if (!r) return FALSE;
  TEXTMETRIC tm = r->tm;
  if (d->st.mapMode != MM_TEXT) {
    for (int* f :
         {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
      *f = LogicalLengthY(d->st, *f);
    for (int* f : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth}) *f = LogicalLengthX(d->st, *f);
  }
  *metrics = tm;
  return TRUE;
}

int GetTextFace(HDC dc, int size, LPSTR face) {
  DC* d = FindDC(dc, "GetTextFace");
  if (!d) return 0;
  const Realized* r = RealizeFont(*d);
  if (!r) return 0;
  if (!face || size <= 0) return static_cast<int>(r->faceName.size());
  int n = std::min(static_cast<int>(r->faceName.size()), size - 1);
  std::memcpy(face, r->faceName.data(), static_cast<std::size_t>(n));
  face[n] = 0;
  return n;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths) {
  DC* d = FindDC(dc, "GetCharWidth");
  if (!d || !widths || first > last || last > 255) return FALSE;
  const Realized* r = RealizeFont(*d);
  if (!r) return FALSE;
  for (UINT c = first; c <= last; ++c)
    widths[c - first] = LogicalLengthX(d->st, r->widths[c] + r->tm.tmOverhang);
  return TRUE;
}

// ---------------------------------------------------------------------------
// DrawText

namespace {
struct TextLine {
  std::string text;    // without prefixes
  int underline = -1;  // index of the character under the prefix mark
};

std::string ExpandTabs(const std::string& s, int tabWidth, HDC dc) {
  std::string out;
  for (char ch : s) {
    if (ch != '\t') {
      out += ch;
      continue;
    }
    int w = LOWORD(GetTextExtent(dc, out.c_str(), static_cast<int>(out.size())));
    int target = (w / tabWidth + 1) * tabWidth;
    do {
      out += ' ';
    } while (LOWORD(GetTextExtent(dc, out.c_str(), static_cast<int>(out.size()))) < target);
  }
  return out;
}

TextLine StripPrefix(const std::string& s, bool prefixes) {
  TextLine line;
  if (!prefixes) {
    line.text = s;
    return line;
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') line.underline = static_cast<int>(line.text.size());
    }
    line.text += s[i];
  }
  return line;
}
}  // namespace

int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DC* d = FindDC(dc, "DrawText");
  if (!d || !text || !rect) return 0;
  std::string all =
      count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  int lineHeight = tm.tmHeight + (format & DT_EXTERNALLEADING ? tm.tmExternalLeading : 0);
  int tabWidth = 8 * std::max(1, tm.tmAveCharWidth);
  if (format & DT_TABSTOP)
    tabWidth = static_cast<int>((format >> 8) & 0xFF) * std::max(1, tm.tmAveCharWidth);
  int maxWidth = rect->right - rect->left;
  auto width = [&](const std::string& s) {
    return static_cast<int>(LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size()))));
  };
  std::vector<std::string> raw;
  if (format & DT_SINGLELINE) {
    raw.push_back(all);
  } else {
    std::string cur;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == '\r' || all[i] == '\n') {
        raw.push_back(cur);
        cur.clear();
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      } else {
        cur += all[i];
      }
    }
    raw.push_back(cur);
  }
  std::vector<TextLine> lines;
  for (std::string s : raw) {
    if (format & DT_EXPANDTABS) s = ExpandTabs(s, tabWidth, dc);
    TextLine whole = StripPrefix(s, !(format & DT_NOPREFIX));
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || width(whole.text) <= maxWidth) {
      lines.push_back(whole);
      continue;
    }
    // Word wrap: break after the last blank that still fits; a word longer
    // than the line is cut where it no longer fits.
    std::string rest = whole.text;
    int underline = whole.underline;
    while (!rest.empty()) {
      std::size_t fit = 0, lastBlank = std::string::npos;
      while (fit < rest.size() && width(rest.substr(0, fit + 1)) <= maxWidth) {
        if (rest[fit] == ' ') lastBlank = fit;
        ++fit;
      }
      std::size_t cut =
          fit >= rest.size()
              ? rest.size()
              : (lastBlank != std::string::npos ? lastBlank : std::max<std::size_t>(fit, 1));
      TextLine l;
      l.text = rest.substr(0, cut);
      if (underline >= 0 && static_cast<std::size_t>(underline) < cut) l.underline = underline;
      underline -= static_cast<int>(cut);
      while (cut < rest.size() && rest[cut] == ' ') {
        ++cut;
        --underline;
      }
      rest.erase(0, cut);
      lines.push_back(l);
    }
  }
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int w = 0;
    for (const TextLine& l : lines) w = std::max(w, width(l.text));
    rect->right = rect->left + w;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  int saved = SaveDC(dc);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  if (!(format & DT_NOCLIP))
    IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  for (const TextLine& l : lines) {
    int w = width(l.text);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (maxWidth - w) / 2;
    if (format & DT_RIGHT) x = rect->right - w;
    TextOut(dc, x, y, l.text.c_str(), static_cast<int>(l.text.size()));
    if (l.underline >= 0 && static_cast<std::size_t>(l.underline) < l.text.size()) {
      int ux = x + width(l.text.substr(0, static_cast<std::size_t>(l.underline)));
      int uw = width(l.text.substr(static_cast<std::size_t>(l.underline), 1));
      HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveTo(dc, ux, y + tm.tmAscent + 1);
      LineTo(dc, ux + uw, y + tm.tmAscent + 1);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    y += lineHeight;
  }
  RestoreDC(dc, saved);
  return total;
}

// ---------------------------------------------------------------------------
// Enumeration

namespace {
std::vector<std::string> InstalledFamilies() {
  std::vector<std::string> out;
  if (!FcInit()) return out;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  std::set<std::string> names;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* fam = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch)
        names.insert(reinterpret_cast<const char*>(fam));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  out.assign(names.begin(), names.end());
  return out;
}

// Every face EnumFonts offers: the Windows names first, then the installed
// families in alphabetical order, each once whatever its case.
std::vector<std::string> EnumerableFaces() {
  std::vector<std::string> faces;
  std::set<std::string> seen;
  auto add = [&](const std::string& f) {
    if (f.size() >= static_cast<std::size_t>(LF_FACESIZE)) return;
    if (seen.insert(Lower(f)).second) faces.push_back(f);
  };
  for (const char* f : kWindowsFaces) add(f);
  for (const std::string& f : InstalledFamilies()) add(f);
  return faces;
}

int EnumOne(HDC dc, const std::string& face, FONTENUMPROC proc, LPARAM data) {
  LOGFONT lf{};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = Lower(face) == "symbol" ? SYMBOL_CHARSET : ANSI_CHARSET;
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(font);
  lf.lfHeight = tm.tmHeight;
  lf.lfPitchAndFamily =
      static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) |
                        ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
  return proc(&lf, &tm, TRUETYPE_FONTTYPE, data);
}
}  // namespace

int EnumFonts(HDC dc, LPCSTR face, FONTENUMPROC proc, LPARAM data) {
  if (!FindDC(dc, "EnumFonts") || !proc) return 0;
  std::vector<std::string> faces = EnumerableFaces();
  if (face && *face) {
    std::string want = Lower(face);
    for (const std::string& f : faces)
      if (Lower(f) == want) return EnumOne(dc, f, proc, data);
    if (AliasFor(face)) return EnumOne(dc, face, proc, data);
    return 1;
  }
  int result = 1;
  for (const std::string& f : faces) {
    result = EnumOne(dc, f, proc, data);
    if (!result) break;
  }
  return result;
}

int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return EnumFonts(dc, family, proc, data);
}

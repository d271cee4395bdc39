// Windows 3.x metafiles: the handle that owns a metafile's bytes in a
// global block (SetMetaFileBits, GetMetaFileBits, DeleteMetaFile) and the
// player that replays its records on a DC (PlayMetaFile and the OLE
// presentations' PlayMetaFileBytes).
//
// Layout of the bytes (little-endian, sizes in 16-bit words):
//
//   optional placeable header, 22 bytes, first DWORD 0x9AC6CDD7 (skipped)
//   header, 18 bytes:
//     0  WORD   type (1 memory, 2 disk)
//     2  WORD   header size in words (9)
//     4  WORD   version (0x0100 or 0x0300)
//     6  DWORD  total size in words
//     10 WORD   object table size
//     12 DWORD  largest record in words
//     16 WORD   unused
//   records, each:
//     0  DWORD  record size in words, the 3 words of this head included
//     4  WORD   function number
//     6  WORD[] parameters, mostly the call's arguments in reverse order
//   the record with function 0 ends the metafile.
//
// Every record size is checked against what is left before it is read, and
// every parameter is read through a reader that stops at the record's end.
// A damaged metafile stops playback with false; what was drawn stays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "byte_reader.h"
#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {
namespace {

struct Metafile {
  HGLOBAL bits;
};
HandleTable<Metafile>& Metafiles() {
  static HandleTable<Metafile> table;
  return table;
}

constexpr DWORD kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kRecordHeadSize = 6;
// A metafile that asks for more object slots than this would eat into the
// handles the rest of the program needs; none of the presentations we
// meet uses more than a few dozen.
constexpr std::size_t kMaxObjects = 4096;
// Playback of one metafile stops after this many records, so that a
// hostile one cannot keep the program drawing for minutes; the charts and
// pictures of real presentations stay far below it.
constexpr std::size_t kMaxRecords = 1u << 18;
constexpr int kMaxDibSide = 32767;

// Function numbers of the records the player knows.
enum Function : WORD {
  kEof = 0x0000,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetStretchBltMode = 0x0107,
  kSetTextCharExtra = 0x0108,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kScaleWindowExt = 0x0410,
  kOffsetViewportOrg = 0x0211,
  kScaleViewportExt = 0x0412,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kArc = 0x0817,
  kEllipse = 0x0418,
  kFloodFill = 0x0419,
  kPie = 0x081A,
  kRectangle = 0x041B,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kSaveDC = 0x001E,
  kSetPixel = 0x041F,
  kOffsetClipRgn = 0x0220,
  kTextOut = 0x0521,
  kBitBlt = 0x0922,
  kStretchBlt = 0x0B23,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kRestoreDC = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kChord = 0x0830,
  kExtTextOut = 0x0A32,
  kSetDIBitsToDevice = 0x0D33,
  kSelectPalette = 0x0234,
  kRealizePalette = 0x0035,
  kPolyPolygon = 0x0538,
  kDibBitBlt = 0x0940,
  kDibStretchBlt = 0x0B41,
  kDibCreatePatternBrush = 0x0142,
  kStretchDib = 0x0F43,
  kExtFloodFill = 0x0548,
  kDeleteObject = 0x01F0,
  kCreatePalette = 0x00F7,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
};

// Records whose function's low byte is one of these create an object
// that takes a slot of the table, whether the player can make it or not.
bool CreatesObject(WORD function) {
  BYTE low = static_cast<BYTE>(function);
  return low >= 0xF7 || function == kDibCreatePatternBrush;
}

// A packed DIB from a record, checked and copied to aligned storage: the
// header and colours, then the bits of `scans` rows.
struct Dib {
  std::vector<DWORD> storage;
  std::size_t infoBytes = 0;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(storage.data()); }
  const void* Bits() const { return reinterpret_cast<const BYTE*>(storage.data()) + infoBytes; }
  int width = 0;
  int height = 0;
};

enum class DibResult { Ok, Unsupported };

// Splits the DIB that fills `bytes`. `scans` (or, when negative, the DIB's
// height) rows must be present. An unknown compression or depth is not
// damage, only a picture the player cannot draw.
DibResult ReadDib(std::span<const BYTE> bytes, UINT usage, int scans, Dib& out) {
  ByteReader r(bytes);
  DWORD headerSize = r.U32();
  long long width = 0, height = 0;
  WORD planes = 0, bitCount = 0;
  DWORD compression = BI_RGB, clrUsed = 0;
  bool core = headerSize == 12;
  if (core) {
    width = r.U16();
    height = r.U16();
    planes = r.U16();
    bitCount = r.U16();
  } else {
    if (headerSize < 40 || headerSize > 1024) return DibResult::Unsupported;
    width = static_cast<LONG>(r.U32());
    height = static_cast<LONG>(r.U32());
    planes = r.U16();
    bitCount = r.U16();
    compression = r.U32();
    r.U32();  // image size
    r.U32();  // horizontal resolution
    r.U32();  // vertical resolution
    clrUsed = r.U32();
  }
  if (r.Failed() || planes != 1 || compression != BI_RGB) return DibResult::Unsupported;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return DibResult::Unsupported;
  if (height < 0) height = -height;
  if (width < 1 || height < 1 || width > kMaxDibSide || height > kMaxDibSide)
    return DibResult::Unsupported;
  std::size_t colors = bitCount <= 8 ? (std::size_t{1} << bitCount) : 0;
  if (clrUsed) colors = bitCount <= 8 ? std::min<std::size_t>(clrUsed, colors) : clrUsed;
  std::size_t entry = usage == DIB_PAL_COLORS ? 2 : (core ? 3 : 4);
  std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  std::size_t rows = scans < 0 ? static_cast<std::size_t>(height) : static_cast<std::size_t>(scans);
  if (colors > bytes.size() / entry) return DibResult::Unsupported;
  std::size_t infoBytes = headerSize + colors * entry;
  if (infoBytes > bytes.size() || rows > (bytes.size() - infoBytes) / stride)
    return DibResult::Unsupported;
  std::size_t total = infoBytes + rows * stride;
  out.storage.assign((total + 3) / 4, 0);
  std::memcpy(out.storage.data(), bytes.data(), total);
  out.infoBytes = infoBytes;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return DibResult::Ok;
}

// A device-dependent bitmap from a record: its 14-byte header (type,
// width, height, bytes per row, planes, bits per pixel, a pointer of the
// recording program) and its rows. False when the header is cut; `out`
// stays null when the bitmap is not one the layer can make.
bool ReadBitmap16(ByteReader& r, HBITMAP& out) {
  r.U16();  // bitmap type
  int width = r.I16();
  int height = r.I16();
  int widthBytes = r.I16();
  int planes = r.U8();
  int bitsPixel = r.U8();
  r.U32();
  if (r.Failed()) return false;
  bool shape = width > 0 && height > 0 && width <= kMaxDibSide && height <= kMaxDibSide &&
               (planes == 1 || planes == 4) &&
               (bitsPixel == 1 || bitsPixel == 4 || bitsPixel == 8 || bitsPixel == 24) &&
               (planes == 1 || bitsPixel == 1) && widthBytes == (width * bitsPixel + 15) / 16 * 2;
  if (!shape) return true;
  std::size_t needed = static_cast<std::size_t>(widthBytes) * height * planes;
  if (needed > r.Remaining()) return true;
  out = ::CreateBitmap(width, height, static_cast<UINT>(planes), static_cast<UINT>(bitsPixel),
                       r.Bytes(needed).data());
  return true;
}

// One slot of the metafile's object table: free, or taken by an object
// (a null handle when the player could not make it).
struct Slot {
  bool taken = false;
  HGDIOBJ object;
};

class Player {
 public:
  Player(HDC dc, std::size_t slots, int baseLevel)
      : dc_(dc), slots_(slots), level_(baseLevel), base_(baseLevel) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Deletes what the records made and left; the caller has restored the
  // DC's own objects already.
  void DeleteObjects() {
    for (Slot& s : slots_) {
      if (s.object) DeleteObject(s.object);
      s = Slot{};
    }
  }

  // False when the record is damaged (its parameters end too early).
  bool Play(WORD function, ByteReader& r);

 private:
  void Take(HGDIOBJ object);
  HGDIOBJ At(int index) const;
  void Select(int index);
  void Free(int index);
  bool CreatePen(ByteReader& r);
  bool CreateBrush(ByteReader& r);
  bool CreateFont(ByteReader& r);
  bool CreatePalette(ByteReader& r);
  bool CreateDibBrush(ByteReader& r);
  bool Restore(int which);
  bool Text(ByteReader& r);
  bool ExtText(ByteReader& r);
  bool Points(ByteReader& r, std::vector<POINT>& out, std::size_t count);
  bool PolyPolygonRecord(ByteReader& r);
  bool ArcRecord(ByteReader& r, WORD function);
  bool Scale(ByteReader& r, bool window);
  bool Blt(ByteReader& r, WORD function);
  bool StretchDibRecord(ByteReader& r);
  bool DibToDevice(ByteReader& r);

  HDC dc_;
  std::vector<Slot> slots_;
  int level_;  // the DC's SaveDC depth now
  int base_;   // the depth the player must never restore below
  bool tableFullLogged_ = false;
};

void Player::Take(HGDIOBJ object) {
  for (Slot& s : slots_) {
    if (s.taken) continue;
    s.taken = true;
    s.object = object;
    return;
  }
  // A full table: the object has nowhere to live and would never be freed.
  if (object) DeleteObject(object);
  if (!tableFullLogged_) LayerLog("PlayMetaFile: the object table is full");
  tableFullLogged_ = true;
}

HGDIOBJ Player::At(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return HGDIOBJ();
  return slots_[static_cast<std::size_t>(index)].object;
}

void Player::Select(int index) {
  HGDIOBJ object = At(index);
  if (!object) return;
  if (FindObjectOf(object, Kind::Palette))
    SelectPalette(dc_, HPALETTE(object), FALSE);
  else
    SelectObject(dc_, object);
}

void Player::Free(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return;
  Slot& s = slots_[static_cast<std::size_t>(index)];
  if (s.object) DeleteObject(s.object);
  s = Slot{};
}

bool Player::CreatePen(ByteReader& r) {
  LOGPEN pen{};
  pen.lopnStyle = r.U16() & 0x000F;
  pen.lopnWidth.x = r.I16();
  pen.lopnWidth.y = r.I16();
  pen.lopnColor = r.U32();
  if (r.Failed()) return false;
  if (pen.lopnStyle > static_cast<UINT>(PS_INSIDEFRAME)) pen.lopnStyle = PS_SOLID;
  if (pen.lopnWidth.x < 0) pen.lopnWidth.x = 0;
  Take(CreatePenIndirect(&pen));
  return true;
}

bool Player::CreateBrush(ByteReader& r) {
  LOGBRUSH brush{};
  brush.lbStyle = r.U16();
  brush.lbColor = r.U32();
  brush.lbHatch = r.I16();
  if (r.Failed()) return false;
  // Pattern brushes come as their own records; in this one the hatch
  // field would be a handle of the recording program, which means nothing
  // here.
  bool known = brush.lbStyle == BS_SOLID || brush.lbStyle == BS_NULL ||
               (brush.lbStyle == BS_HATCHED && brush.lbHatch >= HS_HORIZONTAL &&
                brush.lbHatch <= HS_DIAGCROSS);
  Take(known ? HGDIOBJ(CreateBrushIndirect(&brush)) : HGDIOBJ());
  return true;
}

bool Player::CreateFont(ByteReader& r) {
  LOGFONT font{};
  font.lfHeight = r.I16();
  font.lfWidth = r.I16();
  font.lfEscapement = r.I16();
  font.lfOrientation = r.I16();
  font.lfWeight = r.I16();
  font.lfItalic = r.U8();
  font.lfUnderline = r.U8();
  font.lfStrikeOut = r.U8();
  font.lfCharSet = r.U8();
  font.lfOutPrecision = r.U8();
  font.lfClipPrecision = r.U8();
  font.lfQuality = r.U8();
  font.lfPitchAndFamily = r.U8();
  if (r.Failed()) return false;
  // The face name runs to its NUL or to the record's end.
  std::span<const BYTE> face = r.Rest();
  std::size_t n = 0;
  while (n < face.size() && n < LF_FACESIZE - 1 && face[n]) ++n;
  std::memcpy(font.lfFaceName, face.data(), n);
  font.lfFaceName[n] = '\0';
  Take(CreateFontIndirect(&font));
  return true;
}

bool Player::CreatePalette(ByteReader& r) {
  WORD version = r.U16();
  WORD count = r.U16();
  if (r.Failed() || count > r.Remaining() / 4) return false;
  std::vector<DWORD> storage(1 + std::max<std::size_t>(count, 1));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = version ? version : 0x0300;
  palette->palNumEntries = count;
  for (WORD i = 0; i < count; ++i) {
    PALETTEENTRY& e = palette->palPalEntry[i];
    e.peRed = r.U8();
    e.peGreen = r.U8();
    e.peBlue = r.U8();
    e.peFlags = r.U8();
  }
  Take(count ? HGDIOBJ(::CreatePalette(palette)) : HGDIOBJ());
  return true;
}

// A brush from a packed DIB (or, with BS_PATTERN, from a device bitmap
// header and its bits).
bool Player::CreateDibBrush(ByteReader& r) {
  WORD style = r.U16();
  WORD usage = r.U16();
  if (r.Failed()) return false;
  HBITMAP bitmap;
  if (style == BS_PATTERN) {
    if (!ReadBitmap16(r, bitmap)) return false;
  } else {
    Dib dib;
    UINT dibUsage = usage == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    if (ReadDib(r.Rest(), dibUsage, -1, dib) == DibResult::Ok)
      bitmap =
          CreateDIBitmap(dc_, &dib.Info()->bmiHeader, CBM_INIT, dib.Bits(), dib.Info(), dibUsage);
  }
  HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : HBRUSH();
  if (bitmap) DeleteObject(bitmap);
  Take(brush);
  return true;
}

// `which` is the record's argument: negative counts back from the latest
// save, positive counts the metafile's own saves from its start. The DC's
// states from before playback are out of reach either way.
bool Player::Restore(int which) {
  int target = which < 0 ? level_ + 1 + which : base_ + which;
  if (target <= base_ || target > level_) return true;
  if (RestoreDC(dc_, target)) level_ = target - 1;
  return true;
}

bool Player::Text(ByteReader& r) {
  int count = r.I16();
  if (r.Failed() || count < 0) return false;
  std::span<const BYTE> text = r.Bytes(static_cast<std::size_t>(count));
  if (count % 2) r.U8();
  int y = r.I16();
  int x = r.I16();
  if (r.Failed()) return false;
  if (count > 0) TextOut(dc_, x, y, reinterpret_cast<LPCSTR>(text.data()), count);
  return true;
}

bool Player::ExtText(ByteReader& r) {
  int y = r.I16();
  int x = r.I16();
  int count = r.I16();
  UINT options = r.U16();
  if (r.Failed() || count < 0) return false;
  RECT rect{};
  bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
  if (hasRect) {
    rect.left = r.I16();
    rect.top = r.I16();
    rect.right = r.I16();
    rect.bottom = r.I16();
  }
  std::span<const BYTE> text = r.Bytes(static_cast<std::size_t>(count));
  if (r.Failed()) return false;
  if (count % 2 && r.Remaining() > 0) r.U8();
  // The advances are there when the record has room for them.
  std::vector<int> dx;
  if (count > 0 && r.Remaining() >= static_cast<std::size_t>(count) * 2) {
    dx.resize(static_cast<std::size_t>(count));
    for (int& d : dx) d = r.I16();
  }
  ExtTextOut(dc_, x, y, options, hasRect ? &rect : nullptr,
             count > 0 ? reinterpret_cast<LPCSTR>(text.data()) : "", static_cast<UINT>(count),
             dx.empty() ? nullptr : dx.data());
  return true;
}

bool Player::Points(ByteReader& r, std::vector<POINT>& out, std::size_t count) {
  if (count > r.Remaining() / 4) return false;
  std::size_t first = out.size();
  out.resize(first + count);
  for (std::size_t i = 0; i < count; ++i) {
    out[first + i].x = r.I16();
    out[first + i].y = r.I16();
  }
  return !r.Failed();
}

// The polygons are filled as one outline that returns to the first point
// after each of them: the connecting edges are run twice, in opposite
// directions, so they add nothing to either fill rule, and holes come
// out as in Windows. The outlines are drawn afterwards, each closed.
bool Player::PolyPolygonRecord(ByteReader& r) {
  std::size_t polygons = r.U16();
  if (r.Failed() || polygons > r.Remaining() / 2) return false;
  std::vector<std::size_t> counts(polygons);
  std::size_t total = 0;
  for (std::size_t& c : counts) {
    c = r.U16();
    total += c;
  }
  std::vector<POINT> points;
  if (r.Failed() || !Points(r, points, total)) return false;
  std::vector<POINT> joined;
  std::size_t at = 0;
  for (std::size_t c : counts) {
    if (c >= 2) {
      joined.insert(joined.end(), points.begin() + static_cast<std::ptrdiff_t>(at),
                    points.begin() + static_cast<std::ptrdiff_t>(at + c));
      joined.push_back(points[at]);
      if (joined.size() > c + 1) joined.push_back(joined.front());
    }
    at += c;
  }
  if (joined.size() < 3) return true;
  DC* d = FindDC(dc_, "PlayMetaFile");
  if (!d) return true;
  HPEN pen = d->st.pen;
  d->st.pen = HPEN(GetStockObject(NULL_PEN));
  Polygon(dc_, joined.data(), static_cast<int>(joined.size()));
  d->st.pen = pen;
  at = 0;
  for (std::size_t c : counts) {
    if (c >= 2) {
      std::vector<POINT> ring(points.begin() + static_cast<std::ptrdiff_t>(at),
                              points.begin() + static_cast<std::ptrdiff_t>(at + c));
      ring.push_back(points[at]);
      Polyline(dc_, ring.data(), static_cast<int>(ring.size()));
    }
    at += c;
  }
  return true;
}

// Arcs, pies and chords as polylines and polygons along the ellipse,
// counterclockwise on the screen from the start radial to the end radial.
bool Player::ArcRecord(ByteReader& r, WORD function) {
  int yEnd = r.I16(), xEnd = r.I16(), yStart = r.I16(), xStart = r.I16();
  int bottom = r.I16(), right = r.I16(), top = r.I16(), left = r.I16();
  if (r.Failed()) return false;
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  double rx = std::abs(right - left) / 2.0, ry = std::abs(bottom - top) / 2.0;
  if (rx <= 0 || ry <= 0) return true;
  double a0 = std::atan2(-(yStart - cy) / ry, (xStart - cx) / rx);
  double a1 = std::atan2(-(yEnd - cy) / ry, (xEnd - cx) / rx);
  if (a1 <= a0) a1 += 2 * M_PI;
  constexpr int kStepsPerTurn = 96;
  int steps = std::max(2, static_cast<int>(std::ceil((a1 - a0) / (2 * M_PI) * kStepsPerTurn)));
  std::vector<POINT> points;
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + (a1 - a0) * i / steps;
    points.push_back(POINT{static_cast<int>(std::lround(cx + rx * std::cos(a))),
                           static_cast<int>(std::lround(cy - ry * std::sin(a)))});
  }
  if (function == kArc) {
    Polyline(dc_, points.data(), static_cast<int>(points.size()));
    return true;
  }
  if (function == kPie)
    points.push_back(POINT{static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy))});
  Polygon(dc_, points.data(), static_cast<int>(points.size()));
  return true;
}

bool Player::Scale(ByteReader& r, bool window) {
  int yDenom = r.I16(), yNum = r.I16(), xDenom = r.I16(), xNum = r.I16();
  if (r.Failed()) return false;
  DC* d = FindDC(dc_, "PlayMetaFile");
  if (!d || xDenom == 0 || yDenom == 0) return true;
  SIZE ext = window ? d->st.windowExt : d->st.viewportExt;
  int x = MulDiv(ext.cx, xNum, xDenom), y = MulDiv(ext.cy, yNum, yDenom);
  if (window)
    SetWindowExt(dc_, x, y);
  else
    SetViewportExt(dc_, x, y);
  return true;
}

// BitBlt and StretchBlt with a device bitmap as the source, their DIB
// forms, or none of them (the record is then one word longer and paints
// with the brush alone).
bool Player::Blt(ByteReader& r, WORD function) {
  bool stretch = function == kDibStretchBlt || function == kStretchBlt;
  bool dib = function == kDibStretchBlt || function == kDibBitBlt;
  std::size_t withoutSource = stretch ? 22 : 18;
  bool noSource = r.Remaining() == withoutSource;
  DWORD rop = r.U32();
  int srcHeight = 0, srcWidth = 0;
  if (stretch) {
    srcHeight = r.I16();
    srcWidth = r.I16();
  }
  int srcY = r.I16(), srcX = r.I16();
  if (noSource) r.U16();
  int height = r.I16(), width = r.I16(), y = r.I16(), x = r.I16();
  if (r.Failed()) return false;
  if (!stretch) {
    srcWidth = width;
    srcHeight = height;
  }
  if (noSource) {
    PatBlt(dc_, x, y, width, height, rop);
    return true;
  }
  if (dib) {
    Dib source;
    if (ReadDib(r.Rest(), DIB_RGB_COLORS, -1, source) != DibResult::Ok) return true;
    StretchDIBits(dc_, x, y, width, height, srcX, srcY, srcWidth, srcHeight, source.Bits(),
                  source.Info(), DIB_RGB_COLORS, rop);
    return true;
  }
  HBITMAP bitmap;
  if (!ReadBitmap16(r, bitmap)) return false;
  if (!bitmap) return true;
  HDC memory = CreateCompatibleDC(dc_);
  HGDIOBJ old = memory ? SelectObject(memory, bitmap) : HGDIOBJ();
  if (old) {
    StretchBlt(dc_, x, y, width, height, memory, srcX, srcY, srcWidth, srcHeight, rop);
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  // The 1x1 bitmap a new memory DC starts with is an object of its own that
  // DeleteDC leaves in the table; playback must leave nothing behind.
  if (old) DeleteObject(old);
  DeleteObject(bitmap);
  return true;
}

bool Player::StretchDibRecord(ByteReader& r) {
  DWORD rop = r.U32();
  UINT usage = r.U16() == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  int srcHeight = r.I16(), srcWidth = r.I16(), srcY = r.I16(), srcX = r.I16();
  int height = r.I16(), width = r.I16(), y = r.I16(), x = r.I16();
  if (r.Failed()) return false;
  Dib dib;
  if (ReadDib(r.Rest(), usage, -1, dib) != DibResult::Ok) return true;
  StretchDIBits(dc_, x, y, width, height, srcX, srcY, srcWidth, srcHeight, dib.Bits(), dib.Info(),
                usage, rop);
  return true;
}

bool Player::DibToDevice(ByteReader& r) {
  UINT usage = r.U16() == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  int lines = r.U16(), start = r.U16();
  int srcY = r.I16(), srcX = r.I16();
  int height = r.I16(), width = r.I16(), y = r.I16(), x = r.I16();
  if (r.Failed()) return false;
  Dib dib;
  std::span<const BYTE> rest = r.Rest();
  if (ReadDib(rest, usage, 0, dib) != DibResult::Ok || start >= dib.height) return true;
  int scans = std::min(lines, dib.height - start);
  if (scans <= 0 || ReadDib(rest, usage, scans, dib) != DibResult::Ok) return true;
  SetDIBitsToDevice(dc_, x, y, width, height, srcX, srcY, static_cast<UINT>(start),
                    static_cast<UINT>(scans), dib.Bits(), dib.Info(), usage);
  return true;
}

bool Player::Play(WORD function, ByteReader& r) {
  switch (function) {
    case kSetBkColor:
      SetBkColor(dc_, r.U32());
      break;
    case kSetBkMode:
      SetBkMode(dc_, r.I16());
      break;
    case kSetMapMode:
      SetMapMode(dc_, r.I16());
      break;
    case kSetRop2:
      SetROP2(dc_, r.I16());
      break;
    case kSetPolyFillMode:
      SetPolyFillMode(dc_, r.I16());
      break;
    case kSetStretchBltMode:
      SetStretchBltMode(dc_, r.I16());
      break;
    case kSetTextCharExtra:
      SetTextCharacterExtra(dc_, r.I16());
      break;
    case kSetTextColor:
      SetTextColor(dc_, r.U32());
      break;
    case kSetTextAlign:
      SetTextAlign(dc_, r.U16());
      break;
    case kSetWindowOrg:
    case kSetWindowExt:
    case kSetViewportOrg:
    case kSetViewportExt:
    case kOffsetWindowOrg:
    case kOffsetViewportOrg:
    case kLineTo:
    case kMoveTo:
    case kOffsetClipRgn: {
      int y = r.I16(), x = r.I16();
      if (r.Failed()) return false;
      switch (function) {
        case kSetWindowOrg:
          SetWindowOrg(dc_, x, y);
          break;
        case kSetWindowExt:
          SetWindowExt(dc_, x, y);
          break;
        case kSetViewportOrg:
          SetViewportOrg(dc_, x, y);
          break;
        case kSetViewportExt:
          SetViewportExt(dc_, x, y);
          break;
        case kOffsetWindowOrg:
          OffsetWindowOrg(dc_, x, y);
          break;
        case kOffsetViewportOrg:
          OffsetViewportOrg(dc_, x, y);
          break;
        case kLineTo:
          LineTo(dc_, x, y);
          break;
        case kMoveTo:
          MoveTo(dc_, x, y);
          break;
        default:
          OffsetClipRgn(dc_, x, y);
          break;
      }
      break;
    }
    case kScaleWindowExt:
    case kScaleViewportExt:
      return Scale(r, function == kScaleWindowExt);
    case kExcludeClipRect:
    case kIntersectClipRect:
    case kEllipse:
    case kRectangle: {
      int bottom = r.I16(), right = r.I16(), top = r.I16(), left = r.I16();
      if (r.Failed()) return false;
      if (function == kExcludeClipRect)
        ExcludeClipRect(dc_, left, top, right, bottom);
      else if (function == kIntersectClipRect)
        IntersectClipRect(dc_, left, top, right, bottom);
      else if (function == kEllipse)
        Ellipse(dc_, left, top, right, bottom);
      else
        Rectangle(dc_, left, top, right, bottom);
      break;
    }
    case kRoundRect: {
      int height = r.I16(), width = r.I16();
      int bottom = r.I16(), right = r.I16(), top = r.I16(), left = r.I16();
      if (r.Failed()) return false;
      RoundRect(dc_, left, top, right, bottom, width, height);
      break;
    }
    case kArc:
    case kPie:
    case kChord:
      return ArcRecord(r, function);
    case kPatBlt: {
      DWORD rop = r.U32();
      int height = r.I16(), width = r.I16(), y = r.I16(), x = r.I16();
      if (r.Failed()) return false;
      PatBlt(dc_, x, y, width, height, rop);
      break;
    }
    case kSetPixel:
    case kFloodFill: {
      COLORREF color = r.U32();
      int y = r.I16(), x = r.I16();
      if (r.Failed()) return false;
      if (function == kSetPixel)
        SetPixel(dc_, x, y, color);
      else
        FloodFill(dc_, x, y, color);
      break;
    }
    case kExtFloodFill: {
      UINT type = r.U16();
      COLORREF color = r.U32();
      int y = r.I16(), x = r.I16();
      if (r.Failed()) return false;
      ExtFloodFill(dc_, x, y, color, type);
      break;
    }
    case kSaveDC:
      if (SaveDC(dc_)) ++level_;
      break;
    case kRestoreDC: {
      int which = r.I16();
      if (r.Failed()) return false;
      return Restore(which);
    }
    case kTextOut:
      return Text(r);
    case kExtTextOut:
      return ExtText(r);
    case kPolygon:
    case kPolyline: {
      std::size_t count = r.U16();
      std::vector<POINT> points;
      if (r.Failed() || !Points(r, points, count)) return false;
      if (count >= 2) {
        if (function == kPolygon)
          Polygon(dc_, points.data(), static_cast<int>(count));
        else
          Polyline(dc_, points.data(), static_cast<int>(count));
      }
      break;
    }
    case kPolyPolygon:
      return PolyPolygonRecord(r);
    case kSelectObject:
    case kSelectPalette:
    case kDeleteObject: {
      int index = r.U16();
      if (r.Failed()) return false;
      if (function == kDeleteObject)
        Free(index);
      else
        Select(index);
      break;
    }
    case kRealizePalette:
      RealizePalette(dc_);
      break;
    case kCreatePenIndirect:
      return CreatePen(r);
    case kCreateBrushIndirect:
      return CreateBrush(r);
    case kCreateFontIndirect:
      return CreateFont(r);
    case kCreatePalette:
      return CreatePalette(r);
    case kDibCreatePatternBrush:
      return CreateDibBrush(r);
    case kBitBlt:
    case kStretchBlt:
    case kDibBitBlt:
    case kDibStretchBlt:
      return Blt(r, function);
    case kStretchDib:
      return StretchDibRecord(r);
    case kSetDIBitsToDevice:
      return DibToDevice(r);
    default:
      // Objects the player cannot make still take their slot, so that the
      // indexes of the records after them stay right.
      if (CreatesObject(function)) Take(HGDIOBJ());
      break;
  }
  return !r.Failed();
}

// The records after the header; false at the first damaged record or when
// the bytes end before the record that ends the metafile.
bool PlayRecords(Player& player, ByteReader& records) {
  for (std::size_t played = 0; played < kMaxRecords; ++played) {
    DWORD sizeWords = records.U32();
    WORD function = records.U16();
    if (records.Failed()) {
      LayerLog("PlayMetaFile: the metafile ends without its last record");
      return false;
    }
    if (sizeWords < kRecordHeadSize / 2 || sizeWords - kRecordHeadSize / 2 > records.Remaining() / 2) {
      LayerLog("PlayMetaFile: record %zu has a size of %u words", played, sizeWords);
      return false;
    }
    if (function == kEof) return true;
    ByteReader params(records.Bytes((sizeWords - kRecordHeadSize / 2) * 2));
    if (!player.Play(function, params)) {
      LayerLog("PlayMetaFile: record %zu (function 0x%04X) is too short", played, function);
      return false;
    }
  }
  LayerLog("PlayMetaFile: more than %zu records", kMaxRecords);
  return false;
}

}  // namespace

bool PlayMetaFileBytes(HDC dc, const BYTE* bytes, std::size_t size) {
  if (!FindDC(dc, "PlayMetaFile")) return false;
  if (!bytes) return false;
  std::span<const BYTE> all(bytes, size);
  {
    ByteReader key(all);
    if (key.U32() == kPlaceableKey && !key.Failed() && all.size() >= kPlaceableSize)
      all = all.subspan(kPlaceableSize);
  }
  ByteReader header(all.first(std::min(all.size(), kHeaderSize)));
  WORD type = header.U16();
  WORD headerWords = header.U16();
  WORD version = header.U16();
  header.U32();  // total size: the records and their last one are checked instead
  std::size_t objects = header.U16();
  if (header.Failed() || all.size() < kHeaderSize || (type != 1 && type != 2) ||
      headerWords != kHeaderSize / 2 || (version != 0x0100 && version != 0x0300)) {
    LayerLog("PlayMetaFile: not a metafile header");
    return false;
  }
  std::span<const BYTE> body = all.subspan(kHeaderSize);
  // Each object needs a record of at least its head to be made.
  if (objects > kMaxObjects || objects > body.size() / kRecordHeadSize) {
    LayerLog("PlayMetaFile: the header asks for %zu objects", objects);
    return false;
  }
  int base = SaveDC(dc);
  if (!base) return false;
  Player player(dc, objects, base);
  ByteReader records(body);
  bool ok = PlayRecords(player, records);
  RestoreDC(dc, base);
  player.DeleteObjects();
  return ok;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HMETAFILE SetMetaFileBits(HGLOBAL bits) {
  if (!bits || GlobalSize(bits) == 0) return HMETAFILE();
  return HMETAFILE(Metafiles().Add(std::make_unique<Metafile>(Metafile{bits})));
}

HGLOBAL GetMetaFileBits(HMETAFILE metafile) {
  auto m = Metafiles().Release(static_cast<WORD>(metafile));
  return m ? m->bits : HGLOBAL();
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  auto m = Metafiles().Release(static_cast<WORD>(metafile));
  if (!m) return FALSE;
  GlobalFree(m->bits);
  return TRUE;
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  Metafile* m = Metafiles().Find(static_cast<WORD>(metafile));
  if (!m || !FindDC(dc, "PlayMetaFile")) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(m->bits));
  if (!bytes) return FALSE;
  bool ok = PlayMetaFileBytes(dc, bytes, GlobalSize(m->bits));
  GlobalUnlock(m->bits);
  return ok ? TRUE : FALSE;
}

// fuzz_seeds: writes the seed inputs of the fuzz entry points that are made
// in code, one folder per entry point below the folder named on the command
// line (the document file seeds are built by qelmake from the descriptions
// of fuzz/seeds and examples/). Every seed is a small valid input of its
// kind, so that the fuzzer starts from inputs that reach deep into the
// decoders: pictures of every format the imaging library reads, DIBs of
// every depth and compression, metafiles with the records OLE
// presentations use, object streams of each kind, and settings files.
#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fixtures/index_builder.h"
#include "fixtures/qel_builder.h"
#include "fuzz_support.h"

namespace {

using fuzz::Bytes;
using fuzz::Put16;
using fuzz::Put32;
using fuzz::PutBytes;

// Root of the output tree. main sets it from the command line before the first builder runs, and
// Save reads it.
std::filesystem::path gOut;

// Writes one seed to gOut/fuzzer/seed_name, making the folder on first use. Truncation lets a
// second run replace the seeds of the first, so two seeds of one fuzzer must not share a name. A
// folder that cannot be made throws and ends the program.
void Save(const std::string& fuzzer, const std::string& name, const Bytes& bytes) {
  std::filesystem::path dir = gOut / fuzzer;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / ("seed_" + name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The characters as bytes, without a terminating NUL; builders whose format wants one append it
// themselves, as Str and FontParams do.
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Pictures: a 6 x 4 gradient, as RGB bytes.
constexpr int kW = 6;
// The literal data further down are laid out for 6 x 4: the rows of Rle8 and Rle4, the one-bit
// rows of CoreDib and the run of three in Pcx. Changing either size means redoing those as well.
constexpr int kH = 4;

// Rows from the top, three bytes a pixel, 72 bytes in all with no row padding. At this size no
// value wraps: red reaches 200, green 180, and blue falls from 255 to 155.
Bytes Rgb() {
  Bytes rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      rgb.push_back(static_cast<BYTE>(x * 40));
      rgb.push_back(static_cast<BYTE>(y * 60));
      rgb.push_back(static_cast<BYTE>(255 - x * 20));
    }
  return rgb;
}

// Callback for the stb writers, with the target Bytes as context. A writer may deliver a picture
// in several pieces, so this appends and never replaces; the target must start empty.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
}

// Has libtiff write the gradient to a temporary file and reads that back whole. An empty result
// means that the temporary file or the TIFF could not be opened.
Bytes Tiff(int compression) {
  std::string path = (std::filesystem::temp_directory_path() / "noctil-seed-XXXXXX").string();
  // mkstemp fills in the X characters of path in place and creates the file. The descriptor is
  // closed again because TIFFOpen works by name.
  int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  Bytes out;
  if (TIFF* tif = TIFFOpen(path.c_str(), "w")) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Two rows a strip splits the four rows into two strips, so a decoder has to follow the strip
    // tables past the first entry.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    Bytes rgb = Rgb();
    for (int y = 0; y < kH; ++y) TIFFWriteScanline(tif, rgb.data() + y * kW * 3, y, 0);
    // Closing writes out the last strip and the directory, so it has to come before the file is
    // read back.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(path.c_str());
  return out;
}

// PCX: 8 bits in one plane, run-length coded, with the 256-colour palette.
Bytes Pcx() {
  // The fixed 128-byte header. Fields not set below stay zero, among them the left and top edges
  // of the picture.
  Bytes out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // PCX stores the last column and row, not the size: 5 and 3 for a 6 x 4 picture. These are the
  // low bytes of 16-bit fields whose high bytes stay zero.
  out[8] = kW - 1;
  out[10] = kH - 1;
  out[65] = 1;
  out[66] = kW;
  for (int y = 0; y < kH; ++y) {
    // The two top bits mark a run and the low six hold its length, so row 2 is C3 02 03 04 05:
    // three pixels of 2, then 3, 4 and 5. Plain pixels need no prefix as long as they are below
    // 0xC0.
    out.push_back(0xC0 | 3);  // a run of three
    out.push_back(static_cast<BYTE>(y));
    for (int x = 3; x < kW; ++x) out.push_back(static_cast<BYTE>(x));
  }
  // This marker must stand directly before the 768 palette bytes, since readers look for it 769
  // bytes before the end of the file.
  out.push_back(0x0C);
  // The products wrap at 256: entry 200 becomes 200, 144, 88.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) out.push_back(static_cast<BYTE>(i * (c + 1)));
  return out;
}

// GIF: a two-colour table and 2-bit LZW codes with a clear code before
// every pixel, so the code table never grows.
Bytes Gif() {
  Bytes out = Text("GIF89a");
  Put16(out, kW);
  Put16(out, kH);
  // 0x80 announces a global table of two colours; background index and aspect ratio are zero, then
  // come red and blue.
  for (BYTE b : {0x80, 0, 0, 255, 0, 0, 0, 0, 255}) out.push_back(b);
  out.push_back(0x2C);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, kW);
  Put16(out, kH);
  out.push_back(0);
  out.push_back(2);  // minimum code size: codes of 3 bits
  // Codes are packed from the low bit up: acc holds the bits not yet written and bits counts them.
  // A code goes in above the waiting bits, and full bytes leave from the bottom.
  unsigned acc = 0;
  int bits = 0;
  Bytes packed;
  auto code = [&](unsigned c) {
    acc |= c << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<BYTE>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  // With a minimum code size of 2 the clear code is 4 and the end code 5. The pixel value (i / 3)
  // & 1 makes each row three red pixels, then three blue ones.
  for (int i = 0; i < kW * kH; ++i) {
    code(4);  // clear
    code(static_cast<unsigned>((i / 3) & 1));
  }
  code(5);  // end
  // 24 pixels at two codes of 3 bits, plus the end code, make 147 bits: 18 full bytes and 3 bits
  // left over, which would be lost without this line.
  if (bits) packed.push_back(static_cast<BYTE>(acc));
  // The 19 bytes fit in one data sub-block, whose length byte can say at most 255. A larger
  // picture would have to be split. The zero after the data ends the chain of sub-blocks.
  out.push_back(static_cast<BYTE>(packed.size()));
  PutBytes(out, packed);
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// A packed DIB: header, colours, bits (rows padded to 4 bytes). `height`
// negative is a top-down DIB.
Bytes PackedDib(int width, int height, int bitCount, DWORD compression = BI_RGB,
                const Bytes& rle = {}) {
  Bytes out;
  // Up to 8 bits the table is full, 2 to the power of the depth: 2, 16 or 256 entries. Deeper
  // pictures have none.
  int colours = bitCount <= 8 ? 1 << bitCount : 0;
  Put32(out, 40);
  Put32(out, static_cast<DWORD>(width));
  Put32(out, static_cast<DWORD>(height));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bitCount));
  Put32(out, compression);
  // Rounds a row up to whole 32-bit units. Six pixels of 24 bits are 144 bits, giving 20 bytes;
  // six pixels of 1 bit give 4.
  std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  // The header keeps the sign of the height, while the amount of pixel data depends on its
  // absolute value.
  std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  Put32(out, static_cast<DWORD>(rle.empty() ? stride * rows : rle.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  // A zero count of used colours means the full table for the depth, which is what the loop below
  // writes.
  Put32(out, 0);
  Put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    out.push_back(static_cast<BYTE>(i * 37));
    out.push_back(static_cast<BYTE>(i * 91));
    out.push_back(static_cast<BYTE>(255 - i * 13));
    out.push_back(0);
  }
  if (!rle.empty()) {
    PutBytes(out, rle);
  } else {
    // Filler that differs from byte to byte, padding included; the values wrap at 256.
    for (std::size_t i = 0; i < stride * rows; ++i) out.push_back(static_cast<BYTE>(i * 29 + 7));
  }
  return out;
}

// RLE8 for a 6 x 4 DIB: runs, an absolute run, a delta, line and DIB ends.
Bytes Rle8() {
  return {3, 1, 3, 2, 0, 0,              // row 0: two runs, end of line
          0, 3, 4, 5, 6, 0, 3, 7, 0, 0,  // row 1: absolute run of 3 (padded), a run
          0, 2, 2, 1, 2, 9, 0, 0,        // a delta, a run
          6, 3, 0, 1};                   // row 3, end of the DIB
}
// RLE4 for the same 6 x 4 size, two pixels a byte. 6, 0x12 draws 1 2 1 2 1 2; the absolute run of
// 4 takes 0x34 0x56 and needs no padding. After two pixels of 7 in row 2, the delta 1, 1 moves to
// column 3 of row 3, where three pixels fill the row before the end code.
Bytes Rle4() {
  return {6, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 0, 2, 0x77, 0, 2, 1, 1, 3, 0x89, 0, 1};
}

// A core-header DIB (12-byte header, 3-byte colours), 1 bit deep.
Bytes CoreDib() {
  Bytes out;
  Put32(out, 12);
  Put16(out, kW);
  Put16(out, kH);
  Put16(out, 1);
  Put16(out, 1);
  for (BYTE b : {0, 0, 0, 255, 255, 255}) out.push_back(b);
  // Shifting 0xA8 right by the row number gives A8, 54, 2A, 15, a checkerboard of single pixels.
  // Six pixels need one byte; the three zeros pad the row to 4.
  for (int y = 0; y < kH; ++y)
    for (BYTE b : {0xA8, 0, 0, 0}) out.push_back(static_cast<BYTE>(b >> y));
  return out;
}

// Builds two sets: plain pictures for imaging_fuzzer, and DIBs behind a parameter block for
// dib_fuzzer.
void PictureSeeds() {
  Bytes rgb = Rgb();
  Bytes png, bmp, jpg;
  stbi_write_png_to_func(Collect, &png, kW, kH, 3, rgb.data(), kW * 3);
  stbi_write_bmp_to_func(Collect, &bmp, kW, kH, 3, rgb.data());
  stbi_write_jpg_to_func(Collect, &jpg, kW, kH, 3, rgb.data(), 90);
  Save("imaging_fuzzer", "png", png);
  Save("imaging_fuzzer", "bmp", bmp);
  Save("imaging_fuzzer", "jpeg", jpg);
  Save("imaging_fuzzer", "tiff", Tiff(COMPRESSION_NONE));
  Save("imaging_fuzzer", "tiff_lzw", Tiff(COMPRESSION_LZW));
  Save("imaging_fuzzer", "tiff_packbits", Tiff(COMPRESSION_PACKBITS));
  Save("imaging_fuzzer", "pcx", Pcx());
  Save("imaging_fuzzer", "gif", Gif());
  Save("imaging_fuzzer", "dib24", PackedDib(kW, kH, 24));
  Save("imaging_fuzzer", "dib8", PackedDib(kW, kH, 8));
  Save("imaging_fuzzer", "dib_rle8", PackedDib(kW, kH, 8, BI_RLE8, Rle8()));

  // The DIB calls: parameters, then the DIB.
  struct DibSeed {
    const char* name;
    Bytes params;
    Bytes dib;
  };
  // Each entry has eight parameter bytes, so the DIB starts at offset 8. Masking with 0xFF turns a
  // negative value into its two's complement byte, -20 into 236, because a negative constant in
  // the braces would not compile as a BYTE.
  const DibSeed dibs[] = {
      {"rgb24", {40, 30, 0, 0, 0, 0, 0, 0}, PackedDib(kW, kH, 24)},
      {"pal8_topdown", {20, -20 & 0xFF, 1, 1, -1 & 0xFF, 0, 0, 0}, PackedDib(kW, -kH, 8)},
      {"pal4", {12, 8, 0, 0, 0, 0, 0, 1}, PackedDib(kW, kH, 4)},
      {"mono", {-12 & 0xFF, 8, 0, 0, 0, 0, 0, 0}, PackedDib(kW, kH, 1)},
      {"rgb16", {6, 4, 0, 0, 0, 0, 0, 0}, PackedDib(kW, kH, 16)},
      {"rgb32", {6, 4, 2, 2, 0, 0, 0, 0}, PackedDib(kW, kH, 32)},
      {"rle8", {30, 20, 0, 0, 0, 0, 0, 0}, PackedDib(kW, kH, 8, BI_RLE8, Rle8())},
      {"rle4", {30, 20, 0, 0, 0, 0, 0, 0}, PackedDib(kW, kH, 4, BI_RLE4, Rle4())},
      {"core_mono", {6, 4, 0, 0, 0, 0, 0, 0}, CoreDib()},
      {"pal_colours", {6, 4, 0, 0, 0, 0, 1, 0}, PackedDib(kW, kH, 8)},
      {"drawn_huge", {100, 100, 0, 0, 0, 0, 2, 0}, PackedDib(1, 1, 24)},
  };
  for (const DibSeed& s : dibs) {
    Bytes b = s.params;
    PutBytes(b, s.dib);
    Save("dib_fuzzer", s.name, b);
  }
}

// ---------------------------------------------------------------------------
// Metafiles: the 9-word header, records of size-in-words, function and
// parameters, and the end record.
class Metafile {
 public:
  // The object count goes into the header as given. The class does not count create records, so
  // the caller must name enough slots for the objects that exist at one time.
  explicit Metafile(unsigned objects) : objects_(objects) {}
  // The words are written in the order given, and a metafile stores most parameters in reverse of
  // the GDI call: a Rectangle record is bottom, right, top, left.
  Metafile& Rec(unsigned function, std::initializer_list<int> words) {
    Bytes params;
    for (int w : words) Put16(params, static_cast<unsigned>(w));
    return Raw(function, params);
  }
  // Appends one record. params is a copy, so the padding to a whole word leaves the caller's bytes
  // alone.
  Metafile& Raw(unsigned function, Bytes params) {
    if (params.size() % 2) params.push_back(0);
    // The size counts words and includes itself (two) and the function number (one): a Rectangle
    // with four parameters has size 7.
    Put32(body_, static_cast<DWORD>(3 + params.size() / 2));
    Put16(body_, function);
    PutBytes(body_, params);
    return *this;
  }
  // Adds the end record to a copy of the body, so one Metafile can be finished more than once, as
  // the shapes are, with and without the placeable header.
  Bytes Done(bool placeable = false) const {
    Bytes body = body_;
    Put32(body, 3);
    Put16(body, 0);
    Bytes out;
    if (placeable) {
      Put32(out, 0x9AC6CDD7);
      Put16(out, 0);
      // The bounding box as left, top, right, bottom, followed by the units per inch.
      for (int v : {0, 0, 100, 80}) Put16(out, static_cast<unsigned>(v));
      Put16(out, 1440);
      Put32(out, 0);
      Put16(out, 0);  // checksum, not checked
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    // The size in words covers the 9-word header, the records and the end record, but not the
    // placeable header. A metafile without records gives 9 + 3 = 12.
    Put32(out, static_cast<DWORD>(9 + body.size() / 2));
    Put16(out, objects_);
    Put32(out, 64);
    Put16(out, 0);
    PutBytes(out, body);
    return out;
  }

 private:
  unsigned objects_;
  Bytes body_;
};

// Parameters of a TextOut record. The count is the real length of the string, taken before the
// padding byte, and the position after it is y first, then x.
Bytes TextParams(const char* text, std::initializer_list<int> after) {
  Bytes p;
  std::string s(text);
  Put16(p, static_cast<unsigned>(s.size()));
  PutBytes(p, Text(s));
  if (p.size() % 2) p.push_back(0);
  for (int w : after) Put16(p, static_cast<unsigned>(w));
  return p;
}

// A 16-bit LOGFONT: five words ending in the weight, eight one-byte fields left at zero, then the
// NUL-terminated face name. A negative height asks for the character height instead of the cell
// height.
Bytes FontParams(int height, const char* face) {
  Bytes p;
  for (int w : {height, 0, 0, 0, 400}) Put16(p, static_cast<unsigned>(w));
  for (int i = 0; i < 8; ++i) p.push_back(0);
  PutBytes(p, Text(face));
  p.push_back(0);
  return p;
}

void MetafileSeeds() {
  // Created objects take the lowest free slot, so the pen is 0 and the brush 1, and the select and
  // delete records name them by these numbers. Moving a create record changes what they refer to.
  // The mapping mode comes first because the window extent has no effect in the default mode.
  Metafile shapes(3);
  shapes.Rec(0x0103, {8})                      // SetMapMode anisotropic
      .Rec(0x020B, {0, 0})                     // SetWindowOrg
      .Rec(0x020C, {80, 100})                  // SetWindowExt
      .Rec(0x02FA, {0, 2, 0, 0x00FF, 0})       // CreatePenIndirect
      .Rec(0x02FC, {0, 0xFF00, 0, 0})          // CreateBrushIndirect
      .Rec(0x012D, {0})                        // SelectObject
      .Rec(0x012D, {1})
      .Rec(0x041B, {40, 50, 5, 5})             // Rectangle
      .Rec(0x0418, {70, 90, 45, 55})           // Ellipse
      .Rec(0x061C, {6, 6, 30, 60, 10, 10})     // RoundRect
      .Rec(0x0324, {3, 0, 0, 20, 0, 10, 20})   // Polygon
      .Rec(0x0325, {3, 5, 5, 50, 10, 30, 40})  // Polyline
      .Rec(0x0214, {2, 2})                     // MoveTo
      .Rec(0x0213, {60, 70})                   // LineTo
      .Rec(0x0817, {0, 0, 10, 10, 40, 40, 0, 0})
      .Rec(0x081A, {0, 0, 10, 10, 40, 40, 0, 0})
      .Rec(0x0830, {0, 0, 10, 10, 40, 40, 0, 0})
      .Rec(0x001E, {})                         // SaveDC
      .Rec(0x0416, {30, 30, 0, 0})             // IntersectClipRect
      .Rec(0x061D, {0x0021, 0x00F0, 10, 10, 0, 0})  // PatBlt PATCOPY
      .Rec(0x0127, {0xFFFF})                   // RestoreDC -1
      .Rec(0x0538, {2, 3, 3, 0, 0, 10, 0, 5, 9, 20, 20, 30, 20, 25, 29})
      .Rec(0x01F0, {0})                        // DeleteObject
      .Rec(0x01F0, {1});
  Save("metafile_fuzzer", "shapes", shapes.Done());
  Save("metafile_fuzzer", "shapes_placeable", shapes.Done(true));

  Metafile text(1);
  text.Raw(0x02FB, FontParams(-12, "Arial"))
      .Rec(0x012D, {0})
      .Rec(0x0209, {0x00FF, 0})  // SetTextColor
      .Rec(0x0201, {0xFFFF, 0x00FF})
      .Rec(0x0102, {2})          // SetBkMode opaque
      .Raw(0x0521, TextParams("Noctil", {10, 4}));
  Bytes ext;
  for (int w : {20, 4, 6, 4}) Put16(ext, static_cast<unsigned>(w));  // y, x, count, options
  // Option 4 is ETO_CLIPPED, so the rectangle has to stand between the options and the string.
  for (int w : {0, 0, 40, 20}) Put16(ext, static_cast<unsigned>(w));  // the clip rectangle
  PutBytes(ext, Text("Text"));
  text.Raw(0x0A32, ext);
  Save("metafile_fuzzer", "text", text.Done());

  // DIB records: StretchDIB, DibStretchBlt, SetDIBitsToDevice, a pattern brush.
  Bytes dib = PackedDib(kW, kH, 8);
  // The raster operation is stored low word first, 0x0020 then 0x00CC, which is SRCCOPY. Then come
  // the colour usage, the source as height, width, y, x and the target in the same order. The
  // DibStretchBlt record below has no usage word.
  Bytes stretch;
  for (int w : {0x0020, 0x00CC, 0, kH, kW, 0, 0, 40, 60, 0, 0}) Put16(stretch, static_cast<unsigned>(w));
  PutBytes(stretch, dib);
  Bytes blt;
  for (int w : {0x0020, 0x00CC, kH, kW, 0, 0, 30, 50, 2, 2}) Put16(blt, static_cast<unsigned>(w));
  PutBytes(blt, PackedDib(kW, kH, 24));
  Bytes toDevice;
  // Usage, number of scan lines, first scan line, source y and x, height, width, then target y and
  // x.
  for (int w : {0, kH, 0, 0, 0, kH, kW, 1, 1}) Put16(toDevice, static_cast<unsigned>(w));
  PutBytes(toDevice, PackedDib(kW, kH, 4));
  Bytes pattern;
  Put16(pattern, 5);  // BS_DIBPATTERN
  Put16(pattern, 0);
  PutBytes(pattern, PackedDib(8, 8, 1));
  // The pattern brush is the one object here and so gets slot 0; the rectangle after it is filled
  // with the pattern.
  Metafile pictures(1);
  pictures.Raw(0x0F43, stretch)
      .Raw(0x0B41, blt)
      .Raw(0x0D33, toDevice)
      .Raw(0x0142, pattern)
      .Rec(0x012D, {0})
      .Rec(0x041B, {60, 90, 40, 50});
  Save("metafile_fuzzer", "pictures", pictures.Done());
  // The same parameters as the first StretchDIB record above, but with RLE8 data, so playback has
  // to decompress the bits. It creates no objects, hence the count of 0.
  Save("metafile_fuzzer", "rle", Metafile(0).Raw(0x0F43, [&] {
    Bytes p;
    for (int w : {0x0020, 0x00CC, 0, kH, kW, 0, 0, 40, 60, 0, 0}) Put16(p, static_cast<unsigned>(w));
    PutBytes(p, PackedDib(kW, kH, 8, BI_RLE8, Rle8()));
    return p;
  }()).Done());

  // A LOGPALETTE: version, number of entries, then red, green, blue and flags for each, here red
  // and blue.
  Bytes palette;
  Put16(palette, 0x300);
  Put16(palette, 2);
  for (BYTE b : {255, 0, 0, 0, 0, 0, 255, 0}) palette.push_back(b);
  Metafile palettes(1);
  // A palette occupies an object slot like a pen does, so select and delete refer to it as 0. The
  // third record realizes the selected palette.
  palettes.Raw(0x00F7, palette).Rec(0x0234, {0}).Rec(0x0035, {}).Rec(0x01F0, {0});
  Save("metafile_fuzzer", "palette", palettes.Done());
}

// ---------------------------------------------------------------------------
// OLE 1 object streams.
void Str(Bytes& out, const std::string& s) {
  // The stored length includes the NUL: "PBrush" is written as 7, followed by seven bytes.
  Put32(out, static_cast<DWORD>(s.size() + 1));
  PutBytes(out, Text(s));
  out.push_back(0);
}
// A byte count and the bytes themselves, with neither NUL nor padding.
void Blob(Bytes& out, const Bytes& b) {
  Put32(out, static_cast<DWORD>(b.size()));
  PutBytes(out, b);
}
// Writes class name, width, height and data. header is false for a static object, whose own
// version and format words already stand in the stream; a second pair would be read as the class
// name.
void Presentation(Bytes& out, const std::string& cls, const Bytes& data, bool header = true) {
  if (header) {
    Put32(out, 0x0501);
    Put32(out, 5);
  }
  Str(out, cls);
  // The size is in hundredths of a millimetre, 20 mm by 10 mm, with the height stored negative.
  Put32(out, 2000);
  Put32(out, static_cast<DWORD>(-1000));
  Blob(out, data);
}

void OleSeeds() {
  // The format number after the version decides what follows the names: an embedded object has its
  // native data and then a presentation, a linked one its link fields. A static object has no
  // names or native data of its own.
  constexpr DWORD kLink = 1, kEmbedded = 2, kStatic = 3;
  Bytes embeddedDib;
  Put32(embeddedDib, 0x0501);
  Put32(embeddedDib, kEmbedded);
  Str(embeddedDib, "PBrush");
  Str(embeddedDib, "");
  Str(embeddedDib, "");
  Blob(embeddedDib, Text("native"));
  Presentation(embeddedDib, "DIB", PackedDib(kW, kH, 24));
  Save("ole_stream_fuzzer", "embedded_dib", embeddedDib);

  Bytes embeddedWmf;
  Put32(embeddedWmf, 0x0501);
  Put32(embeddedWmf, kEmbedded);
  Str(embeddedWmf, "MSDraw");
  Str(embeddedWmf, "");
  Str(embeddedWmf, "");
  Blob(embeddedWmf, Bytes{1});
  Bytes pict;
  // The 8-byte METAFILEPICT before the metafile bits: mapping mode anisotropic, the extents 2000
  // and 1000, and a zero where the structure has its handle.
  for (int w : {8, 2000, 1000, 0}) Put16(pict, static_cast<unsigned>(w));
  Metafile wmf(2);
  wmf.Rec(0x02FC, {0, 0x00FF, 0, 0}).Rec(0x012D, {0}).Rec(0x041B, {900, 1800, 100, 100});
  PutBytes(pict, wmf.Done());
  Presentation(embeddedWmf, "METAFILEPICT", pict);
  Save("ole_stream_fuzzer", "embedded_metafile", embeddedWmf);

  Bytes linked;
  Put32(linked, 0x0501);
  Put32(linked, kLink);
  Str(linked, "ExcelWorksheet");
  Str(linked, "C:\\DATEN\\UMSATZ.XLS");
  Str(linked, "R1C1:R2C2");
  Str(linked, "");
  Put32(linked, 0);
  Put32(linked, 2);
  // A version with format 0 stands where a presentation would begin, so this link carries no
  // picture.
  Put32(linked, 0x0501);
  Put32(linked, 0);
  Save("ole_stream_fuzzer", "linked", linked);

  Bytes staticBitmap;
  Put32(staticBitmap, 0x0501);
  Put32(staticBitmap, kStatic);
  Bytes bitmap;
  // A 16-bit BITMAP structure, 14 bytes: type, width 12, height 4, bytes a row, planes, depth and
  // an empty pointer. Twelve one-bit pixels round up to 2 bytes, so the bits below are 4 x 2 = 8
  // bytes.
  for (int w : {0, kW * 2, kH, 2}) Put16(bitmap, static_cast<unsigned>(w));
  bitmap.push_back(1);
  bitmap.push_back(1);
  Put32(bitmap, 0);
  for (int i = 0; i < kH * 2; ++i) bitmap.push_back(static_cast<BYTE>(0x5A + i));
  Presentation(staticBitmap, "BITMAP", bitmap, false);
  Save("ole_stream_fuzzer", "static_bitmap", staticBitmap);
}

// ---------------------------------------------------------------------------
// Settings files.
void ProfileSeeds() {
  Save("profile_fuzzer", "settings",
       Text("[Noctil]\r\nFuzzy =2\r\nLogSize=64\r\nSchrift = \"Arial\"\r\n\r\n"
            "[Drives]\r\nC=/home/me/dos\r\nD = /mnt/d\r\n"
            "[File Defaults]\r\n; a comment\r\nFont=Times New Roman\r\nPoint Size=10\r\n"));
  // Line feeds alone, umlauts as two-byte UTF-8 sequences, a line without a key and one without an
  // equals sign.
  Save("profile_fuzzer", "utf8_lf",
       Text("[Zuletzt]\nDatei1=C:\\DATEN\\F\xC3\x9CR.QEL\nDatei2=/home/me/\xC3\xA4rger.qel\n"
            "[Leer]\n=ohne Schl\xC3\xBCssel\nnur ein Wort\n"));
  // The byte 0xD6 followed by "s" is not valid UTF-8, so this text makes sense only in a
  // single-byte code page. It also has blanks around a section name and a key.
  Save("profile_fuzzer", "cp1252",
       Text("[Intl]\r\nsDecimal=,\r\nsCountry=\xD6sterreich\r\n  [  Blanks  ]  \r\n key = 'x' \r\n"));
  // A key before any section, an unclosed header, an empty and a doubled bracket, a key given
  // twice, and a last line that ends in a lone carriage return.
  Save("profile_fuzzer", "odd_lines",
       Text("key before any section=1\r\n[Unclosed\r\n[]\r\n[A]]\r\n==\r\n[A]\r\nk=1\r\nk=2\r"));
}

// ---------------------------------------------------------------------------
// Word indexes: the head the word index entry point reads (split point,
// table offset, document count, stamp, flags, options), then the tree file
// and the posting file of the file builder, with every posting form, a
// deep tree, and lists that descend.
void IndexSeed(const std::string& name, const std::string& description, BYTE options) {
  qel::IndexDescription d = qel::ParseIndexDescription(description);
  qel::IndexImage image = qel::BuildIndex(d);
  Bytes in;
  // The length of the tree file is the split point; without it the reader could not tell where the
  // posting file begins. The whole head is 18 bytes: four double words and two single bytes.
  Put32(in, static_cast<DWORD>(image.idx.size()));
  Put32(in, image.layout.tableOffset);
  // The document count is derived from the space between the table offset and the end of the tree
  // file, at 4 bytes an entry. This relies on the table being the last part of that file.
  Put32(in, static_cast<DWORD>((image.idx.size() - image.layout.tableOffset) / 4));
  Put32(in, d.stamp);
  in.push_back(1);
  in.push_back(options);
  PutBytes(in, image.idx);
  PutBytes(in, image.dta);
  Save("word_index_fuzzer", name, in);
}

void IndexSeeds() {
  IndexSeed("forms",
            "docs 40\nblock 8\nword ALPHA single 3\nword ALPEN list 1 4 9\nword BAUM bitmap 2 5 33 40\n"
            "word WALD 7 8\nword WIESE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n",
            0);
  // Thirty words at a fanout of 2 force many levels. Word i is in documents i % 12 + 1 and twelve
  // further on, so W100 is in 1 and 13, and the highest number, 24, matches the docs line. The
  // numbers keep three digits, so the words also ascend as text.
  std::string deep = "docs 24\nfanout 2\nlistblock 3\n";
  for (int i = 0; i < 30; ++i)
    deep += "word W" + std::to_string(100 + i * 3) + " " + std::to_string(i % 12 + 1) + " " +
            std::to_string(i % 12 + 13) + "\n";
  IndexSeed("deep", deep, 0);
  // The one seed with options 1. A and AB, like X and XY, test words that begin with another word.
  IndexSeed("descending", "docs 16\nfanout 3\nword A 1 2 3\nword AB bitmap 4 5 16\nword X 9 10\nword XY 16\n", 1);
  IndexSeed("empty", "docs 0\n", 0);
}

// ---------------------------------------------------------------------------
// Query texts: the first byte picks the query bar's rewrite (bit 0) and
// the word index (bit 1), the rest is the query, with terms, connectors,
// fields, values and the brace commands. Report templates: the layout lines after the name line, the
// "^." end and a selection, coded as record text.
void QuerySeeds() {
  // The words and fields draw on the small documents in query_fuzzer.cpp, so that queries find
  // matches to walk. For example, the first text there has KOSTEN 1.234,50 and MENGE 2, which fits
  // KOSTEN above 100 and MENGE below 3.
  const char* queries[] = {
      "hund", "schwarze und hund", "hund oder katze nicht bellt", "hund {OR} bellt",
      "bellt {AND} katze {OR} hund", "{CAP} hund", "{CAS} Hund", "{ALL} katze",
      "[katze und katze] {OR} [und katze]", "{FUZZY} hunt bellt", "meier {IN} NAME[",
      "NAME[ Meier", "{MAX} KOSTEN[ > 150", "KOSTEN[ > 100 {AND} MENGE[ < 3",
      "{TIME} START[ - ENDE[ = 2:30", "{OCCURS :D KOSTEN[}", "{CAL} DATUM[ = 12 03 2020",
      "{CAL} DATUM[ {TO} DATUM[ * 1 > 30", "drei {VIC :2W haus}", "zeile {VIC :L haus}",
      "{SORT NAME[} hund", "{BRE REGION[} {SHOW :1WA notiz:} {TALLY} {TOTAL KOSTEN[}",
      "{SHOW :2WB zweiter}", "{FON 2} {SIZ 12} {HUE 3} {BG 4} {STY B} {GSI 20} hund",
      "{SHOW NAME[\x1c" "OPT COL 40 SHOW KOSTEN[\x1c", "ha* k?tze", "{NOT} hund", "{ANY} {TOP 2} haus",
  };
  int n = 0;
  for (const char* q : queries) {
    // Covers the four combinations of the two low bits. Query number q with first byte b is saved
    // as seed 4q + b, so a query inserted in the middle renumbers those after it.
    for (BYTE bar : {0, 1, 2, 3}) {
      Bytes in{bar};
      PutBytes(in, Text(q));
      Save("query_fuzzer", std::to_string(n++), in);
    }
  }
}

void TemplateSeeds() {
  // None of these has a name line, because report_template_fuzzer.cpp puts "F" and a line break
  // before its input.
  const char* layouts[] = {
      "Adressen\nNAME[ ORT[\n^.{CAS ",
      "NAME[   ORT[\n^.",
      "^.\nORT[ Berlin",
      "ORT[G BETRAG[T\n^G Summe ^C\n^.",
      "Ueberschrift Zeile\n\nName: NAME[\n  ORT[X     BETRAG[\n^E\nFuss\n^.",
      "NAME[SD ORT[G, BETRAG[+++\n^.",
      "NAME[\nORT[\n\nBETRAG[ ^R2 NAME[\n^.",
      "Sag \"hallo\" NAME[ ^D\n^.",
      "^F#NAME# ORT#I\n^.",
      "NAME[\n^.\n{SORT ORT[}\nORT[ Berlin\n\nNAME[ Meier",
      "NAME[\n^G2 Ende\n^.",
  };
  int n = 0;
  // The coding is done here because the entry point appends its input to the record text as it
  // stands, dropping just the bytes 0 and 1.
  for (const char* layout : layouts) Save("report_template_fuzzer", std::to_string(n++), qel::CodeRecordText(layout));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds OUTPUT_FOLDER\n";
    return 2;
  }
  // Has to precede the builders, since they save below this folder as they go.
  gOut = argv[1];
  fuzz::StartSession();
  PictureSeeds();
  MetafileSeeds();
  OleSeeds();
  ProfileSeeds();
  IndexSeeds();
  QuerySeeds();
  TemplateSeeds();
  return 0;
}

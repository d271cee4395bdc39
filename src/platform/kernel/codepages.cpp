// The ANSI (Windows-1252) <-> OEM (code page 850) conversion. Both tables
// are fixed and built at compile time from the Unicode code points of the
// two code pages: a character both pages hold maps exactly (all of Latin-1,
// so the German letters and the other common Latin letters go there and
// back unchanged); a character the other page lacks gets a fixed best-fit
// replacement (typographic quotes become plain quotes, box-drawing lines
// become '-', '|', '=' or '+').
#include <array>
#include <cstddef>

#include "kernel_text.h"

namespace {

using Table = std::array<BYTE, 256>;

// Unicode code points of Windows-1252 bytes 0x80..0x9F; 0 marks the five
// undefined bytes.
constexpr char32_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Unicode code points of code page 850 bytes 0x80..0xFF.
constexpr char32_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct BestFit {
  BYTE from;
  BYTE to;
};

// Windows-1252 characters that code page 850 lacks (ƒ is exact and comes
// from the code points).
constexpr BestFit kAnsiBestFit[] = {
    {0x80, 'E'}, {0x81, '?'}, {0x82, ','},  {0x84, '"'},  {0x85, '.'}, {0x86, '+'}, {0x87, '+'},
    {0x88, '^'}, {0x89, '%'}, {0x8A, 'S'},  {0x8B, '<'},  {0x8C, 'O'}, {0x8D, '?'}, {0x8E, 'Z'},
    {0x8F, '?'}, {0x90, '?'}, {0x91, '\''}, {0x92, '\''}, {0x93, '"'}, {0x94, '"'}, {0x95, 0xFA},
    {0x96, '-'}, {0x97, '-'}, {0x98, '~'},  {0x99, 'T'},  {0x9A, 's'}, {0x9B, '>'}, {0x9C, 'o'},
    {0x9D, '?'}, {0x9E, 'z'}, {0x9F, 'Y'},
};

// Code page 850 characters that Windows-1252 lacks: shades, blocks and
// box-drawing pieces, the dotless i and the double low line.
constexpr BestFit kOemBestFit[] = {
    {0xB0, '#'}, {0xB1, '#'}, {0xB2, '#'}, {0xB3, '|'}, {0xB4, '+'}, {0xB9, '+'}, {0xBA, '|'},
    {0xBB, '+'}, {0xBC, '+'}, {0xBF, '+'}, {0xC0, '+'}, {0xC1, '+'}, {0xC2, '+'}, {0xC3, '+'},
    {0xC4, '-'}, {0xC5, '+'}, {0xC8, '+'}, {0xC9, '+'}, {0xCA, '+'}, {0xCB, '+'}, {0xCC, '+'},
    {0xCD, '='}, {0xCE, '+'}, {0xD5, 'i'}, {0xD9, '+'}, {0xDA, '+'}, {0xDB, '#'}, {0xDC, '_'},
    {0xDF, '#'}, {0xF2, '_'}, {0xFE, '#'},
};

constexpr char32_t AnsiCodePoint(int b) {
  return (b >= 0x80 && b < 0xA0) ? kAnsiHigh[b - 0x80] : static_cast<char32_t>(b);
}

constexpr Table MakeAnsiToOem() {
  Table t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<BYTE>(b);
  for (int b = 0x80; b < 256; ++b) {
    const char32_t cp = AnsiCodePoint(b);
    for (int o = 0; o < 128; ++o)
      if (cp != 0 && kOemHigh[o] == cp) t[b] = static_cast<BYTE>(0x80 + o);
  }
  for (const BestFit& f : kAnsiBestFit) t[f.from] = f.to;
  return t;
}

constexpr Table MakeOemToAnsi() {
  Table t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<BYTE>(b);
  for (int o = 0x80; o < 256; ++o) {
    const char32_t cp = kOemHigh[o - 0x80];
    for (int a = 0x80; a < 256; ++a)
      if (AnsiCodePoint(a) == cp) t[o] = static_cast<BYTE>(a);
  }
  for (const BestFit& f : kOemBestFit) t[f.from] = f.to;
  // The OEM glyphs of the control bytes 0x14 and 0x15 are the pilcrow and
  // the section sign; DOS document texts carry "§" as 0x15.
  t[0x14] = 0xB6;
  t[0x15] = 0xA7;
  return t;
}

constexpr Table kAnsiToOem = MakeAnsiToOem();
constexpr Table kOemToAnsi = MakeOemToAnsi();

static_assert(kAnsiToOem[0xE4] == 0x84 && kAnsiToOem[0xDF] == 0xE1);
static_assert(kOemToAnsi[0x84] == 0xE4 && kOemToAnsi[0x15] == 0xA7);

void ConvertText(const Table& table, LPCSTR src, LPSTR dst) {
  std::size_t i = 0;
  for (;; ++i) {
    const BYTE c = static_cast<BYTE>(src[i]);
    dst[i] = static_cast<char>(table[c]);
    if (c == 0) break;
  }
}

void ConvertBytes(const Table& table, LPCSTR src, LPSTR dst, UINT length) {
  for (UINT i = 0; i < length; ++i) dst[i] = static_cast<char>(table[static_cast<BYTE>(src[i])]);
}

}  // namespace

namespace platform {
BYTE AnsiToOemChar(BYTE c) {
  return kAnsiToOem[c];
}
BYTE OemToAnsiChar(BYTE c) {
  return kOemToAnsi[c];
}
}  // namespace platform

BOOL AnsiToOem(LPCSTR src, LPSTR dst) {
  if (!src || !dst) return FALSE;
  ConvertText(kAnsiToOem, src, dst);
  return TRUE;
}

BOOL OemToAnsi(LPCSTR src, LPSTR dst) {
  if (!src || !dst) return FALSE;
  ConvertText(kOemToAnsi, src, dst);
  return TRUE;
}

void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length) {
  if (!src || !dst) return;
  ConvertBytes(kAnsiToOem, src, dst, length);
}

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length) {
  if (!src || !dst) return;
  ConvertBytes(kOemToAnsi, src, dst, length);
}

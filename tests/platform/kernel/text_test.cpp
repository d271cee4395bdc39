// Tests of the ANSI/OEM tables, the ANSI case tables and character classes,
// the lstr* functions and wsprintf.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "kernel_text.h"

namespace {

// Conversion keeps the length, one byte for one, so size() + 1 leaves room for the terminator that
// resize then drops. The input goes in through c_str(), so text with embedded 0 bytes needs the
// buffer functions instead.
std::string Oem(const std::string& ansi) {
  std::string out(ansi.size() + 1, '\x7F');
  EXPECT_TRUE(AnsiToOem(ansi.c_str(), out.data()));
  out.resize(ansi.size());
  return out;
}

std::string Ansi(const std::string& oem) {
  std::string out(oem.size() + 1, '\x7F');
  EXPECT_TRUE(OemToAnsi(oem.c_str(), out.data()));
  out.resize(oem.size());
  return out;
}

TEST(CodePages, LatinLettersMapToCp850AndBack) {
  struct Case {
    BYTE ansi;
    BYTE oem;
  };
  const Case cases[] = {
      {0xE4, 0x84},  // ä
      {0xF6, 0x94},  // ö
      {0xFC, 0x81},  // ü
      {0xC4, 0x8E},  // Ä
      {0xD6, 0x99},  // Ö
      {0xDC, 0x9A},  // Ü
      {0xDF, 0xE1},  // ß
      {0xE9, 0x82},  // é
      {0xE8, 0x8A},  // è
      {0xE0, 0x85},  // à
      {0xE7, 0x87},  // ç
      {0xF1, 0xA4},  // ñ
      {0xC9, 0x90},  // É
      {0xF8, 0x9B},  // ø
      {0xA7, 0xF5},  // §
      {0xA3, 0x9C},  // £
      {0xB5, 0xE6},  // µ
      {0xA0, 0xFF},  // no-break space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ANSI 0x" << std::hex << int(c.ansi));
    EXPECT_EQ(platform::AnsiToOemChar(c.ansi), c.oem);
    EXPECT_EQ(platform::OemToAnsiChar(c.oem), c.ansi);
  }
  // The literals are split because a hex escape takes in every hex digit that follows: "\xDFe"
  // would be read as one escape, not as the letter and an 'e'.
  EXPECT_EQ(Oem("Gr\xF6\xDF"
                "e \xC4rger"),
            "Gr\x94\xE1"
            "e \x8Erger");
  EXPECT_EQ(Ansi("Gr\x94\xE1"
                 "e \x8Erger"),
            "Gr\xF6\xDF"
            "e \xC4rger");
}

TEST(CodePages, AsciiAndLatin1RoundTripExactlyAndDistinctly) {
  std::set<BYTE> oemSeen;
  for (int b = 0x20; b < 0x100; ++b) {
    // 0x80 to 0x9F is left out because those characters need not survive a round trip: 0x93 and
    // 0x94 both become a plain quote, for instance. BestFitForCharactersTheOtherPageLacks covers
    // them.
    if (b >= 0x80 && b < 0xA0) continue;
    const BYTE oem = platform::AnsiToOemChar(static_cast<BYTE>(b));
    EXPECT_EQ(platform::OemToAnsiChar(oem), b) << "ANSI " << b;
    // insert reports false when the OEM byte was seen before, so this checks that no two
    // characters share one.
    EXPECT_TRUE(oemSeen.insert(oem).second) << "two characters map to OEM " << int(oem);
  }
  for (int b = 0x20; b < 0x80; ++b) EXPECT_EQ(platform::AnsiToOemChar(static_cast<BYTE>(b)), b);
}

// These mappings are checked in one direction, given by toOem, since many cannot be undone. The
// same byte means different things on each side: 0xC4 is a letter in ANSI but a box-drawing line
// in OEM, which becomes '-'.
TEST(CodePages, BestFitForCharactersTheOtherPageLacks) {
  struct Case {
    BYTE from;
    BYTE to;
    bool toOem;
  };
  const Case cases[] = {
      {0x93, '"', true},   {0x94, '"', true},   {0x91, '\'', true},  {0x96, '-', true},
      {0x83, 0x9F, true},  {0x80, 'E', true},   {0x95, 0xFA, true},  {0x9A, 's', true},
      {0x15, 0xA7, false}, {0x14, 0xB6, false}, {0xC4, '-', false},  {0xB3, '|', false},
      {0xCD, '=', false},  {0xDA, '+', false},  {0x9F, 0x83, false}, {0xD5, 'i', false},
  };
  for (const Case& c : cases) {
    const BYTE got = c.toOem ? platform::AnsiToOemChar(c.from) : platform::OemToAnsiChar(c.from);
    EXPECT_EQ(got, c.to) << (c.toOem ? "ANSI " : "OEM ") << int(c.from);
  }
}

// Source and destination may be the same buffer, which works because each byte is replaced by
// exactly one byte.
TEST(CodePages, InPlaceAndBufferForms) {
  char text[] = "\xE4\xF6\xFC";
  ASSERT_TRUE(AnsiToOem(text, text));
  EXPECT_STREQ(text, "\x84\x94\x81");
  ASSERT_TRUE(OemToAnsi(text, text));
  EXPECT_STREQ(text, "\xE4\xF6\xFC");

  // The buffer forms convert NULs like any byte and write nothing beyond.
  char buffer[6] = {'\xE4', 0, '\xDF', ' ', '#', '#'};
  AnsiToOemBuff(buffer, buffer, 4);
  EXPECT_EQ(std::string(buffer, 6), std::string("\x84\0\xE1 ##", 6));
  OemToAnsiBuff(buffer, buffer, 4);
  EXPECT_EQ(std::string(buffer, 6), std::string("\xE4\0\xDF ##", 6));
  // A count of 0 converts nothing, so the first byte keeps its ANSI value.
  AnsiToOemBuff(buffer, buffer, 0);
  EXPECT_EQ(buffer[0], '\xE4');

  EXPECT_FALSE(AnsiToOem(nullptr, text));
  EXPECT_FALSE(OemToAnsi(text, nullptr));
}

TEST(AnsiCase, TablesOverTheHighLetters) {
  for (int b = 0xE0; b <= 0xFF; ++b) {
    // Capital and small letters lie 0x20 apart, as in 0xE4 and 0xC4. The division sign 0xF7 is no
    // letter, and 0xFF has no capital in this page: subtracting 0x20 would wrongly give 0xDF, the
    // sharp s.
    const int upper = (b == 0xF7 || b == 0xFF) ? b : b - 0x20;
    EXPECT_EQ(platform::AnsiUpperChar(static_cast<BYTE>(b)), upper) << b;
    EXPECT_EQ(platform::AnsiLowerChar(static_cast<BYTE>(b)), b) << b;
  }
  for (int b = 0xC0; b <= 0xDF; ++b) {
    const int lower = (b == 0xD7 || b == 0xDF) ? b : b + 0x20;
    EXPECT_EQ(platform::AnsiLowerChar(static_cast<BYTE>(b)), lower) << b;
    EXPECT_EQ(platform::AnsiUpperChar(static_cast<BYTE>(b)), b) << b;
  }
  // This range has no case pairs in the tables, so both directions must return the byte unchanged.
  for (int b = 0x80; b < 0xC0; ++b) {
    EXPECT_EQ(platform::AnsiUpperChar(static_cast<BYTE>(b)), b);
    EXPECT_EQ(platform::AnsiLowerChar(static_cast<BYTE>(b)), b);
  }
}

TEST(AnsiCase, StringCharacterAndBufferForms) {
  char text[] =
      "Stra\xDF"
      "e \xE4\xF6\xFC xyz \xFF";
  EXPECT_EQ(AnsiUpper(text), text);
  EXPECT_STREQ(text,
               "STRA\xDF"
               "E \xC4\xD6\xDC XYZ \xFF");
  AnsiLower(text);
  EXPECT_STREQ(text,
               "stra\xDF"
               "e \xE4\xF6\xFC xyz \xFF");

  // The case functions also take a single character in place of a pointer, as a value with just
  // the low byte set, and return the result the same way. Going through uintptr_t keeps the casts
  // valid where pointers are wider than 32 bits.
  auto asChar = [](LPSTR r) { return static_cast<BYTE>(reinterpret_cast<std::uintptr_t>(r)); };
  EXPECT_EQ(asChar(AnsiUpper(reinterpret_cast<LPSTR>(std::uintptr_t{0xE4}))), 0xC4);
  EXPECT_EQ(asChar(AnsiLower(reinterpret_cast<LPSTR>(std::uintptr_t{'Q'}))), 'q');

  // The count decides the length, not the 0 byte: a count of 3 converts the letter behind the 0
  // and leaves 'b' alone. The return value is the count.
  char buffer[4] = {'a', 0, '\xE9', 'b'};
  EXPECT_EQ(AnsiUpperBuff(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 4), std::string("A\0\xC9"
                                                "b",
                                                4));
  EXPECT_EQ(AnsiLowerBuff(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("a\0\xE9"
                                                "b",
                                                4));
}

// 0xDF and 0xFF count as lower case although AnsiUpper leaves them as they are, so a test for
// lower case cannot be built on whether a character changes.
TEST(AnsiCase, CharacterClasses) {
  struct Case {
    BYTE c;
    bool alpha, upper, lower;
  };
  const Case cases[] = {
      {'A', true, true, false},    {'z', true, false, true},    {'5', false, false, false},
      {' ', false, false, false},  {0xC4, true, true, false},   {0xE4, true, false, true},
      {0xDF, true, false, true},   {0xFF, true, false, true},   {0xD7, false, false, false},
      {0xF7, false, false, false}, {0xA7, false, false, false}, {0x80, false, false, false},
  };
  for (const Case& c : cases) {
    // Where char is signed, the high letters arrive as negative values, and the class functions
    // must still treat them as bytes 0x80 to 0xFF.
    const char ch = static_cast<char>(c.c);
    EXPECT_EQ(IsCharAlpha(ch) != 0, c.alpha) << int(c.c);
    EXPECT_EQ(IsCharUpper(ch) != 0, c.upper) << int(c.c);
    EXPECT_EQ(IsCharLower(ch) != 0, c.lower) << int(c.c);
    EXPECT_EQ(IsCharAlphaNumeric(ch) != 0, c.alpha || (c.c >= '0' && c.c <= '9')) << int(c.c);
  }
}

TEST(AnsiStrings, CopyConcatenateCompare) {
  char buffer[16] = "xxxxxxxxxxxxxxx";
  // The limit includes the terminator: 4 gives "abc" and a 0 byte, and index 4 keeps its old 'x'.
  // With a limit of 0 below, nothing is written, not even a terminator.
  EXPECT_EQ(lstrcpyn(buffer, "abcdef", 4), buffer);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'x');
  lstrcpyn(buffer, "ab", 10);
  EXPECT_STREQ(buffer, "ab");
  lstrcpyn(buffer, "zz", 0);
  EXPECT_STREQ(buffer, "ab");
  lstrcat(buffer, "\xE4q");
  EXPECT_STREQ(buffer, "ab\xE4q");
  EXPECT_EQ(lstrlen(buffer), 4);
  EXPECT_EQ(lstrlen(nullptr), 0);
  EXPECT_STREQ(lstrcpy(buffer, "Z"), "Z");
  EXPECT_EQ(lstrcpy(nullptr, "Z"), nullptr);

  // lstrcmpi folds case with the ANSI tables, so the umlauts match as well as the ASCII letters,
  // while lstrcmp keeps them apart.
  EXPECT_EQ(lstrcmpi("\xC4RGER.QEL", "\xE4rger.qel"), 0);
  EXPECT_NE(lstrcmp("\xC4RGER", "\xE4rger"), 0);
  EXPECT_LT(lstrcmp("abc", "abd"), 0);
  EXPECT_GT(lstrcmp("abc", "ab"), 0);
  EXPECT_LT(lstrcmpi("ABC", "abd"), 0);
  EXPECT_GT(lstrcmpi("b", "A"), 0);
  EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
  // These bytes differ by exactly 0x20, so folding by plain subtraction would make them equal.
  EXPECT_NE(lstrcmpi("\xDF", "\xFF"), 0);
}

TEST(AnsiStrings, NextAndPreviousStopAtTheEnds) {
  const char* text = "ab";
  EXPECT_EQ(AnsiNext(text), text + 1);
  // At the terminator AnsiNext stays put, and at the start of the text AnsiPrev does, so loops
  // built on them cannot walk out of the string.
  EXPECT_EQ(AnsiNext(text + 2), text + 2);
  EXPECT_EQ(AnsiPrev(text, text + 2), text + 1);
  EXPECT_EQ(AnsiPrev(text, text), text);
}

// Each use also checks that the returned count equals the length of the text, so a case that
// formats a 0 byte with %c would fail here.
std::string Fmt(const char* format, ...) {
  char buffer[kWsprintfLimit + 64];
  va_list args;
  va_start(args, format);
  const int n = wvsprintf(buffer, format, args);
  va_end(args);
  EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

// The width includes the sign, so %04d turns -12 into "-012", whereas precision counts digits
// alone: %.3d turns -7 into "-007". %hd keeps the low 16 bits, which makes 0x18000 into 0x8000 and
// so -32768. A minus flag overrides zero padding. After an unknown format letter the '%' is
// dropped and the rest is printed as text, and a lone '%' at the end vanishes.
TEST(Wsprintf, FormatTable) {
  struct Case {
    std::string got;
    const char* want;
  };
  // The casts matter because variable arguments carry no type: each value must have the width its
  // format reads.
  const Case cases[] = {
      {Fmt("%02d-%02d-%02d", 5, 3, 91), "05-03-91"},
      {Fmt("%02d%02d%02d", 12, 31, 0), "123100"},
      {Fmt("[%5u]", 123u), "[  123]"},
      {Fmt("%2.2d%%", 5), "05%"},
      {Fmt("Noctil%04d", static_cast<int>(static_cast<SHORT>(-12))), "Noctil-012"},
      {Fmt("Noctil%04d", 7), "Noctil0007"},
      {Fmt("\"%.20s\" ist", "abcdefghijklmnopqrstuvwxyz"), "\"abcdefghijklmnopqrst\" ist"},
      {Fmt("%s1%c234%c45", "DM", '.', ','), "DM1.234,45"},
      {Fmt("1%c234%c45%s", '.', ',', " DM"), "1.234,45 DM"},
      {Fmt("%s\n%s: %i", "a", "b", -3), "a\nb: -3"},
      {Fmt("%d Treffer", 0), "0 Treffer"},
      {Fmt("\tTref.=%ld", static_cast<LONG>(123456789)), "\tTref.=123456789"},
      {Fmt("%ld", static_cast<LONG>(INT32_MIN)), "-2147483648"},
      {Fmt("%lu", static_cast<DWORD>(0xFFFFFFFFu)), "4294967295"},
      {Fmt("%05u %05u", 42u, 65535u), "00042 65535"},
      {Fmt("%x %X %#x %#X %lx", 255, 255, 255, 255, static_cast<DWORD>(0xDEADBEEF)),
       "ff FF 0xff 0XFF deadbeef"},
      {Fmt("%#x", 0), "0"},
      {Fmt("%08lX", static_cast<DWORD>(0xBEEF)), "0000BEEF"},
      {Fmt("%hd %hu", 0x18000, 0xFFFFFFFFu), "-32768 65535"},
      {Fmt("%05d|%-5d|%5d", -5, -5, -5), "-0005|-5   |   -5"},
      {Fmt("%-05d|", 3), "3    |"},
      {Fmt("%.3d", -7), "-007"},
      {Fmt("[%-5s][%5s][%.1s]", "ab", "ab", "ab"), "[ab   ][   ab][a]"},
      {Fmt("[%c][%3c][%-3c]", 'x', 'y', 'z'), "[x][  y][z  ]"},
      {Fmt("%c:\\", 'C'), "C:\\"},
      {Fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Fmt("Seite %ld", static_cast<LONG>(12)), "Seite 12"},
      {Fmt("%y %+d 100%%"), "y +d 100%"},
      {Fmt("ends with %"), "ends with "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, OutputStopsAt1024Bytes) {
  const std::string longText(3000, 'a');
  char buffer[kWsprintfLimit + 16];
  std::memset(buffer, '#', sizeof buffer);
  // At most 1023 characters and the terminator are written, and the result counts what was
  // written, not the 3004 characters asked for.
  EXPECT_EQ(wsprintf(buffer, "%s%s", longText.c_str(), "tail"), 1023);
  EXPECT_EQ(buffer[1023], 0);
  EXPECT_EQ(buffer[1024], '#');

  std::memset(buffer, '#', sizeof buffer);
  // The cut falls inside the padding: the digit would come after 99998 spaces, so the last byte
  // kept is a space.
  EXPECT_EQ(wsprintf(buffer, "%99999d", 1), 1023);
  EXPECT_EQ(buffer[1022], ' ');
  EXPECT_EQ(buffer[1024], '#');
}

TEST(Wsprintf, BoundedFormCutsToTheBuffer) {
  char buffer[10];
  std::memset(buffer, '#', sizeof buffer);
  // "abcdef-42" needs 9 characters but a size of 8 leaves room for 7. The result is the 7 written,
  // unlike snprintf, which would report 9.
  EXPECT_EQ(platform::FormatBounded(buffer, 8, "%s-%d", "abcdef", 42), 7);
  EXPECT_STREQ(buffer, "abcdef-");
  EXPECT_EQ(buffer[8], '#');
  // Size 0 leaves the buffer alone, so it still starts with 'a' from the call above; size 1 writes
  // just the terminator.
  EXPECT_EQ(platform::FormatBounded(buffer, 0, "%s", "x"), 0);
  EXPECT_EQ(buffer[0], 'a');
  EXPECT_EQ(platform::FormatBounded(buffer, 1, "%s", "x"), 0);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace

namespace {

TEST(DosWildcard, MatchesAsDosDoes) {
  // "*.*" matches a name without a dot, and "README.*" matches "readme". A '?' stands for exactly
  // one character, so "A?C" refuses "ac". Case folds by the ANSI rules, and letters between stars
  // must appear in order: "*a*b" refuses "xxba".
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.QEL", "adressen.qel", true}, {"*.qel", "ADRESSEN.QEL", true}, {"*.*", "README", true},
      {"README.*", "readme", true},    {"A?C", "abc", true},            {"A?C", "ac", false},
      {"*.idx", "daten.dta", false},   {"*", "", true},                 {"\xC4*", "\xE4rger", true},
      {"**a**b", "xxab", true},        {"*a*b", "xxba", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MatchDosWildcard(c.pattern, c.name), c.matches)
        << c.pattern << " ~ " << c.name;
}

}  // namespace

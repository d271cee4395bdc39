// Tests of the character utilities: case folding, DOS record text
// conversion, the bounded linear copy and scrambling.
#include "store/charutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_text.h"

namespace {

TEST(CaseFold, TableCases) {
  struct Case {
    int in, out;
  } cases[] = {{0, 0},     {1, 32},    {9, 32},    {26, 32},   {27, 27},  {28, 32},   {31, 32},
               {32, 32},   {'A', 'A'}, {'a', 'A'}, {'z', 'Z'}, {96, 96},  {123, 123}, {223, 223},
               {228, 196}, {224, 192}, {247, 215}, {255, 223}, {160, 160}};
  for (const Case& c : cases) {
    EXPECT_EQ(CaseFoldTable[static_cast<std::size_t>(c.in)], c.out) << "byte " << c.in;
  }
}

TEST(CaseFold, UpperCharKeepsHighByte) {
  EXPECT_EQ(UpperChar(0x1261), 0x1241);
  EXPECT_EQ(UpperChar(0xFF09), 0xFF20);
  EXPECT_EQ(UpperChar(27), 27);
}

TEST(CaseFold, UpperStringFoldsInPlace) {
  char text[] =
      "stra\xDF"
      "e\tm\xFC"
      "ller";
  UpperString(text);
  EXPECT_STREQ(text,
               "STRA\xDF"
               "E M\xDC"
               "LLER");
  UpperString(nullptr);
}

std::vector<BYTE> Record(const std::string& text) {
  std::vector<BYTE> r(9 + text.size() + 1, 0);
  r[8] = 10;
  for (std::size_t i = 0; i < text.size(); ++i) r[9 + i] = static_cast<BYTE>(text[i]);
  return r;
}

std::string TextOf(const std::vector<BYTE>& r) {
  return std::string(r.begin() + 9, r.end() - 1);
}

TEST(OemRecordText, ConvertsRunsAndBlanks255) {
  const char kA = static_cast<char>(platform::OemToAnsiChar(0x81));
  struct Case {
    std::string in, out;
  } cases[] = {
      {"M\x81ller", std::string("M") + kA + "ller"},
      {"Hans\xFFPeter", "Hans\xA0Peter"},                // between two words: non-breaking space
      {"Hans\xFF Peter", "Hans  Peter"},                 // before a blank: a blank
      {"Ende\xFF", "Ende "},                             // at the end of the text
      {"\xFFWort", " Wort"},                             // at the start of a run
      {"a\x1B\x81\x81", std::string("a\x1B\x81") + kA},  // an ESC pair is not converted
      {"x\x1C\x81", std::string("x\x1C") + kA},          // control codes are stepped over
  };
  for (const Case& c : cases) {
    auto r = Record(c.in);
    OemToAnsiRecordText(r);
    EXPECT_EQ(TextOf(r), c.out) << c.in;
  }
}

TEST(OemRecordText, Byte247BecomesSectionSign) {
  auto r = Record(
      "\xF7"
      "1");
  OemToAnsiRecordText(r);
  EXPECT_EQ(r[9], platform::OemToAnsiChar(21));
}

TEST(OemRecordText, SkipsEmptyMarkerAndStopsAtTerminator) {
  auto r = Record("\x01\x81");
  OemToAnsiRecordText(r);
  EXPECT_EQ(r[10], platform::OemToAnsiChar(0x81));

  // An ESC as the last text byte must not step over the terminator: the
  // bytes after it belong to the trailer and stay as they are.
  std::vector<BYTE> e = Record("ab\x1B");
  e.push_back(0x81);
  e.push_back(0x82);
  OemToAnsiRecordText(e);
  EXPECT_EQ(e[e.size() - 2], 0x81);
  EXPECT_EQ(e[e.size() - 1], 0x82);
}

TEST(OemRecordText, UnterminatedTextStaysInsideTheSpan) {
  std::vector<BYTE> r(9, 0);
  r.push_back(0x81);
  r.push_back(27);
  OemToAnsiRecordText(r);
  EXPECT_EQ(r[9], platform::OemToAnsiChar(0x81));
  std::vector<BYTE> tiny(5, 0x81);
  OemToAnsiRecordText(tiny);
  EXPECT_EQ(tiny[0], 0x81);
}

TEST(CopyFromLinear, CopiesHeadAndTextWithinBothBuffers) {
  const std::string src("HEADtext\0rest", 13);
  std::span<const BYTE> source(reinterpret_cast<const BYTE*>(src.data()), src.size());
  BYTE big[32];
  EXPECT_EQ(CopyFromLinear(source, big, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(big)), "HEADtext");

  BYTE small[6];
  EXPECT_EQ(CopyFromLinear(source, small, 4), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small)), "HEADt");

  BYTE headOnly[4];
  EXPECT_EQ(CopyFromLinear(source, headOnly, 4), 0);

  // No terminator in the source: the copy ends with the source.
  BYTE out[32];
  EXPECT_EQ(CopyFromLinear(source.first(6), out, 4), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "HEADte");
}

TEST(Scramble, RoundTripAndKeyOfWhatFollows) {
  std::vector<BYTE> bytes;
  for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<BYTE>(i * 7));
  auto copy = bytes;
  EXPECT_EQ(XorScramble(copy, 250), 850u);
  EXPECT_NE(copy, bytes);
  EXPECT_EQ(copy[0], bytes[0] ^ 250);
  EXPECT_EQ(copy[10], bytes[10] ^ static_cast<BYTE>(260));
  XorScramble(copy, 250);
  EXPECT_EQ(copy, bytes);

  // Scrambling in two pieces, the second keyed by the first's result, is
  // the same as in one.
  auto a = bytes, b = bytes;
  XorScramble(a, 1000);
  DWORD next = XorScramble(std::span<BYTE>(b).first(100), 1000);
  XorScramble(std::span<BYTE>(b).subspan(100), next);
  EXPECT_EQ(a, b);
}

TEST(DriveReady, AlwaysReady) {
  EXPECT_EQ(CheckDriveReady('A'), 0);
}

}  // namespace

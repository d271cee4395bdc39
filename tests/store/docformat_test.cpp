// Tests of the document file decoders on hand-made bytes: trailer length
// codes, header round trip, signatures, date codes, passwords, scrambling,
// records, old records, record text and format entries.
#include "store/docformat.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A first byte below 0x80 is the length itself, with 0 read as 1. From 0x80 on a second byte
// supplies the high part, and its top bit clears the top bit of the first: 85 01 is 133 + 256 =
// 389, but 85 81 is 5 + 256 = 261. With 0x80 as second byte just 0 or 5 would remain, and both are
// refused.
TEST(TrailerLength, Codes) {
  struct Case {
    Bytes field;
    FormatCheck check;
    WORD length;
    BYTE fieldSize;
  } cases[] = {
      {{0x00}, FormatCheck::None, 1, 1},
      {{0x01}, FormatCheck::None, 1, 1},
      {{0x05}, FormatCheck::None, 5, 1},
      {{0x7F}, FormatCheck::None, 127, 1},
      {{0x85, 0x01}, FormatCheck::None, 389, 2},
      {{0x85, 0x81}, FormatCheck::None, 261, 2},
      {{0xC8, 0x00}, FormatCheck::None, 200, 2},
      {{0x80, 0x80}, FormatCheck::TrailerLengthInvalid, 0, 0},
      {{0x85, 0x80}, FormatCheck::TrailerLengthInvalid, 0, 0},
      {{0x85}, FormatCheck::RecordIncomplete, 0, 0},
      {{}, FormatCheck::RecordIncomplete, 0, 0},
  };
  for (const Case& c : cases) {
    TrailerLengthField f;
    FormatDamage d = DecodeTrailerLength(c.field, f);
    EXPECT_EQ(d.check, c.check) << "first byte " << (c.field.empty() ? -1 : c.field[0]);
    // Length and size are compared after a good decode alone; the zeros in the damaged rows are
    // fillers and promise nothing about the output.
    if (c.check == FormatCheck::None) {
      EXPECT_EQ(f.length, c.length);
      EXPECT_EQ(f.fieldSize, c.fieldSize);
    }
  }
}

// Decoding and encoding must give back the same 246 bytes, including those without a named
// meaning, or saving a header would lose data. The fixed seed makes a failing round repeatable.
TEST(Header, EveryByteIsCarried) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::array<BYTE, kDocHeaderSize> bytes;
    for (BYTE& b : bytes) b = static_cast<BYTE>(rng());
    // A NaN calculation value would not compare equal; keep it a number.
    bytes[64] = 0x40;
    DocFileHeader h;
    // The decoders return a FormatDamage that tests true on damage, so ASSERT_FALSE means that the
    // decode succeeded.
    ASSERT_FALSE(DecodeDocFileHeader(bytes, h));
    EXPECT_EQ(EncodeDocFileHeader(h), bytes);
  }
}

TEST(Header, NamedFieldsAtTheirOffsets) {
  std::array<BYTE, kDocHeaderSize> bytes{};
  // Writes the number with its lowest byte first, as the file stores it: 777 is 0x0309 and becomes
  // 09 03 00 00.
  auto put32 = [&](std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  put32(65, 0x11223344);
  put32(145, 777);
  put32(241, 123456);
  bytes[32] = 0x2D;
  bytes[33] = 0x01;
  bytes[37] = 'N';
  bytes[154] = '=';
  bytes[203] = 96;
  DocFileHeader h;
  ASSERT_FALSE(DecodeDocFileHeader(bytes, h));
  EXPECT_EQ(h.reportChain, 0x11223344u);
  EXPECT_EQ(h.bookmarkChain, 777u);
  EXPECT_EQ(h.nextRecordPos, 123456u);
  EXPECT_EQ(h.settings.version, 301);
  EXPECT_EQ(h.settings.dateCode, 'N');
  EXPECT_EQ(h.fieldChar, '=');
  EXPECT_EQ(h.rightMargin, 96);

  // One byte too few is refused before anything is written, so the caller's header keeps its old
  // values; the 99 would otherwise be overwritten by the zero in the bytes.
  DocFileHeader untouched;
  untouched.docCount = 99;
  EXPECT_EQ(DecodeDocFileHeader(std::span(bytes).first(245), untouched).check,
            FormatCheck::HeaderTooShort);
  EXPECT_EQ(untouched.docCount, 99u);
}

// Pins the 31 settings bytes at offsets 10 to 40. The version at 32 and 33 and the date code at 37
// are 0 in this block, so code that builds a header from it has to supply them itself.
TEST(Header, DefaultSettingsBlock) {
  DocFileHeader h;
  h.settings = DefaultFileSettings();
  auto bytes = EncodeDocFileHeader(h);
  const BYTE expected[31] = {0, 7, 15, 1, 0, 0, 1, 0, 0,  0, 0, 1, 0, 5, 1,  55,
                             3, 0, 0,  0, 0, 1, 0, 0, 50, 0, 0, 0, 0, 0, 160};
  for (int i = 0; i < 31; ++i) EXPECT_EQ(bytes[10 + i], expected[i]) << "offset " << 10 + i;
}

// Builds a header that is zero apart from the signature, byte 6 and the version at 32 and 33. Byte
// 6 is separate because the DOS signature depends on it; sig must have at least six characters.
Bytes HeaderWith(const char* sig, int byte6, SHORT version) {
  Bytes h(kDocHeaderSize, 0);
  for (int i = 0; i < 6; ++i) h[i] = static_cast<BYTE>(sig[i]);
  h[6] = static_cast<BYTE>(byte6);
  h[32] = static_cast<BYTE>(version);
  h[33] = static_cast<BYTE>(version >> 8);
  return h;
}

// The stored version counts for the Windows signature alone: old Windows files get 200 even with 5
// stored, and DOS files get 51. A version that is too new is still reported with its kind and
// number, so the caller can tell it from a foreign file. Of the letters tried in the other case,
// just the w at offset 3 is accepted.
TEST(Signature, KindsAndVersions) {
  struct Case {
    const char* sig;
    int byte6;
    SHORT stored;
    DocFileKind kind;
    SHORT version;
    bool tooNew;
  } cases[] = {
      {"qelWiS", 0, 301, DocFileKind::Windows, 301, false},
      {"qelWiS", 0, 302, DocFileKind::Windows, 302, true},
      {"qelwiS", 0, 150, DocFileKind::Windows, 150, false},
      {"qelWin", 0, 5, DocFileKind::OldWindows, 200, false},
      {"Noctil", 0, 0, DocFileKind::Dos, 51, false},
      {"Noctil", 'X', 0, DocFileKind::NotDocFile, 0, false},
      {"NocTil", 0, 0, DocFileKind::NotDocFile, 0, false},
      {"qelWiX", 0, 301, DocFileKind::NotDocFile, 0, false},
      {"QELWiS", 0, 301, DocFileKind::NotDocFile, 0, false},
  };
  for (const Case& c : cases) {
    SignatureInfo info = CheckSignatureBytes(HeaderWith(c.sig, c.byte6, c.stored));
    EXPECT_EQ(info.kind, c.kind) << c.sig;
    EXPECT_EQ(info.version, c.version) << c.sig;
    EXPECT_EQ(info.tooNew, c.tooNew) << c.sig;
  }
  // Input shorter than the signature must be answered as a foreign file without reading past its
  // end.
  EXPECT_EQ(CheckSignatureBytes(Bytes{'q', 'e', 'l'}).kind, DocFileKind::NotDocFile);
}

// The second special character has to differ from the field character: it is '=' unless the field
// character already is, and then ':'. A stored 0 stands for '[' and so gives '=' as well.
TEST(Header, FieldCharDefaults) {
  EXPECT_EQ(EffectiveFieldChar(0), '[');
  EXPECT_EQ(EffectiveFieldChar('='), '=');
  EXPECT_EQ(SecondSpecialChar('='), ':');
  EXPECT_EQ(SecondSpecialChar(0), '=');
  EXPECT_EQ(SecondSpecialChar('['), '=');
}

TEST(DateCode, Normalisation) {
  // These defaults differ from the values in the rows, so the results show where each part came
  // from. Codes such as A or H with order 0 are split into N, a separator and an order. Code 0
  // takes all three defaults, even over the stored order 2, while L keeps its letter and takes the
  // default separator and order.
  const DateDefaults defaults{'C', '.', 3};
  struct Case {
    BYTE code, order, sepIn;
    BYTE wantCode, wantSep, wantOrder;
  } cases[] = {
      {'A', 0, 0, 'N', '/', 2},
      {'B', 0, 0, 'N', '/', 1},
      {'F', 0, 9, 'N', 0, 2},
      {'G', 0, 9, 'N', 0, 1},
      {'H', 0, 0, 'N', ' ', 2},
      {'I', 0, 0, 'N', ' ', 1},
      {'N', 0, 0, 'N', '-', 2},
      {'R', 0, 0, 'N', '-', 1},
      {0, 2, '/', 'C', '.', 3},
      {'L', 0, '/', 'L', '.', 3},
      // Order and code both set: nothing changes.
      {'A', 1, '*', 'A', '*', 1},
  };
  for (const Case& c : cases) {
    FileSettings s;
    s.dateCode = c.code;
    s.dateOrder = c.order;
    s.dateSeparator = c.sepIn;
    NormaliseDateCode(s, defaults);
    EXPECT_EQ(s.dateCode, c.wantCode) << "code " << int(c.code);
    EXPECT_EQ(s.dateSeparator, c.wantSep) << "code " << int(c.code);
    EXPECT_EQ(s.dateOrder, c.wantOrder) << "code " << int(c.code);
  }
}

// The entry is stored reversed. Version 301 puts it at the end of the 8 bytes behind zeros, and
// version 51 repeats it to fill them. Of a longer entry the first eight characters count:
// abcdefghij is kept as abcdefgh. An empty entry gives zeros in version 51 too, where there is
// nothing to repeat.
TEST(Password, StoredForm) {
  PasswordField later = StoredPasswordForm("ab", 301);
  EXPECT_EQ(later, (PasswordField{0, 0, 0, 0, 0, 0, 'b', 'a'}));
  PasswordField dos = StoredPasswordForm("ab", 51);
  EXPECT_EQ(dos, (PasswordField{'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a'}));
  EXPECT_EQ(StoredPasswordForm("abcdefghij", 301),
            (PasswordField{'h', 'g', 'f', 'e', 'd', 'c', 'b', 'a'}));
  EXPECT_EQ(StoredPasswordForm("", 51), PasswordField{});
}

// The same call hides and restores, because applying a key twice by XOR gives back the original.
// One flag is enough for both fields to change. The last comparison goes field by field, since the
// flag now makes the headers as a whole differ.
TEST(Password, KeyAppliedOnlyWithAFlagAndTwiceRestores) {
  DocFileHeader h;
  h.changePassword = StoredPasswordForm("geheim", 301);
  h.accessPassword = StoredPasswordForm("offen", 301);
  DocFileHeader plain = h;
  XorPasswordFields(h, GetPasswordFieldKey());
  EXPECT_EQ(h, plain);  // no flag: untouched
  h.accessPasswordFlag = 1;
  XorPasswordFields(h, GetPasswordFieldKey());
  EXPECT_NE(h.changePassword, plain.changePassword);
  EXPECT_NE(h.accessPassword, plain.accessPassword);
  XorPasswordFields(h, GetPasswordFieldKey());
  EXPECT_EQ(h.changePassword, plain.changePassword);
  EXPECT_EQ(h.accessPassword, plain.accessPassword);
}

// Bytes before the chain head stay as they are, because the header must be readable before
// anything is known about the file. Behind it the key depends on the file position: at 300 it is
// the low byte, 300 - 256 = 44.
TEST(Scrambling, KeyedByFilePositionHeaderStaysPlain) {
  Bytes file(600);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<BYTE>(i * 13 + 5);
  Bytes whole = file;
  UnscrambleFileBytes(whole, 0);
  for (std::size_t p = 0; p < kChainHeadPos; ++p) ASSERT_EQ(whole[p], file[p]);
  EXPECT_EQ(whole[300], file[300] ^ static_cast<BYTE>(300));
  // A read of n bytes at p unscrambles byte i with the key of p + i, so a
  // record reads alike wherever the read starts.
  for (DWORD start : {200u, 246u, 300u, 511u}) {
    // The starts are chosen for their edges. A piece from 200 has 46 header bytes that stay plain
    // and then 34 that change, 246 begins exactly at the chain head, and 511 passes a multiple of
    // 256 after one byte.
    Bytes piece(file.begin() + start, file.begin() + start + 80);
    UnscrambleFileBytes(piece, start);
    for (std::size_t i = 0; i < piece.size(); ++i) ASSERT_EQ(piece[i], whole[start + i]);
  }
}

// Puts a record together as it lies in the file: next and previous position with the lowest byte
// first, flags, text, ending zero, trailer. The text therefore starts at offset 9, and a record
// without text or trailer has 10 bytes.
Bytes MakeRecord(DWORD next, DWORD prev, BYTE flags, const Bytes& text, const Bytes& trailer) {
  Bytes r;
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<BYTE>(next >> (8 * i)));
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<BYTE>(prev >> (8 * i)));
  r.push_back(flags);
  r.insert(r.end(), text.begin(), text.end());
  r.push_back(0);
  r.insert(r.end(), trailer.begin(), trailer.end());
  return r;
}

// The data length counts text, ending zero and trailer: 5 + 1 + 3 = 9. The trailer ends where its
// own length code says, so the 0xEE behind it must not be counted although it is in the buffer.
TEST(Record, MeasuresTextAndTrailer) {
  Bytes r = MakeRecord(300, 246, 10, {'H', 'a', 'l', 'l', 'o'}, {0x03, 0x00, 0x00});
  r.push_back(0xEE);  // bytes of the next record
  DocRecord rec;
  ASSERT_FALSE(DecodeDocRecord(r, 256, rec));
  EXPECT_EQ(rec.head.next, 300u);
  EXPECT_EQ(rec.head.previous, 246u);
  EXPECT_EQ(rec.head.flags, 10);
  EXPECT_EQ(rec.textLength, 5);
  EXPECT_EQ(rec.trailerLength, 3);
  EXPECT_EQ(rec.dataLength, 9);
  EXPECT_EQ(rec.trailer.size(), 3u);
  EXPECT_FALSE(rec.IsEmptyRecord());
}

TEST(Record, ChainHeadAndDamage) {
  // The chain head has no trailer, not even a length byte, so its data is the ending zero alone.
  // The decoder is told the position and must accept here what would be an incomplete record
  // further on.
  Bytes head = MakeRecord(256, 0, 10, {}, {});
  DocRecord rec;
  ASSERT_FALSE(DecodeDocRecord(head, kChainHeadPos, rec));
  EXPECT_EQ(rec.dataLength, 1);
  EXPECT_EQ(rec.trailerLength, 0);

  // There is no ending zero, so the text has no end within the bytes. The damage carries the
  // record's position, 400. The next record claims a trailer of 5 bytes but has 2, and the last
  // input is shorter than the record head.
  Bytes noNul = {1, 0, 0, 0, 0, 0, 0, 0, 10, 'a', 'b'};
  EXPECT_EQ(DecodeDocRecord(noNul, 400, rec), (FormatDamage{FormatCheck::RecordIncomplete, 400}));
  Bytes shortTrailer = MakeRecord(0, 246, 10, {'a'}, {0x05, 0x00});
  EXPECT_EQ(DecodeDocRecord(shortTrailer, 400, rec).check, FormatCheck::RecordIncomplete);
  EXPECT_EQ(DecodeDocRecord(Bytes{1, 2, 3}, 400, rec).check, FormatCheck::RecordIncomplete);

  // 1,621 bytes of data: 1,600 of text and a 20-byte trailer.
  Bytes tooLong = MakeRecord(0, 246, 10, Bytes(1600, 'x'), Bytes(20, 0));
  // The trailer begins at 9 + 1600 + 1 = 1610, behind head, text and ending zero; its first byte
  // is set to its length of 20. The data is then 1600 + 1 + 20 = 1621 bytes.
  tooLong[9 + 1601] = 20;
  FormatDamage d = DecodeDocRecord(tooLong, 500, rec);
  // The lengths are filled in even though the record is refused, so a caller can still see how
  // large it is.
  EXPECT_EQ(d.check, FormatCheck::RecordDataTooLong);
  EXPECT_EQ(rec.dataLength, 1621);
  EXPECT_EQ(rec.trailerLength, 20);
  EXPECT_EQ(rec.textLength, 1600);
}

// The flags of an old record come from the start of its text. ESC 3 gives flags 3 and is removed,
// but ESC 40 is a run of 40 blanks and stays in the text with the usual 10. A colon also stays and
// gives 26, which is 10 + 16. The conversion adds a trailer of one byte.
TEST(OldRecord, FlagsFromEscOrColon) {
  struct Case {
    Bytes text;
    BYTE flags;
    Bytes converted;
  } cases[] = {
      {{'a', 'b'}, 10, {'a', 'b'}},
      {{':', 'x'}, 26, {':', 'x'}},
      {{27, 3, 'z'}, 3, {'z'}},
      {{27, 40, 'z'}, 10, {27, 40, 'z'}},
  };
  for (const Case& c : cases) {
    Bytes old = MakeRecord(7, 8, 0, c.text, {});
    Bytes out(kSingleRecordBufferSize);
    std::size_t n = 0;
    ASSERT_FALSE(ConvertOldRecord(old, 300, out, n));
    DocRecord rec;
    ASSERT_FALSE(DecodeDocRecord(std::span(out).first(n), 300, rec));
    EXPECT_EQ(rec.head.flags, c.flags);
    EXPECT_EQ(rec.head.next, 7u);
    EXPECT_EQ(rec.head.previous, 8u);
    EXPECT_EQ(Bytes(rec.text.begin(), rec.text.end()), c.converted);
    EXPECT_EQ(rec.trailerLength, 1);
  }
  // The ending zero and the added trailer byte count towards the limit: 1619 characters make 1621
  // bytes and are refused, 1618 make 1620 and fit. With the 9-byte head that is n = 1629.
  Bytes huge = MakeRecord(0, 0, 0, Bytes(1619, 'q'), {});
  Bytes out(kSingleRecordBufferSize);
  std::size_t n = 0;
  EXPECT_EQ(ConvertOldRecord(huge, 300, out, n).check, FormatCheck::RecordDataTooLong);
  Bytes fits = MakeRecord(0, 0, 0, Bytes(1618, 'q'), {});
  EXPECT_FALSE(ConvertOldRecord(fits, 300, out, n));
  EXPECT_EQ(n, kSingleRecordBufferSize - 2);
}

// Small codes stand for runs of blanks, 2 for two and 31 for 31, while 27 takes the count from the
// byte after it. 28 is a line break and 1 ends the text at once. A 27 with no count behind it adds
// nothing, and 0xE4 passes through unchanged.
TEST(RecordText, Decoding) {
  struct Case {
    Bytes in;
    std::string out;
  } cases[] = {
      {{'a', 2, 'b'}, "a  b"},
      {{27, 40}, std::string(40, ' ')},
      {{29}, std::string(29, ' ')},
      {{31, 'x'}, std::string(31, ' ') + "x"},
      {{'a', 28, 'b'}, "a\r\nb"},
      {{'a', 1, 'b'}, "a"},
      {{'a', 27}, "a"},
      {{0xE4}, "\xE4"},
  };
  for (const Case& c : cases) {
    char out[100];
    std::size_t n = DecodeRecordText(c.in, out);
    EXPECT_EQ(std::string(out, n), c.out);
    EXPECT_EQ(out[n], 0);
  }
  // One place is kept for the ending zero, so a run of 200 blanks is cut to 4. An empty buffer has
  // no room even for that zero and must be left alone.
  char small[5];
  Bytes longRun = {27, 200};
  EXPECT_EQ(DecodeRecordText(longRun, small), 4u);
  EXPECT_EQ(DecodeRecordText(longRun, std::span<char>()), 0u);
}

// Reads a trailer to its end or to the first damage. Next returns false in both cases, so a caller
// who needs to tell them apart passes damage. With fonts at -1 the font index is not checked, and
// 1000 is the file position that damage reports.
std::vector<FormatEntry> Entries(const Bytes& trailer, FormatDamage* damage = nullptr,
                                 int fonts = -1) {
  FormatTrailerReader r(trailer, fonts, 1000);
  std::vector<FormatEntry> out;
  FormatEntry e;
  while (r.Next(e)) out.push_back(e);
  if (damage) *damage = r.Damage();
  return out;
}

// The parts follow in the order of their flag bits, from 0x80 down, and bit 0 of a flags byte
// announces the next one. The last is 0xFE, so no further flags byte follows. hyperlinkEnd has a
// bit but no bytes of its own.
TEST(FormatEntry, EveryPart) {
  Bytes t = {0,                                                // length, set below
             0xFF, 2,    5,    kStyleBold, 3,    12, 4,   80,  // F: all parts
             0xFF, 10,   90,   0x21,                           // E1 margins, alignment
             2,    16,   1,    32,         2,                  // tab list
             0x05,                                             // line flags
             1,    0x00, 0x01, 0x00,       0x00,               // picture directory
             0,                                                // picture 0
             0xFF, 11,   12,   13,         14,   1,            // E2 page margins, orientation
             1,    0x10, 0x01, 0x00,       0x00,               // OLE directory
             0,                                                // OLE object 0
             0xFE, 'K',  0,    'F',        0,    7,  'A', 'n', 0, 3, 0x34, 0x12, 0, 0};
  // The length byte must hold the full size before the reader sees the trailer; with the 0 from
  // above the reader would find no entries.
  t[0] = static_cast<BYTE>(t.size());
  FormatDamage d;
  auto es = Entries(t, &d);
  ASSERT_FALSE(d) << FormatCheckText(d.check);
  ASSERT_EQ(es.size(), 1u);
  const FormatEntry& e = es[0];
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.column, 5);
  EXPECT_EQ(e.style, kStyleBold);
  EXPECT_EQ(e.font, 3);
  EXPECT_EQ(e.size, 12);
  EXPECT_EQ(e.colour, 4);
  EXPECT_EQ(e.tab, 80);
  EXPECT_EQ(e.leftMargin, 10);
  EXPECT_EQ(e.rightMargin, 90);
  EXPECT_EQ(e.alignSpacing, 0x21);
  EXPECT_EQ(e.tabCount, 2);
  EXPECT_EQ(Bytes(e.tabStops.begin(), e.tabStops.end()), (Bytes{16, 1, 32, 2}));
  EXPECT_EQ(e.lineFlags, 5);
  ASSERT_TRUE(e.pictureDirectory);
  EXPECT_EQ(e.pictureDirectory->count, 1);
  EXPECT_EQ(e.pictureDirectory->Position(0), 256u);
  // Asking beyond the count of the directory gives 0 instead of reading the bytes that follow it.
  EXPECT_EQ(e.pictureDirectory->Position(1), 0u);
  EXPECT_EQ(e.picture, 0);
  EXPECT_EQ(e.pageLeft, 11);
  EXPECT_EQ(e.pageRight, 12);
  EXPECT_EQ(e.pageTop, 13);
  EXPECT_EQ(e.pageBottom, 14);
  EXPECT_EQ(e.orientation, 1);
  EXPECT_EQ(e.oleDirectory->Position(0), 272u);
  EXPECT_EQ(e.oleObject, 0);
  EXPECT_EQ(Bytes(e.pageHeaderText->begin(), e.pageHeaderText->end()), Bytes{'K'});
  EXPECT_EQ(Bytes(e.pageFooterText->begin(), e.pageFooterText->end()), Bytes{'F'});
  EXPECT_EQ(e.firstLineMargin, 7);
  EXPECT_EQ(Bytes(e.anchorName->begin(), e.anchorName->end()), (Bytes{'A', 'n'}));
  EXPECT_EQ(e.background, 3);
  EXPECT_EQ(e.hyperlinkStart, 0x1234u);
  EXPECT_TRUE(e.hyperlinkEnd);
  EXPECT_EQ(e.appliesLine, 2);
  EXPECT_EQ(e.appliesColumn, 5);
}

TEST(FormatEntry, WhereEntriesApply) {
  // first: column 3 on line 0; then column only; then line only; then an
  // entry without position after a column-0 entry; then line 4 column 2;
  // then one without position after a column above 0: the walk ends.
  Bytes t = {0, 0x40, 3, 0x40, 9, 0x80, 2, 0x20, 1, 0xC0, 4, 2, 0x08, 10, 0x08, 11};
  t[0] = static_cast<BYTE>(t.size());
  auto es = Entries(t);
  ASSERT_EQ(es.size(), 5u);
  struct Want {
    BYTE line, column;
  } want[] = {{0, 3}, {0, 9}, {2, 0}, {2, 0}, {4, 2}};
  for (std::size_t i = 0; i < es.size(); ++i) {
    EXPECT_EQ(es[i].appliesLine, want[i].line) << i;
    EXPECT_EQ(es[i].appliesColumn, want[i].column) << i;
  }
  EXPECT_TRUE(Entries({0}).empty());
  EXPECT_TRUE(Entries({1}).empty());
  EXPECT_TRUE(Entries({}).empty());
}

TEST(FormatEntry, TwoByteLengthStartsEntriesAfterTwoBytes) {
  Bytes t = {0x85, 0x81};  // 261
  while (t.size() < 261) {
    t.push_back(0x08);  // size only, no position: applies with the one before
    t.push_back(9);
  }
  // The loop overshoots to 262 bytes and the cut to 261 removes the last size. Bytes 2 to 259 hold
  // 129 whole entries, and byte 260 is a flags byte whose size lies beyond the trailer. The good
  // entries are still returned before the damage is reported.
  t.resize(261, 0x08);
  t[260] = 0x08;
  FormatDamage d;
  auto es = Entries(t, &d);
  EXPECT_EQ(d.check, FormatCheck::EntryPastTrailer);  // the last flags byte lacks its size
  EXPECT_EQ(es.size(), 129u);
  EXPECT_EQ(es[0].offset, 2);
}

// The font rows show that an index equal to the count is still accepted: with 3 fonts, 3 passes
// and 4 does not. The row with three 0x01 bytes follows bit 0 from one flags byte to the next
// until 0x80 calls for a text, which then has no ending zero.
TEST(FormatEntry, Damage) {
  struct Case {
    Bytes trailer;
    int fonts;
    FormatCheck check;
  } cases[] = {
      {{3, 0x08}, -1, FormatCheck::EntryPastTrailer},                 // length past the bytes
      {{2, 0x08}, -1, FormatCheck::EntryPastTrailer},                 // size part missing
      {{4, 0x01, 0x04, 5}, -1, FormatCheck::DirectoryTooLarge},       // 4*5+1 > 4
      {{6, 0x01, 0x04, 1, 0, 0}, -1, FormatCheck::EntryPastTrailer},  // positions missing
      {{3, 0x10, 4}, 3, FormatCheck::FontIndexOutOfRange},
      {{3, 0x10, 3}, 3, FormatCheck::None},
      {{6, 0x01, 0x01, 0x01, 0x80, 'a'}, -1, FormatCheck::EntryPastTrailer},  // text not ended
      {{0x80, 0x80, 0}, -1, FormatCheck::TrailerLengthInvalid},
  };
  for (const Case& c : cases) {
    FormatDamage d;
    Entries(c.trailer, &d, c.fonts);
    EXPECT_EQ(d.check, c.check) << FormatCheckText(c.check);
    if (d) {
      // The reported position is the one handed to the reader, not the offset of the damaged
      // entry.
      EXPECT_EQ(d.filePos, 1000u);
    }
  }
}

// A link of 0 ends the chain. Any other link must point forward and stay below the limit, so a
// walk cannot run in circles; 300 to 300 is refused for that reason, and 1000 because it is the
// limit itself.
TEST(Chain, LinkChecksAndStepLimit) {
  EXPECT_EQ(CheckChainLink(300, 0, 1000), FormatCheck::None);
  EXPECT_EQ(CheckChainLink(300, 400, 1000), FormatCheck::None);
  EXPECT_EQ(CheckChainLink(300, 300, 1000), FormatCheck::ChainLinkInvalid);
  EXPECT_EQ(CheckChainLink(300, 246, 1000), FormatCheck::ChainLinkInvalid);
  EXPECT_EQ(CheckChainLink(300, 100, 1000), FormatCheck::ChainLinkInvalid);
  EXPECT_EQ(CheckChainLink(300, 1000, 1000), FormatCheck::ChainLinkInvalid);
  EXPECT_EQ(MaxChainSteps(256), 1u);
  // The chain head up to 256 counts as one step. The smallest record behind it has 11 bytes, a
  // 9-byte head, the ending zero and one trailer byte, so 110 bytes hold at most ten more: 1 + 10
  // = 11.
  EXPECT_EQ(MaxChainSteps(256 + 110), 11u);
}

}  // namespace

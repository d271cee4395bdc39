// Tests of the file builder: what it writes is read back through the
// document file decoders, and a few layouts are checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"
#include "kernel_text.h"
#include "byte_reader.h"
#include "store/charutil.h"
#include "store/docformat.h"

namespace {

using Bytes = std::vector<BYTE>;

// A decode that reports damage fails the test but does not stop it, so callers still get a header,
// possibly only partly filled.
DocFileHeader HeaderOf(const Bytes& file) {
  DocFileHeader h;
  EXPECT_FALSE(DecodeDocFileHeader(file, h));
  return h;
}

// Reads the record at `pos` as the file engine would: unscrambled when the
// file is scrambled, converted when it is of the old format.
DocRecord ReadRecord(const Bytes& file, DWORD pos, Bytes& buffer) {
  // pos must lie within the file, since the slice starts at begin() + pos; its end is clamped to
  // the file size. The bytes are copied into the caller's buffer, so what the record was decoded
  // from outlives this call until the buffer is used again.
  DocFileHeader h = HeaderOf(file);
  buffer.assign(file.begin() + pos,
                file.begin() + std::min<std::size_t>(file.size(), pos + kSingleRecordBufferSize));
  // The key follows the file position, so pos is passed and not 0. This has to come before the
  // conversion, which needs plain bytes.
  if (h.scrambledFlag) UnscrambleFileBytes(buffer, pos);
  SignatureInfo sig = CheckSignatureBytes(file);
  if (UsesOldRecordFormat(sig.version)) {
    Bytes converted(kSingleRecordBufferSize);
    std::size_t n = 0;
    EXPECT_FALSE(ConvertOldRecord(buffer, pos, converted, n));
    converted.resize(n);
    // The caller's buffer now holds the converted record, not the stored bytes.
    // OldFormatWithOemText relies on this when it looks at the text in the buffer.
    buffer = converted;
  }
  DocRecord rec;
  FormatDamage d = DecodeDocRecord(buffer, pos, rec);
  EXPECT_FALSE(d) << FormatCheckText(d.check) << " at " << pos;
  return rec;
}

std::string Plain(const DocRecord& r) {
  char out[2000];
  std::size_t n = DecodeRecordText(r.text, out);
  return std::string(out, n);
}

// Walks the document chain from the chain head: (flags, text) per record.
std::vector<std::pair<BYTE, std::string>> WalkDocuments(const Bytes& file) {
  std::vector<std::pair<BYTE, std::string>> out;
  DocFileHeader h = HeaderOf(file);
  Bytes buf;
  // The chain head is itself decoded as a record, and its next link leads to the first document
  // record. In an empty file that link is 0 and the result is empty.
  DWORD pos = ReadRecord(file, kChainHeadPos, buf).head.next;
  DWORD steps = 0;
  // Link 0 ends the chain. The step limit, taken from the end of the data, ends the walk if a
  // wrong link makes the chain loop, so a broken builder gives a failed test and not a hang.
  while (pos != 0 && steps++ < MaxChainSteps(h.nextRecordPos)) {
    DocRecord r = ReadRecord(file, pos, buf);
    out.emplace_back(r.head.flags, Plain(r));
    EXPECT_EQ(CheckChainLink(pos, r.head.next, h.nextRecordPos), FormatCheck::None);
    pos = r.head.next;
  }
  return out;
}

TEST(Builder, EmptyFileIsHeaderAndChainHead) {
  Bytes file = qel::BuildFromDescription("file windows\n");
  // 246 header bytes and a chain head of 10 bytes. This is an ASSERT because the slices below
  // would run past the end of a shorter file.
  ASSERT_EQ(file.size(), 256u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 7), (Bytes{'q', 'e', 'l', 'W', 'i', 'S', 0}));
  // The empty chain head: next link 0, previous link 0, the flags byte 10 at offset 8, then the
  // terminator of an empty text at offset 9.
  EXPECT_EQ(Bytes(file.begin() + 246, file.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 10, 0}));
  DocFileHeader h = HeaderOf(file);
  EXPECT_EQ(h.settings.version, 301);
  EXPECT_EQ(h.lastRecordPos, 246u);
  EXPECT_EQ(h.nextRecordPos, 256u);
  EXPECT_EQ(h.pageMargins, (std::array<BYTE, 4>{16, 16, 20, 20}));
  EXPECT_EQ(CheckSignatureBytes(file).kind, DocFileKind::Windows);
}

// The last two cases give no version line, so they check the version that goes with the signature:
// 200 for oldwindows and 51 for dos. Version 95 under the Windows signature shows that the kind
// does not follow from the version.
TEST(Builder, SignaturesAndVersions) {
  struct Case {
    const char* text;
    DocFileKind kind;
    SHORT version;
  } cases[] = {{"file windows\nversion 301", DocFileKind::Windows, 301},
               {"file windows\nversion 95", DocFileKind::Windows, 95},
               {"file oldwindows", DocFileKind::OldWindows, 200},
               {"file dos", DocFileKind::Dos, 51}};
  for (const Case& c : cases) {
    SignatureInfo s = CheckSignatureBytes(qel::BuildFromDescription(c.text));
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.version, c.version) << c.text;
  }
}

// In this raw string \n stays a backslash and an n, which the description parser turns into a line
// break. The umlauts are UTF-8 here and are expected as Windows-1252 bytes in the built file.
constexpr const char* kThreeDocuments = R"(
file windows
document erster
  record
  text "Name[ Müller\nOrt[ Köln     Innenstadt"
  record
  text "zweiter Teil"
document weg deleted
  record
  text "gelöscht"
  record
  text "auch gelöscht"
document dritter
  text "kurz"
)";

TEST(Builder, DocumentsChainsAndDeletedBits) {
  // Both rounds share the same expectations: scrambling may change the stored bytes but not what
  // is read back.
  for (const char* extra : {"", "scrambled\n"}) {
    Bytes file = qel::BuildFromDescription(std::string(extra) + kThreeDocuments);
    auto docs = WalkDocuments(file);
    // Two records, two deleted records and one single record make 5. Deleted documents stay linked
    // in the chain and are told apart by their flag alone.
    ASSERT_EQ(docs.size(), 5u) << extra;
    EXPECT_EQ(docs[0].first, kRecordFirst);
    EXPECT_EQ(docs[0].second, "Name[ M\xFCller\r\nOrt[ K\xF6ln     Innenstadt");
    EXPECT_EQ(docs[1].first, kRecordLast);
    EXPECT_EQ(docs[2].first, kRecordFirst | kRecordDeleted);
    EXPECT_EQ(docs[3].first, kRecordLast | kRecordDeleted);
    EXPECT_EQ(docs[4].first, kOneRecordDocument);
    EXPECT_EQ(docs[4].second, "kurz");
    DocFileHeader h = HeaderOf(file);
    // The start count includes the deleted document, the document count leaves it out: 3 against
    // 2.
    EXPECT_EQ(h.docStartCount, 3u);
    EXPECT_EQ(h.docCount, 2u);
    EXPECT_EQ(h.nextRecordPos, file.size());
    Bytes buf;
    EXPECT_EQ(ReadRecord(file, h.lastRecordPos, buf).head.next, 0u);
    EXPECT_EQ(h.scrambledFlag, extra[0] ? 1 : 0);
  }
}

TEST(Builder, BlankCodingAndLineBreaks) {
  struct Case {
    const char* text;
    // A single blank stays a blank, a run of 2 to 26 becomes one byte holding its length, and a
    // run from 27 up becomes the byte 27 followed by a count. A line break is the code 28.
    Bytes coded;
  } cases[] = {
      {"a b", {'a', ' ', 'b'}},
      {"a  b", {'a', 2, 'b'}},
      {"a                          b", {'a', 26, 'b'}},
      {"a                           b", {'a', 27, 27, 'b'}},
      {"x\ny", {'x', 28, 'y'}},
  };
  for (const Case& c : cases) EXPECT_EQ(qel::CodeRecordText(c.text), c.coded) << c.text;
  // The count byte holds at most 255, so longer runs are split and the rest is coded by the same
  // rules: 256 leaves one blank, written as such, and 257 leaves two, written as the code 2.
  EXPECT_EQ(qel::CodeRecordText(std::string(256, ' ')), (Bytes{27, 255, ' '}));
  EXPECT_EQ(qel::CodeRecordText(std::string(257, ' ')), (Bytes{27, 255, 2}));
  // Raw bytes pass unchanged: codes 29 to 31 are blank runs to the reader.
  Bytes file = qel::BuildFromDescription("document\ntext \"a\\x1Db\"\n");
  Bytes buf;
  // Position 256 is the first byte after the header and the chain head, so the first record built
  // is found there when nothing else is stored before it.
  DocRecord r = ReadRecord(file, 256, buf);
  EXPECT_EQ(Plain(r), "a" + std::string(29, ' ') + "b");
}

TEST(Builder, OldFormatWithOemText) {
  Bytes file = qel::BuildFromDescription(R"(
file dos
document
  record
  text "Grüße"
  record
  text ":Feld"
document deleted
  text "weg"
document
  text ":Feld"
)");
  auto docs = WalkDocuments(file);
  ASSERT_EQ(docs.size(), 4u);
  EXPECT_EQ(docs[0].first, kRecordFirst);
  EXPECT_EQ(docs[1].first, kRecordLast | kRecordOldColon);  // in an ESC pair before the text
  EXPECT_EQ(docs[2].first, kOneRecordDocument | kRecordDeleted);
  EXPECT_EQ(docs[3].first, kOneRecordDocument | kRecordOldColon);
  EXPECT_EQ(docs[3].second, ":Feld");
  // The text is stored in the OEM character set; the loader's conversion
  // gives the ANSI text back.
  Bytes buf;
  DocRecord first = ReadRecord(file, 256, buf);
  // The conversion works in place, so it gets a copy; buf keeps the OEM bytes for the comparison
  // below.
  Bytes rec = buf;
  OemToAnsiRecordText(rec);
  // The text starts after the 9 bytes of the record head. The literal is split because an e
  // directly after \xDF would be read as another hex digit.
  EXPECT_EQ(std::string(rec.begin() + 9, rec.begin() + 9 + first.textLength),
            "Gr\xFC\xDF"
            "e");
  // Without this check a builder that stored ANSI text might go unnoticed, as long as the
  // conversion left those bytes alone.
  EXPECT_NE(std::string(buf.begin() + 9, buf.begin() + 9 + first.textLength),
            "Gr\xFC\xDF"
            "e");
}

TEST(Builder, FormatEntriesReadBack) {
  Bytes file = qel::BuildFromDescription(R"(
font "Arial" index=0 pitch=34 charset=0
font "Courier New" index=1 pitch=49 charset=0
picture logo kind=5 width=2 height=2 rowbytes=2 planes=1 bpp=1 dispwidth=10 dispheight=10
  data hex 00 ff 00 ff
ole tabelle storage=plain type=2 bounds=0,0,100,50
  data text "stream"
link web kind=8 first="http://example.org"
document
  text "Titel\nZeile\tmit Tab"
  entry line=0 col=0 style=1 font=1 size=14 colour=2 left=4 right=90 align=0x12 tabs=16:1,48:2 lineflags=1 pictures=logo oles=tabelle pageleft=20 pageright=20 pagetop=16 pagebottom=16 orientation=1 header="Kopf" footer="Fuß" indent=2 anchor="Anfang" background=7
  entry col=3 style=64 link=web
  entry line=1 col=9 tab=48
  entry col=12 picture=0 ole=0 linkend
)");
  Bytes buf;
  DocRecord r = ReadRecord(file, 256, buf);
  FormatTrailerReader reader(r.trailer, 2, 256);
  std::vector<FormatEntry> es;
  FormatEntry e;
  while (reader.Next(e)) es.push_back(e);
  // Next also returns false on damage, so the end of the loop alone does not show that the whole
  // trailer was read. The ASSERTs stop the test before es is indexed.
  ASSERT_FALSE(reader.Damage()) << FormatCheckText(reader.Damage().check);
  ASSERT_EQ(es.size(), 4u);
  EXPECT_EQ(es[0].font, 1);
  EXPECT_EQ(es[0].alignSpacing, 0x12);
  EXPECT_EQ(es[0].tabCount, 2);
  EXPECT_EQ(es[0].orientation, 1);
  EXPECT_EQ(es[0].firstLineMargin, 2);
  EXPECT_EQ(es[0].background, 7);
  char text[64];
  // DecodeRecordText fills text and returns the length. Arguments are evaluated before the string
  // constructor runs, so it sees the decoded bytes, and the one buffer can serve several checks.
  EXPECT_EQ(std::string(text, DecodeRecordText(*es[0].pageFooterText, text)), "Fu\xDF");
  EXPECT_EQ(std::string(text, DecodeRecordText(*es[0].anchorName, text)), "Anfang");

  DocFileHeader h = HeaderOf(file);
  EXPECT_EQ(es[1].appliesLine, 0);
  EXPECT_EQ(es[1].appliesColumn, 3);
  EXPECT_EQ(es[1].style, kStyleAllOff);
  EXPECT_EQ(es[2].appliesLine, 1);
  EXPECT_EQ(es[2].tab, 48);
  EXPECT_EQ(es[3].appliesColumn, 12);
  EXPECT_TRUE(es[3].hyperlinkEnd);

  // The positions point at the stored entries.
  DWORD pic = es[0].pictureDirectory->Position(0);
  ByteReader pr(std::span<const BYTE>(file).subspan(pic));
  // The leading size covers the whole stored entry: 95 bytes around the data and the 4 data bytes
  // given in hex. After these 4 bytes and the 16 skipped, the kind is read at offset 20.
  EXPECT_EQ(pr.U32(), 95u + 4u);
  pr.Skip(16);
  EXPECT_EQ(pr.U8(), 5);  // kind
  DWORD ole = es[0].oleDirectory->Position(0);
  ByteReader orr(std::span<const BYTE>(file).subspan(ole));
  // Again the size of the whole entry, here 47 bytes and the 6 characters of "stream".
  EXPECT_EQ(orr.U32(), 47u + 6u);
  EXPECT_EQ(orr.U16(), 101);
  DWORD link = *es[1].hyperlinkStart;
  EXPECT_EQ(file[link], 8);
  // The link text is stored with a length byte and read by that length: 18 characters from offset
  // 2 up to, but not including, offset 20.
  EXPECT_EQ(file[link + 1], 18);
  EXPECT_EQ(std::string(file.begin() + link + 2, file.begin() + link + 20), "http://example.org");
  EXPECT_EQ(h.pictureCount, 1u);
  EXPECT_EQ(h.oleObjectCount, 1u);
  // Two fonts of 35 bytes each. The second one therefore starts at offset 35, with its name one
  // byte further on.
  EXPECT_EQ(h.fontTableSize, 70u);
  ByteReader fr(std::span<const BYTE>(file).subspan(h.fontTablePos + 35));
  EXPECT_EQ(fr.U8(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + h.fontTablePos + 36)),
            "Courier New");
}

TEST(Builder, TrailerLengthForms) {
  // 150 entries of two bytes: 302 bytes with the two-byte field.
  std::string text = "document\ntext \"x\"\n";
  for (int i = 0; i < 150; ++i) text += "entry size=9\n";
  Bytes file = qel::BuildFromDescription(text);
  Bytes buf;
  DocRecord r = ReadRecord(file, 256, buf);
  // The length counts its own field: 150 * 2 + 2 = 302, which is 0x12E, so the two bytes checked
  // below are 0xAE and 0x81.
  EXPECT_EQ(r.trailerLength, 302);
  EXPECT_EQ(r.trailer[0], 0x80 | (302 & 0xFF));
  EXPECT_EQ(r.trailer[1], 0x80 | (302 >> 8));

  // 261 bytes: the two-byte field needs its masked form, 0x85 0x81.
  std::string odd = "document\ntext \"x\"\nentry col=1 size=9\n";
  for (int i = 0; i < 128; ++i) odd += "entry size=9\n";
  // The column adds one byte to the first entry: 3 + 128 * 2 + 2 = 261, or 0x105. The built file
  // is a temporary that is gone after this statement, but the record's bytes were copied to buf,
  // overwriting those of the first record.
  DocRecord m = ReadRecord(qel::BuildFromDescription(odd), 256, buf);
  EXPECT_EQ(m.trailerLength, 261);
  EXPECT_EQ(m.trailer[0], 0x85);
  EXPECT_EQ(m.trailer[1], 0x81);
}

TEST(Builder, PasswordsAreStoredWithTheProgramKey) {
  Bytes file = qel::BuildFromDescription("password access \"offen\"\npassword change \"geheim\"\n");
  DocFileHeader h = HeaderOf(file);
  EXPECT_EQ(h.accessPasswordFlag, 1);
  EXPECT_EQ(h.changePasswordFlag, 1);
  // XOR with the same key undoes itself, so this turns both fields of the decoded header back into
  // the stored form. That form, not the password as typed, is what is compared.
  XorPasswordFields(h, GetPasswordFieldKey());
  EXPECT_EQ(h.accessPassword, StoredPasswordForm("offen", 301));
  EXPECT_EQ(h.changePassword, StoredPasswordForm("geheim", 301));
}

TEST(Builder, ScrambledFileKeepsLinksAndBookmarksPlain) {
  const char* text = R"(
scrambled
noisewords "DER DIE DAS"
separators "!?"
pageheader "Seite  Kopf"
link a kind=2 first="Marke"
document ziel
  text "Ziel"
bookmark "Marke" target=ziel hidden
bookmark "Zweite" target=ziel
)";
  // BuildQel fills the layout with the positions it gave to links, bookmarks and records, so the
  // test need not compute them.
  qel::Layout layout;
  Bytes file = qel::BuildQel(qel::ParseDescription(text), layout);
  DocFileHeader h = HeaderOf(file);
  // Read straight from the file with no unscrambling: kind 2, then the length 5 of "Marke".
  EXPECT_EQ(file[layout.hyperlinks[0]], 2);
  EXPECT_EQ(file[layout.hyperlinks[0] + 1], 5);
  // A bookmark holds the target position, the link to the next bookmark and the hidden byte, 4 + 4
  // + 1 bytes, so its name starts at offset 9.
  ByteReader b(std::span<const BYTE>(file).subspan(h.bookmarkChain));
  EXPECT_EQ(b.U32(), layout.documentRecords[0][0]);
  EXPECT_EQ(b.U32(), layout.bookmarks[1]);
  EXPECT_EQ(b.U8(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + h.bookmarkChain + 9)), "Marke");

  Bytes noise(file.begin() + h.noiseWordListPos, file.begin() + h.noiseWordListPos + 1600);
  // The noise words and the page header are scrambled, each keyed by its own position in the file.
  UnscrambleFileBytes(noise, h.noiseWordListPos);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(noise.data())), "DER DIE DAS");
  Bytes header(file.begin() + h.pageHeaderTextPos,
               file.begin() + h.pageHeaderTextPos + h.pageHeaderTextLength);
  UnscrambleFileBytes(header, h.pageHeaderTextPos);
  char out[64];
  EXPECT_EQ(std::string(out, DecodeRecordText(header, out)), "Seite  Kopf");
}

// The block expander, written from the format's description, to check what
// the compressor writes.
bool Expand(std::span<const BYTE> blocks, Bytes& out) {
  ByteReader r(blocks);
  for (;;) {
    // The signed length selects the block form: negative for that many raw bytes, positive for
    // coded bytes, 0 for the end. Input that stops without the 0 fails here.
    SHORT n = r.I16();
    if (r.Failed()) return false;
    if (n == 0) return true;
    if (n < 0) {
      auto raw = r.Bytes(static_cast<std::size_t>(-n));
      out.insert(out.end(), raw.begin(), raw.end());
      continue;
    }
    ByteReader b(r.Bytes(static_cast<std::size_t>(n)));
    // Back references are measured against this point, so they cannot reach into an earlier block.
    std::size_t blockStart = out.size();
    while (!b.AtEnd()) {
      WORD control = b.U16();
      // Control bits are taken from the highest down, 0 for a literal and 1 for a coded item. The
      // last group of a block may hold fewer than 16 items, hence the second condition.
      for (int k = 0; k < 16 && !b.AtEnd(); ++k) {
        if (!(control & (0x8000 >> k))) {
          out.push_back(b.U8());
          continue;
        }
        // The high half selects the item: 0 is a run of 3 to 18 bytes, 1 a run of 19 to 4114, 2 a
        // copy of 16 to 271 bytes, and 3 to 15 a copy of that length.
        BYTE first = b.U8();
        int hiN = first >> 4, lo = first & 15;
        if (hiN == 0) {
          out.insert(out.end(), lo + 3, b.U8());
        } else if (hiN == 1) {
          int h = b.U8();
          out.insert(out.end(), lo + 16 * h + 19, b.U8());
        } else {
          // The distance byte comes before the extra length byte, so these two reads must keep
          // their order.
          int h = b.U8();
          int len = hiN == 2 ? b.U8() + 16 : hiN;
          std::size_t d = lo + 16 * h + 3;
          if (d > out.size() - blockStart) return false;
          // Copied byte by byte because the source may overlap the output: with a distance smaller
          // than the length, bytes just written are read again and the pattern repeats.
          for (int i = 0; i < len; ++i) out.push_back(out[out.size() - d]);
        }
      }
    }
    if (b.Failed() || out.size() - blockStart > 16384) return false;
  }
}

TEST(Builder, CompressedOleStreamsExpandToTheirData) {
  Bytes data;
  for (int i = 0; i < 40000; ++i)
    data.push_back(static_cast<BYTE>((i / 7) % 5 == 0 ? 'A' : i % 13));
  // 45000 bytes exceed the 16384 that one coded block may expand to, and the run of 5000 exceeds
  // the longest run item, so the compressor has to split both.
  data.insert(data.end(), 5000, 0xEE);
  for (bool stored : {false, true}) {
    Bytes packed = qel::CompressOleStream(data, stored);
    Bytes out;
    ASSERT_TRUE(Expand(packed, out));
    EXPECT_EQ(out, data);
    if (!stored) {
      EXPECT_LT(packed.size(), data.size() / 2);
    }
  }
  // The expander of the check itself, on the format's own example.
  // One block of 9 bytes: a control word with the fifth item coded, four
  // literals and the coded item 0x21 0x00 0x05; then the end of blocks.
  Bytes example = {9, 0, 0x00, 0x08, 'a', 'b', 'c', 'd', 0x21, 0x00, 0x05, 0x00, 0x00};
  Bytes out;
  ASSERT_TRUE(Expand(example, out));
  // 0x21 gives high half 2 and low half 1: distance 1 + 0 + 3 = 4 and length 5 + 16 = 21. With the
  // four literals that makes 25 bytes.
  EXPECT_EQ(out.size(), 25u);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdabcdabcdabcdabcdabcda");

  Bytes file = qel::BuildFromDescription("ole obj storage=compressed type=2\ndata fill 3000 7\n");
  DocFileHeader h = HeaderOf(file);
  ByteReader r(std::span<const BYTE>(file).subspan(256));
  DWORD size = r.U32();
  EXPECT_EQ(size, file.size() - 256);
  EXPECT_EQ(r.U16(), 202);
  EXPECT_EQ(r.U32(), 2u);
  // The fields read so far take 10 bytes; with these 37 and the 4 of the unpacked size, the blocks
  // start at offset 51.
  r.Skip(14 + 15 + 8);
  EXPECT_EQ(r.U32(), 3000u);
  Bytes expanded;
  ASSERT_TRUE(Expand(std::span<const BYTE>(file).subspan(256 + 51), expanded));
  EXPECT_EQ(expanded, Bytes(3000, 7));
  EXPECT_EQ(h.oleObjectCount, 1u);
}

TEST(Builder, ReportAndTemplateChains) {
  Bytes file = qel::BuildFromDescription(R"(
document
  text "Dok"
report
  record
  text "Bericht"
  record
  text "^."
template
  text "Vorlage"
)");
  DocFileHeader h = HeaderOf(file);
  Bytes buf;
  // The header points straight at the first report record, with no chain head in between, so that
  // record's previous link is 0.
  DocRecord r1 = ReadRecord(file, h.reportChain, buf);
  EXPECT_EQ(Plain(r1), "Bericht");
  EXPECT_EQ(r1.head.flags, kRecordFirst);
  EXPECT_EQ(r1.head.previous, 0u);
  DocRecord r2 = ReadRecord(file, r1.head.next, buf);
  EXPECT_EQ(r2.head.flags, kRecordLast);
  EXPECT_EQ(r2.head.next, 0u);
  EXPECT_EQ(Plain(ReadRecord(file, h.templateChain, buf)), "Vorlage");
  // Reports and templates have chains of their own and must not turn up among the documents.
  EXPECT_EQ(WalkDocuments(file).size(), 1u);
}

TEST(Builder, DescriptionErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"file windows\nbogus 1", "line 2"},
      {"text \"x\"", "outside a document"},
      {"document\nentry nonsense=1", "unknown entry part"},
      {"document\ntext \"x", "unterminated"},
      {"bookmark \"x\" target=nowhere", "no doc named"},
      {"file dos\ndocument\ntext \"a\"\nentry size=3", "no format trailer"},
  };
  for (const Case& c : cases) {
    try {
      qel::BuildFromDescription(c.text);
      // Reached only if no error was thrown. It records a failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const qel::BuildError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

}  // namespace

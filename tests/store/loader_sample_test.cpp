// A quiet load of every document of the sample database gives the lines,
// runs, attributes, pictures, objects and links its description asks for:
// the expected lines come from the description's own records and entries.
#include <fstream>
#include <sstream>

#include "loader_test_support.h"

namespace {

using loader_test::LoaderFixture;
using loader_test::RunTuple;

// A file that cannot be opened puts nothing into the stream, so the result is an empty string; the
// first test asserts against that before it compares anything.
std::string SampleDescription() {
  std::ifstream in(std::string(NOCTIL_SOURCE_DIR) + "/examples/Beispiel.qdesc");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An entry's line and column in its record, as the format places it.
struct Placed {
  // Counts from 0 within the record, not the document, so a test adds the number of lines of the
  // records before it.
  int line;
  int column;
  const qel::Entry* entry;
};
// The position carries over from entry to entry: a line without a column means column 0, a column
// alone stays on the current line, and an entry with neither shares the place of the one before.
// Entries "line=0 col=4", "col=8", "line=1" land at 0:4, 0:8 and 1:0. The results point into
// r.entries, so the record must outlive them unchanged.
std::vector<Placed> PlaceEntries(const qel::Record& r) {
  std::vector<Placed> out;
  int line = 0, column = 0;
  for (const qel::Entry& e : r.entries) {
    if (e.line) {
      line = *e.line;
      column = e.column.value_or(0);
    } else if (e.column) {
      column = *e.column;
    }
    out.push_back({line, column, &e});
  }
  return out;
}

// The lines a record's text shows without "^" expansion: blank codes are
// blanks, and the byte at the column of a tab, picture or object entry is
// its placeholder (9 or 31).
std::vector<std::string> RecordLines(const qel::Record& r) {
  std::vector<Placed> placed = PlaceEntries(r);
  // Starting with one line makes an empty text one empty line, and a text with n line breaks n + 1
  // lines.
  std::vector<std::string> lines(1);
  int line = 0, column = 0;
  for (std::size_t i = 0; i < r.text.size(); ++i) {
    BYTE b = r.text[i];
    char placeholder = 0;
    for (const Placed& p : placed) {
      // The place is compared before the byte is looked at, so whatever byte stands there gives
      // way to the placeholder, even one that would otherwise be a code.
      if (p.line == line && p.column == column && (p.entry->tab || p.entry->picture || p.entry->oleObject)) {
        placeholder = p.entry->tab ? '\t' : '\x1F';
      }
    }
    if (placeholder) {
      lines.back() += placeholder;
      ++column;
    } else if (b == 28) {
      // Byte 28 breaks the line and is not shown itself; columns start again at 0 as entries count
      // them per line.
      lines.emplace_back();
      ++line;
      column = 0;
    } else if (b == 27 && i + 1 < r.text.size()) {
      // Byte 27 takes the next byte as its count, and the increment steps over that byte so it is
      // not read as text. The pair 27, 3 gives three blanks and moves the column by 3: columns
      // count what is shown, not the stored bytes.
      lines.back() += std::string(r.text[++i], ' ');
      column += r.text[i];
    } else if (b < 32) {
      // Other bytes below 32 are their own count, so 29 gives 29 blanks. A 27 that ends the text
      // has no count byte and also comes here.
      lines.back() += std::string(b, ' ');
      column += b;
    } else {
      lines.back() += static_cast<char>(b);
      ++column;
    }
  }
  return lines;
}

class SampleTest : public LoaderFixture {};

TEST_F(SampleTest, EveryDocumentLoadsAsDescribed) {
  const std::string description = SampleDescription();
  ASSERT_FALSE(description.empty());
  // The same description feeds both sides: this model supplies the expected values, while Open
  // prepares the file the loader reads.
  qel::QelFile model = qel::ParseDescription(description);
  ASSERT_GT(Open(description), 0);
  LoadFontTable();
  GoToFirstDocument();
  bool first = true;
  int loaded = 0;
  for (const qel::Document& doc : model.documents) {
    if (doc.deleted) continue;
    SCOPED_TRACE(doc.name);
    // Deleted documents take no step here, so the move has to pass over them by itself, or model
    // and file would drift apart.
    if (!first) GoToNextDocument();
    first = false;
    FreeAllLines();
    LoadDocument();
    ++loaded;
    std::vector<std::string> expected;
    int lineBase = 0;
    for (const qel::Record& r : doc.records) {
      auto lines = RecordLines(r);
      for (const Placed& p : PlaceEntries(r)) {
        int index = lineBase + p.line;
        auto runs = Line(index).runs;
        // Looks for the exact run anywhere in the line, since other entries may add runs at the
        // same column.
        auto has = [&](int code, int value) {
          return std::find(runs.begin(), runs.end(), RunTuple{p.column, code, value}) != runs.end();
        };
        if (p.entry->tab) {
          EXPECT_TRUE(has(6, *p.entry->tab)) << index << ":" << p.column;
        }
        if (p.entry->picture) {
          EXPECT_TRUE(has(7, *p.entry->picture)) << index;
        }
        if (p.entry->oleObject) {
          EXPECT_TRUE(has(8, *p.entry->oleObject)) << index;
        }
        // Formats at column 0 become attributes of the line, while those further right become
        // runs, hence the column test here and below.
        if (p.column == 0 && p.entry->size) {
          EXPECT_EQ(Line(index).attributes.size, *p.entry->size) << index;
        }
        if (p.column == 0 && p.entry->leftMargin) {
          EXPECT_EQ(Line(index).attributes.leftMargin, *p.entry->leftMargin) << index;
        }
        // The line's own first-line margin counts just when bit 0x10 of its flags is set, so other
        // entries are left unchecked.
        if (p.column == 0 && p.entry->firstLineMargin && p.entry->lineFlags &&
            (*p.entry->lineFlags & 0x10)) {
          EXPECT_EQ(Line(index).attributes.firstLineMargin, *p.entry->firstLineMargin) << index;
        }
        if (p.column == 0 && p.entry->font) {
          // The entry holds a font number of the file; it has to be translated to the program's
          // number, for which the font table was loaded before the first document.
          EXPECT_EQ(Line(index).attributes.font, ProgramFontFromFileIndex(*p.entry->font));
        }
      }
      expected.insert(expected.end(), lines.begin(), lines.end());
      lineBase += static_cast<int>(lines.size());
    }
    auto texts = Texts();
    // Ends the test on a different count, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], expected[i]) << i;
    if (doc.name == "bilder") {
      PictureRecord* table = LockPictureTable();
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table[0].head.kind, 5);
      EXPECT_EQ(table[1].head.kind, 6);
      EXPECT_EQ(table[2].head.kind, 0);
      for (int k = 0; k < 3; ++k) EXPECT_NE(table[k].handle, 0) << k;
      UnlockPictureTable();
      ASSERT_NE(OleObjectTable[0], nullptr);
      ASSERT_NE(OleObjectTable[1], nullptr);
      platform::ole::ObjectInfo info;
      ASSERT_TRUE(platform::ole::QueryObjectInfo(OleObjectTable[1]->object, info));
      EXPECT_EQ(info.className, "Tabelle.Blatt");
    }
    if (doc.name == "verweise") {
      const HyperlinkKind kinds[] = {HyperlinkKind::Anchor,   HyperlinkKind::Bookmark,
                                     HyperlinkKind::OtherFileBookmark, HyperlinkKind::Report,
                                     HyperlinkKind::MenuCommand, HyperlinkKind::Url};
      // Links are numbered from 1, so kinds[k] belongs to slot k + 1; index 0 on a line means that
      // no link is active.
      for (int k = 0; k < 6; ++k) {
        ASSERT_NE(HyperlinkTable[k + 1], nullptr) << k;
        EXPECT_EQ(HyperlinkTable[k + 1]->kind, kinds[k]) << k;
      }
      EXPECT_EQ(Line(6).runs, (loader_test::Runs{{8, 17, 0}}));
      EXPECT_EQ(Line(6).attributes.hyperlink, 6);
      EXPECT_EQ(Line(7).attributes.hyperlink, 0);
      EXPECT_EQ(Line(7).anchor, "Anhang");
    }
    if (doc.name == "formate") {
      EXPECT_EQ(Line(0).attributes.bold, 1);
      EXPECT_EQ(Line(0).attributes.alignment, 3);
      // A run with value 1 switches a style on and one with 0 switches it off. Where two styles
      // meet, as at column 12, the end comes before the start.
      EXPECT_EQ(Line(1).runs, (loader_test::Runs{{5, 11, 1},
                                                 {12, 11, 0},
                                                 {12, 12, 1},
                                                 {26, 12, 0},
                                                 {26, 13, 1},
                                                 {41, 13, 0}}));
      EXPECT_EQ(Line(2).runs, (loader_test::Runs{{5, 14, 2}, {10, 14, 0}}));
      EXPECT_EQ(Line(5).tabs,
                (std::vector<std::pair<int, int>>{{16, 2}, {48, 3}, {80, 4}, {112, 5}}));
    }
  }
  // Fixes the number of documents, so a model that lost some of them cannot pass with fewer
  // comparisons.
  EXPECT_EQ(loaded, 6);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(SampleTest, SpecialCodesOfTheSampleExpand) {
  ASSERT_GT(Open(SampleDescription()), 0);
  GoToFirstDocument();
  // Five steps from the first document lead to the sixth, the last one the test above counts.
  for (int k = 0; k < 5; ++k) GoToNextDocument();
  FreeAllLines();
  // Has to be set again before a load that should expand, because a load resets it to 0.
  ExpansionFlag = 1;
  LoadDocument();
  auto texts = Texts();
  ASSERT_GE(texts.size(), 11u);
  EXPECT_EQ(texts[9], "Laufende Nummer: 101 ");
  EXPECT_EQ(texts[10], "Zeichen ^^ und nichts");
  EXPECT_EQ(texts[8].find('^'), std::string::npos);
}

}  // namespace

namespace {

// Damaged copies of the sample: bytes overwritten at spread positions of
// the records, pictures, objects and entries. Every document of each copy
// loads or ends in an error of the file engine, never in a crash or a hang.
TEST_F(SampleTest, DamagedCopiesOfTheSampleLoadOrFailCleanly) {
  qel::QelFile model = qel::ParseDescription(SampleDescription());
  qel::Layout layout;
  std::vector<BYTE> image = qel::BuildQel(model, layout);
  // The fixed seed gives the same damage in each run, so the variant number in a failure message
  // is enough to repeat it.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped. The
    // unsigned product wraps by definition.
    return seed >> 8;
  };
  int loads = 0;
  for (int variant = 0; variant < 150; ++variant) {
    SCOPED_TRACE(variant);
    std::vector<BYTE> bytes = image;
    for (int k = 0; k < 4; ++k) {
      // Positions start at kFirstDataPos, which leaves the bytes before it intact. Positions may
      // coincide and a new byte may equal the old one, so a copy can differ in fewer than four
      // bytes.
      std::size_t at = kFirstDataPos + next() % (bytes.size() - kFirstDataPos);
      bytes[at] = static_cast<BYTE>(next());
    }
    qel::WriteFile(Path("damaged.qel"), bytes);
    lstrcpyn(DocFilePath, Path("damaged.qel").c_str(), kDocFilePathSize);
    // An error logged for an earlier copy would change how the next one reports its own.
    FileErrorLogged = 0;
    if (OpenDocFile() <= 0) continue;
    try {
      LoadFontTable();
      GoToFirstDocument();
      // The limit of eight ends the loop even if damage makes the chain of documents run in a
      // circle.
      for (int doc = 0; doc < 8 && DocFileHandle > 0; ++doc) {
        FreeAllLines();
        ExpansionFlag = doc % 2;
        LoadDocument();
        ++loads;
        if (!GoToNextDocument()) break;
      }
    } catch (const platform::ThrowSignal&) {
    }
    // Runs after a normal end and after a throw alike, so the next copy starts without lines or an
    // open file.
    FreeAllLines();
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    // A load left by a throw must also have taken this mark back.
    EXPECT_EQ(OleLoadInProgress, 0);
  }
  FileErrorLogged = 0;
  // Without this count the test would pass even if hardly a copy could be opened: 150 copies must
  // give more than 450 loads.
  EXPECT_GT(loads, 150 * 3);  // most copies still show several documents
}

}  // namespace

// The document loader: record text to display lines, format entries to
// attributes and runs, the limits of lines and documents, the "^" codes,
// links and anchors, and damaged trailers and chains that must end in the
// damaged-file error.
#include <sstream>

#include "loader_test_support.h"
#include "search/search_engine.h"

namespace {

using loader_test::LoaderFixture;
using loader_test::RunTuple;
using loader_test::Runs;

class LoaderTest : public LoaderFixture {};

// A record's end breaks the line like a "\n" inside it, so two records give three lines here and
// LastLine, an index, is 2. The second document must replace these lines, not follow them.
TEST_F(LoaderTest, RecordsBecomeLinesWithTheirLineBreaks) {
  Load(
      "document\n"
      "record\ntext \"eins\\nzwei   drei\"\n"
      "record\ntext \"vier\"\n"
      "document\ntext \"anderes\"\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"eins", "zwei   drei", "vier"}));
  EXPECT_EQ(LastLine, 2);
  LoadNext();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"anderes"}));
}

// The tab's placeholder takes the place of the "X" at column 5, so the text keeps its nine
// characters. The tab gives a pair of runs: code 6 with the value 40 at its column and code 9 with
// 1 right after it.
TEST_F(LoaderTest, TabEntryPutsItsPlaceholderAndPair) {
  Load("document\ntext \"abcdeXfgh\"\nentry line=0 col=5 tab=40\n");
  auto line = Line(0);
  ASSERT_EQ(line.text.size(), 9u);
  EXPECT_EQ(line.text[5], '\t');
  EXPECT_EQ(line.text.substr(6), "fgh");
  EXPECT_EQ(line.runs, (Runs{{5, 6, 40}, {6, 9, 1}}));
}

// One case: entry lines that are appended to a document with a single line of 20 characters, and
// the runs this line must then have, in order.
struct StyleCase {
  const char* name;
  const char* entries;
  Runs runs;
};

class StyleRunTest : public LoaderFixture, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleRunTest, GivesTheRuns) {
  Load(std::string("document\ntext \"0123456789abcdefghij\"\n") + GetParam().entries);
  EXPECT_EQ(Line(0).runs, GetParam().runs);
}

// An entry at column 0 gives no run, as its format goes to the line's attributes. Style 5 followed
// by 64 gives an end for code 10 and one for code 12. A style change from 1 to 2 ends code 10
// before it starts code 11. Several formats at one column come as font, size, colour, and the size
// of 200 is held at 127.
INSTANTIATE_TEST_SUITE_P(
    Loader, StyleRunTest,
    ::testing::Values(
        StyleCase{"AllOffEndsBoldAndUnderline",
                  "entry line=0 col=0 style=5\nentry col=10 style=64\n",
                  {{10, 10, 0}, {10, 12, 0}}},
        StyleCase{"ScriptTwoReplacesScriptOne",
                  "entry line=0 col=0 style=32\nentry col=4 style=16\n", {{4, 14, 2}}},
        StyleCase{"NewCompleteStyle", "entry line=0 col=0 style=1\nentry col=3 style=2\n",
                  {{3, 10, 0}, {3, 11, 1}}},
        StyleCase{"FontSizeColour", "entry line=0 col=3 font=0 size=200 colour=5\n",
                  {{3, 3, 0}, {3, 5, 127}, {3, 4, 5}}},
        StyleCase{"BackgroundGoesBeforeThePair",
                  "entry line=0 col=6 tab=32 background=3\n",
                  {{6, 18, 3}, {6, 6, 32}, {7, 9, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, LineStartEntriesSetTheAttributesThatCarryOn) {
  Load(
      "set leftMargin 4\n"
      "document\ntext \"Titel\\nzweite\\ndritte\"\n"
      "entry line=0 col=0 style=3 size=14 colour=4 left=8 right=80 align=0x33 "
      "tabs=20:2,40:4\n"
      "entry line=2 col=0 style=0 size=10\n");
  auto first = Line(0);
  EXPECT_EQ(first.attributes.bold, 1);
  EXPECT_EQ(first.attributes.italic, 1);
  EXPECT_EQ(first.attributes.size, 14);
  EXPECT_EQ(first.attributes.colour, 4);
  // The entry's own margin of 8 replaces the 4 set for the file.
  EXPECT_EQ(first.attributes.leftMargin, 8);
  EXPECT_EQ(first.attributes.rightMargin, 80);
  // One align value carries two settings: 0x33 gives alignment 3 and spacing 3.
  EXPECT_EQ(first.attributes.alignment, 3);
  EXPECT_EQ(first.attributes.spacing, 3);
  // Without its own first-line margins a line starts at its left margin.
  EXPECT_EQ(first.attributes.firstLineMargin, 8);
  EXPECT_EQ(first.tabs, (std::vector<std::pair<int, int>>{{20, 2}, {40, 4}}));
  auto second = Line(1);
  EXPECT_EQ(second.attributes.bold, 1);
  EXPECT_EQ(second.attributes.size, 14);
  EXPECT_EQ(second.tabs.size(), 2u);
  auto third = Line(2);
  EXPECT_EQ(third.attributes.bold, 0);
  EXPECT_EQ(third.attributes.size, 10);
  EXPECT_EQ(third.attributes.leftMargin, 8);
}

// The first line has no entry, so its font, size and styles can come just from the window's
// default format, while the left margin comes from the file's setting.
TEST_F(LoaderTest, LinesStartFromTheWindowsDefaultFormat) {
  WindowDefaultFormat = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DefaultFormat));
  SetCurrentDefaultFormat(DefaultFormat{12, 3, 1, 0, 1, 0});
  Load("set leftMargin 6\nset firstLineIndent 2\ndocument\ntext \"eins\"\n");
  auto a = Line(0).attributes;
  EXPECT_EQ(a.size, 12);
  EXPECT_EQ(a.font, 3);
  EXPECT_EQ(a.bold, 1);
  EXPECT_EQ(a.italic, 1);
  EXPECT_EQ(a.alignment, 2);
  EXPECT_EQ(a.leftMargin, 6);
  EXPECT_EQ(a.firstLineMargin, 6);  // the left margin, without own first-line margins
  GlobalFree(WindowDefaultFormat);
  // The handle is global; left in place it would lead later loads to memory that has been freed.
  WindowDefaultFormat = HGLOBAL();
}

TEST_F(LoaderTest, OwnFirstLineMarginsKeepTheIndent) {
  Load("document\ntext \"eins\\nzwei\"\nentry line=0 col=0 left=8 lineflags=0x14 indent=2\n");
  auto first = Line(0);
  // Bit 0x10 in the line flags makes the indent of 2 count, so the line does not start at its left
  // margin of 8.
  EXPECT_EQ(first.attributes.firstLineMargin, 2);
  EXPECT_EQ(first.attributes.flags, kLineSoftWrap);
  EXPECT_TRUE(OwnFirstLineMargins);
}

TEST_F(LoaderTest, HyperlinksGetIndexesInTheOrderOfTheirStarts) {
  Load(
      "link ziel kind=1 first=\"Kapitel\"\n"
      "link netz kind=8 first=\"http://example.org/\"\n"
      "document\ntext \"ein Link\\nweiter\\nnoch\"\n"
      "entry line=0 col=4 link=ziel\n"
      "entry col=8 linkend\n"
      "entry line=1 col=0 link=netz\n");
  // The link that starts at column 4 gets index 1, the first one given out, and value 0 ends it at
  // column 8.
  EXPECT_EQ(Line(0).runs, (Runs{{4, 17, 1}, {8, 17, 0}}));
  // The attribute holds the link active at the start of the line; this link begins further right,
  // so it shows up in the runs alone.
  EXPECT_EQ(Line(0).attributes.hyperlink, 0);
  EXPECT_EQ(Line(1).attributes.hyperlink, 2);
  // Link 2 has no end entry and runs on into the next line.
  EXPECT_EQ(Line(2).attributes.hyperlink, 2);
  // The count includes the unused slot 0, so two links make 3.
  EXPECT_EQ(HyperlinkDirectory.count, 3);
  ASSERT_NE(HyperlinkTable[1], nullptr);
  EXPECT_EQ(HyperlinkTable[1]->kind, HyperlinkKind::Anchor);
  EXPECT_STREQ(HyperlinkTable[1]->first.data(), "Kapitel");
  ASSERT_NE(HyperlinkTable[2], nullptr);
  EXPECT_STREQ(HyperlinkTable[2]->first.data(), "http://example.org/");
  FreeAllLines();
  // Freeing the lines also empties the link table, so the next document numbers its links from 1
  // again.
  EXPECT_EQ(HyperlinkTable[1], nullptr);
  EXPECT_EQ(HyperlinkDirectory.count, 0);
}

TEST_F(LoaderTest, PendingAnchorPlacesTheView) {
  // The name must be set before the load that looks for it. It differs from the entry's anchor in
  // letter case, which must not matter.
  std::strcpy(PendingAnchorName.data(), "KAPITEL 2");
  Load(
      "document\ntext \"eins\\nzwei\\ndrei\"\n"
      "entry line=2 col=0 anchor=\"Kapitel 2\"\n");
  EXPECT_EQ(Line(2).anchor, "Kapitel 2");
  EXPECT_EQ(Line(1).anchor, "");
  EXPECT_EQ(LoadTarget.line, 2);
  EXPECT_EQ(TopLine, 2);
  EXPECT_EQ(CaretLine, 2);
  EXPECT_EQ(CaretColumn, 0);
  // The load uses the name up, or the next document would be searched for it too.
  EXPECT_EQ(PendingAnchorName[0], 0);
  LoadFirst();  // without a pending name the view starts at the top
  EXPECT_EQ(LoadTarget.line, -1);
  EXPECT_EQ(TopLine, 0);
}

// The name given has 40 characters; the first 31 stay, so the last one kept is a "0".
TEST_F(LoaderTest, AnchorNamesAreCutAt31Characters) {
  Load(
      "document\ntext \"eins\"\n"
      "entry line=0 col=0 anchor=\"0123456789012345678901234567890123456789\"\n");
  EXPECT_EQ(Line(0).anchor, "0123456789012345678901234567890");
}

// The two empty lines make LastLine 1, not 0, even though the record has no text at all.
TEST_F(LoaderTest, AnEmptyDocumentShowsTwoEmptyLines) {
  Load("document\ntext \"\"\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(LastLine, 1);
}

TEST_F(LoaderTest, DocumentPageSettingsAndTexts) {
  Load(
      "document\ntext \"eins\"\n"
      "entry line=0 col=0 pageleft=20 pageright=24 pagetop=30 pagebottom=32 orientation=1 "
      "header=\"Kopf\\nzweite\" footer=\"Fuß\"\n");
  EXPECT_EQ(DocPage.left, 20);
  EXPECT_EQ(DocPage.right, 24);
  EXPECT_EQ(DocPage.top, 30);
  EXPECT_EQ(DocPage.bottom, 32);
  EXPECT_EQ(DocPage.landscape, 1);
  ASSERT_TRUE(DocPageHeaderText);
  // The "\n" of the description arrives as carriage return and line feed.
  EXPECT_STREQ(static_cast<char*>(GlobalLock(DocPageHeaderText)), "Kopf\r\nzweite");
  GlobalUnlock(DocPageHeaderText);
  ASSERT_TRUE(DocPageFooterText);
  // The "ß" is not ASCII, so the expected text goes through docfile_test::A before the bytes are
  // compared.
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(DocPageFooterText))),
            docfile_test::A("Fuß"));
  GlobalUnlock(DocPageFooterText);
  LoadFirst();  // every load starts with the defaults again
  EXPECT_EQ(DocPage.left, 20);
}

// --- Limits -----------------------------------------------------------------------

TEST_F(LoaderTest, ADocumentKeeps15999Lines) {
  qel::QelFile file;
  file.header = qel::NewFileHeader();
  qel::Document doc;
  // 25 records of 800 lines ask for 20000 lines, well past the limit. A record's last line has no
  // "\n", because the record's end breaks it already.
  for (int r = 0; r < 25; ++r) {
    std::string text;
    for (int k = 0; k < 800; ++k) text += (k == 799 ? "x" : "x\n");
    doc.records.push_back(qel::Record{qel::CodeRecordText(text), {}, {}, {}, qel::LengthForm::Auto, false});
  }
  file.documents.push_back(doc);
  qel::Layout layout;
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  // Boxes from before the load must not count: lines over the limit are dropped without a message.
  boxes_.Clear();
  LoadFirst();
  EXPECT_EQ(LineCount(), 15999);
  EXPECT_EQ(LastLine, 15998);
  EXPECT_EQ(Line(15998).text, "x");
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// The character after the 255th ends the record, not just the line: "nicht gezeigt" is lost as
// well. Loading goes on with the next record on a new line.
TEST_F(LoaderTest, LinesEndAt255Characters) {
  std::string longText(300, 'a');
  Load("document\nrecord\ntext \"" + longText + "\\nnicht gezeigt\"\nrecord\ntext \"zwei\"\n");
  auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::string(255, 'a'));
  EXPECT_EQ(texts[1], "zwei");
}

// The code 0x1B 0xC8 asks for 200 blanks after 100 characters, which makes 300 and passes 255.
// None of the blanks is shown, and the rest of the record is dropped with them.
TEST_F(LoaderTest, ABlankRunPastTheLineEndEndsTheRecord) {
  std::string text(100, 'b');
  Load("document\ntext \"" + text + "\\x1B\\xC8danach\\nauch nicht\"\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{text}));
}

// 0x1D alone gives 29 blanks, and 0x1B takes its count of 3 from the next byte. The "c" after \x03
// is text, as the escape ends after two hex digits.
TEST_F(LoaderTest, BlankCodesAreBlanks) {
  Load("document\ntext \"a\\x1Db\\x1B\\x03c\"\n");
  EXPECT_EQ(Line(0).text, "a" + std::string(29, ' ') + "b   c");
}

// Increasing columns and tab positions show which ones are kept when there are too many: the first
// 60 of 70 runs and the first 12 of 60 tabs. The last run is therefore column 60 with colour 60 %
// 16 = 12.
TEST_F(LoaderTest, RunsStopAt60AndTabListsAt12) {
  std::ostringstream d;
  d << "document\ntext \"" << std::string(100, 'r') << "\"\n";
  d << "entry line=0 col=0 tabs=";
  for (int k = 0; k < 60; ++k) d << (k ? "," : "") << (k + 1) << ":2";
  d << "\n";
  for (int c = 1; c <= 70; ++c) d << "entry col=" << c << " colour=" << (c % 16) << "\n";
  Load(d.str());
  auto line = Line(0);
  EXPECT_EQ(line.runs.size(), 60u);
  EXPECT_EQ(line.runs.back(), (RunTuple{60, 4, 60 % 16}));
  ASSERT_EQ(line.tabs.size(), 12u);
  EXPECT_EQ(line.tabs[11], (std::pair<int, int>{12, 2}));
}

// --- "^" codes --------------------------------------------------------------------

TEST_F(LoaderTest, SpecialCodesExpandWhileExpansionIsOn) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"A^NB^N", "A1 B2 "},      // two running numbers follow each other
      {"x^f y", "x  y"},          // ^f is one blank
      {"Ende^", "Ende^"},         // "^" at the end of the record
      {"^Q^^z", "^Q^^z"},         // letters without text are characters
      {"^N   Rest", "3    Rest"},  // the code and the blanks after it keep their width
  };
  // The order of the cases matters, because the running number counts on through the records: the
  // first case uses 1 and 2, so the last one shows 3. There "^N" and three blanks fill five
  // columns, and so do "3" and four blanks.
  std::string d = "set runningNumber 0\ndocument\n";
  for (const auto& c : cases) d += std::string("record\ntext \"") + c.text + "\"\n";
  ASSERT_GT(Open(d), 0);
  // Open leaves the document unloaded, which gives the chance to switch expansion on before the
  // lines are built.
  ExpansionFlag = 1;
  LoadFirst();
  auto texts = Texts();
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(texts[i], cases[i].shown) << i;
  EXPECT_EQ(ExpansionFlag, 0);  // every load ends it
  LoadFirst();
  EXPECT_EQ(Line(0).text, "A^NB^N");
}

TEST_F(LoaderTest, DateCodeWithAnUnknownStyleLetterShowsTheShortDate) {
  ASSERT_GT(Open("set dateCode 'Q'\ndocument\ntext \"am ^D\"\n"), 0);
  ExpansionFlag = 1;
  LoadFirst();
  // Writes today's date in the style "N" to DateText, which the next line compares with what the
  // loader showed for the unknown letter.
  FormatTodayDate('N');
  EXPECT_EQ(Line(0).text, std::string("am ") + DateText);
}

TEST_F(LoaderTest, TimeCodesOfBothLetterCases) {
  ASSERT_GT(Open("document\ntext \"^T|^t\"\n"), 0);
  ExpansionFlag = 1;
  LoadFirst();
  std::string text = Line(0).text;
  auto bar = text.find('|');
  ASSERT_NE(bar, std::string::npos);
  EXPECT_EQ(bar, 9u);  // "hh:mm:ss "
  // Two times of nine characters, each with its blank at the end, and the bar between them make
  // 19.
  EXPECT_EQ(text.size(), 19u);
  EXPECT_EQ(text[2], ':');
}

TEST_F(LoaderTest, ExpansionMovesTheEntriesOfTheLine) {
  // The stored number is raised before it is shown, so 41 gives 42.
  ASSERT_GT(Open("set runningNumber 41\ndocument\ntext \"^Nab\"\nentry line=0 col=3 colour=2\n"), 0);
  ExpansionFlag = 1;
  LoadFirst();
  // "^N" (two stored columns) shows as "42 " (three): the entry at stored
  // column 3 lands on display column 4.
  EXPECT_EQ(Line(0).text, "42 ab");
  EXPECT_EQ(Line(0).runs, (Runs{{4, 4, 2}}));
}

// --- Search hits --------------------------------------------------------------------

TEST_F(LoaderTest, HitsOfTheDocumentGoToTheHitListAndPlaceTheView) {
  ASSERT_GT(Open("document\ntext \"eins\"\n"
                 "document\nrecord\ntext \"kein Treffer\\nein Ziel und noch ein Ziel\"\n"
                 "record\ntext \"Ziel am Anfang\"\n"),
            0);
  const char query[] = "ziel";
  // The size of the array includes the final zero, so the query is copied with its end mark.
  std::memcpy(QueryText, query, sizeof query);
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  ASSERT_TRUE(StartQuery(0));
  RewindSearch();
  // The match selects the document to load, which is why no GoToFirstDocument or GoToNextDocument
  // comes before LoadDocument.
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  FreeAllLines();
  PositionAtFirstHit = 1;
  LoadDocument();
  // The engine's matches of the document, in text order: the first one
  // is on the second line.
  ASSERT_GE(HitList.count, 1);
  EXPECT_EQ(HitList.hits[0].line, 1);
  EXPECT_EQ(HitList.hits[0].column, 4);
  EXPECT_EQ(HitList.hits[0].length, 4);
  EXPECT_EQ(LoadTarget.line, 1);
  // Hits are counted from 1 here, so this is hits[0].
  EXPECT_EQ(LoadTarget.hit, 1);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 4);
  // The request holds for one load and is cleared by it.
  EXPECT_EQ(PositionAtFirstHit, 0);
}

// --- Damaged input ------------------------------------------------------------------

TEST_F(LoaderTest, ARecordChainThatLoopsInsideTheDocumentIsDamage) {
  qel::QelFile file = qel::ParseDescription(
      "document\nrecord\ntext \"eins\"\nrecord flags=0\ntext \"zwei\"\n");
  qel::Layout layout;
  // This first build serves to learn where the records lie in the file; the patch below needs both
  // positions.
  qel::BuildQel(file, layout);
  DWORD first = layout.documentRecords[0][0];
  DWORD second = layout.documentRecords[0][1];
  // Writes the first record's position, low byte first, over the first four bytes of the second
  // record, so the chain leads back to its start. A loader that just followed it would not come to
  // an end.
  file.patches.push_back({second, {BYTE(first), BYTE(first >> 8), BYTE(first >> 16), BYTE(first >> 24)}});
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  EXPECT_TRUE(EndsDamaged([&] { LoadFirst(); }));
}

TEST_F(LoaderTest, DamagedTrailersEndInTheDamagedFileError) {
  const char* cases[] = {
      // An entry whose parts run past the trailer's end.
      "document\ntext \"eins\"\ntrailer 03 C0 00\n",
      // A font index past the font table.
      "font \"Arial\"\nfont \"Courier New\"\ndocument\ntext \"eins\"\nentry line=0 col=0 font=5\n",
      // A trailer length beyond the record's data.
      "document\ntext \"eins\"\ntrailer 50 C0\n",
      // A picture directory longer than the trailer.
      "document\ntext \"eins\"\ntrailer 06 01 04 40 00 00\n",
  };
  for (const char* d : cases) {
    SCOPED_TRACE(d);
    // Opening must still succeed: the damage lies in the record's data and is met when the
    // document is loaded.
    ASSERT_GT(Open(d), 0);
    EXPECT_TRUE(EndsDamaged([&] { LoadFirst(); }));
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    // The file is closed by hand between the cases, and the handle is cleared so that it is not
    // closed twice.
    DocFileHandle = 0;
  }
}

TEST_F(LoaderTest, ALoadAfterALoggedFileErrorLeavesWithMinusTwo) {
  ASSERT_GT(Open("document\ntext \"eins\"\ntrailer 03 C0 00\n"), 0);
  FileErrorLogged = 1;  // the file's error was reported before
  int value = 0;
  try {
    LoadFirst();
  } catch (const platform::ThrowSignal& signal) {
    value = signal.Value();
  }
  EXPECT_EQ(value, -2);
  // The text is already in place when the damaged trailer is met, so the line remains after the
  // throw.
  EXPECT_EQ(Line(0).text, "eins");
  // Later tests would otherwise get -2 in place of their own error.
  FileErrorLogged = 0;
}

// --- Memory -------------------------------------------------------------------------

TEST_F(LoaderTest, ALineThatCannotBeOpenedShowsTheMemoryBox) {
  ASSERT_GT(Open("document\ntext \"eins\\nzwei\\ndrei\"\n"), 0);
  // Each of the first allocations of a load fails once: a failure of the
  // swap memory is its fatal error; a line buffer that cannot be had shows
  // the memory box and the load ends, never leaving a line without text.
  bool sawBox = false;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    // A failed load may stop anywhere, so each round begins at the first document with no lines
    // and no boxes.
    GoToFirstDocument();
    FreeAllLines();
    boxes_.Clear();
    platform::testing::FailAllocationAt(n);
    try {
      LoadDocument();
    } catch (const platform::ThrowSignal&) {
    }
    // Ends the forced failure before the checks, which may need memory themselves.
    platform::testing::FailAllocationAt(0);
    for (const auto& box : boxes_.Boxes()) {
      if (box.text == "Kein Speicher mehr vorhanden !") {
        sawBox = true;
        EXPECT_EQ(box.owner, FrameWindow);
        // The box means that the load stopped early, so fewer than the document's three lines may
        // exist.
        EXPECT_LT(LineCount(), 3);
      }
    }
    for (int i = 0, count = LineCount(); i < count; ++i) EXPECT_FALSE(Line(i).text.empty()) << i;
    if (LineCount() > 0) {
      // LastLine must fit the lines that were really built, even after a load that was broken off.
      EXPECT_EQ(LastLine, LineCount() - 1);
    }
  }
  // At least one of the eight failures has to hit a line buffer; otherwise the checks on the box
  // would not have run.
  EXPECT_TRUE(sawBox);
}

}  // namespace

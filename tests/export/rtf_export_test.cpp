// RTF exports: the file parses with a real RTF reader (unrtf) and gives
// the document text back; golden RTF for small line buffers; an appended
// RTF file and a cancelled export stay one closed group; the output buffer
// spills into the export file through the disk budget.
#include "export_test_support.h"

#include <cstring>

#include "report/export_output.h"
#include "report/output_buffer.h"
#include "report/rtf_writer.h"
#include "store/linestore.h"
#include "store/stored_objects.h"
#include "view/docwindow.h"
#include "view/ole_client.h"

namespace {

using namespace exporttest;

// The command decides which list the dialog offers: the current document has no comma-separated
// entry, the whole file has one. Taking the index of the wrong list chooses another format or an
// entry that is not there.
constexpr int kRtfOfTwo = 1;    // the two-type list: text, RTF
constexpr int kRtfOfThree = 2;  // the three-type list: text, CSV, RTF

// A raw string, so the escapes reach the file builder as written and are resolved there. The first
// document holds the characters that RTF must escape, the second a byte above 0x7F.
constexpr char kTwoDocuments[] = R"(file windows
document first
  text "Erstes Dokument\nmit {Klammern} und \\ und -"
document second
  text "Zweites: K\xe4se"
)";

// The group depth never goes below 1 inside and is 0 exactly at the end.
bool OneClosedGroup(const std::string& rtf) {
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '{') ++depth;
    // The depth goes down only on a closing brace. The first return to 0 decides: only CR and LF
    // may follow, so a second group or text after the end gives false.
    if (c == '}' && --depth == 0) {
      return rtf.find_first_not_of("\r\n", i + 1) == std::string::npos;
    }
  }
  return false;
}

// Two independent checks work together here: OneClosedGroup looks at the braces of the raw bytes,
// and RtfText has the unrtf program, which must be installed, read the file. Exports go through
// the save dialog as in the base class.
class RtfExportTest : public ExportSession {
 protected:
  // unrtf's text of the file; fails the test when it does not parse.
  std::string RtfText(const std::string& name) {
    int status = 0;
    // Error output is merged into the text, so a failed parse shows its reason in the test
    // message.
    const std::string out = Run("unrtf --text --quiet " + OutPath(name) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // unrtf writes a comment head; the text follows it.
    const std::size_t end = out.find("-----------------\n");
    // 18 is the length of the searched line, 17 dashes and the newline. Without such a head the
    // whole output is returned.
    return end == std::string::npos ? out : out.substr(end + 18);
  }
};

TEST_F(RtfExportTest, TheCurrentDocumentParsesAndGivesItsTextBack) {
  Open(kTwoDocuments);
  SetSeparator(1);
  const std::string rtf = Export(kExportCurrent, "eins.rtf", {.type = kRtfOfTwo});
  // rfind with position 0 tests only the start of the string, so the header must be the very first
  // thing in the file.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi \\deff0{\\fonttbl", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\paperw12240\\paperh15840 "), std::string::npos);
  // Braces and backslash get a backslash in front, and the hyphen at the end becomes \_, the
  // non-breaking hyphen of RTF.
  EXPECT_NE(rtf.find("mit \\{Klammern\\} und \\\\ und \\_"), std::string::npos) << rtf;
  EXPECT_TRUE(OneClosedGroup(rtf)) << rtf;
  const std::string text = RtfText("eins.rtf");
  EXPECT_NE(text.find("Erstes Dokument"), std::string::npos) << text;
  EXPECT_NE(text.find("mit {Klammern} und \\ und"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zweites"), std::string::npos) << text;
}

TEST_F(RtfExportTest, TheWholeFileHasOneParagraphMarkBetweenDocumentsAndHighBytesInHex) {
  Open(kTwoDocuments);
  SetSeparator(1);
  const std::string rtf = Export(kExportWholeFile, "alle.rtf", {.type = kRtfOfThree});
  // The byte 0xE4 is written as \'e4, which keeps the file in plain ASCII at this place.
  EXPECT_NE(rtf.find("Zweites: K\\'e4se"), std::string::npos) << rtf;
  EXPECT_TRUE(OneClosedGroup(rtf)) << rtf;
  const std::string text = RtfText("alle.rtf");
  EXPECT_NE(text.find("Erstes Dokument"), std::string::npos) << text;
  EXPECT_NE(text.find("Zweites"), std::string::npos) << text;
  // Control 103 of the progress dialog shows the number of documents written.
  EXPECT_EQ(dialogs_.Last("EXPRT").atEnd.Text(103), "2");
  EXPECT_TRUE(dialogs_.Last("EXPRT").atEnd.Control(104)->visible);
}

TEST_F(RtfExportTest, APageBreakSeparatorWritesPageAfterEachDocument) {
  Open(kTwoDocuments);
  SetSeparator(2);
  const std::string rtf = Export(kExportWholeFile, "seiten.rtf", {.type = kRtfOfThree});
  std::size_t pages = 0;
  // The blank in the pattern keeps longer control words that merely begin with \page from being
  // counted.
  for (std::size_t at = rtf.find("\\page "); at != std::string::npos; at = rtf.find("\\page ", at + 1)) ++pages;
  // Two documents give two breaks, so the last document is followed by one as well.
  EXPECT_EQ(pages, 2u) << rtf;
  EXPECT_TRUE(OneClosedGroup(rtf));
}

TEST_F(RtfExportTest, AppendingToAnRtfFileKeepsOneValidGroup) {
  Open(kTwoDocuments);
  SetSeparator(1);
  Export(kExportCurrent, "mehr.rtf", {.type = kRtfOfTwo});
  Command(2610);  // the next document
  // The existing file already ends with the brace that closes its group. The second document has
  // to get inside that group, without a header of its own, or the brace count and the header count
  // below fail.
  const std::string rtf = Export(kExportCurrent, "mehr.rtf", {.type = kRtfOfTwo, .append = true});
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_TRUE(OneClosedGroup(rtf)) << rtf;
  std::size_t headers = 0;
  for (std::size_t at = rtf.find("{\\rtf1"); at != std::string::npos; at = rtf.find("{\\rtf1", at + 1)) ++headers;
  EXPECT_EQ(headers, 1u);
  const std::string text = RtfText("mehr.rtf");
  EXPECT_NE(text.find("Erstes Dokument"), std::string::npos) << text;
  EXPECT_NE(text.find("Zweites"), std::string::npos) << text;
}

TEST_F(RtfExportTest, ACancelledExportClosesItsGroup) {
  std::string description = "file windows\n";
  for (int i = 0; i < 30; ++i) description += "document d" + std::to_string(i) + "\n  text \"Dokument " + std::to_string(i) + "\"\n";
  Open(description);
  SetSeparator(1);
  dialogs_.On("#1600").ChooseIndex(1136, kRtfOfThree).SetText(1152, "halb.rtf").Press(IDOK);
  // Scripted before the command starts, because the progress dialog runs inside Command. The
  // cancel takes effect while documents are still left to write.
  dialogs_.On("EXPRT").Press(IDCANCEL);
  Command(kExportWholeFile);
  const std::string rtf = shelltest::ReadWholeFile(OutPath("halb.rtf"));
  EXPECT_TRUE(OneClosedGroup(rtf)) << rtf;
  // The missing last document and a counter other than 30 prove that the export really was cut
  // short; otherwise the closed group would say nothing about cancelling.
  EXPECT_EQ(rtf.find("Dokument 29"), std::string::npos) << rtf;
  EXPECT_NE(dialogs_.Last("EXPRT").atEnd.Text(103), "30");
  // The returned text is not needed; the call itself fails the test if unrtf cannot read the file.
  RtfText("halb.rtf");
}

TEST_F(RtfExportTest, TheOwnSeparatorTextBecomesParagraphs) {
  Open(kTwoDocuments);
  // The settings button is pressed by SendMessage, so the whole EXPDEL dialog runs before the file
  // name is typed. Both scripts must therefore stand before the command.
  dialogs_.On("#1600")
      .ChooseIndex(1136, kRtfOfTwo)
      .Do([](HWND d) { SendMessage(d, WM_COMMAND, 1202, 0); })
      .SetText(1152, "text.rtf")
      .Press(IDOK);
  dialogs_.On("EXPDEL").Check(110).SetText(112, "Ende {1}\r\n\xe4").Press(IDOK);
  Command(kExportCurrent);
  const std::string rtf = shelltest::ReadWholeFile(OutPath("text.rtf"));
  // The typed text is escaped like document text and its CR LF becomes \par. The brace right after
  // \'e4 is the end of the file's group, so nothing is written after the separator.
  EXPECT_NE(rtf.find("Ende \\{1\\}\\par \\'e4}"), std::string::npos) << rtf;
  EXPECT_TRUE(OneClosedGroup(rtf));
}

// Golden RTF of a few lines made by hand, written into the buffer.
class RtfBufferTest : public ExportSession {
 protected:
  void SetUp() override {
    ExportSession::SetUp();
    Open("file windows\ndocument one\n  text \"x\"\n");
    // The fonts of a header: the lines below use its \\f0.
    WriteRtfFontTable(FALSE);
  }
  // Gives the next display line the text, flags and runs, with the
  // plain attributes of the file.
  void Line(const std::string& text, BYTE flags = 0, std::vector<FormatRun> runs = {}) {
    const int index = next_++;
    while (LastLine < index) {
      ++LastLine;
      ASSERT_TRUE(AppendLine());
    }
    LineBuffer* b = LockLine(index);
    ASSERT_TRUE(b);
    // The whole array is cleared first, so nothing of an earlier, longer text stays behind the new
    // one.
    std::memset(b->text, 0, sizeof b->text);
    std::memcpy(b->text, text.data(), text.size());
    b->textLength = static_cast<BYTE>(text.size());
    b->attributes = LineAttributes{};
    b->attributes.flags = flags;
    // RTF counts font sizes in half points, which is why size 10 appears as \fs20 in the expected
    // texts.
    b->attributes.size = 10;
    b->attributes.font = UsedFontList[0];
    b->attributes.leftMargin = HeaderByte(201);
    // A zero margin in the file header means none is set, and 96 is used in its place.
    b->attributes.rightMargin = HeaderByte(203) ? HeaderByte(203) : 96;
    // Alignment 2 is what appears as \ql in the expected texts.
    b->attributes.alignment = 2;
    b->tabCount = 0;
    std::memset(b->runs, 0, sizeof b->runs);
    b->runCount = static_cast<BYTE>(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) b->runs[i] = runs[i];
    UnlockLine(index);
  }
  int next_ = 0;
  std::string Body() {
    // The lines are written into memory only, so the text has to be copied out of OutputBuffer
    // before OutputFree gives it up.
    EXPECT_EQ(OutputInit(1024), 1);
    WriteRtfBody(0, 0, LastLine, 255, RtfTarget::Clipboard);
    std::string out(OutputBuffer.data, OutputBuffer.length);
    OutputFree();
    return out;
  }
};

TEST_F(RtfBufferTest, ASoftWrappedParagraphIsOneGroupWithOneMark) {
  Line("Ein Absatz, ", kLineSoftWrap);
  Line("der weiter ", kLineSoftWrap);
  Line("geht.");
  Line("Neu", kLineHardPageBreak);
  Line("Ende");
  // The two soft-wrapped lines run into the third without a mark, and one \par ends all three. The
  // page break flag on "Neu" acts after that line, and the last line gets no \par. \plain comes
  // only once because the format never changes.
  EXPECT_EQ(Body(),
            "\\pard\\fi0\\li0\\ql \\plain\\fs20\\cf0\\cb0 Ein Absatz, der weiter geht.\\par "
            "\\pard\\ql Neu\\par \r\n\\page \\pard\\ql Ende");
}

TEST_F(RtfBufferTest, FormatRunsAreWrittenCharacterByCharacterAfterPlain) {
  const BYTE bold = static_cast<BYTE>(FormatCode::Bold);
  // Each run is column, code and value: bold goes on at column 1 and off at 3. So "a" is plain,
  // "b-" bold and "c{d}" plain again, and at each change the format is written anew from \plain
  // on.
  Line("ab-c{d}", 0, {{1, bold, 1}, {3, bold, 0}});
  EXPECT_EQ(Body(), "\\pard\\ql \\plain\\fs20\\cf0\\cb0 a\\plain\\fs20\\cf0\\cb0\\b b\\_\\plain\\fs20\\cf0\\cb0 c\\{d\\}");
}

TEST_F(RtfBufferTest, AnAnchorBecomesAnEmptyBookmarkWithItsNameEscaped) {
  Line("Ziel");
  LineBuffer* b = LockLine(0);
  ASSERT_TRUE(b);
  // The name is set after Line, which resets all attributes. Start and end of the bookmark stand
  // side by side before the line's text, so it marks a place and encloses nothing.
  b->attributes.anchorName = NewAnchorName("Kap{1}");
  UnlockLine(0);
  EXPECT_EQ(Body(), "\\pard\\ql {\\*\\bkmkstart Kap\\{1\\}}{\\*\\bkmkend Kap\\{1\\}}\\plain\\fs20\\cf0\\cb0 Ziel");
}

TEST_F(RtfBufferTest, TheHeaderOfAFileHasPaperAndMarginsAndTheClipboardsHasNone) {
  ASSERT_EQ(OutputInit(1024), 1);
  WriteRtfHeader(RtfTarget::File);
  const std::string file(OutputBuffer.data, OutputBuffer.length);
  // The file's header is already copied; this call starts the clipboard's header in an empty
  // buffer, so the two cannot mix.
  OutputInit(1024);
  WriteRtfHeader(RtfTarget::Clipboard);
  const std::string clip(OutputBuffer.data, OutputBuffer.length);
  OutputFree();
  // RTF measures in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, and the margins
  // of 1440 are one inch.
  EXPECT_NE(file.find("\\paperw12240\\paperh15840 \\margl"), std::string::npos) << file;
  EXPECT_NE(file.find("\\margt1440\\margb1440"), std::string::npos) << file;
  EXPECT_EQ(clip.find("\\paperw"), std::string::npos);
  // 16 colours after the empty automatic one.
  const std::size_t table = clip.find("{\\colortbl;");
  ASSERT_NE(table, std::string::npos);
  // The first entry of the table is just a semicolon without \red, so counting \red leaves it out.
  std::size_t colours = 0;
  for (std::size_t at = clip.find("\\red", table); at != std::string::npos; at = clip.find("\\red", at + 1)) ++colours;
  EXPECT_EQ(colours, 16u);
}

TEST_F(RtfBufferTest, TheBufferSpillsIntoTheExportFileThroughTheDiskBudget) {
  const std::string path = OutPath("spill.rtf");
  ExportOutputFile = _lcreat(path.c_str(), 0);
  ASSERT_NE(ExportOutputFile, HFILE_ERROR);
  // The budget and both stop flags are globals that an earlier export may have changed, so they
  // are set before anything is written.
  ExportFreeBytes = 1000000;
  StopRequested = 0;
  DiskFullFlag = FALSE;
  ASSERT_EQ(OutputInit(100), 1);
  const std::string first(90, 'a'), second(40, 'b');
  OutputAppend(first.data(), static_cast<WORD>(first.size()));
  // The buffer holds 90 of 100 bytes and 40 more do not fit. As the allocation for a larger buffer
  // fails, the 90 bytes go to the file and only the new 40 stay in memory. The 0 below turns the
  // forced failure off again.
  platform::testing::FailAllocationAt(1);
  OutputAppend(second.data(), static_cast<WORD>(second.size()));
  platform::testing::FailAllocationAt(0);
  EXPECT_EQ(OutputBuffer.length, 40u);
  EXPECT_EQ(ExportFreeBytes, 1000000u - 90u);
  // The flush writes the 40 bytes still in memory; without it the file would end after the first
  // 90.
  OutputFlushToExport();
  OutputFree();
  _lclose(ExportOutputFile);
  ExportOutputFile = 0;
  EXPECT_EQ(shelltest::ReadWholeFile(path), first + second);
}

TEST_F(RtfBufferTest, AWriteBeyondTheDiskBudgetStopsTheExportWithItsBox) {
  const std::string path = OutPath("voll.txt");
  ExportOutputFile = _lcreat(path.c_str(), 0);
  // Five bytes are allowed: the first write of 4 leaves 1, so the second write of 4 is refused as
  // a whole and nothing of it reaches the file.
  ExportFreeBytes = 5;
  StopRequested = 0;
  DiskFullFlag = FALSE;
  EXPECT_EQ(WriteExportChecked(ExportOutputFile, "1234", 4), 4u);
  EXPECT_EQ(WriteExportChecked(ExportOutputFile, "5678", 4), 0u);
  EXPECT_TRUE(DiskFullFlag);
  EXPECT_EQ(StopRequested, 1);
  // One byte would still fit the budget, but after the stop nothing more is written. It also
  // brings no second box, as the count below shows.
  EXPECT_EQ(WriteExportChecked(ExportOutputFile, "9", 1), 0u);
  _lclose(ExportOutputFile);
  ExportOutputFile = 0;
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Festplattenspeicher nicht ausreichend");
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
  EXPECT_EQ(shelltest::ReadWholeFile(path), "1234");
  // These globals outlive the test; left set, they would stop the next export in the same process.
  StopRequested = 0;
  DiskFullFlag = FALSE;
}

}  // namespace

namespace {

using namespace exporttest;

class RtfObjectsTest : public ExportSession {};

// The bitmap's bits as GDI holds them: rows of two bytes, of which the
// eight pixels fill the first.
TEST_F(RtfObjectsTest, APictureBecomesAPictGroupWithItsBitsInHex) {
  // Two rows of two bytes are filled with 170, which is AA in hexadecimal. The character \x1F at
  // column 3 holds the picture's place in the text.
  Open("picture p kind=0 width=8 height=2 rowbytes=2 dispwidth=16 dispheight=4\n"
       "data fill 4 170\n"
       "document one\n  text \"vor\\x1Fnach\"\n  entry line=0 col=0 pictures=p\n  entry col=3 picture=0\n");
  SetSeparator(1);
  const std::string rtf = Export(kExportCurrent, "bild.rtf", {.type = 1});
  // The second byte of each row comes out as 00, since eight pixels need only the first. The
  // display size 16 by 4 is multiplied by 90 to give the goals 1440 and 360.
  EXPECT_NE(rtf.find("vor{\\pict\\wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2\\picw8\\pich2"
                     "\\picwgoal1440\\pichgoal360\r\nAA00AA00\r\n}nach"),
            std::string::npos)
      << rtf;
  EXPECT_TRUE(OneClosedGroup(rtf));
}

TEST_F(RtfObjectsTest, TheClipboardCopyCarriesItsLinksAndTheExportDoesNot) {
  Open("link netz kind=8 first=\"http://example.org/{x}\"\n"
       "document one\n  text \"ein Link hier\\nweiter\"\n"
       "  entry line=0 col=4 link=netz\n  entry col=8 linkend\n");
  SetSeparator(1);
  // The same line is written twice, to a file and to the clipboard, and only the second may carry
  // the link groups.
  const std::string exported = Export(kExportCurrent, "link.rtf", {.type = 1});
  EXPECT_EQ(exported.find("hlinkstart"), std::string::npos) << exported;
  SelAnchorLine = 0, SelAnchorColumn = 0;
  CaretLine = SelExtentLine = 1, CaretColumn = SelExtentColumn = 3;
  Command(2200);
  const std::string rtf = platform::testing::ClipboardBytes(RegisterClipboardFormat("Rich Text Format"));
  EXPECT_NE(rtf.find("ein {\\*\\hlinkstart {\\type 8;\\file "), std::string::npos) << rtf;
  // The writer may break the link group over several lines, so CR and LF are dropped before the
  // search for text that can span a break.
  std::string joined;
  for (char c : rtf)
    if (c != '\r' && c != '\n') joined += c;
  EXPECT_NE(joined.find(";\\title http://example.org/\\{x\\};}}Link{\\*\\hlinkend} hier"), std::string::npos) << rtf;
}

}  // namespace

namespace {

using namespace exporttest;

class RtfOleTest : public ExportSession {};

// The object's stream as its data, in hexadecimal lines of 40 bytes.
TEST_F(RtfOleTest, AnEmbeddedObjectCarriesItsStreamAsData) {
  Open("ole obj storage=plain type=2 object=\"Noctil0001\" bounds=0,0,40,30\n"
       "data olestream \"Paint.Picture\" \"Inhalt\"\n"
       "document one\n  text \"vor \\x1F nach\"\n  entry line=0 col=0 oles=obj\n  entry col=4 ole=0\n");
  // If the object was not loaded, the export would have nothing to embed, so the test ends here.
  ASSERT_TRUE(OleObjectTable[0]);
  SetSeparator(1);
  const std::string rtf = Export(kExportCurrent, "objekt.rtf", {.type = 1});
  // The bounds of 40 by 30 pixels appear as 600 by 450 twips, 15 to the pixel. The position found
  // is kept, so that the search below looks only behind the start of the object's data.
  const std::size_t object = rtf.find("{\\object\\objemb\\rsltmerge\\objsetsize\\objw600\\objh450{\r\n\\*\\objdata ");
  ASSERT_NE(object, std::string::npos) << rtf;
  // "Paint.Picture" in hexadecimal is in the data.
  EXPECT_NE(rtf.find("5061696E742E50696374757265", object), std::string::npos) << rtf;
  EXPECT_TRUE(OneClosedGroup(rtf)) << rtf;
  int status = 0;
  // Only the exit status counts here, so the converted text and the messages are thrown away.
  Run("unrtf --text --quiet " + OutPath("objekt.rtf") + " >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0);
}

}  // namespace

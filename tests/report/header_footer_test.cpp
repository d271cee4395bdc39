// The page header and footer: the caret codes of plain page texts and of
// report section lines, the blank-run tab mode, the choice of the source,
// and the report page header expanded into a results window's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/header_footer.h"
#include "report/report_commands.h"
#include "search/search_engine.h"
#include "report_support.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "view/docwindow.h"

namespace {

class HeaderFooterTest : public reporttest::ReportSession {
 protected:
  std::vector<LineBuffer> Plain(const std::string& text) {
    std::vector<LineBuffer> lines(16);
    const int n = BuildPlainTextLines(text.c_str(), lines.data(), 16);
    lines.resize(static_cast<std::size_t>(n));
    return lines;
  }
  static std::string Text(const LineBuffer& line) { return std::string(line.text, line.textLength); }
};

TEST_F(HeaderFooterTest, PlainTextCodes) {
  StartWith(shelltest::kTwoDocuments);
  PrintPageNumber = 2;
  PrintPageCount = 5;
  std::vector<LineBuffer> lines = Plain("^CSeite ^P von ^N");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0]), "Seite 2 von 5");
  EXPECT_EQ(lines[0].attributes.alignment, 3);

  lines = Plain("^S9^BFett\r\n^S5 bleibt\r\n^Xy");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Text(lines[0]), "Fett");
  EXPECT_EQ(lines[0].attributes.size, 9);
  EXPECT_EQ(lines[0].attributes.bold, 1);
  // The style carries on; ^S5 leaves the size and prints S5.
  EXPECT_EQ(Text(lines[1]), "S5 bleibt");
  EXPECT_EQ(lines[1].attributes.size, 9);
  EXPECT_EQ(lines[1].attributes.bold, 1);
  EXPECT_EQ(Text(lines[2]), "Xy");
  PrintPageNumber = PrintPageCount = 1;
}

TEST_F(HeaderFooterTest, LineBreaksAndTheBlankRunTabMode) {
  StartWith(shelltest::kTwoDocuments);
  EXPECT_EQ(Plain("eins\r\n\r\nzwei\r\n").size(), 3u);
  EXPECT_EQ(Plain("a\rb\nc").size(), 3u);
  std::vector<LineBuffer> lines = Plain("^MName    Wert");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0]), "Name\tWert");
  ASSERT_EQ(lines[0].tabCount, 1);
  EXPECT_EQ(lines[0].tabs[0].position, 11);
  EXPECT_EQ(lines[0].tabs[0].type, 2);
  EXPECT_EQ(lines[0].runs[0].column, 4);
  EXPECT_EQ(lines[0].runs[0].code, static_cast<BYTE>(FormatCode::InlineTab));
  EXPECT_EQ(lines[0].runs[1].code, static_cast<BYTE>(FormatCode::PairSecond));
  // Without ^M, or with a run that reaches the line end, blanks stay.
  EXPECT_EQ(Text(Plain("Name    Wert")[0]), "Name    Wert");
  EXPECT_EQ(Text(Plain("^MName    ")[0]), "Name    ");
}

TEST_F(HeaderFooterTest, SectionLineCodes) {
  StartWith(shelltest::kTwoDocuments);
  LineBuffer line{};
  auto set = [&](const std::string& text) {
    line = LineBuffer{};
    std::memcpy(line.text, text.data(), text.size());
    line.textLength = static_cast<BYTE>(text.size());
  };
  BYTE alignment = 2;
  set("^X bleibt ^rrechts");
  line.runs[0] = FormatRun{12, static_cast<BYTE>(FormatCode::Bold), 1};
  ExpandLineCodes(&line, alignment, false);
  EXPECT_EQ(std::string(line.text, line.textLength), "^X bleibt rechts");
  EXPECT_EQ(alignment, 4);
  EXPECT_EQ(line.attributes.alignment, 4);
  EXPECT_EQ(line.runs[0].column, 10);  // moved back with the text

  // ^f: the file name of the window title, without its directory.
  char title[260] = "";
  GetWindowText(CurrentDocWindow, title, sizeof title);
  std::string name = title;
  name = name.substr(name.find_last_of('/') + 1);
  set("Datei ^f, Seite ^P");
  ExpandLineCodes(&line, alignment, true);
  EXPECT_EQ(std::string(line.text, line.textLength), "Datei " + name + ", Seite 1");

  SetHeaderByte(15, 4);
  set("^T");
  ExpandLineCodes(&line, alignment, false);
  // "hh:mm AM" or "hh:mm PM", twelve-hour.
  const std::string time(line.text, line.textLength);
  ASSERT_EQ(time.size(), 8u);
  EXPECT_TRUE(time[0] == '0' || time[0] == '1');
  EXPECT_EQ(time[2], ':');
  EXPECT_TRUE(time.substr(5) == " AM" || time.substr(5) == " PM") << time;
  SetHeaderByte(15, 0);
  set("am ^D");
  ExpandLineCodes(&line, alignment, false);
  FormatTodayDate('N');
  EXPECT_EQ(std::string(line.text, line.textLength), std::string("am ") + DateText);
}

constexpr char kReportFile[] = R"(file windows
pagefooter "Fuss der Datei"
set fileWidePage 1
document
  text "NAME[ Meier"
report
  text "Liste\nAdressen ^P\nNAME[\n^."
)";

TEST_F(HeaderFooterTest, AReportHeaderSectionReplacesThePlainTexts) {
  StartWith(kReportFile);
  HDC dc = GetDC(CurrentDocWindow);
  // Before the report: the file's plain footer, no header text.
  EXPECT_GT(GetHeaderFooterHeight(dc, FALSE), 0);
  EXPECT_EQ(GetHeaderFooterHeight(dc, TRUE), 0);
  ASSERT_EQ(Compile("Liste"), "{SHOW NAME[|");
  ASSERT_EQ(gSectionCounts[0], 1);
  EXPECT_GT(GetHeaderFooterHeight(dc, TRUE), 0);
  // A report without a footer section has no footer at all.
  EXPECT_EQ(GetHeaderFooterHeight(dc, FALSE), 0);
  EXPECT_GT(DrawHeaderFooter(dc, 0, 0, nullptr, TRUE), 0);
  ReleaseDC(CurrentDocWindow, dc);

  FreeAllLines();
  LastLine = 0;
  EXPECT_EQ(ExpandHeaderLines(), 0);
  EXPECT_EQ(LineText(0), "Adressen 1");
}

constexpr char kFooterReportFile[] = R"(file windows
pagefooter "Fuss der Datei"
set fileWidePage 1
document
  text "NAME[ Meier"
document
  text "NAME[ Schulz"
report
  text "Liste\nAdressen\nNAME[\n^E\n^CSeite ^P von ^N\n^.\nNAME["
)";

// The lines after "^E" become the report's page footer: they replace the
// file's plain footer, go with the output into the results window, and
// print with their codes expanded.
TEST_F(HeaderFooterTest, AReportFooterSectionIsLaidOutFromItsOwnLines) {
  StartWith(kFooterReportFile);
  ASSERT_EQ(Compile("Liste"), "NAME[|{SHOW NAME[|");
  ASSERT_EQ(gSectionCounts[0], 1);
  ASSERT_EQ(gSectionCounts[1], 1);
  LineBuffer* stored = LockSectionLine(0, 2);
  ASSERT_NE(stored, nullptr);
  LineBuffer line = *stored;
  UnlockSectionLine(0, 2);
  EXPECT_EQ(Text(line), "^CSeite ^P von ^N");
  PrintPageNumber = 2;
  PrintPageCount = 3;
  BYTE alignment = 2;
  ExpandLineCodes(&line, alignment, false);
  EXPECT_EQ(Text(line), "Seite 2 von 3");
  EXPECT_EQ(alignment, 3);
  PrintPageNumber = PrintPageCount = 1;

  // The run: the results window carries the sections, the source window
  // none.
  const HWND source = CurrentDocWindow;
  RunNamedReport(FrameWindow, "Liste");
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, ResultsWindow);
  ASSERT_NE(CurrentDocWindow, source);
  EXPECT_EQ(gSectionCounts[1], 1);
  HDC dc = GetDC(CurrentDocWindow);
  const int footer = GetHeaderFooterHeight(dc, FALSE);
  EXPECT_GT(footer, 0);
  EXPECT_EQ(DrawHeaderFooter(dc, 0, 0, nullptr, FALSE), footer);
  ReleaseDC(CurrentDocWindow, dc);
}

}  // namespace

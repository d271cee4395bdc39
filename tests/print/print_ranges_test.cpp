// The print ranges that bring other lines into the window: a stored report
// (after "Report drucken" in the run-report dialog, or through the Report
// range), the documents of a combined query, a report whose output is
// printed in batches, a results window's page header lines, and a page
// range that begins after the window's last page. The PDFs of the layer's
// PDF printer are read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi.h"
#include "querydlg/search_list.h"
#include "report/header_footer.h"
#include "report/pagination.h"
#include "report/report_commands.h"
#include "report/report_documents.h"
#include "search/search_engine.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "view/docwindow.h"
#include "print/print_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReportNameCombo = 430;
constexpr int kReportPrintCheck = 460;
constexpr int kReportOkButton = 446;
constexpr int kRangeReport = 1059, kRangeSelected = 1061;

using printtest::Has;

class PrintRangesTest : public printtest::PrintSession {
 protected:
  void OpenExample() {
    ASSERT_EQ(Start(std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL"), 1);
    ASSERT_TRUE(CurrentDocWindow);
  }
  static std::string FirstLineText() {
    LineBuffer* line = LockLine(0);
    if (!line) return "";
    std::string text(line->text, line->textLength);
    UnlockLineDiscard(0);
    return text;
  }
};

TEST_F(PrintRangesTest, ReportDruckenPrintsTheReportOutputUnderItsPageHeader) {
  REQUIRE_POPPLER();
  OpenExample();
  const std::string shown = FirstLineText();
  dialogs_.On("RPT_RUN")
      .SetText(kReportNameCombo, "Adressliste")
      .Check(kReportPrintCheck)
      .Press(kReportOkButton);
  // The print dialog is not answered: it closes by itself.
  Command(7100);
  EXPECT_EQ(boxes_.Count(), 0u);
  const auto& print = dialogs_.Last("#1133");
  EXPECT_TRUE(print.ended);
  EXPECT_EQ(print.result, 1);
  ASSERT_TRUE(print.atEnd.Control(kRangeReport));
  EXPECT_EQ(print.atEnd.Control(kRangeReport)->check, 1);
  EXPECT_FALSE(ResultsWindow) << "the output went to the printer, not into a window";
  const auto pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  const std::string& page = pages[0];
  // The report's page header heads the page once; the addresses follow
  // with their places, in file order, the deleted one left out.
  EXPECT_EQ(page.find("Adressen der Beispieldatei"), page.rfind("Adressen der Beispieldatei"));
  const auto header = page.find("Adressen der Beispieldatei");
  ASSERT_NE(header, std::string::npos) << page;
  const auto mueller = page.find("M\xC3\xBCller, Anna"), weber = page.find("Weber, Klaus"),
             schulz = page.find("Schulz, J\xC3\xBCrgen");
  ASSERT_NE(mueller, std::string::npos) << page;
  EXPECT_LT(header, mueller);
  EXPECT_LT(mueller, weber);
  EXPECT_LT(weber, schulz);
  EXPECT_TRUE(Has(page, "50667 K\xC3\xB6ln")) << page;
  EXPECT_FALSE(Has(page, "Schmidt")) << page;
  EXPECT_FALSE(Has(page, "Name[")) << page;
  // The window shows the file's first document again; the request is done.
  EXPECT_EQ(FirstLineText(), shown);
  EXPECT_EQ(ReportPrintRequested, 0);
  EXPECT_EQ(ReportOutputMode, 0);
  EXPECT_FALSE(LockSectionLine(0, 1)) << "the report's page sections are freed";
  // Ctrl+D afterwards is a plain print of the window again.
  ClearPdfs();
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  const auto again = PrintedPages();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(Has(again[0], "Lindenweg 12")) << again[0];
  EXPECT_FALSE(Has(again[0], "Adressen der Beispieldatei")) << again[0];
}

// The pieces of a line between its tabs, without the blanks around them.
std::vector<std::string> Pieces(const std::string& line) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (from <= line.size()) {
    std::size_t end = line.find('\t', from);
    if (end == std::string::npos) end = line.size();
    std::string piece = line.substr(from, end - from);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    if (!piece.empty()) pieces.push_back(piece);
    from = end + 1;
  }
  return pieces;
}

std::string Utf8(const std::string& ansi) {
  std::string out;
  for (unsigned char c : ansi) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST_F(PrintRangesTest, TheReportRangePrintsEachExampleReport) {
  REQUIRE_POPPLER();
  OpenExample();
  boxes_.Answer(IDOK);
  dialogs_.OnEvery("DISPLAYEDIT").SetText(101, "Hamburg").Press(IDOK);
  auto print = [&](const char* report) {
    ClearPdfs();
    dialogs_.On("#1133").Press(kRangeReport).Press(IDOK);
    dialogs_.On("RPT_RUN")
        .Read([](const support::DialogView& v) {
          ASSERT_TRUE(v.Control(kReportPrintCheck));
          EXPECT_FALSE(v.Control(kReportPrintCheck)->enabled) << "greyed in the print range";
        })
        .SetText(kReportNameCombo, report)
        .Press(kReportOkButton);
    Command(1700);
    const auto pages = PrintedPages();
    return pages.size() == 1 ? pages[0] : std::string();
  };
  std::string page = print("Adressliste");
  EXPECT_TRUE(Has(page, "Adressen der Beispieldatei")) << page;
  EXPECT_TRUE(Has(page, "Weber, Klaus")) << page;
  // The selection asks for the place when the report is compiled.
  page = print("Adressen eines Ortes");
  EXPECT_TRUE(Has(page, "Schulz, J\xC3\xBCrgen")) << page;
  EXPECT_TRUE(Has(page, "20095 Hamburg")) << page;
  EXPECT_FALSE(Has(page, "M\xC3\xBC" "ller")) << page;
  EXPECT_FALSE(Has(page, "Weber")) << page;

  // Cancel in the report dialog prints nothing and leaves the window.
  ClearPdfs();
  const std::string shown = FirstLineText();
  dialogs_.On("#1133").Press(kRangeReport).Press(IDOK);
  dialogs_.On("RPT_RUN").Press(IDCANCEL);
  Command(1700);
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_EQ(FirstLineText(), shown);

  // The summary by place prints what its run into a results window shows,
  // in the same order.
  page = print("Orte");
  ASSERT_FALSE(page.empty());
  RunNamedReport(FrameWindow, "Orte");
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  std::size_t at = 0;
  int pieces = 0;
  for (int i = 0; i <= LastLine; ++i) {
    LineBuffer* line = LockLine(i);
    if (!line) continue;
    const std::string text(line->text, line->textLength);
    UnlockLineDiscard(i);
    for (const std::string& piece : Pieces(text)) {
      const auto found = page.find(Utf8(piece), at);
      EXPECT_NE(found, std::string::npos) << piece << " after " << at << " in\n" << page;
      if (found != std::string::npos) at = found + piece.size();
      ++pieces;
    }
  }
  EXPECT_GT(pieces, 0);
}

// The options a report's command text sets hold for its run only: after a
// report printed through the Report range the window's own are back.
TEST_F(PrintRangesTest, AReportPrintedThroughTheRangePutsTheQueryOptionsBack) {
  REQUIRE_POPPLER();
  OpenExample();
  constexpr int kOptionBytes[] = {20, 27, 28, 30, 31, 154};
  auto options = [&] {
    std::vector<int> bytes;
    for (int offset : kOptionBytes) bytes.push_back(HeaderByte(offset));
    return bytes;
  };
  const std::vector<int> before = options();
  dialogs_.On("#1133").Press(kRangeReport).Press(IDOK);
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "Adressliste").Press(kReportOkButton);
  Command(1700);
  ASSERT_EQ(PrintedPages().size(), 1u);
  EXPECT_EQ(options(), before);
}

// Five addresses and a report whose selection finds nothing.
constexpr char kAddresses[] =
    "file windows\nset fieldChar '['\n"
    "pageheader \"Kopf ^P\"\n"
    "set fileWidePage 1\nset pageTop 16\nset pageBottom 16\nset pageLeft 16\nset pageRight 16\n"
    "set recordSeparator 1\nset separatorChar 0\n"
    "document a\n  text \"Anna Adler\\nOrt[ Bonn\"\n"
    "document b\n  text \"Bernd Berg\\nOrt[ Essen\"\n"
    "document c\n  text \"Carla Conrad\\nOrt[ Bonn\"\n"
    "document d\n  text \"Dora Dietz\\nOrt[ Kiel\"\n"
    "document e\n  text \"Emil Engel\\nOrt[ Bonn\"\n"
    "report leer\n  text \"Leer\\nOrt[\\n^.{CAS VAL ALL \\nParis\"\n";

TEST_F(PrintRangesTest, AReportThatFindsNothingShowsTheBoxAndPrintsNothing) {
  Open(kAddresses);
  boxes_.Answer(IDOK);
  dialogs_.On("#1133").Press(kRangeReport).Press(IDOK);
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "Leer").Press(kReportOkButton);
  Command(1700);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_EQ(FirstLineText(), "Anna Adler");
  EXPECT_EQ(ReportOutputMode, 0);
}

TEST_F(PrintRangesTest, SelectedDocumentsAreTheCombinedQuerysMatches) {
  REQUIRE_POPPLER();
  Open(kAddresses);
  // The selection is built in the combined query dialog, here from the
  // entries already in the list.
  dialogs_.On("#1133").Press(kRangeSelected).Press(IDOK);
  SetSearchClause(SearchList[0], "Bonn");
  SetSearchClause(SearchList[1], "{AND} {NOT} Anna");
  std::vector<std::string> listed;
  dialogs_.On("REPORT_SELECTION")
      .Read([&](const support::DialogView& v) {
        for (const auto& c : v.controls)
          if (c.className == "listbox") listed = c.items;
      })
      .Press(IDOK);
  Command(1700);
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_EQ(boxes_.Count(), 0u) << (boxes_.Count() ? boxes_.Last().text : "");
  const auto pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Has(pages[0], "Carla Conrad")) << pages[0];
  EXPECT_TRUE(Has(pages[0], "Emil Engel")) << pages[0];
  EXPECT_LT(pages[0].find("Carla"), pages[0].find("Emil"));
  EXPECT_FALSE(Has(pages[0], "Anna")) << pages[0];
  EXPECT_FALSE(Has(pages[0], "Bernd")) << pages[0];
  EXPECT_EQ(FirstLineText(), "Anna Adler");

  // Cancel in the selection dialog prints nothing; a selection without
  // matches shows the box, owned by the document window.
  ClearPdfs();
  dialogs_.On("#1133").Press(kRangeSelected).Press(IDOK);
  dialogs_.On("REPORT_SELECTION").Press(IDCANCEL);
  Command(1700);
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_EQ(boxes_.Count(), 0u);
  boxes_.Answer(IDOK);
  for (auto& entry : SearchList) SetSearchClause(entry, "");
  SetSearchClause(SearchList[0], "Paris");
  dialogs_.On("#1133").Press(kRangeSelected).Press(IDOK);
  dialogs_.On("REPORT_SELECTION").Press(IDOK);
  Command(1700);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(boxes_.Last().owner, CurrentDocWindow);
  EXPECT_TRUE(Pdfs().empty());
}

TEST_F(PrintRangesTest, AResultsWindowPrintsItsPageHeaderLinesAsTheRunningHeader) {
  REQUIRE_POPPLER();
  OpenExample();
  RunNamedReport(FrameWindow, "Adressliste");
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  ASSERT_EQ(CurrentDocWindow, ResultsWindow);
  const int lines = LastLine + 1;
  ASSERT_EQ(FirstLineText(), "Adressen der Beispieldatei");
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  const auto pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  const std::string& page = pages[0];
  EXPECT_EQ(page.find("Adressen der Beispieldatei"), page.rfind("Adressen der Beispieldatei"))
      << "the header lines are not printed again as body lines\n" << page;
  EXPECT_LT(page.find("Adressen der Beispieldatei"), page.find("M\xC3\xBCller")) << page;
  // The lines are back at the top of the window afterwards.
  EXPECT_EQ(LastLine + 1, lines);
  EXPECT_EQ(FirstLineText(), "Adressen der Beispieldatei");
  LineBuffer* second = LockLine(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::string(second->text, 12), "M\xFCller, Anna");
  UnlockLineDiscard(1);
}

// Documents of numbered lines.
std::string NumberedDocuments(int documents, int lines) {
  std::string d =
      "file windows\n"
      "pageheader \"Kopf ^P\"\n"
      "set fileWidePage 1\nset pageTop 64\nset pageBottom 64\nset pageLeft 16\nset pageRight 16\n"
      "set recordSeparator 0\n";
  for (int doc = 1; doc <= documents; ++doc) {
    d += "document d" + std::to_string(doc) + "\n  text \"";
    for (int i = 1; i <= lines; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "%sDok %d Zeile %02d", i > 1 ? "\\n" : "", doc, i);
      d += line;
    }
    d += "\"\n";
  }
  return d;
}

TEST_F(PrintRangesTest, APageRangeAfterTheWindowsLastPageGoesOnThroughTheNextDocuments) {
  REQUIRE_POPPLER();
  Open(NumberedDocuments(3, 20));
  const int perDocument = PaginateForPrinter(CurrentDocWindow);
  ASSERT_EQ(perDocument, 1) << "one document fits a page";
  // Pages 2 and 3 lie in the second and third documents.
  dialogs_.On("#1133").Press(1058).SetText(1152, "2").SetText(1153, "3").Press(IDOK);
  Command(1700);
  auto pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u) << "only the document reached prints";
  EXPECT_TRUE(Has(pages[0], "Dok 2 Zeile 01")) << pages[0];
  EXPECT_TRUE(Has(pages[0], "Kopf 2")) << pages[0];
  EXPECT_FALSE(Has(pages[0], "Dok 1 ")) << pages[0];
  EXPECT_FALSE(Has(pages[0], "Dok 3 ")) << pages[0];
  // The window shows its own document again.
  EXPECT_EQ(FirstLineText(), "Dok 1 Zeile 01");
  // A range beyond the file's last page prints the document then in the
  // window from its first line.
  ClearPdfs();
  dialogs_.On("#1133").Press(1058).SetText(1152, "7").SetText(1153, "8").Press(IDOK);
  Command(1700);
  pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Has(pages[0], "Dok 3 Zeile 01")) << pages[0];
  EXPECT_EQ(FirstLineText(), "Dok 1 Zeile 01");
}

}  // namespace

namespace {

// 2,100 one-line documents and a list report over them; with four blank
// lines after each document's output the report writes 10,500 lines.
std::string ManyDocuments(int count) {
  std::string d =
      "file windows\nversion 301\nset fieldChar '['\n"
      "pageheader \"Seite ^P\"\n"
      "set fileWidePage 1\nset pageTop 16\nset pageBottom 16\nset pageLeft 16\nset pageRight 16\n"
      "set recordSeparator 4\n";
  d.reserve(static_cast<std::size_t>(count) * 48 + 200);
  for (int i = 1; i <= count; ++i) {
    char doc[64];
    std::snprintf(doc, sizeof doc, "document p%d\n  text \"Name[ Person %04d\"\n", i, i);
    d += doc;
  }
  d += "report liste\n  text \"Liste\\nName[\\n^.{CAS VAL ALL \"\n";
  return d;
}

TEST_F(PrintRangesTest, AReportOfMoreThanTenThousandLinesPrintsInBatchesOfOneJob) {
  REQUIRE_POPPLER();
  constexpr int kDocuments = 2100;
  Open(ManyDocuments(kDocuments));
  // Two copies are asked for; a report printed in batches gives one.
  dialogs_.On("#1133").Press(kRangeReport).SetText(1154, "2").Press(IDOK);
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "Liste").Press(kReportOkButton);
  Command(1700);
  EXPECT_EQ(boxes_.Count(), 0u) << (boxes_.Count() ? boxes_.Last().text : "");
  const auto pages = PrintedPages();
  ASSERT_GT(pages.size(), 2u);
  // The page count is taken again for each batch: it is the last one's.
  EXPECT_LT(static_cast<std::size_t>(PrintPageCount), pages.size() / 2);
  // The pages are numbered on over the batches, and every document's line
  // is printed once, in order.
  std::string all;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string number = "Seite " + std::to_string(p + 1);
    EXPECT_TRUE(Has(pages[p], number)) << number << "\n" << pages[p];
    all += pages[p];
  }
  std::size_t at = 0;
  int found = 0;
  for (int i = 1; i <= kDocuments; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Person %04d", i);
    const auto next = all.find(name, at);
    if (next == std::string::npos) {
      ADD_FAILURE() << name << " missing or out of order";
      break;
    }
    at = next + 1;
    ++found;
  }
  EXPECT_EQ(found, kDocuments);
  EXPECT_EQ(all.find("Person 1050"), all.rfind("Person 1050"));
  EXPECT_EQ(FirstLineText(), "Name[ Person 0001");
}

}  // namespace

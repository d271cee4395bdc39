// Printing the current window to the layer's PDF printer: the print
// dialog, the page loop with page header and footer, page ranges, marked
// text, hard breaks, copies, landscape, cancel; the pagination count and
// the page-end marks. The PDFs are read back with pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi.h"
#include "report/header_footer.h"
#include "report/pagination.h"
#include "report/printing.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "shell/settings.h"
#include "view/docwindow.h"
#include "print/print_session.h"

namespace fs = std::filesystem;

namespace {

using printtest::Has;
using printtest::Output;

// A file whose pages hold a header and footer and about twenty lines.
std::string NumberedLines(int count) {
  // The "\\n" puts a backslash and an n into the description, not a real line feed, because the
  // text sits inside one quoted string there. It goes before each line but the first, so the
  // document gets neither an empty first nor an empty last line.
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[24];
    // Three digits keep the labels equally long, so a search for one label can't match the start
    // of another, as "Zeile 1" would match "Zeile 10".
    std::snprintf(line, sizeof line, "Zeile %03d", i);
    text += (i > 1 ? "\\n" : "") + std::string(line);
  }
  return text;
}

// Margins count in 1/16 inch, so 64 at top and bottom takes 4 inches each and leaves short pages;
// 60 lines then need more than one. documentExtra follows the finished text line, so it must hold
// whole lines that belong to the document, such as its entries.
std::string Description(int lines, const std::string& documentExtra = "") {
  return "file windows\n"
         "pageheader \"Kopf ^P von ^N\"\n"
         "pagefooter \"Fuss ^P\"\n"
         "set fileWidePage 1\nset pageTop 64\nset pageBottom 64\nset pageLeft 16\nset pageRight 16\n"
         "document one\n  text \"" +
         NumberedLines(lines) + "\"\n" + documentExtra;
}

class PrintJobTest : public printtest::PrintSession {};

TEST_F(PrintJobTest, TheCurrentDocumentPrintsOnCountedPagesWithHeaderAndFooter) {
  REQUIRE_POPPLER();
  Open(Description(60));
  // The script has to be in place before Command(1700), which opens the dialog and runs the whole
  // job before it returns.
  dialogs_.On("#1133")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Text(1152), "1");
        EXPECT_EQ(v.Control(1057)->enabled, false) << "no selection";
      })
      .Press(IDOK);
  Command(1700);
  EXPECT_EQ(boxes_.Count(), 0u);
  const int count = PrintPageCount;
  // With a single page the loop below could not show that the lines carry on from page to page.
  ASSERT_GT(count, 1);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  const auto pages = Pages(files[0]);
  ASSERT_EQ(static_cast<int>(pages.size()), count);
  int next = 1;
  for (int p = 0; p < count; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_TRUE(Has(pages[p], "Kopf " + std::to_string(p + 1) + " von " + std::to_string(count)))
        << pages[p];
    EXPECT_TRUE(Has(pages[p], "Fuss " + std::to_string(p + 1))) << pages[p];
    // The lines follow each other over the pages, none lost or repeated.
    char line[24];
    std::snprintf(line, sizeof line, "Zeile %03d", next);
    EXPECT_TRUE(Has(pages[p], line)) << pages[p];
    while (next <= 60) {
      std::snprintf(line, sizeof line, "Zeile %03d", next);
      if (!Has(pages[p], line)) break;
      ++next;
    }
    // The header lies above the lines, the footer below them.
    EXPECT_LT(pages[p].find("Kopf"), pages[p].find("Zeile"));
    // rfind takes the last body line, so the footer has to come after all of them in the extracted
    // text.
    EXPECT_GT(pages[p].find("Fuss"), pages[p].rfind("Zeile"));
  }
  EXPECT_EQ(next, 61);
  const std::string info = Output("pdfinfo '" + files[0] + "'");
  double w = 0, h = 0;
  const auto at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos);
  // A blank in the sscanf format matches any run of blanks, so the padding pdfinfo puts after the
  // label doesn't matter. The result 2 means that both numbers were read.
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2);
  EXPECT_LT(w, h) << "portrait";
}

TEST_F(PrintJobTest, APageRangePrintsOnlyThosePagesWithTheirNumbers) {
  REQUIRE_POPPLER();
  Open(Description(100));
  dialogs_.On("#1133").Press(1058).SetText(1152, "2").SetText(1153, "3").Press(IDOK);
  Command(1700);
  // At least four pages, so that there is one before the range 2 to 3 and one after it that must
  // stay out.
  ASSERT_GE(PrintPageCount, 4);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  const auto pages = Pages(files[0]);
  ASSERT_EQ(pages.size(), 2u);
  // The header keeps the number the page has in the document: the first page of the PDF is page 2.
  EXPECT_TRUE(Has(pages[0], "Kopf 2 von")) << pages[0];
  EXPECT_TRUE(Has(pages[1], "Kopf 3 von")) << pages[1];
  EXPECT_FALSE(Has(pages[0], "Zeile 001"));
}

// Five lines fit on one page, so three copies must give three PDFs of one page each, not one PDF
// of three pages.
TEST_F(PrintJobTest, CopiesAreJobsOfTheirOwn) {
  REQUIRE_POPPLER();
  Open(Description(5));
  dialogs_.On("#1133").SetText(1154, "3").Press(IDOK);
  Command(1700);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    const auto pages = Pages(f);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(pages[0], "Zeile 005"));
  }
}

TEST_F(PrintJobTest, HardBreaksBeginPagesButNotAfterTheLastLine) {
  REQUIRE_POPPLER();
  // The flags of an entry hold until the next entry.
  Open(Description(4, "  entry line=1 col=0 lineflags=2\n  entry line=2 col=0 lineflags=0\n"
                      "  entry line=3 col=0 lineflags=2\n"));
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  // Entry lines count from 0: the breaks are on "Zeile 002" and on "Zeile 004", the last line. The
  // first one splits the text into 001-002 and 003-004; the second one would make an empty third
  // page if it counted.
  EXPECT_EQ(PrintPageCount, 2);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  const auto pages = Pages(files[0]);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(Has(pages[0], "Zeile 002"));
  EXPECT_FALSE(Has(pages[0], "Zeile 003"));
  EXPECT_TRUE(Has(pages[1], "Zeile 003"));
  EXPECT_TRUE(Has(pages[1], "Fuss 2"));
}

TEST_F(PrintJobTest, MarkedTextPrintsOnlyTheMarkedColumns) {
  REQUIRE_POPPLER();
  Open(Description(3));
  SelAnchorLine = 0;
  SelAnchorColumn = 2;
  SelExtentLine = 1;
  SelExtentColumn = 7;
  dialogs_.On("#1133")
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Control(1057)->enabled, true); })
      .Press(1057)
      .Press(IDOK);
  Command(1700);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  const auto pages = Pages(files[0]);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Has(pages[0], "ile 001")) << pages[0];
  EXPECT_FALSE(Has(pages[0], "Zeile 001")) << pages[0];
  // Only the second line can supply this text, as the first has lost its "Ze".
  EXPECT_TRUE(Has(pages[0], "Zeile 0")) << pages[0];
  EXPECT_FALSE(Has(pages[0], "Zeile 002")) << pages[0];
  EXPECT_FALSE(Has(pages[0], "003")) << pages[0];
}

TEST_F(PrintJobTest, LandscapeGivesWidePagesAndMorePages) {
  REQUIRE_POPPLER();
  Open(Description(60));
  const int portrait = PaginateForPrinter(CurrentDocWindow);
  // The orientation is changed between two counts of the same document, so the difference comes
  // from the page alone: on its side it is less high and holds fewer lines.
  DocPage.landscape = 1;
  const int landscape = PaginateForPrinter(CurrentDocWindow);
  EXPECT_GT(landscape, portrait);
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  const std::string info = Output("pdfinfo '" + files[0] + "'");
  double w = 0, h = 0;
  const auto at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2);
  EXPECT_GT(w, h);
  // The print must break the pages just as the count before it did.
  EXPECT_EQ(static_cast<int>(Pages(files[0]).size()), landscape);
}

TEST_F(PrintJobTest, ACancelledJobLeavesNoFileAndCancelInTheDialogPrintsNothing) {
  Open(Description(60));
  dialogs_.On("#1133").Press(IDCANCEL);
  Command(1700);
  EXPECT_TRUE(Pdfs().empty());
  dialogs_.On("#1133").Press(IDOK);
  // IDOK is the command of the abort dialog's cancel button, so this job is started and then
  // cancelled, while the one above never began.
  dialogs_.On("AB_PRINT").Press(IDOK);
  Command(1700);
  EXPECT_TRUE(PrintCancelled);
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_FALSE(PrintAbortDialog);
  // The frame must take input again after a cancel, and a cancel is not reported as an error.
  EXPECT_TRUE(IsWindowEnabled(FrameWindow));
  // The flag is global and still set after the command, so it is cleared for whatever runs next.
  PrintCancelled = FALSE;
}

TEST_F(PrintJobTest, PaginationMarksTheLastLineOfEachPage) {
  Open(Description(60));
  const int pages = PaginateForPrinter(CurrentDocWindow);
  ASSERT_GT(pages, 1);
  int marks = 0;
  for (int i = 0; i <= LastLine; ++i) marks += (GetLineFlags(i) & kLinePageBreak) ? 1 : 0;
  // The last page ends with the document and gets no mark: three pages have two marks.
  EXPECT_EQ(marks, pages - 1);
  EXPECT_FALSE(GetLineFlags(LastLine) & kLinePageBreak);
  // Without a printer there is nothing to lay out for.
  HGLOBAL held = PrinterDevMode;
  // A null handle stands for no printer. The check that follows is an EXPECT, which doesn't leave
  // the test, so the held handle is put back even if it fails.
  PrinterDevMode = HGLOBAL();
  EXPECT_EQ(PaginateForPrinter(CurrentDocWindow), 0);
  PrinterDevMode = held;
}

TEST_F(PrintJobTest, AShortDocumentIsOnePageWithoutMarks) {
  Open(Description(3, "  entry line=2 col=0 lineflags=2\n"));
  EXPECT_EQ(PaginateForPrinter(CurrentDocWindow), 1);
  // The hard break that the entry sets on the last line is a flag of its own and must not show up
  // as a page-end mark.
  for (int i = 0; i <= LastLine; ++i) EXPECT_FALSE(GetLineFlags(i) & kLinePageBreak);
}

// Three short documents, with a separator of two lines of dashes.
constexpr char kThreeDocuments[] =
    "file windows\n"
    "pageheader \"Kopf ^P\"\n"
    "set fileWidePage 1\nset pageTop 16\nset pageBottom 16\nset pageLeft 16\nset pageRight 16\n"
    "set recordSeparator 2\nset separatorChar 45\n"
    "document one\n  text \"Erstes Dokument\"\n"
    "document two\n  text \"Zweites Dokument\"\n"
    "document three\n  text \"Drittes Dokument\"\n";

TEST_F(PrintJobTest, AllDocumentsFollowEachOtherWithTheSeparatorOrEachOnItsOwnPage) {
  REQUIRE_POPPLER();
  Open(kThreeDocuments);
  dialogs_.On("#1133").Press(1060).Press(IDOK);
  Command(1700);
  auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  auto pages = Pages(files[0]);
  ASSERT_EQ(pages.size(), 1u);
  // A reference into pages, so it must not be used once pages is assigned again for the second
  // print.
  const std::string& page = pages[0];
  const auto first = page.find("Erstes"), second = page.find("Zweites"), third = page.find("Drittes");
  ASSERT_NE(first, std::string::npos) << page;
  ASSERT_NE(second, std::string::npos) << page;
  ASSERT_NE(third, std::string::npos) << page;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // Two lines of dashes after each document.
  EXPECT_NE(page.find("----------", first), std::string::npos) << page;
  // The search starts at the first document's text, so a hit before the second one proves that the
  // dashes stand between the two.
  EXPECT_LT(page.find("----------", first), second) << page;
  EXPECT_EQ(boxes_.Count(), 0u);
  // The window shows the first document again.
  LineBuffer* line = LockLine(0);
  ASSERT_TRUE(line);
  EXPECT_EQ(std::string(line->text, line->textLength), "Erstes Dokument");
  UnlockLineDiscard(0);

  // Without this, the second job's PDF would not be the only one in the folder.
  fs::remove(files[0]);
  dialogs_.On("#1133").Press(1060).Check(104).Press(IDOK);
  Command(1700);
  EXPECT_EQ(gSettings.breakPages, 1);
  files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  pages = Pages(files[0]);
  ASSERT_EQ(pages.size(), 3u) << "no page follows the last document";
  EXPECT_TRUE(Has(pages[0], "Erstes"));
  EXPECT_TRUE(Has(pages[1], "Zweites"));
  EXPECT_TRUE(Has(pages[2], "Drittes"));
  // Page numbers run on over the documents instead of starting again at 1 for each.
  EXPECT_TRUE(Has(pages[2], "Kopf 3"));
  EXPECT_FALSE(Has(pages[0], "---")) << "no separator with a page for each document";
  gSettings.breakPages = 0;
}

TEST_F(PrintJobTest, AllDocumentsOfAFileWithoutDocumentsFindNothing) {
  Open("file windows\ndocument one deleted\n  text \"weg\"\n");
  boxes_.Answer(IDOK);
  dialogs_.On("#1133").Press(1060).Press(IDOK);
  Command(1700);
  ASSERT_EQ(boxes_.Count(), 1u);
  // The byte E4 is the a-umlaut in Windows-1252. The escape ends there because the g after it is
  // no hex digit.
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_TRUE(Pdfs().empty());
}

TEST_F(PrintJobTest, AReportRecordThatDoesNotFitMovesToTheNextPage) {
  REQUIRE_POPPLER();
  // A record of 50 lines from line 10 on: taller than a page.
  Open(Description(60, "  entry line=10 col=0 lineflags=32\n  entry line=11 col=0 lineflags=0\n"));
  // Index of the last line on the first page, or -1 if no line is marked.
  auto firstMark = [] {
    for (int i = 0; i <= LastLine; ++i)
      if (GetLineFlags(i) & kLinePageBreak) return i;
    return -1;
  };
  gSettings.keepReportDocs = 0;
  const int loose = PaginateForPrinter(CurrentDocWindow);
  ASSERT_GT(firstMark(), 10) << "a page holds more than ten lines";
  gSettings.keepReportDocs = 1;
  const int kept = PaginateForPrinter(CurrentDocWindow);
  // Index 9 is "Zeile 010", the line just before the record.
  EXPECT_EQ(firstMark(), 9);
  EXPECT_GE(kept, loose);
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  const auto pages = Pages(files[0]);
  // keepReportDocs is still 1 here, so the printed pages can be compared with that count.
  ASSERT_EQ(static_cast<int>(pages.size()), kept);
  EXPECT_TRUE(Has(pages[0], "Zeile 010"));
  EXPECT_FALSE(Has(pages[0], "Zeile 011"));
  // The record starts the second page and goes on over the next ones, no
  // empty page before it.
  EXPECT_TRUE(Has(pages[1], "Zeile 011"));
  EXPECT_TRUE(Has(pages.back(), "Zeile 060"));
}

}  // namespace

// The page loop as the printer sees it: every page begun and ended and
// every text drawn, with its position and clip, recorded by the layer's
// printer recording while the print command runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gdi.h"
#include "report/header_footer.h"
#include "report/printing.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"
#include "store/linestore.h"
#include "view/docwindow.h"
#include "print/print_session.h"

namespace fs = std::filesystem;
using platform::gdi::PrinterCall;

namespace {

constexpr int kDpi = 300;          // the layer's printer
constexpr int kPageWidth = 2480;   // A4 at 300 dpi
constexpr int kPageHeight = 3508;

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    char line[24];
    std::snprintf(line, sizeof line, "%sZeile %03d", i > from ? "\\n" : "", i);
    text += line;
  }
  return text;
}

std::string File(int left16, const std::string& documents, const std::string& extra = "") {
  return "file windows\n"
         "pageheader \"Kopf ^P\"\n"
         "pagefooter \"Fuss ^P\"\n"
         "set fileWidePage 1\nset pageTop 32\nset pageBottom 32\nset pageLeft " +
         std::to_string(left16) + "\nset pageRight 16\n" + extra + documents;
}

std::string Document(const std::string& name, int from, int to, const std::string& entries = "") {
  return "document " + name + "\n  text \"" + Lines(from, to) + "\"\n" + entries;
}

struct Recorded {
  std::vector<PrinterCall> calls;
  // The texts of page p (1-based) that begin with `prefix`.
  std::vector<PrinterCall> Texts(int page, const std::string& prefix = "") const {
    std::vector<PrinterCall> out;
    for (const auto& c : calls)
      if (c.kind == PrinterCall::Text && c.page == page && c.text.rfind(prefix, 0) == 0)
        out.push_back(c);
    return out;
  }
  int Count(PrinterCall::Kind kind) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const PrinterCall& c) { return c.kind == kind; }));
  }
  std::vector<std::string> Body(int page) const {
    std::vector<std::string> out;
    for (const auto& c : Texts(page, "Zeile")) out.push_back(c.text);
    return out;
  }
};

class PageLoopRecordTest : public printtest::PrintSession {
 protected:
  void TearDown() override {
    platform::gdi::StopPrinterRecording();
    printtest::PrintSession::TearDown();
  }
  // Runs the print command with the dialog script given and records it.
  Recorded Print(const std::function<void(support::DialogScript&)>& script,
                 std::function<void(const PrinterCall&)> watch = nullptr) {
    script(dialogs_.On("#1133"));
    platform::gdi::StartPrinterRecording(std::move(watch));
    Command(1700);
    return Recorded{platform::gdi::StopPrinterRecording()};
  }

 public:
  static void PressOk(support::DialogScript& s) { s.Press(IDOK); }
};

// The body of a page: left and right from the margins (the 3/16-inch rule
// applied), the clip of every line spanning it, the lines stacked from the
// body's top down.
struct MarginCase {
  int left16;
  int bodyLeft;  // device units
  int bodyRight;
};
class PageMarginsTest : public PageLoopRecordTest,
                        public ::testing::WithParamInterface<MarginCase> {};

TEST_P(PageMarginsTest, LinesAreClippedToTheBodyAndPlacedByTheMargins) {
  const MarginCase& c = GetParam();
  Open(File(c.left16, Document("a", 1, 5)));
  const Recorded r = Print(PressOk);
  EXPECT_EQ(r.Count(PrinterCall::StartPage), 1);
  EXPECT_EQ(r.Count(PrinterCall::EndPage), 1);
  const auto header = r.Texts(1, "Kopf"), footer = r.Texts(1, "Fuss"), body = r.Texts(1, "Zeile");
  ASSERT_EQ(header.size(), 1u);
  ASSERT_EQ(footer.size(), 1u);
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(header[0].text, "Kopf 1");
  int previousBottom = -1;
  for (std::size_t i = 0; i < body.size(); ++i) {
    SCOPED_TRACE(body[i].text);
    ASSERT_TRUE(body[i].clipped);
    EXPECT_EQ(body[i].clip.left, c.bodyLeft);
    EXPECT_EQ(body[i].clip.right, c.bodyRight);
    if (previousBottom >= 0) {
      EXPECT_EQ(body[i].clip.top, previousBottom);
    }
    previousBottom = body[i].clip.bottom;
    EXPECT_GT(body[i].at.y, body[i].clip.top);
    EXPECT_LE(body[i].at.y, body[i].clip.bottom);
    // Left aligned at the line's margin (0) plus one unit.
    EXPECT_EQ(body[i].at.x, c.bodyLeft + 1);
  }
  EXPECT_LT(header[0].at.y, body[0].clip.top);
  EXPECT_GE(footer[0].at.y, body.back().clip.bottom);
  EXPECT_LT(footer[0].at.y, kPageHeight);
}

// 3/16 inch stays; 4/16 inch loses 3/16 inch (18.75 units, truncated), and
// so does the right margin of 16/16 inch.
INSTANTIATE_TEST_SUITE_P(Margins, PageMarginsTest,
                         ::testing::Values(MarginCase{3, 56, kPageWidth - kDpi},
                                           MarginCase{4, 18, kPageWidth - 243}));

// Hard breaks after every 20th of 100 lines: five pages.
std::string FivePages() {
  std::string entries;
  for (int at : {19, 39, 59, 79}) {
    entries += "  entry line=" + std::to_string(at) + " col=0 lineflags=2\n";
    entries += "  entry line=" + std::to_string(at + 1) + " col=0 lineflags=0\n";
  }
  return Document("a", 1, 100, entries);
}

struct BreakCase {
  const char* name;
  std::string file;
  std::function<void(support::DialogScript&)> script;
  std::vector<int> pageNumbers;  // ^P of each printed page
  std::vector<std::string> firstLines;  // the first body line of each page
};
class PageBreaksTest : public PageLoopRecordTest,
                       public ::testing::WithParamInterface<BreakCase> {};

TEST_P(PageBreaksTest, PagesBeginAndEndWithTheirHeaderAndFooter) {
  const BreakCase& c = GetParam();
  Open(c.file);
  std::vector<std::string> counters;
  const Recorded r = Print(c.script, [&](const PrinterCall& call) {
    char text[32] = "";
    if (call.kind == PrinterCall::EndPage && PrintAbortDialog)
      GetDlgItemText(PrintAbortDialog, 103, text, sizeof text);
    if (call.kind == PrinterCall::EndPage) counters.push_back(text);
  });
  const int pages = static_cast<int>(c.pageNumbers.size());
  EXPECT_EQ(r.Count(PrinterCall::StartPage), pages);
  EXPECT_EQ(r.Count(PrinterCall::EndPage), pages);
  ASSERT_EQ(static_cast<int>(counters.size()), pages);
  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE(p);
    const std::string number = std::to_string(c.pageNumbers[static_cast<std::size_t>(p - 1)]);
    const auto header = r.Texts(p, "Kopf"), footer = r.Texts(p, "Fuss");
    ASSERT_EQ(header.size(), 1u);
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(header[0].text, "Kopf " + number);
    EXPECT_EQ(footer[0].text, "Fuss " + number);
    // The abort dialog counts the printed pages from 1.
    EXPECT_EQ(counters[static_cast<std::size_t>(p - 1)], "Page " + std::to_string(p));
    const auto body = r.Body(p);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.front(), c.firstLines[static_cast<std::size_t>(p - 1)]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageBreaksTest,
    ::testing::Values(
        // A hard break on the last line of the last document begins no page.
        BreakCase{"HardBreaks",
                  File(16, Document("a", 1, 4, "  entry line=1 col=0 lineflags=2\n"
                                               "  entry line=2 col=0 lineflags=0\n"
                                               "  entry line=3 col=0 lineflags=2\n")),
                  PageLoopRecordTest::PressOk, {1, 2}, {"Zeile 001", "Zeile 003"}},
        // Pages 3 to 4 of five: the first two are laid out, not printed.
        BreakCase{"PagesThreeToFour", File(16, FivePages()),
                  [](support::DialogScript& s) {
                    s.Press(1058).SetText(1152, "3").SetText(1153, "4").Press(IDOK);
                  },
                  {3, 4}, {"Zeile 041", "Zeile 061"}},
        // Every document on a page of its own; none after the last.
        BreakCase{"BreakPages",
                  File(16, Document("a", 1, 2) + Document("b", 3, 4) + Document("c", 5, 6)),
                  [](support::DialogScript& s) { s.Press(1060).Check(104).Press(IDOK); },
                  {1, 2, 3}, {"Zeile 001", "Zeile 003", "Zeile 005"}}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(PageLoopRecordTest, AReportRecordThatDoesNotFitStartsTheNextPage) {
  // How many lines a page holds, from a plain print.
  Open(File(16, Document("a", 1, 100)));
  const Recorded plain = Print(PressOk);
  const int perPage = static_cast<int>(plain.Body(1).size());
  ASSERT_GT(perPage, 25);
  ASSERT_LT(perPage + 15, 100);
  // A record of 20 lines that begins 5 lines before the bottom of the body,
  // and the one after it.
  const int start = perPage - 5;  // index of its first line
  for (int index : {start, start + 20}) {
    LineBuffer* line = LockLine(index);
    ASSERT_TRUE(line);
    line->attributes.flags = static_cast<BYTE>(line->attributes.flags | kLineReportOutput);
    UnlockLine(index);
  }
  gSettings.keepReportDocs = 1;
  const Recorded r = Print(PressOk);
  char last[32], first[32];
  std::snprintf(last, sizeof last, "Zeile %03d", start);
  std::snprintf(first, sizeof first, "Zeile %03d", start + 1);
  EXPECT_EQ(r.Body(1).back(), last);
  EXPECT_EQ(r.Body(2).front(), first);
  // Without keep-together the page is filled.
  gSettings.keepReportDocs = 0;
  const Recorded loose = Print(PressOk);
  EXPECT_EQ(static_cast<int>(loose.Body(1).size()), perPage);
  gSettings.keepReportDocs = 1;
}

TEST_F(PageLoopRecordTest, MarkedTextPrintsItsColumnsOnALineOfItsOwn) {
  // A centred line: its marked part is centred on the line's margins.
  Open(File(16, Document("a", 1, 3, "  entry line=1 col=0 align=3\n  entry line=2 col=0 align=2\n")));
  LineBuffer* line = LockLine(1);
  ASSERT_TRUE(line);
  std::snprintf(line->text, sizeof line->text, "%s", "Zeile 002 mit mehr Text am Ende");
  line->textLength = static_cast<BYTE>(std::strlen(line->text));
  UnlockLine(1);
  SelAnchorLine = SelExtentLine = 1;
  SelAnchorColumn = 5;
  SelExtentColumn = 20;
  const Recorded r = Print([](support::DialogScript& s) { s.Press(1057).Press(IDOK); });
  std::string drawn;
  int x = -1;
  RECT clip{};
  for (const auto& c : r.Texts(1)) {
    if (c.text.rfind("Kopf", 0) == 0 || c.text.rfind("Fuss", 0) == 0) continue;
    drawn += c.text;
    if (x < 0) x = c.at.x, clip = c.clip;
  }
  EXPECT_EQ(drawn, std::string("Zeile 002 mit mehr Text am Ende").substr(5, 15));
  // Centred: further right than a left-aligned line would start.
  EXPECT_GT(x, clip.left + (clip.right - clip.left) / 4);
}

struct SeparatorCase {
  int gap;
  char character;
  int lines;  // separator lines after each document
};
class SeparatorTest : public PageLoopRecordTest,
                      public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(SeparatorTest, SeparatorsFollowEachDocument) {
  const SeparatorCase& c = GetParam();
  {
    char extra[80];
    std::snprintf(extra, sizeof extra, "set recordSeparator %d\nset separatorChar %d\n", c.gap,
                  c.character);
    Open(File(16, Document("a", 1, 1) + Document("b", 2, 2), extra));
    const Recorded r = Print([](support::DialogScript& s) { s.Press(1060).Press(IDOK); });
    EXPECT_EQ(r.Count(PrinterCall::StartPage), 1);
    const std::string mark(1, c.character);
    const auto separators = r.Texts(1, mark);
    // After both documents, the last one included.
    EXPECT_EQ(static_cast<int>(separators.size()), 2 * c.lines);
    const auto body = r.Texts(1, "Zeile");
    ASSERT_EQ(body.size(), 2u);
    for (const auto& s : separators) {
      EXPECT_EQ(s.text.find_first_not_of(c.character), std::string::npos) << s.text;
      EXPECT_GT(s.text.size(), 20u);
      if (&s == &separators.front()) {
        EXPECT_GT(s.at.y, body[0].at.y);
        EXPECT_LT(s.at.y, body[1].at.y);
      }
    }
    if (c.gap == 255 && !separators.empty()) {
      // As wide as the body: one more character would pass its right edge.
      const auto& s = separators.front();
      const double perChar = 1.0 * (s.clip.right - s.clip.left) / static_cast<double>(s.text.size());
      EXPECT_GT(perChar, 0);
      EXPECT_LT((s.clip.right - s.clip.left) - static_cast<double>(s.text.size()) * perChar, perChar);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, SeparatorTest,
                         ::testing::Values(SeparatorCase{2, '-', 2}, SeparatorCase{255, '=', 1},
                                           SeparatorCase{0, '-', 0}));

TEST_F(PageLoopRecordTest, NoLineIsDrawnAfterTheCancelIsSeen) {
  std::string entries;
  for (int at = 9; at < 99; at += 10)
    entries += "  entry line=" + std::to_string(at) + " col=0 lineflags=2\n  entry line=" +
               std::to_string(at + 1) + " col=0 lineflags=0\n";
  Open(File(16, Document("a", 1, 100, entries)));
  bool cancelled = false;
  std::size_t callsAtCancel = 0;
  std::vector<PrinterCall> seen;
  const Recorded r = Print(PressOk, [&](const PrinterCall& call) {
    seen.push_back(call);
    // Ten pages; the user presses "Abbrechen" while page 2 goes to the
    // printer.
    if (!cancelled && call.kind == PrinterCall::EndPage && call.page == 2 && PrintAbortDialog) {
      cancelled = true;
      callsAtCancel = seen.size();
      SendMessage(PrintAbortDialog, WM_COMMAND, IDOK, 0);
    }
  });
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(PrintCancelled);
  EXPECT_EQ(r.Count(PrinterCall::StartPage), 2);
  EXPECT_EQ(r.calls.size(), callsAtCancel) << "nothing after the cancel";
  EXPECT_TRUE(r.Texts(3).empty());
  EXPECT_TRUE(fs::is_empty(pdfDir_)) << "the cancelled job leaves no file";
  PrintCancelled = FALSE;
}

}  // namespace

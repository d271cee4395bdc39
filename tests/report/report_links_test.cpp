// Report hyperlinks followed as the user does (Enter on the link's line):
// a report of this file, a report of another file, which is opened or
// brought to the front and runs the report there, and links to reports
// that do not exist.
#include <gtest/gtest.h>

#include <string>

#include "report/report_commands.h"
#include "report_support.h"
#include "search/search_engine.h"
#include "shell/open_document.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/line_layout.h"

namespace {

constexpr char kMissingFile[] =
    "Die Hypertext-Verkn\xfcpfung verweist auf eine nicht existierende Datei.";

// Line 0 links to a report of this file, line 1 to "Kunden" of the other
// file, line 2 to a report the other file does not have.
std::string LinkFile(const std::string& otherPath) {
  return "file windows\n"
         "link hier kind=4 first=\"Namen\"\n"
         "link dort kind=5 first=\"Kunden\" second=\"" +
         otherPath +
         "\"\n"
         "link fehlt kind=5 first=\"Gibt es nicht\" second=\"" +
         otherPath +
         "\"\n"
         "document start\n"
         "  text \"Hier\\nDort\\nFehlt\\nText\"\n"
         "  entry line=0 col=0 link=hier\n"
         "  entry line=1 col=0 link=dort\n"
         "  entry line=2 col=0 link=fehlt\n"
         "  entry line=3 col=0 linkend\n"
         "document zweites\n"
         "  text \"NAME[ Meier\"\n"
         "report\n"
         "  text \"Namen\\nNAME[\\n^.\"\n";
}

constexpr char kOtherFile[] = R"(file windows
document
  text "KUNDE[ Schulz"
document
  text "KUNDE[ Weber"
report
  text "Kunden\nKUNDE[\n^."
)";

class ReportLinkTest : public reporttest::ReportSession {
 protected:
  void FollowOn(int line) {
    CaretLine = SelAnchorLine = SelExtentLine = line;
    CaretColumn = SelAnchorColumn = SelExtentColumn = 0;
    CaretLineLength = GetLineLength(line);
    session_.Key(VK_RETURN);
    session_.PumpUntilIdle();
  }
  bool ResultsHold(const std::string& text) {
    for (int i = 0; i <= LastLine; ++i)
      if (LineText(i).find(text) != std::string::npos) return true;
    return false;
  }
  void StartOnLinks() {
    otherPath_ = MakeFile("KUNDEN.QEL", kOtherFile);
    ASSERT_EQ(Start(MakeFile("links.qel", LinkFile(otherPath_))), 1);
    linkWindow_ = CurrentDocWindow;
    ASSERT_TRUE(linkWindow_);
  }
  std::string otherPath_;
  HWND linkWindow_;
};

TEST_F(ReportLinkTest, AReportOfThisFileRunsIntoAResultsWindow) {
  StartOnLinks();
  FollowOn(0);
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(ResultsSourceWindow, linkWindow_);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
  EXPECT_TRUE(ResultsHold("Meier"));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ReportLinkTest, AReportOfAnotherFileOpensItAndRunsThere) {
  StartOnLinks();
  FollowOn(1);
  ASSERT_TRUE(ResultsWindow);
  // The link's window, the other file's window and the results.
  EXPECT_EQ(DocWindows().size(), 3u);
  ASSERT_TRUE(ResultsSourceWindow);
  EXPECT_NE(ResultsSourceWindow, linkWindow_);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
  EXPECT_TRUE(ResultsHold("Schulz"));
  EXPECT_TRUE(ResultsHold("Weber"));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ReportLinkTest, AnOpenOtherFileIsBroughtUpInsteadOfOpenedAgain) {
  StartOnLinks();
  OpenDocumentByPath(FrameWindow, otherPath_.c_str());
  session_.PumpUntilIdle();
  const HWND other = CurrentDocWindow;
  ASSERT_NE(other, linkWindow_);
  SetFocus(linkWindow_);
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, linkWindow_);
  FollowOn(1);
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(ResultsSourceWindow, other);
  EXPECT_EQ(DocWindows().size(), 3u);
  EXPECT_TRUE(ResultsHold("Weber"));
}

TEST_F(ReportLinkTest, AMissingReportOfAnotherFileShowsTheMissingFileBoxThere) {
  StartOnLinks();
  FollowOn(2);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, kMissingFile);
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  // No results: the other file stays up at its first document.
  EXPECT_EQ(DocWindows().size(), 2u);
  EXPECT_NE(CurrentDocWindow, linkWindow_);
  EXPECT_EQ(LineText(0), "KUNDE[ Schulz");
}

TEST_F(ReportLinkTest, ARunCommandTakesOnlyTheNameALinkPosted) {
  StartOnLinks();
  char name[] = "Namen";
  SendMessage(FrameWindow, WM_COMMAND, kRunNamedReportCommand, reinterpret_cast<LPARAM>(name));
  session_.PumpUntilIdle();
  EXPECT_EQ(DocWindows().size(), 1u);
  ReportLinkCommand(FrameWindow, name);
  session_.PumpUntilIdle();
  EXPECT_EQ(DocWindows().size(), 2u);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
}

}  // namespace

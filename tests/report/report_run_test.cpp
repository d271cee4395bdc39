// A report run from the frame's command "Report ausführen..." (Ctrl+R):
// the run mode around the dialog, Cancel and OK, and a report whose
// selection matches nothing, after which the shown document stays the one
// the run started from.
#include <gtest/gtest.h>

#include <string>

#include "report/report_commands.h"
#include "report_support.h"
#include "search/search_engine.h"
#include "store/navigation.h"
#include "view/docwindow.h"

namespace {

constexpr WPARAM kRunReport = 7100;
constexpr WPARAM kNextDocument = 2610;
constexpr int kReportNameCombo = 430;

constexpr char kFile[] = R"(file windows
document
  text "NAME[ Meier\nORT[ Berlin"
document
  text "NAME[ Schulz\nORT[ Hamburg"
report
  text "Namen\nNAME[\n^."
report
  text "Leer\n^.\nNiemandsland"
)";

class ReportRunTest : public reporttest::ReportSession {
 protected:
  void SetUp() override {
    ReportSession::SetUp();
    StartWith(kFile);
    source_ = CurrentDocWindow;
    Command(kNextDocument);
    shown_ = DocumentStartPos;
    ASSERT_NE(LineText(0).find("Schulz"), std::string::npos);
  }
  HWND source_;
  DWORD shown_ = 0;
};

TEST_F(ReportRunTest, TheCommandHoldsTheRunModeOnlyWhileItRuns) {
  WORD modeInDialog = 0;
  DWORD returnInDialog = 0;
  dialogs_.On("Rpt_Run")
      .Read([&](const support::DialogView&) {
        modeInDialog = ReportRunMode;
        returnInDialog = RunReturnPos;
      })
      .Press(IDCANCEL);
  Command(kRunReport);
  EXPECT_EQ(modeInDialog, 1);
  EXPECT_EQ(returnInDialog, shown_);
  EXPECT_EQ(ReportRunMode, 0);
  EXPECT_EQ(CurrentDocWindow, source_);
  EXPECT_EQ(DocumentStartPos, shown_);
  EXPECT_EQ(CurrentRecordPos(), shown_);

  dialogs_.On("Rpt_Run").Choose(kReportNameCombo, "Namen").Press(IDOK);
  Command(kRunReport);
  EXPECT_EQ(ReportRunMode, 0);
  ASSERT_EQ(CurrentDocWindow, ResultsWindow);
  EXPECT_EQ(ResultsSourceWindow, source_);
}

TEST_F(ReportRunTest, AReportThatMatchesNothingLeavesTheShownDocument) {
  dialogs_.On("Rpt_Run").Choose(kReportNameCombo, "Leer").Press(IDOK);
  Command(kRunReport);
  // A template without fields says so, and runs.
  ASSERT_EQ(boxes_.Count(), 2u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Kein Feld gefunden");
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(CurrentDocWindow, source_);
  EXPECT_EQ(DocumentStartPos, shown_);
  EXPECT_EQ(CurrentRecordPos(), shown_);
  EXPECT_EQ(ReportOutputMode, 0);
  EXPECT_NE(LineText(0).find("Schulz"), std::string::npos);
  // The navigation goes on from it: back to the first address.
  Command(2620);
  EXPECT_NE(LineText(0).find("Meier"), std::string::npos);
}

}  // namespace

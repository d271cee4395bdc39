// The reports of a file: listing them, finding one by its name, loading its
// stored command text and selection, the run-report dialog, the report
// link commands, and a whole report run into a results window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "querydlg/search_list.h"
#include "report/report_commands.h"
#include "report/report_dialogs.h"
#include "report_support.h"
#include "search/search_engine.h"
#include "view/docwindow.h"

namespace {

// Checks how a report is listed, found by name, loaded and run, on a generated file of two
// addresses and five reports, one of them with a mail-merge prefix and one deleted. SetUp opens
// that file before each test. A lookup test puts a name into the global CurrentReportName and
// calls SelectReportByName, which has to succeed before LoadReportSelection reads the found
// report. The dialog tests queue their button presses in dialogs_ before OpenRunDialog, because
// DialogBox returns only once the dialog has ended.
std::string SelectionLines(int n, bool emptyThird) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    // The third line stays empty but still gets its line break: for n = 5 the result holds Ort1,
    // Ort2, a gap, Ort4 and Ort5, so a loader that skipped the gap would return four entries
    // instead of two.
    if (emptyThird && i == 3) {
      s += "\\n";
      continue;
    }
    // The backslash and the n are two separate characters here, as in the raw strings below; the
    // file description turns them into a line break.
    s += "\\nORT[ Ort" + std::to_string(i);
  }
  return s;
}

// A report's text is its name, the output template up to "^.", the command text on the rest of
// that line, and then one selection line after another. Two names differ only in the case of their
// first letter, and the order of the reports is the order the list test expects.
std::string FileWithReports() {
  return std::string(R"(file windows
set caseOption 1
document
  text "NAME[ Meier\nORT[ Berlin"
document
  text "NAME[ Schulz\nORT[ Hamburg"
report
  text "Adressliste\nNAME[ ORT[\n^.{CAS NAM ALL \nORT[ Berlin"
report
  text "~mSerienbrief\nNAME[\n^."
report
  text "adressliste\nORT[\n^.)") +
         SelectionLines(25, false) + R"("
report deleted
  text "Geloescht\nNAME[\n^."
report
  text "Luecke\nNAME[\n^.)" +
         SelectionLines(5, true) + R"("
)";
}

class ReportDocumentsTest : public reporttest::ReportSession {
 protected:
  void SetUp() override {
    ReportSession::SetUp();
    StartWith(FileWithReports());
  }
  // Steps over empty slots instead of stopping at the first one, so an old entry left behind a gap
  // shows up in the result.
  static std::vector<std::string> Entries(const SearchListTable& list) {
    std::vector<std::string> out;
    for (const SearchClauseText& e : list)
      if (e[0]) out.push_back(e.data());
    return out;
  }
  int OpenRunDialog() {
    return DialogBox(ProgramInstanceHandle, "RPT_RUN", FrameWindow, REPORTMSGPROC);
  }
};

TEST_F(ReportDocumentsTest, TheListHoldsEveryReportButMailMergeAndDeletedOnesInChainOrder) {
  CurrentReportName[0] = 0;
  std::vector<std::string> items;
  dialogs_.On("RPT_RUN").Read([&](const support::DialogView& v) {
    items = v.Control(kReportNameCombo)->items;
  }).Press(IDCANCEL);
  // Taken before the dialog opens, since filling its list walks through the documents and moves
  // the current position.
  const DWORD shown = DocumentStartPos;
  EXPECT_EQ(OpenRunDialog(), 0);
  EXPECT_EQ(items, (std::vector<std::string>{"Adressliste", "adressliste", "Luecke"}));
  // The walk put the shown document back.
  EXPECT_EQ(DocumentStartPos, shown);
  EXPECT_EQ(CurrentRecordPos(), shown);
}

TEST_F(ReportDocumentsTest, NamesCompareWithCaseAndAMailMergePrefixIsDropped) {
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "adressliste");
  ASSERT_EQ(SelectReportByName(), 1);
  const DWORD lower = CurrentReportPos;
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "Adressliste");
  ASSERT_EQ(SelectReportByName(), 1);
  // Both spellings find a report, so only different positions prove that each found its own.
  EXPECT_NE(CurrentReportPos, lower);
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "ADRESSLISTE");
  EXPECT_EQ(SelectReportByName(), 0);
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "Geloescht");
  EXPECT_EQ(SelectReportByName(), 0);
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "~mSerienbrief");
  ASSERT_EQ(SelectReportByName(), 1);
  EXPECT_EQ(std::string(CurrentReportName), "Serienbrief");
}

TEST_F(ReportDocumentsTest, TheSelectionIsLoadedIntoTheSearchList) {
  SearchListTable list{};
  // An old entry in the twentieth slot: it would appear behind "ORT[ Berlin" if loading wrote only
  // the slots it needs and left the others.
  SetSearchClause(list[19], "alt");
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "Adressliste");
  ASSERT_EQ(SelectReportByName(), 1);
  LoadReportSelection(list);
  EXPECT_EQ(std::string(ReportCommandText), "{CAS NAM ALL ");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"ORT[ Berlin"}));

  // 25 selection lines: the first 20.
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "adressliste");
  ASSERT_EQ(SelectReportByName(), 1);
  LoadReportSelection(list);
  std::vector<std::string> entries = Entries(list);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front(), "ORT[ Ort1");
  EXPECT_EQ(entries.back(), "ORT[ Ort20");
  // This report has nothing behind its "^.", so the command text of the report loaded before must
  // be gone.
  EXPECT_EQ(std::string(ReportCommandText), "");

  // An empty third line ends the selection after two entries.
  std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", "Luecke");
  ASSERT_EQ(SelectReportByName(), 1);
  // The list still holds the 20 entries of the previous load, so getting two back also shows that
  // the other 18 were cleared.
  LoadReportSelection(list);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"ORT[ Ort1", "ORT[ Ort2"}));
}

TEST_F(ReportDocumentsTest, TheRunDialogSelectsTheFirstReportAndLoadsItsSelection) {
  CurrentReportName[0] = 0;
  // Emptied first, so that whatever the list holds afterwards was put there by the dialog.
  SearchList = SearchListTable{};
  support::DialogView view;
  dialogs_.On("RPT_RUN").Read([&](const support::DialogView& v) { view = v; }).Press(IDCANCEL);
  EXPECT_EQ(OpenRunDialog(), 0);
  EXPECT_EQ(view.Control(kReportNameCombo)->selection, 0);
  EXPECT_EQ(std::string(CurrentReportName), "Adressliste");
  // The dialog was cancelled, yet the selection is there: it is loaded when the first report is
  // preselected, not when OK is pressed.
  EXPECT_EQ(Entries(SearchList), (std::vector<std::string>{"ORT[ Berlin"}));
  EXPECT_EQ(ReportRunMode, 0);
  // The window's combined query now holds the report's selection.
  dialogs_.On("REPORT_SELECTION").Read([&](const support::DialogView& v) { view = v; }).Press(IDCANCEL);
  SendMessage(FrameWindow, WM_COMMAND, 3325, 0);
  session_.PumpUntilIdle();
  ASSERT_NE(view.Control(451), nullptr);
  ASSERT_EQ(view.Control(451)->items.size(), 1u);
  EXPECT_NE(view.Control(451)->items[0].find("ORT["), std::string::npos);
}

TEST_F(ReportDocumentsTest, OkTakesTheListedNameInItsOwnCapitals) {
  // The typed name matches the list without regard to case, unlike SelectReportByName, and the
  // list's spelling is what ends up in CurrentReportName.
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "LUECKE").Press(kReportOkButton);
  EXPECT_EQ(OpenRunDialog(), 1);
  EXPECT_EQ(std::string(CurrentReportName), "Luecke");
  EXPECT_EQ(ReportRunMode, 1);
  EXPECT_EQ(ReportPrintRequested, 0);
}

TEST_F(ReportDocumentsTest, ANameNotInTheListKeepsTheDialogOpen) {
  // OK with an unknown name only shows the box, so the script needs a second button, Cancel, to
  // end the dialog with 0.
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "Fehlt").Press(kReportOkButton).Press(IDCANCEL);
  EXPECT_EQ(OpenRunDialog(), 0);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Reportname in der Datei nicht vorhanden");
  EXPECT_EQ(ReportRunMode, 0);
}

TEST_F(ReportDocumentsTest, ThePrintBoxAsksForPrinting) {
  dialogs_.On("RPT_RUN").Check(kReportPrintCheck).Press(kReportOkButton);
  EXPECT_EQ(OpenRunDialog(), 1);
  EXPECT_EQ(ReportPrintRequested, 1);
  // The flag is global and is put back here, so that it does not stay set after this test.
  ReportPrintRequested = 0;
}

TEST_F(ReportDocumentsTest, OpenedForAnExportThePrintBoxIsHidden) {
  // Has to be set before the dialog opens, and is reset before the check so that a failure cannot
  // leave it set.
  OutputRedirection = 'D';
  support::DialogView view;
  dialogs_.On("RPT_RUN").Read([&](const support::DialogView& v) { view = v; }).Press(IDCANCEL);
  OpenRunDialog();
  OutputRedirection = 0;
  EXPECT_FALSE(view.Control(kReportPrintCheck)->visible);
}

TEST_F(ReportDocumentsTest, ALinkToAMissingReportShowsTheMissingFileMessage) {
  const DWORD shown = DocumentStartPos;
  RunNamedReport(FrameWindow, "Gibt es nicht");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text,
            "Die Hypertext-Verkn\xFCpfung verweist auf eine nicht existierende Datei.");
  EXPECT_EQ(DocumentStartPos, shown);
}

TEST_F(ReportDocumentsTest, AReportRunFillsAResultsWindow) {
  const HWND source = CurrentDocWindow;
  RunNamedReport(FrameWindow, "Adressliste");
  // The run is finished through the message loop; the results window is looked at only once no
  // message is left.
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(ResultsSourceWindow, source);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
  // The selection lets only the Berlin address through.
  EXPECT_NE(LineText(0).find("Meier"), std::string::npos);
  for (int i = 0; i <= LastLine; ++i) EXPECT_EQ(LineText(i).find("Schulz"), std::string::npos);
  EXPECT_EQ(ReportOutputMode, 0);
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace

namespace {

class NoReportsTest : public reporttest::ReportSession {};

TEST_F(NoReportsTest, AFileWithoutReportsListsNothingAndLinksShowTheirBox) {
  StartWith(shelltest::kTwoDocuments);
  // No button is scripted: without a report to list, the dialog shows its box and ends with 0 by
  // itself.
  dialogs_.OnEvery("RPT_RUN");
  EXPECT_EQ(DialogBox(ProgramInstanceHandle, "RPT_RUN", FrameWindow, REPORTMSGPROC), 0);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Keine Reports vorhanden, verwenden Sie Neuen Report");
  RunNamedReport(FrameWindow, "Adressliste");
  // The count includes the dialog's box, so the link adds exactly one.
  ASSERT_EQ(boxes_.Count(), 2u);
  EXPECT_EQ(boxes_.Last().text,
            "Die Hypertext-Verkn\xFCpfung verweist auf eine nicht existierende Datei.");
}

}  // namespace

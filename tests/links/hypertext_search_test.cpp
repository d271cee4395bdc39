// The hypertext search in another open file (command 4362): the dialog
// "HYPERFILE" lists the open windows with the one chosen last preselected,
// and the text selected on one line becomes the query of the chosen window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/search_engine.h"
#include "shell/open_document.h"
#include "shell/shell_program_support.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/line_layout.h"

namespace {

// Both windows load this same text, so only their paths tell them apart.
constexpr char kFile[] = R"(file windows
document eins
  text "Suche nach Meier hier"
document zwei
  text "Hier wohnt Meier"
)";

class HypertextSearchTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    // The title is a global that outlives a test. Left over from an earlier one, it could
    // preselect a window and break the check for a selection of -1.
    LastHypertextTitle[0] = 0;
  }
  void OpenTwo() {
    first_ = MakeFile("eins.qel", kFile);
    second_ = MakeFile("zwei.qel", kFile);
    ASSERT_EQ(Start(first_), 1);
    OpenDocumentByPath(FrameWindow, second_.c_str());
    session_.PumpUntilIdle();
    ASSERT_EQ(DocWindows().size(), 2u);
  }
  // Selects columns from up to but not including to on one line, with the caret at the end as
  // after a forward selection.
  void Select(int line, BYTE from, BYTE to) {
    CaretLine = SelAnchorLine = SelExtentLine = line;
    SelAnchorColumn = from;
    SelExtentColumn = CaretColumn = to;
    CaretLineLength = GetLineLength(line);
  }
  std::string first_, second_;
};

TEST_F(HypertextSearchTest, TheChosenWindowGetsTheSelectionAsItsQuery) {
  OpenTwo();
  ASSERT_STRCASEEQ(DocFilePath, second_.c_str());
  Select(0, 6, 17);  // "nach Meier " of the second file's first line
  std::string chosen;
  // The script is set up before the command, because the dialog runs and closes inside
  // Command(4362). The lambdas fill chosen during that call.
  dialogs_.On("HYPERFILE")
      .Read([&](const support::DialogView& v) {
        const auto* list = v.Control(101);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->items.size(), 2u);
        EXPECT_EQ(list->selection, -1);
        EXPECT_EQ(v.caption, "Hypertextsuche in Dateien");
      })
      .Do([&](HWND d) {
        // The first file's window.
        const LRESULT n = SendDlgItemMessage(d, 101, LB_GETCOUNT, 0, 0);
        // The entry is looked up by its title, without regard to case, so the test does not depend
        // on the order of the list.
        for (LRESULT i = 0; i < n; ++i) {
          char item[260] = {};
          SendDlgItemMessage(d, 101, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
          if (lstrcmpi(item, first_.c_str()) == 0) {
            SendDlgItemMessage(d, 101, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            chosen = item;
          }
        }
      })
      .Press(IDOK);
  Command(4362);
  EXPECT_EQ(dialogs_.Last("HYPERFILE").result, 1);
  EXPECT_STRCASEEQ(DocFilePath, first_.c_str());
  EXPECT_STREQ(LastHypertextTitle, chosen.c_str());
  ASSERT_NE(QueryText, nullptr);
  // Only the first word is compared, which leaves open how the query writes the rest of the
  // selection.
  EXPECT_EQ(std::string(QueryText).substr(0, 4), "nach");
  // The next time the window chosen last is preselected.
  Select(0, 0, 5);
  dialogs_.On("HYPERFILE").Press(IDCANCEL);
  Command(4362);
  const auto& again = dialogs_.Last("HYPERFILE");
  ASSERT_NE(again.atInit.Control(101), nullptr);
  const auto* list = again.atInit.Control(101);
  // Without this check a selection of -1 would turn into a huge index in the cast below.
  ASSERT_GE(list->selection, 0);
  EXPECT_STRCASEEQ(list->items[static_cast<std::size_t>(list->selection)].c_str(), first_.c_str());
}

TEST_F(HypertextSearchTest, NoSelectionOrOneOverSeveralLinesOpensNoDialog) {
  OpenTwo();
  Select(0, 3, 3);
  Command(4362);
  SelAnchorLine = 0;
  SelExtentLine = CaretLine = 0;
  Select(0, 2, 4);
  SelExtentLine = 1;
  Command(4362);
  // Looks through every dialog opened in the test, so one check covers both commands.
  for (const auto& d : dialogs_.Opened()) EXPECT_NE(d.templateName, "HYPERFILE");
}

}  // namespace

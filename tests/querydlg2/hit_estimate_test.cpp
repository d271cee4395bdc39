// The hit estimates of the word, vicinity and in-field dialogs on a file
// with a word index: the count of the documents that hold the words, shown after
// "Max. Treffer:", and the empty, disabled estimate when no word can be
// looked up (both words fuzzy, or an empty-field test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "querydlg/clause_dialogs.h"
#include "querydlg/infield_dialog.h"
#include "querydlg2/indexed_file.h"
#include "querydlg2/query_dialog_session.h"

namespace {

using querydlg2test::QueryDialogSession;

class HitEstimateTest : public QueryDialogSession {
 protected:
  // Three documents and their index next to the file.
  void OpenIndexed() {
    const std::string path =
        querydlg2test::WriteIndexedFile(workDir_, {"Meier Vertrag", "Meier Schulz", "Schulz Vertrag Bonn"});
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
    ASSERT_TRUE(FileHasWordIndex());
    boxes_.Clear();
  }
};

TEST_F(HitEstimateTest, TheVicinityCountsTheDocumentsHoldingBothWords) {
  OpenIndexed();
  gVicinityDialogState.values.first = "Meier";
  gVicinityDialogState.values.second = "Vertrag";
  dialogs_.On("VICINITY").Do([](HWND d) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 891)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 889)));
    EXPECT_EQ(TextOf(d, 888), "1");
    ClickNow(d, 30100);
    ClickNow(d, 402);
    ClickNow(d, 403);
    SetFocus(GetDlgItem(d, 385));
    SetFocus(GetDlgItem(d, 386));
    Pump();
    EXPECT_EQ(TextOf(d, 888), "") << "no word left to look up";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 889)));
  }).Press(IDCANCEL);
  Command(3150);
  EXPECT_EQ(dialogs_.Last("VICINITY").result, 0);
}

TEST_F(HitEstimateTest, TheInFieldDialogCountsTheWordAnywhereAndNothingForAnEmptyField) {
  OpenIndexed();
  std::snprintf(InFieldQueryClause, kClauseBufferSize, "%s", "Schulz {VIC NAME[}");
  dialogs_.On("INFIELD").Do([](HWND d) {
    EXPECT_EQ(TextOf(d, 451), "Schulz");
    EXPECT_EQ(TextOf(d, 888), "2");
    ClickNow(d, 458);
    EXPECT_EQ(TextOf(d, 451), "");
    ClickNow(d, 458);
    EXPECT_EQ(TextOf(d, 451), "Schulz") << "unticking gives the word back";
  }).Press(IDCANCEL);
  Command(3080);
}

TEST_F(HitEstimateTest, TheWordDialogCountsTheDocumentsOfAWordOrPhrase) {
  OpenIndexed();
  struct Case {
    const char* typed;
    const char* estimate;  // "" when the index cannot tell
  };
  // A phrase's words are all looked up; a word the index does not hold
  // leaves nothing to narrow by, so no estimate is given for it alone.
  const std::vector<Case> cases{{"Vertrag", "2"},    {"schulz", "2"}, {"Meier Schulz", "1"},
                                {"Meier Bonn", "0"}, {"Koeln", ""},   {"K\xF6ln", ""}};
  std::snprintf(WordQueryClause, sizeof WordQueryClause, "%s", "Meier");
  dialogs_.On("QUERY2").Do([&](HWND d) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 890)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 891))) << "the word list button";
    EXPECT_EQ(TextOf(d, 888), "2") << "the clause it opens with is counted at once";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      TypeInto(d, 301, c.typed);
      SetFocus(GetDlgItem(d, 316));  // leaving the box counts
      Pump();
      EXPECT_EQ(TextOf(d, 888), c.estimate);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 889)) != FALSE, c.estimate[0] != 0) << "Max. Treffer:";
    }
    // Fuzzy words are not looked up: the estimate is emptied.
    CheckDlgButton(d, 316, BST_CHECKED);
    TypeInto(d, 301, "Meier");
    SetFocus(GetDlgItem(d, IDOK));
    Pump();
    EXPECT_EQ(TextOf(d, 888), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 889)));
  }).Press(IDCANCEL);
  RunWordDialog(FrameWindow, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(dialogs_.Last("QUERY2").result, 0);
}

TEST_F(HitEstimateTest, TheWordDialogOpenedWithFuzzyOnShowsNoEstimate) {
  OpenIndexed();
  std::snprintf(WordQueryClause, sizeof WordQueryClause, "%s", "Meier");
  dialogs_.On("QUERY2").Do([](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 316), BST_CHECKED);
    EXPECT_EQ(TextOf(d, 888), "");
  }).Press(IDCANCEL);
  RunWordDialog(FrameWindow, 1);
  session_.PumpUntilIdle();
}

}  // namespace

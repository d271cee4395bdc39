// The hit estimates of the vicinity and in-field dialogs on a file with a
// word index: the count of the documents that hold the words, shown after
// "Max. Treffer:", and the empty, disabled estimate when no word can be
// looked up (both words fuzzy, or an empty-field test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/index_builder.h"
#include "querydlg/infield_dialog.h"
#include "querydlg2/query_dialog_session.h"

namespace {

using querydlg2test::QueryDialogSession;

class HitEstimateTest : public QueryDialogSession {
 protected:
  // Three documents and their index next to the file.
  void OpenIndexed() {
    const std::vector<std::string> texts = {"Meier Vertrag", "Meier Schulz", "Schulz Vertrag Bonn"};
    std::string description = "file windows\ntemplate form\n  text \"NAME[ ORT[\"\n";
    for (const std::string& t : texts) description += "document\n  text \"" + t + "\"\n";
    qel::QelFile file = qel::ParseDescription(description);
    qel::Layout layout;
    qel::BuildQel(file, layout);
    qel::IndexDescription index = qel::IndexOfTexts(texts, "", "", false);
    for (const auto& records : layout.documentRecords) index.positions.push_back(records.front());
    const qel::IndexImage image = qel::BuildIndex(index);
    file.header.indexFlags = 1;
    file.header.indexTableOffset = image.layout.tableOffset;
    file.header.indexStamp = index.stamp;
    const std::string path = workDir_ + "/indexed.qel";
    qel::WriteFile(path, qel::BuildQel(file));
    qel::WriteFile(workDir_ + "/indexed.idx", image.idx);
    qel::WriteFile(workDir_ + "/indexed.dta", image.dta);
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

}  // namespace

// The word list dialog over index files of the file builder, driven by
// the scripted dialogs: the first page, words without documents passed
// over, the steps at both ends, the jump control, typing, choosing (and
// where the next opening starts), and the dialog's failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "querydlg/query_dialogs.h"
#include "querydlg/word_list_dialog.h"
#include "store/record_cache.h"
#include "search/index_test_support.h"

namespace {

using namespace index_test;
using support::DialogView;

constexpr char kDialog[] = "INDEX_SEARCH_DLG";

class WordListTest : public IndexFixture {
 protected:
  void SetUp() override {
    IndexFixture::SetUp();
    WordListStartWord[0] = 0;
  }
  void TearDown() override {
    WordListStartWord[0] = 0;
    IndexFixture::TearDown();
  }
  void OpenIndex(const std::string& description) {
    ASSERT_GT(Open("document\ntext \"x\"\n"), 0);
    auto d = qel::ParseIndexDescription(description);
    image_ = qel::BuildIndex(d);
    Write(d);
    ASSERT_TRUE(IndexAvailable());
  }
  // The list's lines after the script's actions so far.
  static std::vector<std::string> Lines(HWND dialog) {
    return support::ReadDialog(dialog).Control(word_list::kList)->items;
  }
  static void Send(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    SendMessage(GetDlgItem(dialog, word_list::kList), message, wParam, lParam);
  }

  std::string picked_;
  int Pick() {
    char word[64] = "unchanged";
    int r = PickIndexWord(nullptr, word, sizeof word);
    picked_ = word;
    return r;
  }
};

// Words A01..A60 of 60 documents; every third word has no documents.
std::string Alphabet() {
  std::string d = "docs 60\nfanout 4\n";
  const char* starts[] = {"A", "B", "C", "D", "E", "F"};
  for (int i = 0; i < 60; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%s%02d", starts[i / 10], i % 10);
    d += std::string("word ") + key + (i % 3 == 2 ? " list" : " list " + std::to_string(i + 1) + " " + std::to_string(60 - i % 7)) + "\n";
  }
  return d;
}

std::string Line(const std::string& word, int count) { return word + "\tTref.=" + std::to_string(count); }

TEST_F(WordListTest, OpensOnAPageOfCountedWordsFromTheStartWord) {
  OpenIndex(Alphabet());
  IndexReopened = 0;
  std::vector<std::string> lines;
  DialogView view;
  dialogs_.On(kDialog).Do([&](HWND d) { lines = Lines(d); view = support::ReadDialog(d); }).Press(IDCANCEL);
  EXPECT_EQ(Pick(), 0);
  EXPECT_EQ(picked_, "");
  EXPECT_EQ(view.caption, "Suche in Index Wortliste");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], Line("A00", 2));
  EXPECT_EQ(lines[1], Line("A01", 2));
  EXPECT_EQ(lines[2], Line("A03", 2));  // A02 has no documents
  // A word in a document of its own counts once.
  for (const std::string& l : lines) EXPECT_EQ(l.find("A02"), std::string::npos);
}

TEST_F(WordListTest, StepsOneWordAtTheEndsOfThePage) {
  OpenIndex(Alphabet());
  IndexReopened = 0;
  std::vector<std::string> first, down, up, home, end, thumb;
  dialogs_.On(kDialog)
      .Do([&](HWND d) {
        first = Lines(d);
        SendMessage(GetDlgItem(d, word_list::kList), LB_SETCURSEL, first.size() - 1, 0);
        Send(d, WM_KEYDOWN, VK_DOWN);
        down = Lines(d);
        Send(d, WM_VSCROLL, SB_LINEUP);
        up = Lines(d);
        Send(d, WM_KEYDOWN, VK_END);
        end = Lines(d);
        Send(d, WM_KEYDOWN, VK_HOME);
        home = Lines(d);
        Send(d, WM_VSCROLL, SB_THUMBPOSITION, 50);
        thumb = Lines(d);
        EXPECT_EQ(GetScrollPos(GetDlgItem(d, word_list::kList), SB_VERT), 50);
      })
      .Press(IDCANCEL);
  Pick();
  ASSERT_GE(first.size(), 2u);
  const std::size_t page = first.size();
  ASSERT_EQ(down.size(), page);
  EXPECT_EQ(down.front(), first[1]);
  EXPECT_NE(down.back(), first.back());
  EXPECT_EQ(up, first);
  ASSERT_EQ(end.size(), page);
  EXPECT_EQ(end.back(), Line("F08", 2));  // F09 has no documents
  EXPECT_EQ(home, first);
  // The thumb in the middle shows the words from "D" on.
  ASSERT_FALSE(thumb.empty());
  EXPECT_EQ(thumb.front().substr(0, 3), "D00");
}

TEST_F(WordListTest, AtTheFirstAndLastWordNothingChanges) {
  OpenIndex("docs 3\nword AB 1\nword CD 2\n");
  IndexReopened = 0;
  std::vector<std::string> first, back, on;
  dialogs_.On(kDialog)
      .Do([&](HWND d) {
        first = Lines(d);
        Send(d, WM_VSCROLL, SB_LINEUP);
        back = Lines(d);
        Send(d, WM_VSCROLL, SB_LINEDOWN);
        on = Lines(d);
      })
      .Press(IDCANCEL);
  Pick();
  EXPECT_EQ(first, (std::vector<std::string>{Line("AB", 1), Line("CD", 1)}));
  EXPECT_EQ(back, first);
  EXPECT_EQ(on, first);
}

TEST_F(WordListTest, TypingMovesTheListToTheTypedBeginning) {
  OpenIndex(Alphabet());
  IndexReopened = 0;
  std::vector<std::string> typed, beyond;
  std::string selected;
  dialogs_.On(kDialog)
      .SetText(word_list::kEdit, "c0")  // C00 has no documents
      .Do([&](HWND d) {
        typed = Lines(d);
        auto view = support::ReadDialog(d);
        const auto* list = view.Control(word_list::kList);
        if (list->selection >= 0) selected = list->items[static_cast<std::size_t>(list->selection)];
      })
      .SetText(word_list::kEdit, "ZZ")
      .Do([&](HWND d) { beyond = Lines(d); })
      .Press(IDCANCEL);
  Pick();
  ASSERT_FALSE(typed.empty());
  EXPECT_EQ(typed.front().substr(0, 3), "C01");
  EXPECT_EQ(selected.substr(0, 3), "C01");
  // A text beyond every word leaves the list as it was.
  EXPECT_EQ(beyond, typed);
}

TEST_F(WordListTest, TypingNearTheEndCompletesThePageUpward) {
  OpenIndex(Alphabet());
  IndexReopened = 0;
  std::vector<std::string> first, typed;
  dialogs_.On(kDialog)
      .Do([&](HWND d) { first = Lines(d); })
      .SetText(word_list::kEdit, "F08")
      .Do([&](HWND d) { typed = Lines(d); })
      .Press(IDCANCEL);
  Pick();
  EXPECT_EQ(typed.size(), first.size());
  EXPECT_EQ(typed.back(), Line("F08", 2));
}

TEST_F(WordListTest, ChoosingAWordReturnsItAndStartsTheNextOpeningThere) {
  OpenIndex(Alphabet());
  IndexReopened = 0;
  dialogs_.On(kDialog).Choose(word_list::kList, "A04").Press(IDOK);
  EXPECT_EQ(Pick(), 1);
  EXPECT_EQ(picked_, "A04");
  std::vector<std::string> again;
  dialogs_.On(kDialog).Do([&](HWND d) { again = Lines(d); }).Press(IDCANCEL);
  EXPECT_EQ(Pick(), 0);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front(), Line("A04", 2));
  // After the index files were opened again the list starts at "A".
  CloseIndexIfOpen();
  ASSERT_TRUE(IndexAvailable());
  dialogs_.On(kDialog).Do([&](HWND d) { again = Lines(d); }).Press(IDCANCEL);
  Pick();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front(), Line("A00", 2));
}

TEST_F(WordListTest, TheCommandMakesTheChosenWordTheQuery) {
  OpenIndex(Alphabet());
  ASSERT_NE(QueryText, nullptr);
  lstrcpyn(QueryText, "alt", 4);
  dialogs_.On(kDialog).Press(IDCANCEL);
  CmdIndexWordList(nullptr);
  EXPECT_STREQ(QueryText, "alt");
  dialogs_.On(kDialog).Choose(word_list::kList, "A01").Press(IDOK);
  CmdIndexWordList(nullptr);
  EXPECT_STREQ(QueryText, "A01");
}

TEST_F(WordListTest, AWordEndingInTheFieldCharacterGetsAStar) {
  OpenIndex("docs 2\nword NAME[ 1 2\nword ORT 1\n");
  dialogs_.On(kDialog).Choose(word_list::kList, "NAME[").Press(IDOK);
  EXPECT_EQ(Pick(), 1);
  EXPECT_EQ(picked_, "NAME[*");
}

TEST_F(WordListTest, AnIndexOfWordsWithoutDocumentsShowsAnEmptyList) {
  OpenIndex("docs 2\nword HAUS list\nword BAUM list\n");
  IndexReopened = 0;
  std::vector<std::string> lines{"x"};
  dialogs_.On(kDialog).Do([&](HWND d) { lines = Lines(d); }).Press(IDCANCEL);
  Pick();
  EXPECT_TRUE(lines.empty());
}

TEST_F(WordListTest, NoWordAtOrAfterTheStartWordClosesAtOnce) {
  OpenIndex("docs 2\nword 123 1\nword 456 2\n");
  IndexReopened = 1;
  EXPECT_EQ(Pick(), 0);
  ASSERT_EQ(dialogs_.Opened().size(), 1u);
  EXPECT_EQ(dialogs_.Opened()[0].result, 0);
}

TEST_F(WordListTest, AnIndexThatCannotBeOpenedNamesTheFailure) {
  ASSERT_GT(Open("document\ntext \"x\"\n"), 0);
  SetHeaderByte(index_field::kFlags, 1);
  EXPECT_EQ(Pick(), 0);
  ASSERT_FALSE(boxes_.Boxes().empty());
  EXPECT_EQ(boxes_.Boxes().back().text, kOpenFailed);
}

TEST_F(WordListTest, ADamagedPostingEndsTheDialogAsCancelled) {
  OpenIndex("docs 2\nword HAUS list 1 2\n");
  qel::PutU32(image_.dta, image_.layout.postingOf.at("HAUS"), 0xFFFFFF);
  qel::WriteFile(Path("test.dta"), image_.dta);
  CloseIndexIfOpen();
  ASSERT_TRUE(IndexAvailable());
  EXPECT_EQ(Pick(), 0);
  ASSERT_FALSE(boxes_.Boxes().empty());
  EXPECT_EQ(boxes_.Boxes().back().text, kNotCorrect);
}

TEST_F(WordListTest, HelpOpensItsTopic) {
  OpenIndex("docs 1\nword HAUS 1\n");
  dialogs_.On(kDialog).Press(word_list::kHelp).Press(IDCANCEL);
  Pick();
  const auto& requests = platform::testing::WinHelpRecords();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().data, static_cast<LONG_PTR>(word_list::kHelpContext));
}

}  // namespace

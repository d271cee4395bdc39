// The boolean list QUERY in the running program: rows added, replaced,
// given prefixes, moved and removed, the refusals, and the clause command
// 3050 runs; the rows are kept for the next opening.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "querydlg/boolean_dialog.h"
#include "querydlg/query_common.h"
#include "search/search_engine.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/record_cache.h"

namespace {

// The first document holds both words and the second only one, so an AND of Meier and Peter Müller
// must find just the first. In this raw string \xFC stays four characters; the test expects the
// single byte back from LineText.
constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "Meier und Peter M\xFCller"
document
  text "nur Meier"
)";

// SendMessage returns only after the dialog has handled the click, so the next step of a script
// already sees its effect. The notification code goes in the high word of lParam, the 16-bit
// layout of WM_COMMAND.
std::function<void(HWND)> Clicked(int id) {
  return [id](HWND dialog) { SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(0, BN_CLICKED)); };
}
std::function<void(HWND)> Typed(const std::string& text) {
  return [text](HWND dialog) { SetDlgItemText(dialog, 301, text.c_str()); };
}
// LB_SETCURSEL moves the selection without telling the dialog, so LBN_SELCHANGE has to be sent by
// hand afterwards.
std::function<void(HWND)> SelectRow(int index) {
  return [index](HWND dialog) {
    SendDlgItemMessage(dialog, 311, LB_SETCURSEL, index, 0);
    SendMessage(dialog, WM_COMMAND, 311, MAKELPARAM(0, LBN_SELCHANGE));
  };
}

class BooleanDialogTest : public shelltest::ProgramSession {
 protected:
  void StartOnFile() {
    std::string path = MakeFile("namen.qel", kFile);
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
    gSettings.requestDialog = 0;
    gSettings.stopSound = 1;
    // Rows, clause and history are globals that outlive a test, so each test starts by emptying
    // them. The recorders are cleared last, so box counts cover only what the test itself causes.
    BooleanTermList.fill(BooleanRow{});
    std::memset(BooleanQueryClause, 0, sizeof BooleanQueryClause);
    for (auto& entry : SearchHistory) entry.fill(0);
    dialogs_.Clear();
    boxes_.Clear();
  }
  // The copy leaves out the terminating zero; the zero-filled buffer supplies it, and its spare
  // room lets the packed text differ in length.
  static std::string Packed(const std::string& text) {
    std::vector<char> buffer(text.size() * 2 + 16, 0);
    std::memcpy(buffer.data(), text.data(), text.size());
    PackQueryText(buffer.data(), buffer.size(), FALSE);
    return buffer.data();
  }
};

TEST_F(BooleanDialogTest, RowsWithPrefixesRunAsOneClauseAndAreKept) {
  StartOnFile();
  dialogs_.On("QUERY")
      .Read([](const support::DialogView& v) {
        EXPECT_FALSE(v.Control(IDOK)->enabled);
        EXPECT_FALSE(v.Control(304)->enabled);
        EXPECT_FALSE(v.Control(891)->visible);
      })
      .Do(Typed("Meier"))
      .Do(Clicked(307))
      .Do(Typed("Peter M\xFCller"))
      .Do(Clicked(307))
      .Do(Clicked(304))
      .Read([](const support::DialogView& v) {
        // A tab parts the prefix from the word. Clicking 304 after the second row was added
        // changed that row, so a new row is the selected one.
        EXPECT_EQ(v.Control(311)->items, (std::vector<std::string>{"\tMeier", "{AND} \tPeter M\xFCller"}));
        EXPECT_EQ(v.Text(301), "");
        EXPECT_TRUE(v.Control(314)->enabled);
      })
      .Press(IDOK);
  Command(3050);
  // A term of several words is put in brackets and followed by a blank, which is why this clause
  // ends in one.
  EXPECT_STREQ(BooleanQueryClause, "Meier {AND} [Peter M\xFC" "ller] ");
  EXPECT_EQ(std::string(QueryText), Packed("Meier {AND} [Peter M\xFC" "ller] "));
  EXPECT_EQ(LineText(0), "Meier und Peter M\xFCller");
  EXPECT_STREQ(SearchHistory[0].data(), "Peter M\xFCller");

  dialogs_.On("QUERY")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Text(301), "Meier");
        EXPECT_EQ(v.Control(311)->items.size(), 2u);
        EXPECT_TRUE(v.Control(IDOK)->enabled);
        EXPECT_TRUE(v.Control(315)->enabled);
      })
      .Press(IDCANCEL);
  Command(3050);
  // Cancelling the second opening leaves the rows of the first one in place.
  EXPECT_EQ(BooleanTermList[1].prefix, "{AND} ");
}

TEST_F(BooleanDialogTest, PrefixButtonsMovingAndRemoving) {
  StartOnFile();
  BooleanTermList[0] = {"", "Meier"};
  BooleanTermList[1] = {"", "NAME["};
  BooleanTermList[2] = {"{OR} ", "Bonn"};
  dialogs_.On("QUERY")
      .Do(SelectRow(1))
      .Do(Clicked(316))
      .Do(Clicked(306))
      .Do(Clicked(304))
      .Read([](const support::DialogView& v) {
        // The clicks came as fuzzy, NOT, AND, yet the prefix is written in the fixed order AND,
        // NOT, FUZZY.
        EXPECT_EQ(v.Control(311)->items[1], "{AND} {NOT} {FUZZY} \tNAME[");
      })
      .Do(Clicked(316))
      .Do(Clicked(305))
      .Do(Clicked(314))
      .Read([](const support::DialogView& v) {
        // At the first place the OR goes, the NOT stays.
        EXPECT_EQ(v.Control(311)->items[0], "{NOT} \tNAME[");
        EXPECT_EQ(v.Control(311)->selection, 0);
        EXPECT_FALSE(v.Control(314)->enabled);
      })
      .Do(SelectRow(0))
      .Do(Clicked(310))
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(311)->items, (std::vector<std::string>{"\tMeier", "{OR} \tBonn"}));
        EXPECT_EQ(v.Text(301), "Meier");
      })
      .Press(IDOK);
  Command(3050);
  EXPECT_STREQ(BooleanQueryClause, "Meier {OR} Bonn");
}

TEST_F(BooleanDialogTest, FieldNamesGetAStarAndOkTakesTheTypedWord) {
  StartOnFile();
  dialogs_.On("QUERY").Do(Typed("NAME[")).Press(IDOK);
  Command(3050);
  EXPECT_STREQ(BooleanQueryClause, "NAME[*");
  // The star belongs to the clause only; the kept row has the word as typed.
  EXPECT_EQ(BooleanTermList[0].text, "NAME[");

  // One row and a different typed word: the word replaces the row.
  dialogs_.On("QUERY").Do(Typed("Meier")).Press(IDOK);
  Command(3050);
  EXPECT_STREQ(BooleanQueryClause, "Meier");
  EXPECT_TRUE(BooleanTermList[1].text.empty());
}

TEST_F(BooleanDialogTest, RefusalsOfTheEmptyTermAndTheEleventhRow) {
  StartOnFile();
  // All ten rows are filled, so adding "Elf" is refused while replacing row 3 with it still works.
  for (int i = 0; i < kBooleanRows; ++i) BooleanTermList[i] = {"", "W" + std::to_string(i)};
  dialogs_.On("QUERY")
      .Do(Typed(""))
      .Do(Clicked(307))
      .Do(Typed("Elf"))
      .Do(Clicked(307))
      .Do(SelectRow(3))
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Text(301), "W3"); })
      .Do(Typed("Elf"))
      .Do(Clicked(309))
      .Press(IDOK);
  Command(3050);
  // The third box is the search's own: no document holds these words.
  ASSERT_EQ(boxes_.Count(), 3u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Wort oder Ausdruck erforderlich");
  EXPECT_TRUE(boxes_.Boxes()[0].beepBefore);
  EXPECT_EQ(boxes_.Boxes()[1].text, "Die Liste darf 10 Eintr\xE4ge nicht \xFC" "berschreiten");
  EXPECT_EQ(BooleanTermList[3].text, "Elf");
  EXPECT_EQ(std::string(BooleanQueryClause), "W0 W1 W2 Elf W4 W5 W6 W7 W8 W9");
}

TEST_F(BooleanDialogTest, AClauseReachingItsLimitIsRefused) {
  StartOnFile();
  // Row 0 gives 20 characters, and each later one adds a blank, 20 of prefix and 20 of word: 20,
  // 61, 102, 143, 184. The fifth row already passes the limit.
  for (int i = 0; i < kBooleanRows; ++i)
    BooleanTermList[i] = {i ? "{AND} {NOT} {FUZZY} " : "", std::string(20, static_cast<char>('a' + i))};
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "vorher");
  // The click is handled inside the script, and the refusal must leave the dialog open for Cancel
  // to close.
  dialogs_.On("QUERY").Do(Clicked(IDOK)).Press(IDCANCEL);
  Command(3050);
  ASSERT_GE(boxes_.Count(), 1u);
  // The literal is split after \xFC because the following "be" would otherwise be read as more hex
  // digits.
  EXPECT_EQ(boxes_.Boxes()[0].text, "Die Abfrage \xFC" "berschreitet 180 Zeichen.\n Abfrage bitte k\xFC" "rzen");
  EXPECT_FALSE(boxes_.Boxes()[0].beepBefore);
  EXPECT_STREQ(QueryText, "vorher");
}

}  // namespace

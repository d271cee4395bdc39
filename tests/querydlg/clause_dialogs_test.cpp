// The numeric, word, count-words and show dialogs in the running program,
// driven by the scripted dialog harness: what they show when they open,
// what typing does, their refusals, and the query OK runs (Cancel runs
// nothing).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "querydlg/query_dialogs.h"
#include "search/search_engine.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/docfile.h"
#include "store/record_cache.h"

namespace {

// The template supplies the field names offered by the dialogs. The prices 2000 and 100 lie on
// either side of the values searched for, so the line shown tells which document was found, and
// only the first document holds Vertrag.
constexpr char kFile[] = R"(file windows
set caseOption 1
template
  text "PREIS[ 0 NAME[Meier STADT[Bonn"
document
  text "PREIS[ 2000 NAME[Anna Meier] Vertrag mit Meier"
document
  text "PREIS[ 100 NAME[Otto]"
)";

class ClauseDialogsTest : public shelltest::ProgramSession {
 protected:
  // The dialogs preset themselves from these clauses, so one left by an earlier test would change
  // what the next dialog shows when it opens.
  void SetUp() override {
    shelltest::ProgramSession::SetUp();
    std::memset(NumericQueryClause, 0, sizeof NumericQueryClause);
    std::memset(WordQueryClause, 0, sizeof WordQueryClause);
    std::memset(CountWordsQueryClause, 0, sizeof CountWordsQueryClause);
    std::memset(ShowQueryClause, 0, sizeof ShowQueryClause);
  }
  void StartOnFile() {
    std::string path = MakeFile("preise.qel", kFile);
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
    gSettings.requestDialog = 0;
    gSettings.stopSound = 1;
    // With these characters "1.234,5" means one thousand two hundred thirty-four and a half,
    // whatever format was set before.
    NumberFormat.decimalChar = ',';
    NumberFormat.thousandsChar = '.';
    // Several tests look at history slot 0 or at the whole list, so entries from other tests have
    // to go.
    for (auto& entry : SearchHistory) entry.fill(0);
    dialogs_.Clear();
    boxes_.Clear();
  }
  // QueryText as RunQuery leaves it for `clause`.
  static std::string Packed(const std::string& clause) {
    // The zero fill ends the copied text, and the result is read back as a C string, up to the
    // first zero byte.
    std::vector<char> buffer(clause.size() * 2 + 16, 0);
    std::memcpy(buffer.data(), clause.data(), clause.size());
    PackQueryText(buffer.data(), buffer.size(), FALSE);
    return buffer.data();
  }
  // The tests put "vorher" here as a marker: if it is still there after a command, no query has
  // replaced it.
  static void SetQuery(const char* text) { std::snprintf(QueryText, QueryTextCapacity(), "%s", text); }
};

// A click handled at once (a script's Press is queued behind the script).
std::function<void(HWND)> Clicked(int id) {
  return [id](HWND dialog) { SendMessage(dialog, WM_COMMAND, id, 0); };
}
// A radio button chosen: it alone of its group checked, then clicked.
std::function<void(HWND)> Radio(int first, int last, int id) {
  return [=](HWND dialog) {
    CheckRadioButton(dialog, first, last, id);
    SendMessage(dialog, WM_COMMAND, id, 0);
  };
}
// Keystrokes go to the control with the focus, so this has to come before the Key steps of a
// script.
std::function<void(HWND)> Focus(int id) {
  return [id](HWND dialog) { SetFocus(GetDlgItem(dialog, id)); };
}

TEST_F(ClauseDialogsTest, NumericOpensWithTheTemplateFieldsAndRunsItsClause) {
  StartOnFile();
  dialogs_.On("NUMERIC")
      .Read([](const support::DialogView& v) {
        // The names come in the order of the template text and keep their field character; the
        // values behind them are left out.
        EXPECT_EQ(v.Control(480)->items, (std::vector<std::string>{"PREIS[", "NAME[", "STADT["}));
        EXPECT_EQ(v.Control(481)->items.size(), 6u);
        // The comparisons are padded to four characters, so " =  " and " >= " have the same width.
        // Choose and the expected clauses need these exact blanks.
        EXPECT_EQ(v.Text(481), " =  ");
        EXPECT_EQ(v.Text(482), "0");
        EXPECT_FALSE(v.Control(485)->visible);
      })
      .SetText(480, "PREIS[  ")
      .Choose(481, " >= ")
      .SetText(482, "1.234,5")
      .Press(IDOK);
  Command(3090);
  const support::OpenedDialog& d = dialogs_.Last("NUMERIC");
  EXPECT_EQ(d.result, 1);
  // The blanks typed after PREIS[ are gone, the thousands point is dropped and the decimal comma
  // stays: "1.234,5" becomes "1234,5".
  EXPECT_STREQ(NumericQueryClause, "PREIS[ >= 1234,5");
  EXPECT_EQ(std::string(QueryText), Packed("PREIS[ >= 1234,5"));
  // 2000 is at least 1234,5 and 100 is not, so the first document is the one shown.
  EXPECT_EQ(LineText(0).substr(0, 11), "PREIS[ 2000");
  EXPECT_STREQ(SearchHistory[0].data(), "PREIS[");
}

TEST_F(ClauseDialogsTest, NumericReopensFromItsClauseAndRefusesAFieldWithoutFieldChar) {
  StartOnFile();
  // The clause buffer is filled by hand to stand for an earlier run; the dialog splits it into
  // field, comparison and value.
  std::strcpy(NumericQueryClause, "PREIS[ <= 12");
  SetQuery("vorher");
  // The first OK is refused because "PREIS" lacks the field character. The Read after it proves
  // that the dialog is still open with the typed text, and only Cancel ends it with result 0.
  dialogs_.On("NUMERIC")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Text(480), "PREIS[");
        EXPECT_EQ(v.Text(481), " <= ");
        EXPECT_EQ(v.Text(482), "12");
      })
      .SetText(480, "PREIS")
      .Press(IDOK)
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Text(480), "PREIS"); })
      .Press(IDCANCEL);
  Command(3090);
  EXPECT_EQ(dialogs_.Last("NUMERIC").result, 0);
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Das Feld mu\xDF als Abschlu\xDF das Feldzeichen haben.");
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Noctil");
  EXPECT_TRUE(boxes_.Boxes()[0].beepBefore);
  EXPECT_STREQ(QueryText, "vorher");
}

TEST_F(ClauseDialogsTest, NumericPromptValueBecomesZero) {
  StartOnFile();
  std::strcpy(NumericQueryClause, "PREIS[ >  \"\"Wie viel?\"");
  dialogs_.On("NUMERIC").Read([](const support::DialogView& v) { EXPECT_EQ(v.Text(482), "0"); }).Press(IDCANCEL);
  Command(3090);
  // The dialog was cancelled, yet the prompt in the kept clause has become 0. The replacement
  // therefore doesn't depend on OK.
  EXPECT_STREQ(NumericQueryClause, "PREIS[ >  0");
}

TEST_F(ClauseDialogsTest, TypingRulesUndoTheKeystroke) {
  StartOnFile();
  // The X is taken back without disturbing the 1 before it or the 2 after it, which leaves 12.
  // Return then acts as OK.
  dialogs_.On("NUMERIC")
      .SetText(480, "PREIS[")
      .SetText(482, "")
      .Do(Focus(482))
      .Key('1')
      .Key('X')
      .Key('2')
      .Key(VK_RETURN);
  Command(3090);
  EXPECT_STREQ(NumericQueryClause, "PREIS[ =  12");
  // The refused character only beeps; the box is the search's own.
  ASSERT_EQ(boxes_.Count(), 1u);
  // No document has a price of exactly 12, so the query runs and finds nothing.
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(boxes_.Beeps().size(), 1u);
  boxes_.Clear();

  // A file whose field character can be typed without a layout.
  SetHeaderByte(header_field::kFieldChar, '*');
  // The blank between A and B is refused with a box and removed, so the name becomes "AB*". The
  // star typed last lets it pass the check for the field character.
  dialogs_.On("NUMERIC")
      .SetText(480, "")
      .Do(Focus(480))
      .Key('A')
      .Key(VK_SPACE)
      .Key('B')
      .Key(VK_MULTIPLY)
      .Key(VK_RETURN);
  Command(3090);
  std::string clause = NumericQueryClause;
  // The keys may arrive as small or capital letters, so the comparison ignores case.
  for (char& c : clause) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The 12 from the run before is not carried over: that clause holds no star, so the dialog opens
  // with its default comparison and the value 0.
  EXPECT_EQ(clause, "AB* =  0");
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Der Feldname darf keine Leerzeichen enthalten.");
  EXPECT_TRUE(boxes_.Boxes()[0].beepBefore);
}

TEST_F(ClauseDialogsTest, RequestDialogShowsTheExactClauseBeforeItRuns) {
  StartOnFile();
  gSettings.requestDialog = 1;
  dialogs_.On("NUMERIC").SetText(480, "PREIS[").Choose(481, " <  ").SetText(482, "500").Press(IDOK);
  // The answer is queued before the command, because the box opens and has to be answered while
  // Command is still running.
  boxes_.Answer(IDOK);
  Command(3090);
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Befehlstext");
  EXPECT_EQ(boxes_.Boxes()[0].text, "PREIS[ <  500");
  // The box shows the clause in plain form, while QueryText ends up holding its packed form.
  EXPECT_EQ(std::string(QueryText), Packed("PREIS[ <  500"));
  // Only the price 100 is below 500, so this time the second document comes up.
  EXPECT_EQ(LineText(0).substr(0, 10), "PREIS[ 100");
}

TEST_F(ClauseDialogsTest, WordDialogBuildsItsClauseAndRefusesAnEmptyText) {
  StartOnFile();
  // OK is disabled while the text is empty, but a WM_COMMAND sent directly still reaches the
  // dialog. This tests the refusal itself and not just the greyed button.
  dialogs_.On("QUERY2")
      .Read([](const support::DialogView& v) {
        // No word index: no estimate and no word list.
        EXPECT_FALSE(v.Control(890)->visible);
        EXPECT_FALSE(v.Control(889)->visible);
        EXPECT_FALSE(v.Control(891)->visible);
        EXPECT_FALSE(v.Control(IDOK)->enabled);
      })
      .Do(Clicked(IDOK))
      .SetText(301, "Anna Meier  ")
      .Press(IDOK);
  EXPECT_EQ(RunWordDialog(FrameWindow, 0), 1);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Wort oder Ausdruck erforderlich");
  // The trailing blanks are cut before the brackets go on; the blank after the bracket belongs to
  // the clause form. The history gets the words without brackets.
  EXPECT_STREQ(WordQueryClause, "[Anna Meier] ");
  EXPECT_STREQ(SearchHistory[0].data(), "Anna Meier");

  // Reopened after a fuzzy clause: the word without the prefix, fuzzy on.
  std::strcpy(WordQueryClause, "{FUZZY} Meier");
  dialogs_.On("QUERY2")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Text(301), "Meier");
        EXPECT_EQ(v.Control(316)->check, 1);
        // The list under the text field is the search history, which holds just the phrase from
        // the first run.
        EXPECT_EQ(v.Control(301)->items, std::vector<std::string>{"Anna Meier"});
      })
      .Press(IDOK);
  EXPECT_EQ(RunWordDialog(FrameWindow, 0), 1);
  EXPECT_STREQ(WordQueryClause, "{FUZZY} Meier");
  // The query bar's fuzzy toggle checks the box.
  std::strcpy(WordQueryClause, "NAME[");
  dialogs_.On("QUERY2").Press(IDOK);
  EXPECT_EQ(RunWordDialog(FrameWindow, 1), 1);
  // Both additions meet here: the second argument 1 brings the fuzzy prefix, and the bare field
  // name gets its star.
  EXPECT_STREQ(WordQueryClause, "{FUZZY} NAME[*");
}

TEST_F(ClauseDialogsTest, CountWordsRunsOccursAndReopens) {
  StartOnFile();
  // 413 is the preset choice. 414 is switched on and 413 off, which puts :D into the clause.
  dialogs_.On("COUNT_WORD")
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Control(413)->check, 1); })
      .SetText(401, "Anna Meier")
      .Check(414)
      .Check(413, BST_UNCHECKED)
      .Press(IDOK);
  Command(3250);
  EXPECT_EQ(CountWordsOkFlag, 1);
  EXPECT_STREQ(CountWordsQueryClause, "{OCCURS :D [Anna Meier]}");
  EXPECT_EQ(std::string(QueryText), Packed("{OCCURS :D [Anna Meier]}"));

  SetQuery("vorher");
  dialogs_.On("COUNT_WORD")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Text(401), "Anna Meier");
        EXPECT_EQ(v.Control(414)->check, 1);
      })
      .Press(IDCANCEL);
  Command(3250);
  // The flag was 1 after the first run, so a cancelled dialog has to set it back to 0.
  EXPECT_EQ(CountWordsOkFlag, 0);
  EXPECT_STREQ(QueryText, "vorher");
}

TEST_F(ClauseDialogsTest, ShowBuildsItsClauseAndOpensCollapsed) {
  StartOnFile();
  // These presets supply the parts of the clause that the script leaves alone: 364 gives the unit
  // W, 373 the direction A and 376 {ALL}. With the count 3 they make ":3WA". 374 stays disabled
  // while the unit is the word.
  dialogs_.On("SHOW")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(364)->check, 1);
        EXPECT_EQ(v.Control(373)->check, 1);
        EXPECT_EQ(v.Control(376)->check, 1);
        EXPECT_FALSE(v.Control(374)->enabled);
        // Collapsed: the settings part is disabled.
        EXPECT_FALSE(v.Control(375)->enabled);
        EXPECT_FALSE(v.Control(362)->enabled);
        EXPECT_TRUE(v.Control(30100)->enabled);
      })
      .SetText(363, "Vertrag")
      .SetText(369, "3")
      .Press(IDOK);
  Command(3100);
  EXPECT_EQ(ShowOkFlag, 1);
  EXPECT_STREQ(ShowQueryClause, "{ALL} {IMA} {SHOW :3WA Vertrag}");
  // The stretch after the one hit, in a results window.
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
}

TEST_F(ClauseDialogsTest, ShowContainsAndFirstUnitChoices) {
  StartOnFile();
  // Choosing the unit 366 enables 374, the choice for a unit that contains the word. That choice
  // takes no distance, so the count field is emptied and disabled, and the clause gets 0 as its
  // count: ":0S". Without 376 it begins with {FIR}.
  dialogs_.On("SHOW")
      .SetText(363, "Meier")
      .Do(Radio(364, 367, 366))
      .Read([](const support::DialogView& v) { EXPECT_TRUE(v.Control(374)->enabled); })
      .Do(Radio(371, 374, 374))
      .Check(376, BST_UNCHECKED)
      .Read([](const support::DialogView& v) {
        EXPECT_FALSE(v.Control(369)->enabled);
        EXPECT_EQ(v.Text(369), "");
      })
      .Press(IDOK);
  Command(3100);
  EXPECT_STREQ(ShowQueryClause, "{FIR} {IMA} {SHOW :0S Meier}");

  // Reopening presets the dialog from that clause; the first unit needs
  // no word.
  dialogs_.On("SHOW")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(374)->check, 1);
        EXPECT_EQ(v.Control(366)->check, 1);
        EXPECT_EQ(v.Control(376)->check, 0);
        EXPECT_EQ(v.Text(363), "Meier");
      })
      .Do(Clicked(30100))
      .Read([](const support::DialogView& v) {
        EXPECT_TRUE(v.Control(362)->enabled);
        EXPECT_FALSE(v.Control(30100)->enabled);
      })
      .Check(376)
      .Do(Radio(364, 367, 367))
      .Check(362)
      .Do(Clicked(362))
      .Read([](const support::DialogView& v) {
        EXPECT_FALSE(v.Control(363)->enabled);
        EXPECT_EQ(v.Text(363), "");
        EXPECT_TRUE(v.Control(IDOK)->enabled);
      })
      .Press(IDOK);
  Command(3100);
  // With the first unit on, count, direction and word all drop out, leaving F and the unit letter
  // P from 367.
  EXPECT_STREQ(ShowQueryClause, "{ALL} {IMA} {SHOW :FP}");

  // An empty word is refused unless the first unit is on.
  std::memset(ShowQueryClause, 0, sizeof ShowQueryClause);
  boxes_.Clear();
  dialogs_.On("SHOW").SetText(363, "").Press(IDOK).Press(IDCANCEL);
  Command(3100);
  EXPECT_EQ(ShowOkFlag, 0);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Wort oder Ausdruck erforderlich");
}

TEST_F(ClauseDialogsTest, FieldOutputAndCancelRunNothing) {
  StartOnFile();
  SetQuery("vorher");
  Command(3075);
  EXPECT_STREQ(QueryText, "vorher");
  // The request for FIELD appears among the records but not among the opened dialogs, and the
  // query text is left as it was.
  EXPECT_TRUE(dialogs_.Opened().empty());
  ASSERT_EQ(dialogs_.Records().size(), 1u);
  EXPECT_EQ(dialogs_.Records()[0].templateName, "FIELD");
  dialogs_.On("NUMERIC").Press(IDCANCEL);
  Command(3090);
  EXPECT_STREQ(QueryText, "vorher");
  // An output file being written: the dialog runs, nothing else.
  OutputRedirection = 'D';
  dialogs_.On("NUMERIC").SetText(480, "PREIS[").Press(IDOK);
  Command(3090);
  OutputRedirection = 0;
  EXPECT_STREQ(NumericQueryClause, "PREIS[ =  0");
  EXPECT_STREQ(QueryText, "vorher");
}

TEST_F(ClauseDialogsTest, NothingOpensWithoutADocumentWindow) {
  // Started without a file there is no document window, and none of the three commands may open
  // its dialog.
  ASSERT_EQ(Start(""), 1);
  ASSERT_FALSE(CurrentDocWindow);
  dialogs_.Clear();
  Command(3090);
  Command(3100);
  Command(3250);
  EXPECT_TRUE(dialogs_.Opened().empty());
}

TEST_F(ClauseDialogsTest, CollapsingAndExpandingRestoresTheExactSize) {
  StartOnFile();
  // The procedure handles nothing, so sizes and enabled states come from the template and
  // SetDialogCollapsed alone.
  HWND dialog = CreateDialog(ProgramInstanceHandle, "SHOW", FrameWindow,
                             [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; });
  ASSERT_TRUE(dialog);
  HWND marker = GetDlgItem(dialog, 30200);
  RECT full, collapsed, restored, markerRect;
  GetWindowRect(dialog, &full);
  GetWindowRect(marker, &markerRect);
  // 375 is disabled beforehand to show that expanding enables the controls again without regard to
  // their earlier state.
  EnableWindow(GetDlgItem(dialog, 375), FALSE);
  SetDialogCollapsed(TRUE, dialog, marker);
  GetWindowRect(dialog, &collapsed);
  // The lower right corner of the marker control sets the collapsed size. Controls beyond it, such
  // as 362, are disabled, while 363 stays usable, and the marker itself is hidden.
  EXPECT_EQ(collapsed.right, markerRect.right);
  EXPECT_EQ(collapsed.bottom, markerRect.bottom);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 362)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 363)));
  EXPECT_FALSE(IsWindowVisible(marker));
  SetDialogCollapsed(FALSE, dialog, marker);
  GetWindowRect(dialog, &restored);
  // Width and height are compared rather than corners, so only the size has to come back.
  EXPECT_EQ(restored.right - restored.left, full.right - full.left);
  EXPECT_EQ(restored.bottom - restored.top, full.bottom - full.top);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 375)));
  // CreateDialog makes a modeless dialog, which stays until it is destroyed explicitly.
  DestroyWindow(dialog);
}

TEST(SearchHistoryPush, NewestFirstWithRepeatsAndAFixedLength) {
  for (auto& entry : SearchHistory) entry.fill(0);
  PushSearchHistory("Meier");
  PushSearchHistory("Meier");
  EXPECT_STREQ(SearchHistory[0].data(), "Meier");
  EXPECT_STREQ(SearchHistory[1].data(), "Meier");
  // Twenty pushes fill every slot and push out both entries of Meier: W19 is in front and W0 last.
  for (int i = 0; i < 20; ++i) PushSearchHistory("W" + std::to_string(i));
  EXPECT_STREQ(SearchHistory[0].data(), "W19");
  EXPECT_STREQ(SearchHistory[19].data(), "W0");
  PushSearchHistory(std::string(300, 'x'));
  // An entry keeps 254 characters and its terminating zero; the rest of the 300 is cut off.
  EXPECT_EQ(std::strlen(SearchHistory[0].data()), 254u);
  for (auto& entry : SearchHistory) entry.fill(0);
}

TEST(TemplateFieldNames, WordsHoldingTheFieldCharacter) {
  // A name ends at each field character, so "A[B[C" gives two names and the C none, and a "[" with
  // nothing before it gives none either. Repeats are kept. The length 10 takes the closing zero of
  // the literal into the text, and Z[ behind the byte 1 is not reported.
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"NAME[Meier STADT[Bonn", {"NAME[", "STADT["}},
      {"A[B[C Text [x", {"A[", "B["}},
      {std::string("X[\x1b\x05Y[\x01Z[", 10), {"X[", "Y["}},
      {"NAME[ NAME[", {"NAME[", "NAME["}},
      {"ohne Felder", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldNamesOfText(reinterpret_cast<const BYTE*>(c.text.data()), c.text.size(), '['), c.names)
        << c.text;
  }
}

// The unsuffixed template belongs to order 2 for ranges but to order 1 for single dates, so the
// two functions can't share one table. Unknown orders such as 9 or 0 get the unsuffixed one.
TEST(DateTemplates, ChosenByTheDateOrder) {
  EXPECT_STREQ(DateRangeTemplate(1), "CALENDAR_M");
  EXPECT_STREQ(DateRangeTemplate(2), "CALENDAR");
  EXPECT_STREQ(DateRangeTemplate(3), "CALENDAR_Y");
  EXPECT_STREQ(DateRangeTemplate(9), "CALENDAR");
  EXPECT_STREQ(SingleDateTemplate(1), "CAL_SRCH");
  EXPECT_STREQ(SingleDateTemplate(2), "CAL_SRCH_M");
  EXPECT_STREQ(SingleDateTemplate(3), "CAL_SRCH_Y");
  EXPECT_STREQ(SingleDateTemplate(0), "CAL_SRCH");
}

}  // namespace

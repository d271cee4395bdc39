// The combined query REPORT_SELECTION in the running program: clauses
// added through the clause dialogs, connectors, editing, removing and
// moving entries, the option entry, and the query command 3325 runs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "querydlg/combined_query.h"
#include "querydlg/query_common.h"
#include "querydlg/search_list.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/open_document.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/record_cache.h"

namespace {

// Two documents whose words let the tests tell hits apart: "Meier" and "Bonn" stand together in
// the first, "Schmidt" and the Cologne name in the second. In this raw string \xF6 stays four
// characters to the compiler, whereas in the ordinary literals of the tests it is the single byte
// F6.
constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "Meier wohnt in Bonn"
document
  text "Schmidt wohnt in K\xF6ln"
)";

// Uses the 16-bit message layout: the control id fills wParam and the notification code sits in
// the high word of lParam. SendMessage returns after the dialog has handled the click, so the next
// step already sees its effect.
std::function<void(HWND)> Clicked(int id) {
  return [id](HWND dialog) { SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(0, BN_CLICKED)); };
}
std::function<void(HWND)> SelectLine(int index) {
  return [index](HWND dialog) {
    // LB_SETCURSEL sends no notification of its own. Without the LBN_SELCHANGE that follows, the
    // dialog would not learn of the new selection and its buttons would keep their old state.
    SendDlgItemMessage(dialog, 451, LB_SETCURSEL, index, 0);
    SendMessage(dialog, WM_COMMAND, 451, MAKELPARAM(0, LBN_SELCHANGE));
  };
}

std::vector<std::string> Entries() {
  std::vector<std::string> out;
  // Stops at the first empty slot, so an entry behind a gap would be missing from the result.
  // Tests that compare the whole list thus also check that the entries have closed up.
  for (int i = 0; i < kSearchListEntries && SearchList[i][0]; ++i) out.emplace_back(ClauseOf(SearchList[i]));
  return out;
}

// Writes the table directly, without the dialog's handling of connectors, so a test can start from
// any arrangement, even an option entry in the middle. The table is emptied first, or the tail of
// a longer earlier list would remain. The caller must not pass more than kSearchListEntries
// clauses.
void SetEntries(const std::vector<std::string>& entries) {
  SearchList = SearchListTable{};
  for (std::size_t i = 0; i < entries.size(); ++i) SetSearchClause(SearchList[i], entries[i]);
}

// Scripts are queued in dialogs_ before Command opens the dialog. The Read and Do steps run while
// Command is working, and the tables are compared after it returns.
class CombinedQueryTest : public shelltest::ProgramSession {
 protected:
  // Call it first in a test: it resets the global query state after the program has started. A
  // failed ASSERT in here leaves this method but not the calling test.
  void StartOnFile() {
    std::string path = MakeFile("orte.qel", kFile);
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
    // With 1 the query command would show its text in a message box, which
    // RequestDialogShowsTheCommandText switches on for itself.
    gSettings.requestDialog = 0;
    SearchList = SearchListTable{};
    std::memset(WordQueryClause, 0, sizeof WordQueryClause);
    dialogs_.Clear();
    boxes_.Clear();
  }
  // Gives the expected QueryText by the program's own packing, so the tests state clauses in
  // readable form. PackQueryText works in place; the zero-filled buffer with spare room keeps the
  // text terminated. The result ends at the first zero byte.
  static std::string Packed(const std::string& text) {
    std::vector<char> buffer(text.size() * 2 + 16, 0);
    std::memcpy(buffer.data(), text.data(), text.size());
    PackQueryText(buffer.data(), buffer.size(), FALSE);
    return buffer.data();
  }
  void WordDialogAnswers(const std::vector<std::string>& words) {
    // Each queued answer serves one opening of QUERY2, in the order given: three words need three
    // clicks that open the dialog.
    for (const std::string& w : words) dialogs_.On("QUERY2").SetText(301, w).Press(IDOK);
  }
};

// Button 432 adds a word clause and leaves it selected, so the connector button pressed next
// applies to that clause: 431 puts {AND} before Bonn, 433 puts {OR} before the third word.
TEST_F(CombinedQueryTest, ClausesAddedWithConnectorsRunAsTheRunForm) {
  StartOnFile();
  WordDialogAnswers({"Meier", "Bonn", "K\xF6ln"});
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) {
        EXPECT_TRUE(v.Control(451)->items.empty());
        // With nothing in the list there is nothing to remove or connect, so 447 and 431 start
        // disabled.
        EXPECT_FALSE(v.Control(447)->enabled);
        EXPECT_FALSE(v.Control(431)->enabled);
        EXPECT_FALSE(v.Control(442)->visible);
        EXPECT_FALSE(v.Control(890)->visible);
      })
      .Do(Clicked(432))
      .Do(Clicked(432))
      .Do(Clicked(431))
      .Do(Clicked(432))
      .Do(Clicked(433))
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items,
                  (std::vector<std::string>{"Suche: \"Meier\"", "{AND} Suche: \"Bonn\"", "{OR} Suche: \"K\xF6ln\""}));
        EXPECT_EQ(v.Control(451)->selection, 2);
        // The last of three entries is selected: it can move up with 448 but not down with 461.
        EXPECT_TRUE(v.Control(448)->enabled);
        EXPECT_FALSE(v.Control(461)->enabled);
      })
      .Press(IDOK);
  Command(3325);
  EXPECT_EQ(dialogs_.Last("REPORT_SELECTION").result, 1);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Meier", "{AND} Bonn", "{OR} K\xF6ln"}));
  // The run form joins the clauses with the byte 1C and is then packed.
  EXPECT_EQ(std::string(QueryText), Packed("Meier\x1c{AND} Bonn\x1c{OR} K\xF6ln"));
  // The count form puts a blank after every clause, the last one included, hence the trailing
  // blank.
  EXPECT_EQ(SearchListCountForm(SearchList), "Meier {AND} Bonn {OR} K\xF6ln ");
  EXPECT_EQ(LineText(0), "Meier wohnt in Bonn");
}

// On the first entry 431 and 433 have no effect and 439 sets {NOT}. On the second, three presses
// of 439 leave {NOT} set (on, off, on), and 433 then turns {AND} into {OR} without touching {NOT}.
TEST_F(CombinedQueryTest, ConnectorButtonsOnTheFirstAndLaterEntries) {
  StartOnFile();
  SetEntries({"Meier", "{AND} Bonn"});
  dialogs_.On("REPORT_SELECTION")
      .Do(SelectLine(0))
      .Do(Clicked(431))
      .Do(Clicked(433))
      .Do(Clicked(439))
      .Do(SelectLine(1))
      .Do(Clicked(439))
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items[0], "{NOT} Suche: \"Meier\"");
        EXPECT_EQ(v.Control(451)->items[1], "{AND} {NOT} Suche: \"Bonn\"");
      })
      .Do(Clicked(439))
      .Do(Clicked(439))
      .Do(Clicked(433))
      .Press(IDCANCEL);
  Command(3325);
  // Cancel keeps the changes and runs nothing.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"{NOT} Meier", "{OR} {NOT} Bonn"}));
}

// Whatever entry arrives at the top loses its AND or OR: Bonn loses {OR} when Meier is removed,
// then the third word loses {AND} when it moves above Bonn.
TEST_F(CombinedQueryTest, RemovingAndMovingKeepTheFirstEntryFreeOfAndOr) {
  StartOnFile();
  SetEntries({"Meier", "{OR} Bonn", "{AND} K\xF6ln"});
  dialogs_.On("REPORT_SELECTION")
      .Do(SelectLine(0))
      .Do(Clicked(447))
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items, (std::vector<std::string>{"Suche: \"Bonn\"", "{AND} Suche: \"K\xF6ln\""}));
        EXPECT_EQ(v.Control(451)->selection, 0);
        EXPECT_FALSE(v.Control(448)->enabled);
      })
      .Do(SelectLine(1))
      .Do(Clicked(448))
      .Read([](const support::DialogView& v) {
        // Bonn is second again but has no connector: one dropped at the top is not restored when
        // the entry moves down.
        EXPECT_EQ(v.Control(451)->items, (std::vector<std::string>{"Suche: \"K\xF6ln\"", "Suche: \"Bonn\""}));
        EXPECT_EQ(v.Control(451)->selection, 0);
        EXPECT_TRUE(v.Control(461)->enabled);
      })
      .Do(Clicked(461))
      .Do(Clicked(453))
      .Read([](const support::DialogView& v) {
        // Button 453 empties the list in one step. Removing is then disabled, while adding a word
        // clause stays possible.
        EXPECT_TRUE(v.Control(451)->items.empty());
        EXPECT_FALSE(v.Control(447)->enabled);
        EXPECT_TRUE(v.Control(432)->enabled);
      })
      .Press(IDCANCEL);
  Command(3325);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(CombinedQueryTest, TheTallyEntryIsTakenApartAndWrittenBackLast) {
  StartOnFile();
  // An option entry that is not last leaves the list; the rest close up.
  SetEntries({"Meier", "{TALLY}", "{AND} Bonn"});
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items, (std::vector<std::string>{"Suche: \"Meier\"", "{AND} Suche: \"Bonn\""}));
        EXPECT_EQ(v.Control(454)->check, 1);
      })
      .Press(IDOK);
  // The handle is kept before the command runs, because the count makes another window the current
  // one.
  HWND documentWindow = CurrentDocWindow;
  Command(3325);
  // The count is shown in a results window, whose combined query is its
  // own; the document window keeps the list with its option entry.
  ASSERT_NE(CurrentDocWindow, documentWindow);
  EXPECT_TRUE(Entries().empty());
  // SearchList holds the list of the active document window, so that window has to be activated
  // before its entries can be read.
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(documentWindow.Value()), 0);
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, documentWindow);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Meier", "{AND} Bonn", "{TALLY}"}));

  // An empty list with the box unchecked runs an empty query.
  SearchList = SearchListTable{};
  // A recognisable old text is put in first, so that an empty QueryText afterwards proves the
  // command wrote it.
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "vorher");
  dialogs_.On("REPORT_SELECTION").Press(IDOK);
  Command(3325);
  EXPECT_TRUE(Entries().empty());
  EXPECT_STREQ(QueryText, "");
}

TEST_F(CombinedQueryTest, EditingReplacesTheEntryInPlaceWithItsConnector) {
  StartOnFile();
  SetEntries({"Meier", "{AND} Bonn"});
  // The first opening is cancelled and must leave the entry as it was; the second replaces it. The
  // edit field shows "Bonn" without {AND}: the connector stays with the entry and is put back
  // before "Berlin".
  dialogs_.On("QUERY2").Read([](const support::DialogView& v) { EXPECT_EQ(v.Text(301), "Bonn"); }).Press(IDCANCEL);
  dialogs_.On("QUERY2").SetText(301, "Berlin").Press(IDOK);
  dialogs_.On("REPORT_SELECTION")
      .Do(SelectLine(1))
      .Do(Clicked(457))
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Control(451)->items.size(), 2u); })
      .Do(Clicked(457))
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items, (std::vector<std::string>{"Suche: \"Meier\"", "{AND} Suche: \"Berlin\""}));
        EXPECT_EQ(v.Control(451)->selection, 1);
      })
      .Press(IDCANCEL);
  Command(3325);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Meier", "{AND} Berlin"}));
}

TEST_F(CombinedQueryTest, AFullListDisablesTheClauseButtonsAndStillEdits) {
  StartOnFile();
  std::vector<std::string> twenty;
  // The first clause has no connector, the other nineteen have {OR}, which gives the form the
  // dialog itself keeps.
  for (int i = 0; i < 20; ++i) twenty.push_back(i ? "{OR} W" + std::to_string(i) : "W0");
  SetEntries(twenty);
  dialogs_.On("QUERY2").SetText(301, "Neu").Press(IDOK);
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) {
        // These buttons each add a clause, so a full list disables them. Editing with 457 needs no
        // free slot and still works on entry 5.
        for (int id : {432, 434, 436, 438, 440}) EXPECT_FALSE(v.Control(id)->enabled) << id;
      })
      .Do(SelectLine(5))
      .Do(Clicked(457))
      .Check(454)
      .Press(IDOK);
  Command(3325);
  std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries[5], "{OR} Neu");
  // No room is left for the count option.
  EXPECT_EQ(entries[19], "{OR} W19");
}

// A clause that starts with two quotation marks is a prompt: the user is asked for the word when
// the query runs, here through DISPLAYEDIT.
TEST_F(CombinedQueryTest, NumericClausesAndRunTimePromptsInTheRunForm) {
  StartOnFile();
  SetEntries({"\"\"Welcher Name?\"", "{AND} Bonn"});
  dialogs_.On("NUMERIC").SetText(480, "PREIS[").SetText(482, "5").Press(IDOK);
  dialogs_.On("DISPLAYEDIT").SetText(101, "Meier").Press(IDOK);
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items[0], "Abfrage: \"Welcher Name?\"");
      })
      .Do(SelectLine(1))
      .Do(Clicked(438))
      .Read([](const support::DialogView& v) {
        // A new clause comes without a connector until 431 or 433 gives it one. It is also
        // selected, so the 447 that follows removes this clause and not Bonn.
        EXPECT_EQ(v.Control(451)->items.back(), "Numerisch: PREIS[ =  5");
      })
      .Do(Clicked(447))
      .Press(IDOK);
  Command(3325);
  // The stored list keeps the prompt, so the next run can ask again; the answer "Meier" goes into
  // QueryText alone.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"\"\"Welcher Name?\"", "{AND} Bonn"}));
  EXPECT_EQ(std::string(QueryText), Packed("Meier\x1c{AND} Bonn"));
  EXPECT_EQ(LineText(0), "Meier wohnt in Bonn");
}

TEST_F(CombinedQueryTest, RequestDialogShowsTheCommandText) {
  StartOnFile();
  // Must come after StartOnFile, which sets the option to 0.
  gSettings.requestDialog = 1;
  SetEntries({"Meier", "{OR} Schmidt"});
  dialogs_.On("REPORT_SELECTION").Press(IDOK);
  Command(3325);
  // Ends the test before Boxes()[0] would read from an empty list.
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Befehlstext");
  EXPECT_EQ(boxes_.Boxes()[0].text, "Meier\n{OR} Schmidt\n");
}

}  // namespace

namespace {

// SearchList is one global table that is exchanged when another document window becomes active.
// These tests therefore switch windows and look at the same variable again.
class SearchListPerWindowTest : public CombinedQueryTest {
 protected:
  // Opens a second file in a window of its own, as a recent file.
  HWND OpenSecond() {
    std::string path = MakeFile("zweite.qel", kFile);
    AddRecentFile(FrameWindow, path.c_str());
    // Set just for this one call and put back at once, since the flag is global and would
    // otherwise apply to later openings too.
    OpenWithoutAsking = 1;
    OpenRecentFile(FrameWindow, 1931);
    OpenWithoutAsking = 0;
    session_.PumpUntilIdle();
    // The result may be null, which the caller checks: ASSERT macros cannot be used in a method
    // that returns a value.
    return FindDocumentWindow(path.c_str());
  }
  void Activate(HWND window) {
    SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(window.Value()), 0);
    session_.PumpUntilIdle();
    ASSERT_EQ(CurrentDocWindow, window);
  }
};

TEST_F(SearchListPerWindowTest, EachDocumentWindowKeepsItsOwnCombinedQuery) {
  StartOnFile();
  HWND first = CurrentDocWindow;
  // Stored while the first window is active, so these entries belong to it and must not show up in
  // the second.
  SetEntries({"Meier", "{AND} Bonn"});
  HWND second = OpenSecond();
  ASSERT_TRUE(second);
  ASSERT_NE(second, first);
  ASSERT_EQ(CurrentDocWindow, second);
  EXPECT_TRUE(Entries().empty()) << "a new window starts with an empty combined query";
  WordDialogAnswers({"Schmidt"});
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) { EXPECT_TRUE(v.Control(451)->items.empty()); })
      .Do(Clicked(432))
      .Press(IDCANCEL);
  Command(3325);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Schmidt"});

  Activate(first);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Meier", "{AND} Bonn"}));
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Control(451)->items, (std::vector<std::string>{"Suche: \"Meier\"", "{AND} Suche: \"Bonn\""}));
      })
      .Press(IDCANCEL);
  Command(3325);
  Activate(second);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Schmidt"});
  // Painting the window in the back swaps its context in and out: the
  // front window's list stays.
  InvalidateRect(first, nullptr, TRUE);
  // UpdateWindow paints at once, so the exchange of contexts is over before the entries are
  // compared.
  UpdateWindow(first);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Schmidt"});
}

}  // namespace

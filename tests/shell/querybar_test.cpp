// The query bar in the started program: a typed query run by Enter shows
// the found document, an empty line gives its box, the history comes from
// and goes back to the settings, and the line's own keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "querydlg/query_common.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/querybar.h"
#include "shell/screenshots.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "shell/shell_program_support.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "user_lists.h"

namespace {

// Each document is known by its first line. "garten" occurs in the third alone, "haus" in the
// second and fourth, and only the fourth has both "haus" and "x".
constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "Erstes Dokument"
document
  text "Hier steht ein Haus"
document
  text "Noch ein Garten"
document
  text "Ein Haus mit x"
)";

// The section holds one query per key, with the keys "0", "1" and so on in the order of the list.
constexpr char kSection[] = "Commandline Search List";
// Header byte 31: 0 while exact search is on.
constexpr std::size_t kCaseOptionByte = 31;
// The escape is a single byte, as the program's ANSI text needs it. It ends after E4 because the
// following t is not a hex digit.
constexpr char kEmptyLineText[] =
    "Geben Sie das gesuchte Wort oder den Ausdruck in die Abfragezeile ein und "
    "best\xE4tigen Sie mit der Eingabetaste.";

// The bar's line is a combo box with an edit field inside. Text and list are reached through the
// combo box, while focus, keys and selection go to the field.
class QueryBarTest : public shelltest::ProgramSession {
 protected:
  HWND Edit() { return QueryBarEditField(); }
  // Sets the whole text at once without key messages, so the insert and overwrite modes have no
  // part in it.
  void Type(const std::string& text) {
    SetWindowText(QueryBarLine(), text.c_str());
  }
  // The message goes straight to the edit field whatever has the focus. The queue is then emptied,
  // so that a search started by the key is finished when the caller checks its result.
  void Key(UINT message, WPARAM key) {
    SendMessage(Edit(), message, key, 0);
    session_.PumpUntilIdle();
  }
  std::string LineTextOfBar() {
    char text[256] = "";
    GetWindowText(QueryBarLine(), text, sizeof text);
    return text;
  }
  std::vector<std::string> History() {
    std::vector<std::string> items;
    HWND line = QueryBarLine();
    // An error gives a negative count, the loop does not run, and the history comes back empty.
    LRESULT n = SendMessage(line, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256] = "";
      // CB_GETLBTEXT takes no buffer size, so the entries used in these tests must stay below 256
      // characters.
      SendMessage(line, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  static std::string Setting(const char* key) {
    char value[256] = "";
    // The default text tells a missing key from one that is there with an empty value.
    GetPrivateProfileString(kSection, key, "<none>", value, sizeof value, "ZADEVOZ.INI");
    return value;
  }
};

TEST_F(QueryBarTest, EnterRunsTheTypedQueryAndShowsTheFoundDocument) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  ASSERT_TRUE(CurrentDocWindow);
  ASSERT_TRUE(Edit());
  SetFocus(Edit());
  // The document has "Garten" with a capital. The lower-case query finds it because kFile switches
  // exact search off.
  Type("garten");
  Key(WM_CHAR, VK_RETURN);
  EXPECT_EQ(LineText(0), "Noch ein Garten");
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(QueryBarRun, 0);
  EXPECT_EQ(History(), std::vector<std::string>({"garten"}));
}

TEST_F(QueryBarTest, EnterOnAnEmptyLineGivesItsBoxAndRunsNothing) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  SetFocus(Edit());
  Type("");
  Key(WM_CHAR, VK_RETURN);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, kEmptyLineText);
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  // The focus must still be in the line after the box, so that the user can type the query at
  // once.
  EXPECT_EQ(GetFocus(), Edit());
  EXPECT_EQ(LineText(0), "Erstes Dokument");
  EXPECT_TRUE(History().empty());
}

TEST_F(QueryBarTest, TheHistoryIsReadFromAndWrittenToTheSettings) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  Stop();
  // The keys are written between two runs, because the program reads the list at start and writes
  // its own back when it ends.
  WritePrivateProfileString(kSection, "0", "haus", "ZADEVOZ.INI");
  WritePrivateProfileString(kSection, "1", "", "ZADEVOZ.INI");
  WritePrivateProfileString(kSection, "2", "dokument", "ZADEVOZ.INI");
  WritePrivateProfileString(kSection, "5", "alt", "ZADEVOZ.INI");
  ASSERT_EQ(Start(path), 1);
  // The empty key 1 and the missing keys 3 and 4 are passed over and do not end the reading, so
  // "alt" under key 5 is still found.
  EXPECT_EQ(History(), std::vector<std::string>({"haus", "dokument", "alt"}));

  SetFocus(Edit());
  // Equal but for case: not added again, the old entry keeps its place.
  Type("HAUS");
  Key(WM_CHAR, VK_RETURN);
  Type("garten");
  Key(WM_CHAR, VK_RETURN);
  // "HAUS" has run but left no trace in the list. Had it counted as new or moved its old entry,
  // "dokument" would not stand directly behind "haus" with "garten" in front.
  EXPECT_EQ(History(), std::vector<std::string>({"garten", "haus", "dokument", "alt"}));
  Stop();
  EXPECT_EQ(Setting("0"), "garten");
  EXPECT_EQ(Setting("1"), "haus");
  EXPECT_EQ(Setting("2"), "dokument");
  // The list is written without gaps, so "alt", read from key 5, now also stands under key 3.
  EXPECT_EQ(Setting("3"), "alt");
  // A key left from an earlier, longer list stays.
  EXPECT_EQ(Setting("5"), "alt");
}

TEST_F(QueryBarTest, TheTwentyFirstQueryDropsTheOldest) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  Stop();
  // Fills the list to its limit of 20, with "wort0" as the newest entry and "wort19" as the
  // oldest.
  for (int i = 0; i < 20; ++i) {
    std::string key = std::to_string(i), value = "wort" + std::to_string(i);
    WritePrivateProfileString(kSection, key.c_str(), value.c_str(), "ZADEVOZ.INI");
  }
  ASSERT_EQ(Start(path), 1);
  ASSERT_EQ(History().size(), 20u);
  SetFocus(Edit());
  Type("haus");
  Key(WM_CHAR, VK_RETURN);
  std::vector<std::string> history = History();
  ASSERT_EQ(history.size(), 20u);
  EXPECT_EQ(history.front(), "haus");
  // The new query takes the front place and pushes "wort19" out, which makes "wort18" the last.
  EXPECT_EQ(history.back(), "wort18");
}

TEST_F(QueryBarTest, EscInsertAndTheOverwriteMode) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  SetFocus(Edit());
  Key(WM_CHAR, VK_ESCAPE);
  EXPECT_EQ(GetFocus(), CurrentDocWindow);

  SetFocus(Edit());
  // The mode is set by hand so that the key has a known state to switch from. The cases below rely
  // on the 0 it leaves.
  InsertMode = 1;
  Key(WM_KEYDOWN, VK_INSERT);
  EXPECT_EQ(InsertMode, 0);

  struct Case {
    const char* text;
    int caret;
    char typed;
    const char* result;
  } cases[] = {
      {"abc", 1, 'X', "aXc"},  // replaces the character after the caret
      {"abc", 1, '.', "a.bc"},  // a full stop is inserted
      {"abc", 3, 'X', "abcX"},  // at the end a letter is appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::string(" ") + c.typed);
    SetWindowText(Edit(), c.text);
    // This is the 16-bit form of the message, with start and end packed into one value. Equal ends
    // place the caret without selecting anything, so a typed letter does not replace a selection.
    SendMessage(Edit(), EM_SETSEL, 0, MAKELPARAM(c.caret, c.caret));
    Key(WM_CHAR, static_cast<WPARAM>(c.typed));
    EXPECT_EQ(LineTextOfBar(), c.result);
  }

  // A second press leads back to insert mode, where the X goes between a and b and nothing is
  // lost.
  Key(WM_KEYDOWN, VK_INSERT);
  EXPECT_EQ(InsertMode, 1);
  SetWindowText(Edit(), "abc");
  SendMessage(Edit(), EM_SETSEL, 0, MAKELPARAM(1, 1));
  Key(WM_CHAR, 'X');
  EXPECT_EQ(LineTextOfBar(), "aXbc");
}

TEST_F(QueryBarTest, TheFirstClickAfterTheFocusSelectsTheWholeLine) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  SetWindowText(Edit(), "haus");
  // The focus first goes to the document, so that giving it to the field is a real change. Without
  // that, the next click might not count as the first.
  SetFocus(CurrentDocWindow);
  SetFocus(Edit());
  SendMessage(Edit(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessage(Edit(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  // The result packs the start into the low word and the end into the high word. For "haus" a full
  // selection is 0 and 4.
  DWORD sel = static_cast<DWORD>(SendMessage(Edit(), EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(sel), 0);
  EXPECT_EQ(HIWORD(sel), 4);
  SendMessage(Edit(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessage(Edit(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  sel = static_cast<DWORD>(SendMessage(Edit(), EM_GETSEL, 0, 0));
  // The second click comes without a change of focus and just places the caret, so both ends are
  // equal. Where the caret stands is left open.
  EXPECT_EQ(LOWORD(sel), HIWORD(sel));
}

TEST_F(QueryBarTest, SucheRunsTheLineAndAnEmptyLineAsksTheWordDialog) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  // A cancelled word dialog runs nothing.
  Type("");
  dialogs_.On("QUERY2").Press(IDCANCEL);
  // Command 1 is what the Suche button sends to the bar. An empty line opens the word dialog here,
  // whereas Enter on an empty line brings a box.
  SendMessage(QueryBarWindow, WM_COMMAND, 1, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(dialogs_.Last("QUERY2").result, 0) << "the word dialog opened and was cancelled";
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(LineText(0), "Erstes Dokument");

  // Its clause runs and stands in the line; the dialog starts with fuzzy
  // on while the fuzzy button is down.
  FuzzyToggle = 1;
  // The start value -1 tells a dialog that never opened from one that opened with the box
  // unchecked.
  int fuzzyAtInit = -1;
  dialogs_.On("QUERY2")
      .Read([&](const support::DialogView& view) { fuzzyAtInit = view.Control(316)->check; })
      .Check(316, BST_UNCHECKED)
      .SetText(301, "garten")
      .Press(IDOK);
  SendMessage(QueryBarWindow, WM_COMMAND, 1, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(fuzzyAtInit, 1);
  EXPECT_EQ(LineText(0), "Noch ein Garten");
  EXPECT_EQ(LineTextOfBar(), "garten");
  EXPECT_EQ(History(), std::vector<std::string>({"garten"}));

  Type("haus x");
  SendMessage(QueryBarWindow, WM_COMMAND, 1, 0);
  session_.PumpUntilIdle();
  // The second document has "haus" but not "x". Showing the fourth proves that both words are
  // required.
  EXPECT_EQ(LineText(0), "Ein Haus mit x");
  EXPECT_EQ(History(), std::vector<std::string>({"haus x", "garten"}));
  EXPECT_EQ(LineTextOfBar(), "haus x");
  EXPECT_STREQ(WordQueryClause, "haus x") << "the word dialog reopens from the typed query";
}

TEST_F(QueryBarTest, TheFuzzyButtonActsForOneSearch) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  // The file's default is read before the search, so the checks at the end compare with the value
  // the file really has.
  const BYTE fuzzyDefault = HeaderByte(header_field::kFuzzyDefault);
  FuzzyToggle = 1;
  SetFocus(Edit());
  Type("garten");
  Key(WM_CHAR, VK_RETURN);
  EXPECT_EQ(LineText(0), "Noch ein Garten");
  // After the search the toggle falls back to the file's default. The header byte must not have
  // changed, or the choice would last beyond one search.
  EXPECT_EQ(FuzzyToggle, fuzzyDefault);
  EXPECT_EQ(HeaderByte(header_field::kFuzzyDefault), fuzzyDefault);
}

TEST_F(QueryBarTest, TheToggleButtonsStandRightAndCarryTheirStates) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  RECT bar{};
  GetClientRect(QueryBarWindow, &bar);
  auto buttons = SearchButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].id, 6450);
  EXPECT_EQ(buttons[1].id, 6475);
  // The places are counted from the right edge. In a bar 640 wide the first button runs from 591
  // to 615 and the second starts at 614, so they share one column of pixels.
  EXPECT_EQ(buttons[0].rect.left, bar.right - 49);
  EXPECT_EQ(buttons[0].rect.right, bar.right - 25);
  EXPECT_EQ(buttons[1].rect.left, bar.right - 26);
  EXPECT_EQ(buttons[1].rect.top, 1);
  EXPECT_EQ(buttons[1].rect.bottom, 23);
  // The file sets case option 1: exact search is off, the button is up.
  EXPECT_FALSE(buttons[0].down);
  EXPECT_FALSE(buttons[0].disabled);

  // The pointer over a button shows its hint.
  const int exactX = buttons[0].rect.left + 10, fuzzyX = buttons[1].rect.left + 10;
  session_.MouseMove(QueryBarWindow, exactX, 10);
  session_.PumpUntilIdle();
  EXPECT_STREQ(StatusMessage, "Absolutsuche ein- / ausschalten");

  // A click on the exact button turns exact search on, and the toolbar's
  // twin goes down with it.
  session_.Click(QueryBarWindow, exactX, 10);
  session_.PumpUntilIdle();
  EXPECT_TRUE(SearchButtons()[0].down);
  // The byte works the opposite way to the button: 0 is exact search on with the button down, 1 is
  // off with the button up.
  EXPECT_EQ(HeaderByte(kCaseOptionByte), 0);
  EXPECT_EQ(ToolbarButtonState(6450), kButtonDown);
  EXPECT_EQ(RestingFace(SearchButtons()[0]), kFaceDownToggle);
  session_.Click(QueryBarWindow, exactX, 10);
  session_.PumpUntilIdle();
  EXPECT_FALSE(SearchButtons()[0].down);
  EXPECT_EQ(HeaderByte(kCaseOptionByte), 1);

  // The fuzzy button sets the one-search fuzzy flag; the toolbar's exact
  // button mirrors into the bar.
  session_.Click(QueryBarWindow, fuzzyX, 10);
  session_.PumpUntilIdle();
  EXPECT_EQ(FuzzyToggle, 1);
  EXPECT_TRUE(SearchButtons()[1].down);
  // Setting the state from outside must change the button as a click would. The button is up from
  // here on, so the click on it while disabled would show if it were taken.
  SetSearchButtonState(6475, kButtonUp);
  EXPECT_FALSE(SearchButtons()[1].down);
  SetSearchButtonState(6475, kButtonDisabled);
  EXPECT_TRUE(SearchButtons()[1].disabled);
  session_.Click(QueryBarWindow, fuzzyX, 10);
  session_.PumpUntilIdle();
  EXPECT_FALSE(SearchButtons()[1].down) << "a disabled button takes no click";
  // The button is enabled again, so that the disabled state does not reach into the rest of the
  // test.
  SetSearchButtonState(6475, kButtonEnabled);

  // A wider bar keeps the buttons at its right edge, with their states.
  SetSearchButtonState(6450, kButtonDown);
  InvalidateRect(QueryBarWindow, nullptr, TRUE);
  // The bar is painted at once, so that the picture shows the button down and not the state
  // before.
  UpdateWindow(QueryBarWindow);
  EXPECT_TRUE(support::HeadlessSession::Screenshot(QueryBarWindow, shelltest::ShotPath("querybar_exact_down.png")));
  // The two zeros are ignored because of SWP_NOMOVE. Only the width changes, by 40.
  SetWindowPos(QueryBarWindow, HWND(), 0, 0, bar.right + 40, bar.bottom, SWP_NOMOVE | SWP_NOZORDER);
  session_.PumpUntilIdle();
  // The width is read again, because the old right edge is now 40 short and the buttons would be
  // expected in the wrong place.
  GetClientRect(QueryBarWindow, &bar);
  EXPECT_EQ(SearchButtons()[0].rect.left, bar.right - 49);
  EXPECT_TRUE(SearchButtons()[0].down);
}

TEST_F(QueryBarTest, HelpModeOnEmptyBarSpaceOpensItsContext) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  // Earlier calls must not count, since the test expects exactly two records.
  platform::testing::ClearWinHelpRecords();
  std::snprintf(HelpFilePath, sizeof HelpFilePath, "%s", "NOCTIL.HLP");
  RECT bar{};
  GetClientRect(QueryBarWindow, &bar);
  HelpMode = 1;
  session_.Click(QueryBarWindow, bar.right - 51, 10);  // between the line and the buttons
  session_.PumpUntilIdle();
  // One click uses up the help mode, which is why it is switched on again before the second click.
  EXPECT_EQ(HelpMode, 0);
  HelpMode = 1;
  session_.Click(QueryBarWindow, SearchButtons()[1].rect.left + 10, 10);
  session_.PumpUntilIdle();
  EXPECT_EQ(HelpMode, 0);
  EXPECT_EQ(FuzzyToggle, 0) << "a help-mode click runs nothing";
  const auto& help = platform::testing::WinHelpRecords();
  ASSERT_EQ(help.size(), 2u);
  // Empty space on the bar has its own context, 308, while a button asks for help under its
  // command id.
  EXPECT_EQ(help[0].data, 308);
  EXPECT_EQ(help[1].data, 6475);
  // The path is a global that outlives this test, so it is emptied for the next one.
  HelpFilePath[0] = 0;
}

}  // namespace

namespace {

// A change of the system colours gives the bar a face brush of the new
// button-face colour for its line and buttons, in place of the old one.
TEST_F(QueryBarTest, AChangeOfTheSystemColoursGivesTheBarTheNewFaceBrush) {
  ASSERT_EQ(Start(MakeFile("haus.qel", kFile)), 1);
  HDC dc = GetDC(QueryBarWindow);
  // Asks the bar for its brush as the edit field would when it paints. The 16-bit message packs
  // the field's handle and the control type into one value, and the low word of the answer is the
  // brush.
  auto faceBrush = [&] {
    return HBRUSH(static_cast<WORD>(SendMessage(
        QueryBarWindow, WM_CTLCOLOR, static_cast<WPARAM>(dc.Value()),
        MAKELPARAM(Edit().Value(), CTLCOLOR_EDIT))));
  };
  const HBRUSH before = faceBrush();
  ASSERT_TRUE(before);
  const COLORREF saved = GetSysColor(COLOR_BTNFACE);
  const int index = COLOR_BTNFACE;
  const COLORREF changed = RGB(10, 120, 200);
  SetSysColors(1, &index, &changed);
  // The message is sent by hand, so the bar is certain to have heard of the new colour before it
  // is asked for its brush again.
  SendMessage(QueryBarWindow, WM_SYSCOLORCHANGE, 0, 0);
  const HBRUSH after = faceBrush();
  LOGBRUSH brush{};
  ASSERT_EQ(GetObject(after, sizeof brush, &brush), static_cast<int>(sizeof brush));
  EXPECT_EQ(brush.lbColor, changed);
  // GetObject gives 0 for a handle that no longer exists. A bar that merely made a new brush would
  // leak one at each change of colours.
  EXPECT_EQ(GetObject(before, sizeof brush, &brush), 0) << "the old brush is deleted";
  EXPECT_EQ(GetBkColor(dc), changed);
  // The system colour is put back and the bar is told again, so that neither the colour nor a
  // brush made from it reaches later tests.
  SetSysColors(1, &index, &saved);
  SendMessage(QueryBarWindow, WM_SYSCOLORCHANGE, 0, 0);
  ReleaseDC(QueryBarWindow, dc);
}

}  // namespace

// Tests of the edit control: typing over the selection with its
// notifications, the limit, WM_SETTEXT, the styles (password, upper case,
// read-only, multi-line with Enter), the line calls, deleting across line
// breaks, undo, keyboard selection and the clipboard.
#include "dialog_test_support.h"

namespace {

using namespace dlgtest;

// Each test gets its own modeless MULTI dialog: 401 is multi-line, 402 a password edit, 403 upper
// case and 404 read-only.
class EditTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    dialog_ = CreateDialog(Inst(), "MULTI", frame_, RecordingDialogProc);
    ASSERT_TRUE(dialog_);
    // Without this an IDOK or IDCANCEL command would call EndDialog in the middle of a test; now
    // it is only recorded.
    Log().endOn.clear();
    // Pumping comes before the clearing, so that notifications caused by the start-up do not count
    // in the tests.
    PumpModeless(dialog_);
    Log().notifications.clear();
  }
  HWND Edit(int id) { return GetDlgItem(dialog_, id); }
  std::string Text(int id) {
    // Holds 511 characters and the terminator; a longer text would come back cut.
    char buffer[512];
    GetDlgItemText(dialog_, id, buffer, sizeof buffer);
    return buffer;
  }
  void TypeInto(int id, const std::string& text) {
    // Typed keys go to the window with the focus, so it is set first; the pump then takes them
    // through IsDialogMessage, as in a running program.
    SetFocus(Edit(id));
    session_.Type(text);
    PumpModeless(dialog_);
  }
  std::pair<int, int> Sel(int id) {
    // The answer packs the start into the low word and the end into the high word, the end being
    // one past the last selected character.
    LRESULT sel = SendMessage(Edit(id), EM_GETSEL, 0, 0);
    return {LOWORD(static_cast<DWORD>(sel)), HIWORD(static_cast<DWORD>(sel))};
  }

  HWND dialog_;
};

TEST_F(EditTest, TypingReplacesTheSelectionAndNotifiesUpdateThenChange) {
  TypeInto(402, "abc");
  EXPECT_EQ(Text(402), "abc");
  // Both ends travel in lParam, start low and end high. 1 to 2 selects the "b" of "abc", so "X"
  // gives "aXc" with the caret at 2.
  SendMessage(Edit(402), EM_SETSEL, 0, MAKELPARAM(1, 2));
  Log().notifications.clear();
  session_.Type("X");
  PumpModeless(dialog_);
  EXPECT_EQ(Text(402), "aXc");
  EXPECT_EQ(Sel(402), std::make_pair(2, 2));
  EXPECT_EQ(NotificationsOf(402), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  Log().notifications.clear();
  // Nothing is pumped before the checks: both focus notifications have to arrive while SetFocus
  // runs.
  SetFocus(Edit(403));
  EXPECT_EQ(NotificationsOf(402), (std::vector<WORD>{EN_KILLFOCUS}));
  EXPECT_EQ(NotificationsOf(403), (std::vector<WORD>{EN_SETFOCUS}));
}

TEST_F(EditTest, LimitCutsWhatIsTypedOrReplacedAndSendsMaxText) {
  SendMessage(Edit(402), EM_LIMITTEXT, 3, 0);
  TypeInto(402, "abcd");
  EXPECT_EQ(Text(402), "abc");
  std::vector<WORD> codes = NotificationsOf(402);
  // Only the "d" meets the full edit, so there is exactly one EN_MAXTEXT.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);
  // An end of 0xFFFF means the end of the text, so "bc" is selected. With "a" kept and a limit of
  // 3, two characters fit and "wxyz" is cut to "wx".
  SendMessage(Edit(402), EM_SETSEL, 0, MAKELPARAM(1, 0xFFFF));
  SendMessage(Edit(402), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("wxyz"));
  EXPECT_EQ(Text(402), "awx");
  // The limit binds typing and replacing, not a text set by the program.
  SetWindowText(Edit(402), "longer than the limit");
  EXPECT_EQ(Text(402), "longer than the limit");
}

// Setting the text inside EN_CHANGE re-enters the edit and this function. That ends because
// setting an equal text sends nothing. Returning false lets the dialog procedure record the
// notification too.
BOOL UpperCasingReact(HWND d, UINT m, WPARAM w, LPARAM l, BOOL&) {
  if (m == WM_COMMAND && w == 401 && HIWORD(static_cast<std::uintptr_t>(l)) == EN_CHANGE) {
    char text[64];
    GetDlgItemText(d, 401, text, sizeof text);
    for (char* p = text; *p; ++p) *p = platform::user::UpperAnsiChar(*p);
    SetDlgItemText(d, 401, text);
  }
  return false;
}

TEST_F(EditTest, SetTextNotifiesOnlyWhenTheTextChanges) {
  SetWindowText(Edit(401), "");
  EXPECT_TRUE(NotificationsOf(401).empty());
  SetWindowText(Edit(401), "neu");
  EXPECT_EQ(NotificationsOf(401), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  // Setting the text from the program leaves the modify flag clear, unlike an edit by the user.
  EXPECT_FALSE(SendMessage(Edit(401), EM_GETMODIFY, 0, 0));
  // A parent that rewrites the text from EN_CHANGE ends after one round.
  Log().notifications.clear();
  Log().react = UpperCasingReact;
  SetWindowText(Edit(401), "wort");
  EXPECT_EQ(Text(401), "WORT");
  // "wort" brings EN_UPDATE and EN_CHANGE, the rewrite to "WORT" brings two more, and the second
  // rewrite changes nothing. Only the number is checked, because the outer EN_CHANGE is recorded
  // after the nested pair.
  EXPECT_EQ(NotificationsOf(401).size(), 4u);
}

TEST_F(EditTest, StylesShapeWhatIsTyped) {
  TypeInto(402, "geheim");
  EXPECT_EQ(Text(402), "geheim");
  // The password character affects the display only; the text above reads back in clear.
  EXPECT_EQ(SendMessage(Edit(402), EM_GETPASSWORDCHAR, 0, 0), '*');

  TypeInto(403, "abc");
  // In the ANSI code page 0xE4 has the capital 0xC4, while 0xDF has none and must stay as it is.
  SendMessage(Edit(403), WM_CHAR, static_cast<WPARAM>(0xE4), 0);
  SendMessage(Edit(403), WM_CHAR, static_cast<WPARAM>(0xDF), 0);
  EXPECT_EQ(Text(403), "ABC\xC4\xDF");

  TypeInto(404, "nein");
  EXPECT_EQ(Text(404), "");
  // Read-only refuses the user's keys but not a replacement by the program.
  SendMessage(Edit(404), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("vom Programm"));
  EXPECT_EQ(Text(404), "vom Programm");
  EXPECT_EQ(SendMessage(Edit(404), WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS, DLGC_WANTCHARS);
}

TEST_F(EditTest, MultiLineTakesEnterAndAnswersTheLineCalls) {
  TypeInto(401, "eins");
  session_.Key(VK_RETURN);
  session_.Type("zwei");
  session_.Key(VK_RETURN);
  session_.Key(VK_RETURN);
  session_.Type("drei");
  PumpModeless(dialog_);
  EXPECT_TRUE(Log().commands.empty());  // Enter did not press OK
  // The offsets checked below follow from this text with each break counting as two characters:
  // "eins" starts at 0, "zwei" at 6, the empty line at 12 and "drei" at 14.
  ASSERT_EQ(Text(401), "eins\r\nzwei\r\n\r\ndrei");
  HWND e = Edit(401);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  struct Case {
    WPARAM line;
    LRESULT index;
  };
  for (Case c : {Case{0, 0}, Case{1, 6}, Case{2, 12}, Case{3, 14}, Case{4, -1}})
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, c.line, 0), c.index) << c.line;
  // 0xFFFF asks for the line of the caret, which stands behind "drei" after the typing.
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 0xFFFF, 0), 14);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 7, 0), 1);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 14, 0), 3);
  // EM_LINELENGTH takes a character index, not a line number: 7 lies in "zwei", 12 on the empty
  // line.
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 7, 0), 4);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 12, 0), 0);
  char buffer[16] = {};
  // EM_GETLINE reads the buffer's size from its first word. The copied line gets no terminator
  // when it fills that size, so the strings are built with an explicit length.
  WORD size = 3;
  std::memcpy(buffer, &size, sizeof size);
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::string(buffer, 3), "zwe");
  size = sizeof buffer;
  std::memcpy(buffer, &size, sizeof size);
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_EQ(std::string(buffer, 4), "drei");
  // The last answer overwrote the size word, so it has to be written again.
  std::memcpy(buffer, &size, sizeof size);
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 9, reinterpret_cast<LPARAM>(buffer)), 0);

  // Single-line edits hold one line: the rest of a pasted text is dropped.
  SendMessage(Edit(402), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("erste\r\nzweite"));
  EXPECT_EQ(Text(402), "erste");
  EXPECT_EQ(SendMessage(Edit(402), EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, DeletingStepsOverLineBreaksWhole) {
  SetWindowText(Edit(401), "ab\r\ncd");
  SetFocus(Edit(401));
  // Position 4 is just before "c". Backspace must remove both "\r" at 2 and "\n" at 3, or half a
  // break would stay behind.
  SendMessage(Edit(401), EM_SETSEL, 0, MAKELPARAM(4, 4));
  session_.Key(VK_BACK);
  PumpModeless(dialog_);
  EXPECT_EQ(Text(401), "abcd");
  SendMessage(Edit(401), EM_SETSEL, 0, MAKELPARAM(1, 1));
  session_.Key(VK_DELETE);
  PumpModeless(dialog_);
  EXPECT_EQ(Text(401), "acd");
  // A selection that would end inside "\r\n" ends before it.
  SetWindowText(Edit(401), "x\r\ny");
  SendMessage(Edit(401), EM_SETSEL, 0, MAKELPARAM(0, 2));
  // Position 2 lies between "\r" and "\n" and moves back to 1.
  EXPECT_EQ(Sel(401), std::make_pair(0, 1));
}

TEST_F(EditTest, PostedKeysTakeBackOneTypedCharacter) {
  // The query dialogs refuse a keystroke by posting Home, Right k+1 times
  // and Backspace to the edit.
  SetWindowText(Edit(402), "abcXd");
  SetFocus(Edit(402));
  HWND e = Edit(402);
  // Here k is 3: Home goes to 0, four steps right reach 4, and Backspace removes the "X" at index
  // 3, leaving the caret there. This relies on posted keys being handled in the order they were
  // posted.
  PostMessage(e, WM_KEYDOWN, VK_HOME, 1);
  for (int i = 0; i < 4; ++i) PostMessage(e, WM_KEYDOWN, VK_RIGHT, 1);
  PostMessage(e, WM_KEYDOWN, VK_BACK, 1);
  PumpModeless(dialog_);
  EXPECT_EQ(Text(402), "abcd");
  EXPECT_EQ(Sel(402), std::make_pair(3, 3));
}

TEST_F(EditTest, UndoTakesBackTheLastEditAndUndoesItself) {
  TypeInto(402, "ab");
  EXPECT_TRUE(SendMessage(Edit(402), EM_CANUNDO, 0, 0));
  // The two typed characters go back in one step, and the second undo restores them, so a single
  // level serves as undo and redo.
  SendMessage(Edit(402), EM_UNDO, 0, 0);
  EXPECT_EQ(Text(402), "");
  SendMessage(Edit(402), EM_UNDO, 0, 0);
  EXPECT_EQ(Text(402), "ab");
  SendMessage(Edit(402), EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(Edit(402), EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, KeysMoveAndExtendTheSelection) {
  TypeInto(403, "WORT");
  session_.KeyCombo({VK_SHIFT}, VK_HOME);
  PumpModeless(dialog_);
  EXPECT_EQ(Sel(403), std::make_pair(0, 4));
  // After Shift+Home the caret is at 0, the left end. Right moves on from there to 1, and
  // Shift+Left selects back to 0. Had Right jumped to the end of the selection, the result would
  // be 3 to 4.
  session_.Key(VK_RIGHT);
  session_.KeyCombo({VK_SHIFT}, VK_LEFT);
  PumpModeless(dialog_);
  EXPECT_EQ(Sel(403), std::make_pair(0, 1));
  SendMessage(Edit(403), EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  EXPECT_EQ(Sel(403), std::make_pair(0, 4));
  // A start of 0xFFFF removes the selection. The test asks only that both ends meet, not where.
  SendMessage(Edit(403), EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));
  auto [from, to] = Sel(403);
  EXPECT_EQ(from, to);
  // Tab into an edit selects its whole text.
  SetFocus(Edit(402));
  session_.Key(VK_TAB);
  PumpModeless(dialog_);
  EXPECT_EQ(IdOf(GetFocus()), 403);
  EXPECT_EQ(Sel(403), std::make_pair(0, 4));
}

TEST_F(EditTest, CopyAndPasteGoThroughTheClipboardButNotForPasswords) {
  SetWindowText(Edit(403), "KOPIE");
  SendMessage(Edit(403), EM_SETSEL, 0, MAKELPARAM(0, 3));
  SendMessage(Edit(403), WM_COPY, 0, 0);
  SendMessage(Edit(401), WM_PASTE, 0, 0);
  EXPECT_EQ(Text(401), "KOP");
  SetWindowText(Edit(402), "geheim");
  SendMessage(Edit(402), EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(Edit(402), WM_COPY, 0, 0);
  // Selects all of 401 so that the paste replaces its text: "KOP" then shows that the clipboard
  // still holds the first copy, whereas a copied password would show up as "geheim".
  SendMessage(Edit(401), EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(Edit(401), WM_PASTE, 0, 0);
  EXPECT_EQ(Text(401), "KOP");
}

TEST_F(EditTest, MultiLineScrollsByItsScrollBar) {
  HWND e = Edit(401);
  std::string text;
  // The break goes before every line but the first, so ten lines result with no empty one at the
  // end.
  for (int i = 0; i < 10; ++i) text += (i ? "\r\nZeile " : "Zeile ") + std::to_string(i);
  SetWindowText(e, text.c_str());
  int minPos = -1, maxPos = -1;
  GetScrollRange(e, SB_VERT, &minPos, &maxPos);
  EXPECT_EQ(minPos, 0);
  // The range runs to the index of the last line, so even that line can be scrolled to the top.
  EXPECT_EQ(maxPos, 9);
  struct Case {
    WPARAM code;
    // Travels in the low word of lParam and matters only for SB_THUMBPOSITION.
    WORD thumb;
    LRESULT first;
  };
  // The cases build on each other, each starting where the last one left the view. The second
  // SB_LINEUP finds it at the top already.
  const Case cases[] = {
      {SB_LINEDOWN, 0, 1}, {SB_LINEUP, 0, 0},        {SB_LINEUP, 0, 0},
      {SB_BOTTOM, 0, 9},   {SB_THUMBPOSITION, 4, 4}, {SB_TOP, 0, 0},
  };
  for (const Case& c : cases) {
    SendMessage(e, WM_VSCROLL, c.code, MAKELPARAM(c.thumb, 0));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), c.first) << c.code;
    EXPECT_EQ(GetScrollPos(e, SB_VERT), c.first) << c.code;
  }
  std::vector<WORD> codes = NotificationsOf(401);
  // Six requests but five notifications, as the one that moved nothing sends none.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_VSCROLL), 5);
  // Moving the caret to the last line brings it into view.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(text.size()), 0xFFFF));
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditTest, AClickPutsTheCaretBetweenCharacters) {
  SetWindowText(Edit(403), "ABCDEF");
  HWND e = Edit(403);
  RECT r;
  GetClientRect(e, &r);
  // A click to the right of the text puts the caret behind the last character, at 6.
  session_.Click(e, r.right - 2, r.bottom / 2);
  PumpModeless(dialog_);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Sel(403), std::make_pair(6, 6));
  session_.Click(e, 0, r.bottom / 2);
  PumpModeless(dialog_);
  EXPECT_EQ(Sel(403), std::make_pair(0, 0));
  SetWindowText(e, "EIN WORT");
  // Lets the double-click time run out, so the earlier click is not taken as part of the double
  // click.
  session_.AdvanceTime(2000);
  session_.DoubleClick(e, 2, r.bottom / 2);
  PumpModeless(dialog_);
  // The word under the pointer is selected without the space after it: "EIN" is 0 to 3.
  EXPECT_EQ(Sel(403), std::make_pair(0, 3));
}

}  // namespace

// Tests of the dialog manager: templates by name, the EndDialog value and
// -1 for a missing template, owner disabling, exceptions out of dialogs,
// the focus rules of WM_INITDIALOG, the keyboard interface (tab order,
// groups, Enter, Esc, mnemonics), WM_CLOSE, modeless dialogs through
// IsDialogMessage, dialog classes of the program, dialog units, the
// helper calls and the headless idle rule.
#include <stdexcept>

#include "dialog_test_support.h"

namespace {

using namespace dlgtest;
using platform::testing::DialogEnding;

// A type of its own, so that EXPECT_THROW isn't met by some other exception.
struct Thrown {
  int value;
};

class DialogTest : public DialogFixture {};

TEST_F(DialogTest, MissingTemplateGivesMinusOneAndNoModelessDialog) {
  // No script is given; the object is here for its record of each attempt to open a dialog.
  support::ScriptedDialogs dialogs;
  EXPECT_EQ(DialogBox(Inst(), "NETACCESS", frame_, RecordingDialogProc), -1);
  EXPECT_FALSE(CreateDialog(Inst(), "CSEL", frame_, RecordingDialogProc));
  ASSERT_EQ(dialogs.Records().size(), 2u);
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::MissingTemplate);
  EXPECT_EQ(dialogs.Records()[1].ending, DialogEnding::MissingTemplate);
  // The dialog procedure must not have been called, and the owner must not be left disabled, when
  // no dialog came into being.
  EXPECT_TRUE(Log().messages.empty());
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogTest, ReturnsTheEndDialogValueAndHandsOnTheParam) {
  support::ScriptedDialogs dialogs;
  // The name is written in three ways in this test, because template names are matched without
  // regard to case.
  dialogs.On("form").SetText(101, "Meier").Press(IDOK);
  Log().react = [](HWND d, UINT m, WPARAM w, LPARAM, BOOL& r) {
    if (m == WM_COMMAND && w == IDOK) {
      // 42 differs from IDOK, so the result can only be the value given to EndDialog and not the
      // command id.
      EndDialog(d, 42);
      r = TRUE;
      return true;
    }
    return false;
  };
  EXPECT_EQ(DialogBoxParam(Inst(), "Form", frame_, RecordingDialogProc, 3300), 42);
  EXPECT_EQ(Log().initParam, 3300);
  const support::OpenedDialog& opened = dialogs.Last("FORM");
  EXPECT_TRUE(opened.scripted);
  EXPECT_EQ(opened.result, 42);
  EXPECT_EQ(opened.atInit.caption, "Formular");
  // The first view is taken before the script types into the field and the second when the dialog
  // ends, so the same control reads empty and then "Meier".
  EXPECT_EQ(opened.atInit.Text(101), "");
  EXPECT_EQ(opened.atEnd.Text(101), "Meier");
  ASSERT_EQ(dialogs.Records().size(), 1u);
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::EndDialog);
  // The window is gone by now; the views are copies made while it lived.
  EXPECT_FALSE(IsWindow(opened.hwnd));
}

TEST_F(DialogTest, OwnerTopLevelIsDisabledWhileTheDialogRunsEvenForAChildOwner) {
  HWND child = CreateWindow("DlgTestFrame", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, frame_,
                            HMENU(5), HINSTANCE(), nullptr);
  support::ScriptedDialogs dialogs;
  dialogs.On("FORM").Press(IDOK);
  BOOL enabledInside = TRUE;
  HWND dialogOwner;
  Log().react = [&](HWND d, UINT m, WPARAM w, LPARAM, BOOL&) {
    if (m == WM_COMMAND && w == IDOK) {
      // The state must be read from inside the dialog procedure, since the owner is enabled again
      // by the time DialogBox returns.
      enabledInside = IsWindowEnabled(frame_);
      dialogOwner = GetWindow(d, GW_OWNER);
    }
    // Returning false leaves the message to the recording procedure, which then ends the dialog
    // with IDOK.
    return false;
  };
  EXPECT_EQ(DialogBox(Inst(), "FORM", child, RecordingDialogProc), IDOK);
  EXPECT_FALSE(enabledInside);
  // The child was passed as owner, but the dialog must belong to the child's top-level window, the
  // one that gets disabled.
  EXPECT_EQ(dialogOwner, frame_);
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogTest, ThrowThroughNestedDialogsDestroysThemAndEnablesTheOwner) {
  support::ScriptedDialogs dialogs;
  dialogs.On("FORM").Press(106);
  dialogs.On("PLAIN").Press(202);
  Log().react = [](HWND d, UINT m, WPARAM w, LPARAM, BOOL&) -> bool {
    // PLAIN runs its modal loop inside FORM's command handler, so the exception thrown for 202 has
    // to unwind through both loops.
    if (m == WM_COMMAND && w == 106) DialogBox(Inst(), "PLAIN", d, RecordingDialogProc);
    if (m == WM_COMMAND && w == 202) throw Thrown{-1};
    return false;
  };
  EXPECT_THROW(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), Thrown);
  EXPECT_TRUE(IsWindowEnabled(frame_));
  // No window of the dialog class may be left over from either level.
  EXPECT_FALSE(FindWindow(WC_DIALOG, nullptr));
  ASSERT_EQ(dialogs.Records().size(), 2u);
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::Exception);
  EXPECT_EQ(dialogs.Records()[1].ending, DialogEnding::Exception);
  // The session goes on: the next dialog runs normally.
  dialogs.On("FORM").Press(IDCANCEL);
  Log().react = nullptr;
  EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDCANCEL);
}

TEST_F(DialogTest, ThrowOutOfAModelessDialogDestroysItAndEnablesTheOwner) {
  HWND dialog = CreateDialog(Inst(), "MODELESS", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  // A modeless dialog leaves its owner enabled. It is disabled by hand here so the test can see
  // the cleanup enable it.
  EnableWindow(frame_, FALSE);
  Log().react = [](HWND, UINT m, WPARAM w, LPARAM, BOOL&) -> bool {
    if (m == WM_COMMAND && w == 302) throw Thrown{-2};
    return false;
  };
  SetFocus(GetDlgItem(dialog, 301));
  // Enter in the edit presses the default button 302, whose command throws.
  session_.Key(VK_RETURN);
  // The exception comes out of the pump, because that is where the key is handled.
  EXPECT_THROW(PumpModeless(dialog), Thrown);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogTest, InitDialogFocusRules) {
  struct Case {
    const char* name;
    // The value WM_INITDIALOG returns: TRUE lets the dialog manager set the focus, FALSE leaves it
    // as it is.
    BOOL result;
    int procFocus;  // the control the procedure focuses itself, or 0
    int expected;   // the focused control afterwards, 0: none of the dialog's
  };
  const Case cases[] = {
      {"TRUE focuses the first tab stop", TRUE, 0, 101},
      {"TRUE keeps the procedure's own choice", TRUE, 104, 104},
      {"FALSE leaves the focus alone", FALSE, 0, 0},
      {"FALSE with the procedure's choice", FALSE, 106, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScriptedDialogs dialogs;
    // No case expects -1, so this value would show that the script step never ran.
    int focused = -1;
    dialogs.On("FORM")
        .Do([&](HWND d) {
          HWND f = GetFocus();
          // A focus outside the dialog counts as 0, the same as no focus at all.
          focused = f && IsChild(d, f) ? GetDlgCtrlID(f) : 0;
        })
        .Press(IDCANCEL);
    // The log is replaced for each case and has to be fresh before react is set, as react is part
    // of it.
    Log() = DialogLog{};
    Log().react = [&](HWND d, UINT m, WPARAM w, LPARAM, BOOL& r) {
      if (m != WM_INITDIALOG) return false;
      // wParam names the control that would get the focus by default. It is 101 in every case,
      // whatever the procedure then chooses.
      EXPECT_EQ(IdOf(HWND(w)), 101);
      // With TRUE and 104 the manager must notice that the focus has already moved into the dialog
      // and leave it there.
      if (c.procFocus) SetFocus(GetDlgItem(d, c.procFocus));
      r = c.result;
      return true;
    };
    EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDCANCEL);
    EXPECT_EQ(focused, c.expected);
  }
}

TEST_F(DialogTest, CommandsPostedFromInitDialogRunInsideTheLoop) {
  support::ScriptedDialogs dialogs;
  Log().react = [](HWND d, UINT m, WPARAM w, LPARAM, BOOL& r) {
    if (m == WM_INITDIALOG) {
      // The command is posted before the loop runs. It has to wait in the queue and not be lost or
      // handled during creation.
      PostMessage(d, WM_COMMAND, IDOK, 0);
      r = TRUE;
      return true;
    }
    if (m == WM_COMMAND && w == IDOK) {
      EndDialog(d, 7);
      r = TRUE;
      return true;
    }
    return false;
  };
  EXPECT_EQ(DialogBox(Inst(), "PLAIN", frame_, RecordingDialogProc), 7);
  // There is no script, so a loop that took the dialog for idle before reading the queue would
  // have cancelled it instead.
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::EndDialog);
}

TEST_F(DialogTest, EndDialogInsideInitDialogEndsItUnshown) {
  support::ScriptedDialogs dialogs;
  Log().react = [](HWND d, UINT m, WPARAM, LPARAM, BOOL& r) {
    if (m != WM_INITDIALOG) return false;
    // The dialog is finished before its loop starts; it must neither appear nor wait for input,
    // yet still return 9.
    EndDialog(d, 9);
    r = TRUE;
    return true;
  };
  EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), 9);
  // Not even a brief show is allowed, hence no WM_SHOWWINDOW in the log.
  EXPECT_EQ(std::count(Log().messages.begin(), Log().messages.end(), WM_SHOWWINDOW), 0);
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::EndDialog);
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogTest, QuitOrDestroyWithoutEndDialogEndTheLoopWithCancel) {
  // Both ways out return IDCANCEL, so the recorded ending is what tells them apart.
  struct Case {
    const char* name;
    bool quit;
    DialogEnding ending;
  };
  for (Case c : {Case{"WM_QUIT", true, DialogEnding::Quit},
                 Case{"DestroyWindow", false, DialogEnding::Destroyed}}) {
    SCOPED_TRACE(c.name);
    support::ScriptedDialogs dialogs;
    dialogs.On("FORM").Press(106);
    Log() = DialogLog{};
    Log().react = [&](HWND d, UINT m, WPARAM w, LPARAM, BOOL&) {
      if (m == WM_COMMAND && w == 106) {
        if (c.quit)
          PostQuitMessage(3);
        else
          DestroyWindow(d);
      }
      return false;
    };
    EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDCANCEL);
    EXPECT_EQ(dialogs.Records()[0].ending, c.ending);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    MSG msg;
    // The dialog loop must put WM_QUIT back for the program's main loop to see. Removing it here
    // also keeps it out of the next case.
    bool quitWaiting = PeekMessage(&msg, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    EXPECT_EQ(quitWaiting, c.quit);
    if (quitWaiting) {
      // The exit code given to PostQuitMessage has to survive being passed on.
      EXPECT_EQ(msg.wParam, 3);
    }
  }
}

TEST_F(DialogTest, ScriptClicksAndKeysReachTheRunningDialog) {
  support::ScriptedDialogs dialogs;
  // Escape as the last step ends the dialog with IDCANCEL, so no button has to be pressed.
  dialogs.On("FORM").Click(102).Click(105).Key(VK_ESCAPE);
  EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDCANCEL);
  const support::OpenedDialog& opened = dialogs.Last("FORM");
  EXPECT_EQ(opened.atInit.Control(102)->check, 0);
  EXPECT_EQ(opened.atEnd.Control(102)->check, 1);
  EXPECT_EQ(opened.atEnd.Control(105)->check, 1);
  // A check of -1 marks a control that has no check state, here the edit.
  EXPECT_EQ(opened.atEnd.Control(101)->check, -1);
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::EndDialog);
}

TEST_F(DialogTest, AnUnansweredDialogIsCancelledWhenIdleAndForcedWhenItIgnoresThat) {
  {
    support::ScriptedDialogs dialogs;
    // Without a script the loop soon has nothing to do. It sends a cancel, and the recording
    // procedure accepts it.
    EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDCANCEL);
    EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::CancelledIdle);
  }
  {
    support::ScriptedDialogs dialogs;
    // Now the procedure ignores the cancel, so the loop has to end the dialog by force and not
    // hang the test.
    Log().endOn.clear();
    EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDCANCEL);
    EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::ForcedIdle);
    ASSERT_FALSE(Log().commands.empty());
    // The polite cancel still came first, looking like a click on the Cancel button.
    EXPECT_EQ(Log().commands[0].id, IDCANCEL);
    EXPECT_EQ(Log().commands[0].code, BN_CLICKED);
  }
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogTest, TabAndShiftTabFollowTheTabStopsAndWrap) {
  HWND dialog = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  ShowWindow(dialog, SW_SHOW);
  EXPECT_EQ(IdOf(GetFocus()), 101);
  std::vector<int> seen;
  // Six presses visit six stops, so the last one must wrap to 101.
  for (int i = 0; i < 6; ++i) {
    session_.Key(VK_TAB);
    PumpModeless(dialog);
    seen.push_back(IdOf(GetFocus()));
  }
  // 104 and 105 are missing because Tab passes over them; the arrow keys reach them from 103.
  EXPECT_EQ(seen, (std::vector<int>{102, 103, IDOK, IDCANCEL, 106, 101}));
  session_.KeyCombo({VK_SHIFT}, VK_TAB);
  PumpModeless(dialog);
  EXPECT_EQ(IdOf(GetFocus()), 106);
  // Without a starting control the backward search gives the last tab stop.
  EXPECT_EQ(IdOf(GetNextDlgTabItem(dialog, HWND(), TRUE)), 106);
  EXPECT_EQ(IdOf(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 101), FALSE)), 102);
}

TEST_F(DialogTest, ArrowsMoveInsideTheGroupAndCheckAutomaticRadioButtons) {
  HWND dialog = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  // lParam TRUE says that wParam is a window handle and not a direction.
  SendMessage(dialog, WM_NEXTDLGCTL, GetDlgItem(dialog, 103).Value(), TRUE);
  EXPECT_EQ(IdOf(GetFocus()), 103);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    session_.Key(VK_DOWN);
    PumpModeless(dialog);
    seen.push_back(IdOf(GetFocus()));
  }
  // Down from 105 goes back to 103 and doesn't leave the group for the OK button.
  EXPECT_EQ(seen, (std::vector<int>{104, 105, 103}));
  // Moving the focus also moves the check mark, so after the round trip 103 alone is checked.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 103), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 104), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 105), BST_UNCHECKED);
  session_.Key(VK_UP);
  PumpModeless(dialog);
  EXPECT_EQ(IdOf(GetFocus()), 105);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 105), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 103), BST_UNCHECKED);
  // The push buttons form a group of their own; the search works from the control given and
  // ignores the focus.
  EXPECT_EQ(IdOf(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDOK), FALSE)), IDCANCEL);
}

TEST_F(DialogTest, EnterPressesTheFocusedPushButtonElseTheDefaultButton) {
  HWND dialog = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  // The dialog must survive every Enter below, also those that give IDOK or IDCANCEL.
  Log().endOn.clear();
  // Puts the focus on a control, presses Enter and returns the id of the last command, or 0 if
  // none came. The focus stays there, and the style checks between the calls rely on that.
  auto enterFrom = [&](int id) {
    SendMessage(dialog, WM_NEXTDLGCTL, GetDlgItem(dialog, id).Value(), TRUE);
    Log().commands.clear();
    session_.Key(VK_RETURN);
    PumpModeless(dialog);
    return Log().commands.empty() ? 0 : Log().commands.back().id;
  };
  EXPECT_EQ(LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)), IDOK);
  EXPECT_EQ(enterFrom(101), IDOK);
  EXPECT_EQ(Log().commands.back().code, BN_CLICKED);
  EXPECT_EQ(Log().commands.back().control, GetDlgItem(dialog, IDOK));
  EXPECT_EQ(enterFrom(IDCANCEL), IDCANCEL);
  // The focused push button shows as the default while it has the focus.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  // There is one visible default at a time, so OK gives up the look while Cancel has it.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(enterFrom(102), IDOK);
  // 102 is a check box and can't be a default itself, so the look returns to OK.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  SendMessage(dialog, DM_SETDEFID, 106, 0);
  // The high word says that a default exists; the low word is its id.
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(106, DC_HASDEFID));
  EXPECT_EQ(enterFrom(101), 106);
  EnableWindow(GetDlgItem(dialog, 106), FALSE);
  // A disabled default button swallows Enter: no command is sent, and there is no falling back to
  // IDOK.
  EXPECT_EQ(enterFrom(101), 0);
  DestroyWindow(dialog);

  // Without a default button Enter gives IDOK, even with no OK button.
  HWND plain = CreateDialog(Inst(), "PLAIN", frame_, RecordingDialogProc);
  ASSERT_TRUE(plain);
  SetFocus(GetDlgItem(plain, 201));
  Log().commands.clear();
  session_.Key(VK_RETURN);
  PumpModeless(plain);
  ASSERT_EQ(Log().commands.size(), 1u);
  EXPECT_EQ(Log().commands[0].id, IDOK);
  // PLAIN has no control with this id, so the command carries a null handle.
  EXPECT_FALSE(Log().commands[0].control);
}

TEST_F(DialogTest, EscapeGivesIdCancelUnlessCancelIsDisabled) {
  HWND dialog = CreateDialog(Inst(), "MODELESS", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  Log().endOn.clear();
  SetFocus(GetDlgItem(dialog, 301));
  session_.Key(VK_ESCAPE);
  PumpModeless(dialog);
  ASSERT_EQ(Log().commands.size(), 1u);
  EXPECT_EQ(Log().commands[0].id, IDCANCEL);
  EXPECT_EQ(Log().commands[0].code, BN_CLICKED);
  // The Cancel button is the dialog's consent to Escape: once it is disabled, the key must do
  // nothing.
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  session_.Key(VK_ESCAPE);
  PumpModeless(dialog);
  // The count from the first Escape hasn't grown.
  EXPECT_EQ(Log().commands.size(), 1u);
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(DialogTest, MnemonicsMoveTheFocusAndClickButtons) {
  HWND dialog = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  // Alt+letter and typed letters are sent below, and the same dialog has to stay open through all
  // of them.
  Log().endOn.clear();
  // Alt+letter works from inside an edit.
  SetFocus(GetDlgItem(dialog, 101));
  session_.KeyCombo({VK_MENU}, 'K');
  PumpModeless(dialog);
  // The focus moves to the check box and its state changes too, as with a mouse click.
  EXPECT_EQ(IdOf(GetFocus()), 102);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 102), BST_CHECKED);
  // A plain letter works where the focused control takes no characters.
  session_.Type("z");
  PumpModeless(dialog);
  EXPECT_EQ(IdOf(GetFocus()), 104);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 104), BST_CHECKED);
  // A label hands the focus to the control after it.
  session_.Type("n");
  PumpModeless(dialog);
  EXPECT_EQ(IdOf(GetFocus()), 101);
  // In the edit the letters are text.
  session_.Type("he");
  PumpModeless(dialog);
  EXPECT_EQ(IdOf(GetFocus()), 101);
  char text[16];
  GetDlgItemText(dialog, 101, text, sizeof text);
  // Exactly "he": the earlier Alt+K and n were taken as mnemonics and left no character in the
  // edit, while h, which is also the mnemonic of 106, was plain text here.
  EXPECT_STREQ(text, "he");
  // A push button's mnemonic presses it.
  Log().commands.clear();
  session_.KeyCombo({VK_MENU}, 'H');
  PumpModeless(dialog);
  ASSERT_EQ(Log().commands.size(), 1u);
  EXPECT_EQ(Log().commands[0].id, 106);
}

TEST_F(DialogTest, CloseBecomesAPostedCancelThatIsHarmlessAfterTheDialogIsGone) {
  HWND dialog = CreateDialog(Inst(), "MODELESS", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  Log().endOn.clear();
  SendMessage(dialog, WM_CLOSE, 0, 0);
  // SendMessage has returned and still no command is logged, so the cancel was posted and not
  // sent.
  EXPECT_TRUE(Log().commands.empty());
  EXPECT_TRUE(IsWindow(dialog));
  PumpModeless(dialog);
  ASSERT_EQ(Log().commands.size(), 1u);
  EXPECT_EQ(Log().commands[0].id, IDCANCEL);
  EXPECT_EQ(Log().commands[0].control, GetDlgItem(dialog, IDCANCEL));

  // The cancel is in the queue when its dialog is destroyed. Pumping afterwards must drop it, so
  // the count stays at 1.
  SendMessage(dialog, WM_CLOSE, 0, 0);
  DestroyWindow(dialog);
  PumpModeless(dialog);
  EXPECT_EQ(Log().commands.size(), 1u);
}

TEST_F(DialogTest, ModelessDialogOnlyTakesItsOwnMessages) {
  support::ScriptedDialogs dialogs;
  HWND dialog = CreateDialog(Inst(), "MODELESS", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowEnabled(frame_));
  // A key for the frame. FALSE tells the program's loop to translate and dispatch the message
  // itself.
  MSG foreign{frame_, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessage(dialog, &foreign));
  // The message is addressed to a control; the dialog must recognise its children's messages as
  // its own.
  MSG own{GetDlgItem(dialog, 301), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  Log().endOn.clear();
  EXPECT_TRUE(IsDialogMessage(dialog, &own));
  ASSERT_EQ(Log().commands.size(), 1u);
  EXPECT_EQ(Log().commands[0].id, 302);
  // On a modeless dialog EndDialog hides the window and stores the result. Destroying it stays the
  // caller's job.
  EndDialog(dialog, 5);
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
  ASSERT_EQ(dialogs.Records().size(), 1u);
  EXPECT_FALSE(dialogs.Records()[0].modal);
  // The later DestroyWindow doesn't overwrite the ending, and the 5 given to EndDialog is kept.
  EXPECT_EQ(dialogs.Records()[0].ending, DialogEnding::EndDialog);
  EXPECT_EQ(dialogs.Records()[0].result, 5);
}

// Hands everything to DefDlgProc, which supplies the dialog behaviour to a class the program
// registers itself.
LRESULT CALLBACK NavigatorClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, message, wParam, lParam);
}

TEST_F(DialogTest, ProgramClassWithDialogExtraBytesGetsDialogBehaviour) {
  WNDCLASS wc{};
  wc.lpfnWndProc = NavigatorClassProc;
  // The dialog manager keeps its data in these extra bytes, and DWL_USER, used below, lies among
  // them.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  // A system colour stands in for a brush as its index plus one, so that index 0 isn't taken for
  // no brush.
  wc.hbrBackground = HBRUSH(WORD(COLOR_WINDOW + 1));
  wc.lpszClassName = "NX_Ret";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND dialog = CreateDialog(Inst(), "RETNAV", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  char cls[16];
  GetClassName(dialog, cls, sizeof cls);
  EXPECT_STREQ(cls, "NX_Ret");
  SetWindowLong(dialog, DWL_USER, 1234);
  EXPECT_EQ(GetWindowLong(dialog, DWL_USER), 1234);
  Log().endOn.clear();
  SetFocus(GetDlgItem(dialog, IDCANCEL));
  // With both parameters 0 the focus moves to the next tab stop, from IDCANCEL to 200.
  SendMessage(dialog, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(IdOf(GetFocus()), 200);
  session_.Key(VK_RETURN);
  PumpModeless(dialog);
  SendMessage(dialog, WM_CLOSE, 0, 0);
  PumpModeless(dialog);
  // Enter pressed 200 and WM_CLOSE became IDCANCEL, so the program's own class gets both the
  // keyboard interface and the close rule.
  ASSERT_EQ(Log().commands.size(), 2u);
  EXPECT_EQ(Log().commands[0].id, 200);
  EXPECT_EQ(Log().commands[1].id, IDCANCEL);
  // The window goes first, since a class can't be unregistered while one of its windows exists.
  DestroyWindow(dialog);
  UnregisterClass("NX_Ret", HINSTANCE());
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
  HWND dialog = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  // The edit's edges in dialog units. MapDialogRect scales x by a quarter of the base width and y
  // by an eighth of the base height: with a base of 8 by 16, left 50 becomes 100 and top 5 becomes
  // 10.
  RECT expected{50, 5, 150, 17};
  MapDialogRect(dialog, &expected);
  RECT actual;
  HWND edit = GetDlgItem(dialog, 101);
  GetWindowRect(edit, &actual);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  // GetWindowRect gives screen coordinates; taking off the client origin makes them comparable
  // with the mapped ones.
  OffsetRect(&actual, -origin.x, -origin.y);
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.right, expected.right);
  EXPECT_EQ(actual.bottom, expected.bottom);
  RECT client;
  GetClientRect(dialog, &client);
  RECT size{0, 0, 200, 100};
  MapDialogRect(dialog, &size);
  // The template size describes the client area, so caption and border come on top of it.
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  LONG base = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(static_cast<DWORD>(base)), 0);
  // The low word is the average character width and the high word the height, and characters are
  // taller than wide.
  EXPECT_GT(HIWORD(static_cast<DWORD>(base)), LOWORD(static_cast<DWORD>(base)));
}

TEST_F(DialogTest, TheTemplateFontSetsTheUnitsAndReachesTheControls) {
  HWND form = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  HWND plain = CreateDialog(Inst(), "PLAIN", frame_, RecordingDialogProc);
  ASSERT_TRUE(form);
  ASSERT_TRUE(plain);
  HFONT font(static_cast<WORD>(SendMessage(form, WM_GETFONT, 0, 0)));
  ASSERT_TRUE(font);
  // The control returns the very handle of the dialog's font, not an equal font of its own.
  EXPECT_EQ(SendDlgItemMessage(form, 101, WM_GETFONT, 0, 0), font.Value());
  EXPECT_EQ(SendDlgItemMessage(form, IDOK, WM_GETFONT, 0, 0), font.Value());
  // A template without a font leaves the dialog on the system font, reported as 0.
  EXPECT_EQ(SendMessage(plain, WM_GETFONT, 0, 0), 0);
  LOGFONT lf{};
  ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "Helv");
  // 8 * 96 / 72 is 10.67, rounded to 11; the minus sign asks for character height without the
  // internal leading.
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dots per inch

  HDC dc = GetDC(HWND());
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  SelectObject(dc, old);
  ReleaseDC(HWND(), dc);
  // Four by eight dialog units make exactly one base unit, so the mapped height is the font's own
  // height.
  RECT unit{0, 0, 4, 8};
  MapDialogRect(form, &unit);
  EXPECT_EQ(unit.bottom, tm.tmHeight);
  RECT systemUnit{0, 0, 4, 8};
  MapDialogRect(plain, &systemUnit);
  // Without a template font the units are those of the system, packed with the width low and the
  // height high.
  EXPECT_EQ(MAKELONG(static_cast<WORD>(systemUnit.right), static_cast<WORD>(systemUnit.bottom)),
            static_cast<DWORD>(GetDialogBaseUnits()));
  DestroyWindow(form);
  DestroyWindow(plain);
}

TEST_F(DialogTest, DialogItemIntegersAcceptOnlyDigitsInTheSixteenBitRange) {
  HWND dialog = CreateDialog(Inst(), "PLAIN", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  struct Case {
    // Each row is the text put in the edit, how it is to be read, whether that must succeed and
    // the number that results, which is 0 on failure.
    const char* text;
    BOOL isSigned;
    BOOL ok;
    int value;
  };
  // The pairs 65535 and 65536, and 32767 and 32768, sit on either side of the limits. "-5" is
  // refused when read unsigned, and leading blanks are skipped while a blank between digits is an
  // error.
  const Case cases[] = {
      {"", FALSE, FALSE, 0},      {"12", FALSE, TRUE, 12},
      {"  7", FALSE, TRUE, 7},    {"12a", FALSE, FALSE, 0},
      {"1 2", FALSE, FALSE, 0},   {"65535", FALSE, TRUE, 65535},
      {"65536", FALSE, FALSE, 0}, {"-5", FALSE, FALSE, 0},
      {"-5", TRUE, TRUE, -5},     {"32767", TRUE, TRUE, 32767},
      {"32768", TRUE, FALSE, 0},  {"-32768", TRUE, TRUE, -32768},
      {"-", TRUE, FALSE, 0},      {"99999999999", FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetDlgItemText(dialog, 201, c.text);
    // 2 is neither TRUE nor FALSE, so the comparison fails if the call leaves the flag unwritten.
    BOOL ok = 2;
    UINT value = GetDlgItemInt(dialog, 201, &ok, c.isSigned);
    EXPECT_EQ(ok, c.ok);
    // A negative number comes back in an unsigned type; the cast turns it into -5 again.
    EXPECT_EQ(static_cast<int>(value), c.value);
  }
  SetDlgItemInt(dialog, 201, static_cast<UINT>(-12), TRUE);
  char text[16];
  EXPECT_EQ(GetDlgItemText(dialog, 201, text, sizeof text), 3);
  EXPECT_STREQ(text, "-12");
  SetDlgItemInt(dialog, 201, 40000, FALSE);
  // Room for 4 leaves 3 characters and the terminator, so "40000" is cut to "400" and 3 is
  // returned.
  EXPECT_EQ(GetDlgItemText(dialog, 201, text, 4), 3);
  EXPECT_STREQ(text, "400");
  // For a control that doesn't exist the buffer is still written, so the caller finds an empty
  // text and not the old "400".
  EXPECT_EQ(GetDlgItemText(dialog, 999, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(DialogTest, CheckRadioButtonChecksOneOfTheRange) {
  HWND dialog = CreateDialog(Inst(), "FORM", frame_, RecordingDialogProc);
  ASSERT_TRUE(dialog);
  CheckRadioButton(dialog, 103, 105, 104);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 103), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 104), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 105), 0u);
  // Choosing again within the range has to clear 104, which the first call checked.
  CheckRadioButton(dialog, 103, 105, 103);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 103), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 104), 0u);
  CheckDlgButton(dialog, 102, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A message to a control that doesn't exist gives 0, which here looks the same as unchecked.
  EXPECT_EQ(SendDlgItemMessage(dialog, 999, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(GetDlgItem(dialog, 999));
}

TEST_F(DialogTest, ModalLoopTranslatesPostedKeysForTheEdit) {
  support::ScriptedDialogs dialogs;
  dialogs.On("PLAIN")
      .SetText(201, "abc")
      .Do([](HWND d) {
        HWND edit = GetDlgItem(d, 201);
        SetFocus(edit);
        // Puts the caret behind the c, so that Backspace removes it.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(3, 3));
        // Just the key-down is posted. The edit deletes on the character, so "ab" comes out only
        // if the dialog's loop translates the key.
        PostMessage(edit, WM_KEYDOWN, VK_BACK, 1);
      })
      .Press(IDCANCEL);
  EXPECT_EQ(DialogBox(Inst(), "PLAIN", frame_, RecordingDialogProc), IDCANCEL);
  EXPECT_EQ(dialogs.Last("PLAIN").atEnd.Text(201), "ab");
}

TEST_F(DialogTest, ScriptChoosesListEntriesAndReadsThemBack) {
  support::ScriptedDialogs dialogs;
  Log().react = [](HWND d, UINT m, WPARAM, LPARAM, BOOL&) {
    if (m == WM_INITDIALOG) {
      // The lists are filled during WM_INITDIALOG, before the script's first step looks for its
      // entries.
      for (const char* s : {"eins", "zwei", "drei"}) {
        SendDlgItemMessage(d, 701, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessage(d, 702, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      }
    }
    return false;
  };
  // "ZW" finds "zwei" by its beginning without regard to case, which is index 1; the combo is set
  // by position, and 2 is "drei".
  dialogs.On("LISTS").Choose(701, "ZW").ChooseIndex(702, 2).Press(IDOK);
  EXPECT_EQ(DialogBox(Inst(), "LISTS", frame_, RecordingDialogProc), IDOK);
  const support::DialogView& end = dialogs.Last("LISTS").atEnd;
  ASSERT_TRUE(end.Control(701));
  EXPECT_EQ(end.Control(701)->items, (std::vector<std::string>{"eins", "zwei", "drei"}));
  EXPECT_EQ(end.Control(701)->selection, 1);
  EXPECT_EQ(end.Control(702)->selection, 2);
  // The entries are there at this point, but nothing has been selected yet.
  EXPECT_EQ(dialogs.Last("LISTS").atInit.Control(701)->selection, -1);
  // Setting a selection by message doesn't notify the parent by itself. The script has to do so,
  // because programs react to the notification as they would to a user's choice.
  auto changed = [](int id, WORD code) {
    for (const Command& c : Log().notifications)
      if (c.id == id && c.code == code) return true;
    return false;
  };
  EXPECT_TRUE(changed(701, LBN_SELCHANGE));
  EXPECT_TRUE(changed(702, CBN_SELCHANGE));
}

TEST_F(DialogTest, IndirectTemplatesRunAndDamagedOnesFail) {
  // The raw bytes of a good template, used below first whole and then cut short.
  auto bytes = platform::FindResourceData(Inst(), RT_DIALOG, "PLAIN");
  ASSERT_TRUE(bytes);
  support::ScriptedDialogs dialogs;
  dialogs.OnEvery("").Press(202);
  // 202 isn't an id the procedure ends on by default, so it is named here.
  Log().endOn = {202};
  EXPECT_EQ(
      DialogBoxIndirectParam(Inst(), bytes->data(), bytes->size(), frame_, RecordingDialogProc, 0),
      202);
  // Half the length cuts the template off in the middle. Reading must stop at the given size and
  // report -1, as for a missing template.
  EXPECT_EQ(DialogBoxIndirectParam(Inst(), bytes->data(), bytes->size() / 2, frame_,
                                   RecordingDialogProc, 0),
            -1);
  EXPECT_EQ(DialogBoxIndirectParam(Inst(), nullptr, 0, frame_, RecordingDialogProc, 0), -1);
}

// Global because a hook procedure is a plain function and can't carry a test's local data.
std::vector<std::pair<int, UINT>> gFiltered;

LRESULT CALLBACK RecordFilter(int code, WPARAM, LPARAM lParam) {
  if (const auto* msg = reinterpret_cast<const MSG*>(lParam))
    gFiltered.emplace_back(code, msg->message);
  // 0 lets the message go on to the dialog; any other value would swallow it and the dialog would
  // never end.
  return 0;
}

TEST_F(DialogTest, EveryMessageOfTheDialogLoopPassesTheMessageFilter) {
  support::ScriptedDialogs dialogs;
  dialogs.On("FORM").Press(IDOK);
  // The list outlives a test, so old entries go first.
  gFiltered.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, RecordFilter, HINSTANCE(), HTASK());
  EXPECT_EQ(DialogBox(Inst(), "FORM", frame_, RecordingDialogProc), IDOK);
  // The hook is removed before the checks, so that it doesn't stay installed for later tests.
  UnhookWindowsHookEx(hook);
  EXPECT_NE(
      std::find(gFiltered.begin(), gFiltered.end(), std::make_pair(MSGF_DIALOGBOX, WM_COMMAND)),
      gFiltered.end());
  // A message passing the filter under another code would mean that it came from some other modal
  // loop.
  for (const auto& [code, message] : gFiltered) EXPECT_EQ(code, MSGF_DIALOGBOX) << message;
}

TEST_F(DialogTest, OwnerHearsEnterIdleFromTheDialogLoop) {
  int idle = 0;
  // A start value that differs from MSGF_DIALOGBOX, so the last check can't pass without the
  // message.
  WPARAM code = 0xFFFF;
  WNDCLASS wc{};
  // A lambda used as a window procedure can't capture, so it reaches the test's locals through
  // these static pointers. They are set anew on each run, before the window is created.
  static int* gIdle;
  static WPARAM* gCode;
  gIdle = &idle;
  gCode = &code;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_ENTERIDLE) {
      ++*gIdle;
      *gCode = w;
    }
    return DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = "IdleOwner";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND owner = CreateWindow("IdleOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                            HWND(), HMENU(), HINSTANCE(), nullptr);
  support::ScriptedDialogs dialogs;
  // With no script the dialog runs idle, which sends the owner WM_ENTERIDLE, and is then cancelled
  // by the idle rule.
  EXPECT_EQ(DialogBox(Inst(), "FORM", owner, RecordingDialogProc), IDCANCEL);
  EXPECT_GT(idle, 0);
  EXPECT_EQ(code, static_cast<WPARAM>(MSGF_DIALOGBOX));
}

}  // namespace

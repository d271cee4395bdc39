// Helpers of the dialog and control tests: the test templates, a dialog
// procedure that records what it gets and reacts as a test tells it, a
// pump for modeless dialogs, and a fixture that installs the templates in
// a headless session.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/dialog_internal.h"
#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "tools/rc/compile_script.h"
#include "windows.h"

namespace dlgtest {

// Tests find controls by id, and the order of the lines in a template is the tab order, so moving
// a line can break a test: in MULTI, 402 stands right before 403, and Tab from 402 must land on
// 403.
inline constexpr char kTemplates[] = R"(
FORM DIALOG 10, 10, 200, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Formular"
FONT 8, "Helv"
BEGIN
  LTEXT "&Name:", 100, 5, 5, 40, 8
  EDITTEXT 101, 50, 5, 100, 12
  AUTOCHECKBOX "&Kursiv", 102, 5, 20, 60, 10
  AUTORADIOBUTTON "&Eins", 103, 5, 35, 40, 10, WS_GROUP
  AUTORADIOBUTTON "&Zwei", 104, 5, 45, 40, 10, NOT WS_TABSTOP
  AUTORADIOBUTTON "&Drei", 105, 5, 55, 40, 10, NOT WS_TABSTOP
  DEFPUSHBUTTON "OK", IDOK, 150, 70, 40, 14, WS_GROUP
  PUSHBUTTON "Abbrechen", IDCANCEL, 100, 70, 40, 14
  PUSHBUTTON "&Hilfe", 106, 50, 70, 40, 14
END

PLAIN DIALOG 0, 0, 120, 60
STYLE WS_POPUP | WS_CAPTION
CAPTION "Ohne Vorgabe"
BEGIN
  EDITTEXT 201, 5, 5, 100, 12
  PUSHBUTTON "Eins", 202, 5, 30, 40, 14
  PUSHBUTTON "Abbrechen", IDCANCEL, 60, 30, 40, 14
END

RETNAV DIALOG 0, 0, 120, 60
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
CLASS "NX_Ret"
CAPTION "Navigator"
BEGIN
  DEFPUSHBUTTON "&Weiter", 200, 5, 30, 40, 14
  PUSHBUTTON "Abbrechen", IDCANCEL, 60, 30, 40, 14
END

MODELESS DIALOG 0, 0, 120, 60
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
CAPTION "Ohne Modus"
BEGIN
  EDITTEXT 301, 5, 5, 100, 12
  DEFPUSHBUTTON "&Suchen", 302, 5, 30, 40, 14
  PUSHBUTTON "Abbrechen", IDCANCEL, 60, 30, 40, 14
END

MULTI DIALOG 0, 0, 160, 80
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
CAPTION "Texte"
BEGIN
  EDITTEXT 401, 5, 5, 150, 40, ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL
  EDITTEXT 402, 5, 50, 60, 12, ES_PASSWORD
  EDITTEXT 403, 70, 50, 60, 12, ES_UPPERCASE
  EDITTEXT 404, 5, 64, 60, 12, ES_READONLY
  DEFPUSHBUTTON "OK", IDOK, 110, 64, 40, 14
END

LISTS DIALOG 0, 0, 160, 100
STYLE WS_POPUP | WS_CAPTION
CAPTION "Listen"
BEGIN
  LISTBOX 701, 5, 5, 70, 60, LBS_NOTIFY | WS_VSCROLL
  COMBOBOX 702, 80, 5, 70, 60, CBS_DROPDOWNLIST
  DEFPUSHBUTTON "OK", IDOK, 110, 80, 40, 14
END

BUTTONS DIALOG 0, 0, 200, 120
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
CAPTION "Knoepfe"
BEGIN
  PUSHBUTTON "&Los", 601, 5, 5, 40, 14
  CHECKBOX "Einfach", 602, 5, 25, 60, 10
  AUTOCHECKBOX "Auto", 603, 5, 37, 60, 10
  AUTO3STATE "Drei", 604, 5, 49, 60, 10
  AUTORADIOBUTTON "A", 605, 80, 5, 40, 10, WS_GROUP
  AUTORADIOBUTTON "B", 606, 80, 17, 40, 10
  AUTORADIOBUTTON "C", 607, 80, 29, 40, 10, WS_GROUP
  CONTROL "", 608, "button", BS_OWNERDRAW, 80, 50, 22, 22
  GROUPBOX "Rahmen", 609, 130, 5, 60, 60
END

STATICS DIALOG 0, 0, 160, 80
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
CAPTION "Statisch"
BEGIN
  LTEXT "Links", 501, 5, 5, 150, 10
  RTEXT "Rechts", 502, 5, 18, 150, 10
  CTEXT "A&&B ohne", 503, 5, 31, 150, 10, SS_NOPREFIX
  CONTROL "", 504, "static", SS_BLACKRECT, 5, 44, 20, 10
  CONTROL "", 505, "static", SS_BLACKFRAME, 30, 44, 20, 10
  ICON "#32515", 506, 60, 44
  GROUPBOX "&Gruppe", 507, 100, 44, 50, 30
  EDITTEXT 508, 105, 56, 40, 12
END
)";

// What the recording dialog procedure saw.
struct Command {
  HWND dialog;
  int id;
  // The high word of lParam. A click has code 0, and so does a command without a control, which is
  // why both land in `commands`.
  WORD code;
  HWND control;
};

// The initialisers are the state each test starts from, since the fixture resets the log by
// assigning a fresh DialogLog.
struct DialogLog {
  std::vector<Command> commands;       // BN_CLICKED and commands without control
  std::vector<Command> notifications;  // every other WM_COMMAND
  // Filled before `react` runs, so it also holds the messages that `react` answered.
  std::vector<UINT> messages;
  LPARAM initParam = 0;
  HWND initFocusParam;
  // Called for every message first; return true to answer with `result`.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL& result)> react;
  // The answer to WM_INITDIALOG: TRUE lets the dialog manager set the focus to the proposed
  // control, FALSE keeps the focus the procedure has set itself.
  BOOL initResult = TRUE;
  // Every WM_DRAWITEM the dialog got, copied.
  std::vector<DRAWITEMSTRUCT> drawn;
  // EndDialog with the command's id for these ids (when `react` did not
  // answer).
  std::vector<int> endOn = {IDOK, IDCANCEL};
};

// A dialog procedure has no parameter for test state, so it shares this one object with the tests.
// The function is inline, so every source file that includes the header gets the same log.
inline DialogLog& Log() {
  static DialogLog log;
  return log;
}

// Works in three steps: record the message, offer it to `react`, then fall back to the built-in
// answers. If `react` returns false its `result` is dropped, and a WM_COMMAND is recorded only
// after `react` has returned.
inline BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogLog& log = Log();
  log.messages.push_back(message);
  if (log.react) {
    BOOL result = FALSE;
    if (log.react(dialog, message, wParam, lParam, result)) return result;
  }
  switch (message) {
    case WM_INITDIALOG:
      log.initParam = lParam;
      log.initFocusParam = HWND(wParam);
      return log.initResult;
    case WM_DRAWITEM:
      // The pointer is good only while the message is handled, so the structure is copied for
      // checks made later.
      log.drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      int id = wParam;
      // The 16-bit layout: wParam is the id alone, and lParam packs the code above the control's
      // handle. An lParam of 0x03000012 gives code 0x0300 (EN_CHANGE) and control 0x12.
      Command c{dialog, id, HIWORD(static_cast<std::uintptr_t>(lParam)),
                HWND(LOWORD(static_cast<std::uintptr_t>(lParam)))};
      (c.code == BN_CLICKED ? log.commands : log.notifications).push_back(c);
      // Goes by the id alone, whatever the code. A test that must keep its dialog open empties
      // `endOn`.
      for (int end : log.endOn)
        if (end == id) EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Dispatches every waiting message through IsDialogMessage for `dialog`,
// as the program's own loop does for a modeless dialog.
inline int PumpModeless(HWND dialog, int limit = 10000) {
  // Counts the messages taken. The limit ends the loop even if handling messages keeps producing
  // new ones, such as a WM_PAINT that is never validated.
  int n = 0;
  MSG msg;
  while (n < limit && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    ++n;
    // IsDialogMessage translates and dispatches what it accepts, so dispatching again would
    // deliver a key twice. A message may destroy the dialog, hence the IsWindow check on each
    // round; the rest of the queue is then dispatched the plain way.
    if (!IsWindow(dialog) || !IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return n;
}

// The notification codes the dialog got from control `id`, in order.
inline std::vector<WORD> NotificationsOf(int id) {
  // Reads `notifications` only, so BN_CLICKED never shows up here.
  std::vector<WORD> out;
  for (const Command& c : Log().notifications)
    if (c.id == id) out.push_back(c.code);
  return out;
}

// A null window gives 0, so a test can pass GetFocus() even when nothing has the focus.
inline int IdOf(HWND hwnd) {
  return hwnd ? GetDlgCtrlID(hwnd) : 0;
}

// Members are built in the order declared and destroyed in reverse: the session exists before the
// templates are installed and outlives them. A derived SetUp has to call this one first, as it
// needs the log, the classes and the frame.
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops here with the compiler's messages if a template does not compile, rather than failing
    // later at a dialog that cannot be created.
    ASSERT_TRUE(resources_.Ok()) << resources_.Errors();
    Log() = DialogLog{};
    platform::user::EnsureDialogClasses();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // A class brush may be a system colour index plus one; the one keeps index 0 apart from "no
    // brush".
    wc.hbrBackground = HBRUSH(WORD(COLOR_WINDOW + 1));
    wc.lpszClassName = "DlgTestFrame";
    RegisterClass(&wc);
    frame_ = CreateWindow("DlgTestFrame", "Rahmen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                          400, HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(frame_);
  }
  // Drops `react` as soon as the test body is over, because it may refer to the body's local
  // variables and a later message would still call it.
  void TearDown() override { Log() = DialogLog{}; }

  static HINSTANCE Inst() { return platform::ProgramInstance(); }

  support::HeadlessSession session_;
  rc_testing::ScopedProgramResources resources_{kTemplates};
  HWND frame_;
};

}  // namespace dlgtest

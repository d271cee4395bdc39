// Message boxes, beeps and help requests of the USER family.
//
// MessageBox shows a modal box of the layer (caption, icon, wrapped text,
// buttons) and returns the id of the button that closed it. The owner's
// top-level window is disabled while the box is up. A box without owner
// disables nothing, except with MB_SYSTEMMODAL or MB_TASKMODAL, which
// disable every top-level window of the program (there is no system-wide
// modality on Linux). The keyboard works as in Windows: Enter presses the
// focused button (at first the default button), Esc gives IDCANCEL where
// the box has Cancel (IDOK for an OK-only box), a button's underlined
// letter presses it, Tab and the arrows move between buttons.
//
// MessageBeep rings the display backend's bell (headless: nothing). WinHelp is a stand-in: it
// records the request; there is no help viewer, so every command but HELP_QUIT returns FALSE.
//
// Tests replace the boxes by scripted answers (platform::testing below):
// every box and beep is recorded, and nothing is shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "user.h"

// Buttons
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
// Icons
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
// Default button
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
// Modality
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_MODEMASK = 0x3000;
constexpr UINT MB_NOFOCUS = 0x8000;
constexpr UINT MB_MISCMASK = 0xC000;

// Button ids (also the results of MessageBox)
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// `caption` NULL shows "Fehler". Returns 0 when the box cannot be made.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void MessageBeep(UINT type);

// WinHelp commands
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_SETINDEX = 0x0005;
constexpr UINT HELP_SETCONTENTS = 0x0005;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FORCEFILE = 0x0009;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_COMMAND = 0x0102;
constexpr UINT HELP_PARTIALKEY = 0x0105;
constexpr UINT HELP_MULTIKEY = 0x0201;
constexpr UINT HELP_SETWINPOS = 0x0203;

// `data` is the context number, or for HELP_KEY, HELP_PARTIALKEY and
// HELP_COMMAND a pointer to the NUL-ended key (pointer-sized, where Win16
// had a far pointer in a DWORD).
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LONG_PTR data);

namespace platform {

namespace testing {

// One message box as the program asked for it.
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;  // as given; empty for NULL
  bool captionNull = false;
  UINT style = 0;
  UINT icon() const { return style & MB_ICONMASK; }
  UINT buttons() const { return style & MB_TYPEMASK; }
  bool beepBefore = false;  // a MessageBeep came since the previous box
  UINT beepType = 0;        // the last such beep's type
  int result = 0;
  bool answered = false;  // false: no scripted answer was left
};

// While scripting is on, MessageBox shows nothing: it records the box and
// returns the next scripted answer. With no answer left it returns the
// answer that Esc would give (IDCANCEL, or IDOK for an OK-only box), or,
// for a box that Esc cannot close (Yes/No, Abort/Retry/Ignore), its
// default button; the record then says answered = false. A responder, when
// set, is asked first and may give 0 to fall back on the script (it may
// also throw, as a window procedure inside the box could).
void SetMessageBoxScripting(bool on);
bool MessageBoxScripting();
void PushMessageBoxAnswer(int id);
void SetMessageBoxResponder(std::function<int(const MessageBoxRecord&)> responder);
const std::vector<MessageBoxRecord>& MessageBoxRecords();
void ClearMessageBoxRecords();  // also drops unused answers and beeps

// Every MessageBeep, scripting or not.
const std::vector<UINT>& Beeps();

// The box that is up now (0 when none): for tests that drive a real box.
HWND ActiveMessageBox();

// The decisions of a box, without showing it.
std::vector<int> MessageBoxButtons(UINT style);  // ids, left to right
int MessageBoxDefaultButton(UINT style);
int MessageBoxEscapeResult(UINT style);  // 0 when Esc does nothing
// What a box with no scripted answer returns (see SetMessageBoxScripting).
int MessageBoxUnansweredResult(UINT style);

// One WinHelp request.
struct WinHelpRecord {
  HWND hwnd;
  std::string file;
  UINT command = 0;
  LONG_PTR data = 0;
  std::string key;  // HELP_KEY, HELP_PARTIALKEY, HELP_COMMAND: the text
};
const std::vector<WinHelpRecord>& WinHelpRecords();
void ClearWinHelpRecords();

}  // namespace testing
}  // namespace platform

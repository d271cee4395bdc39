// The dialog manager of the USER family: dialogs built from the program's
// DIALOG templates (by name, found without regard to case, or by number),
// modal and modeless, with Win16 semantics.
//
// - DialogBox(Param) returns the EndDialog value, or -1 when the template
//   does not exist or the dialog cannot be made. While the dialog runs, the
//   owner's top-level window is disabled (also when the owner is a child
//   window such as an MDI child); the loop is the layer's one modal loop
//   (WH_MSGFILTER with MSGF_DIALOGBOX, IsDialogMessage, TranslateMessage,
//   WM_ENTERIDLE to the owner). An exception (a Throw) that leaves a
//   dialog's procedure ends the dialog: its windows are destroyed and the
//   owner is enabled again before the exception goes on. A WM_QUIT ends
//   the dialog with IDCANCEL and is posted again for the loop outside.
// - CreateDialog(Param) returns the dialog, or 0 for a missing template;
//   it is shown when its template says WS_VISIBLE. An exception out of a
//   modeless dialog's procedure destroys the dialog and enables its owner.
// - WM_INITDIALOG gets wParam = the first tab-stop control and the lParam
//   given. When it returns TRUE the first tab-stop control gets the focus,
//   unless the procedure itself moved the focus to one of the dialog's
//   controls (its choice is kept).
// - Dialog units come from the dialog font: x = units * base width / 4,
//   y = units * base height / 8.
// - DefDlgProc serves the dialog class and any class of the program that
//   reserves DLGWINDOWEXTRA extra bytes and hands its messages on to it.
//   Its WM_CLOSE posts WM_COMMAND(IDCANCEL, BN_CLICKED); a command that
//   arrives after the dialog is gone is dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "user.h"

// Dialog styles
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;

// Default push button
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE results
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The extra bytes of a dialog window: the result of the last message
// (DWL_MSGRESULT), a reserved field where Win16 kept the procedure, and a
// field for the program (DWL_USER).
constexpr int DLGWINDOWEXTRA = 30;
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;

// The class name of dialogs whose template names no class.
#define WC_DIALOG "#32770"

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                   LPARAM initParam);
// `templateBytes` is a template in the layout of resource_formats.h.
int DialogBoxIndirectParam(HINSTANCE instance, const void* templateBytes, std::size_t size,
                           HWND owner, DLGPROC proc, LPARAM initParam);
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam);
// Ends a modal dialog (the loop returns `result` once the current message
// is done) or hides a modeless one. Returns FALSE for a window that is no
// dialog.
BOOL EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the message when it is for `dialog` or one of its descendants:
// Tab/Shift+Tab, the arrows inside a group, Enter (the focused push button,
// else the default button's id, else IDOK), Esc (IDCANCEL), mnemonics
// (Alt+letter always; a letter alone when the focused control takes no
// characters); everything else it translates and dispatches. Returns FALSE
// when the message is not the dialog's.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
// Reads at most size-1 bytes, then a NUL; returns the bytes read.
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Leading blanks are skipped; then only digits (after a '-' when signed)
// are accepted, in the 16-bit range (0..65535, or -32768..32767 when
// signed). An empty text, any other character or a value out of range
// fails: *ok = FALSE and 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// The next (or previous) visible, enabled WS_TABSTOP control after
// `control`, wrapping around; `control` 0 starts at the beginning.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of `control`'s group
// (WS_GROUP starts a group), wrapping inside the group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// MAKELONG(width, height) of the system font's average character.
LONG GetDialogBaseUnits();
// Dialog units of `dialog` to pixels, in place.
void MapDialogRect(HWND dialog, LPRECT rect);

namespace platform::testing {

// How a dialog ended, in the records below.
enum class DialogEnding {
  Open,             // still running
  EndDialog,        // the program called EndDialog
  CancelledIdle,    // headless and idle: IDCANCEL was sent, as Esc does
  ForcedIdle,       // the program ignored that: EndDialog(IDCANCEL) by the layer
  Destroyed,        // DestroyWindow on a modeless dialog
  Exception,        // an exception left the dialog's procedure
  Quit,             // a WM_QUIT ended the loop
  MissingTemplate,  // no such template: -1 / NULL
};

// One dialog as the program opened it.
struct DialogRecord {
  std::string templateName;  // "#1133" for a template by number
  HWND hwnd;                 // 0 for a missing template
  HWND owner;
  bool modal = false;
  LPARAM initParam = 0;
  int result = 0;
  DialogEnding ending = DialogEnding::Open;
};
const std::vector<DialogRecord>& DialogRecords();
void ClearDialogRecords();

// Hooks for the test harness: `afterInit` runs once WM_INITDIALOG has
// been handled (and the focus set), `beforeEnd` when a dialog ends, while
// its controls still exist (modeless dialogs: before they are destroyed).
struct DialogHooks {
  std::function<void(HWND dialog, const std::string& templateName)> afterInit;
  std::function<void(HWND dialog, const std::string& templateName, int result)> beforeEnd;
};
void SetDialogHooks(DialogHooks hooks);

// The template name of a dialog made by the dialog manager, or "".
std::string DialogTemplateName(HWND dialog);

}  // namespace platform::testing

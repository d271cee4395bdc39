// Shared pieces of the common dialogs: the last error, the registered
// messages, choosing and running a dialog's template, calling hooks, and
// small control helpers.
#pragma once

#include <cstddef>
#include <string>

#include "commdlg.h"
#include "user_dialog.h"

namespace platform::commdlg {

void SetLastError(DWORD code);

UINT FileOkMessage();
UINT HelpMessage();
UINT FindReplaceMessage();

// Where a dialog's template comes from: a named resource of an instance,
// or template bytes in a global block (the *TEMPLATEHANDLE flags).
struct TemplateChoice {
  HINSTANCE instance;
  LPCSTR name = nullptr;
  HGLOBAL block;
};

// The caller's template (when `useName` or `useHandle` is set) or the
// layer's default `defaultName`. Returns 0 or the error code
// (CDERR_NOHINSTANCE, CDERR_NOTEMPLATE, CDERR_FINDRESFAILURE,
// CDERR_LOCKRESFAILURE).
DWORD ChooseTemplate(bool useName, bool useHandle, HINSTANCE instance, LPCSTR name, HGLOBAL handle,
                     LPCSTR defaultName, TemplateChoice& out);
// DialogBoxParam / DialogBoxIndirectParam over the choice; -1 on failure.
int RunModal(const TemplateChoice& t, HWND owner, DLGPROC proc, LPARAM param);
// CreateDialogParam over the choice (named templates only for now; a
// template block is made through an indirect modal dialog only).
HWND CreateModeless(const TemplateChoice& t, HWND owner, DLGPROC proc, LPARAM param);

// The hook's answer, 0 without a hook.
UINT CallHook(UINT (*hook)(HWND, UINT, WPARAM, LPARAM), HWND dialog, UINT message, WPARAM wParam,
              LPARAM lParam);

// Control helpers
std::string ItemText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
void ShowItem(HWND dialog, int id, bool show);
void EnableItem(HWND dialog, int id, bool enable);
// The command a WM_COMMAND carries: the control id and the notification.
inline int CommandId(WPARAM wParam) {
  return wParam;
}
inline WORD CommandCode(LPARAM lParam) {
  return HIWORD(static_cast<std::uintptr_t>(lParam));
}

// A caller's NUL-ended text, read at most `max` bytes (no terminator
// needed within them).
std::string BoundedText(LPCSTR text, std::size_t max);
// Copies into a caller's buffer of `size` bytes: at most size - 1 bytes
// and a NUL. Nothing for a null buffer or a size of 0.
void CopyOut(LPSTR buffer, std::size_t size, const std::string& text);

// Message boxes of the dialogs, owned by the dialog, captioned with its
// caption.
int DialogMessage(HWND dialog, const std::string& text, UINT style);

}  // namespace platform::commdlg

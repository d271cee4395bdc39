// The parts every common dialog shares: CommDlgExtendedError, the
// registered messages, template choice, hook calls and control helpers.
#include <cstring>

#include "kernel_resources.h"
#include "layer_log.h"
#include "platform/commdlg/commdlg_internal.h"
#include "user_controls.h"

namespace platform::commdlg {

namespace {
// One value for the whole process, not one per dialog: each SetLastError overwrites it and
// CommDlgExtendedError reads it without clearing it, so a dialog has to set it to 0 at its start.
DWORD gLastError = 0;
}  // namespace

void SetLastError(DWORD code) {
  gLastError = code;
}

// RegisterWindowMessage gives the same number for the same string throughout a session, so asking
// again on each call still matches the number the program registered.
UINT FileOkMessage() {
  return RegisterWindowMessage(FILEOKSTRING);
}

UINT HelpMessage() {
  return RegisterWindowMessage(HELPMSGSTRING);
}

UINT FindReplaceMessage() {
  return RegisterWindowMessage(FINDMSGSTRING);
}

// The handle wins when both flags are set, and the default template is used only when neither is.
// `out` is reset first, so nothing of an earlier choice survives.
DWORD ChooseTemplate(bool useName, bool useHandle, HINSTANCE instance, LPCSTR name, HGLOBAL handle,
                     LPCSTR defaultName, TemplateChoice& out) {
  out = TemplateChoice{};
  if (useHandle) {
    if (!handle) return CDERR_NOHINSTANCE;
    // The lock only proves that the block can be locked; RunModal takes its own lock for as long
    // as the dialog runs.
    if (!GlobalLock(handle)) return CDERR_LOCKRESFAILURE;
    GlobalUnlock(handle);
    out.block = handle;
    return 0;
  }
  if (useName) {
    if (!instance) return CDERR_NOHINSTANCE;
    if (!name) return CDERR_NOTEMPLATE;
    if (!FindResourceData(instance, RT_DIALOG, name)) return CDERR_FINDRESFAILURE;
    out.instance = instance;
    out.name = name;
    return 0;
  }
  out.instance = ProgramInstance();
  out.name = defaultName;
  if (!FindResourceData(out.instance, RT_DIALOG, defaultName)) return CDERR_FINDRESFAILURE;
  return 0;
}

int RunModal(const TemplateChoice& t, HWND owner, DLGPROC proc, LPARAM param) {
  if (t.block) {
    void* bytes = GlobalLock(t.block);
    if (!bytes) return -1;
    int result = -1;
    // The dialog procedure and the program's hook run inside this call and may throw, so the block
    // is unlocked on that path too before the exception goes on.
    try {
      result = DialogBoxIndirectParam(t.instance ? t.instance : ProgramInstance(), bytes,
                                      GlobalSize(t.block), owner, proc, param);
    } catch (...) {
      GlobalUnlock(t.block);
      throw;
    }
    GlobalUnlock(t.block);
    return result;
  }
  return DialogBoxParam(t.instance, t.name, owner, proc, param);
}

HWND CreateModeless(const TemplateChoice& t, HWND owner, DLGPROC proc, LPARAM param) {
  if (t.block) {
    LayerLog("FindText: template blocks are not supported for modeless dialogs");
    return HWND();
  }
  return CreateDialogParam(t.instance, t.name, owner, proc, param);
}

UINT CallHook(UINT (*hook)(HWND, UINT, WPARAM, LPARAM), HWND dialog, UINT message, WPARAM wParam,
              LPARAM lParam) {
  return hook ? hook(dialog, message, wParam, lParam) : 0;
}

std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return {};
  int n = GetWindowTextLength(item);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  // The buffer has one byte more than the text for the NUL; resizing to the count really copied
  // drops it again.
  int got = GetWindowText(item, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

bool IsChecked(HWND dialog, int id) {
  // A control the template lacks reads as unchecked, and so does a box in its third state.
  HWND item = GetDlgItem(dialog, id);
  return item && IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void ShowItem(HWND dialog, int id, bool show) {
  if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void EnableItem(HWND dialog, int id, bool enable) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enable ? TRUE : FALSE);
}

std::string BoundedText(LPCSTR text, std::size_t max) {
  if (!text) return {};
  return std::string(text, strnlen(text, max));
}

void CopyOut(LPSTR buffer, std::size_t size, const std::string& text) {
  if (!buffer || size == 0) return;
  // One byte is kept for the NUL: with size 8 and a text of 10 bytes, 7 are copied and buffer[7]
  // ends them.
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int DialogMessage(HWND dialog, const std::string& text, UINT style) {
  char caption[128] = {};
  GetWindowText(dialog, caption, sizeof caption);
  return MessageBox(dialog, text.c_str(), caption, style);
}

}  // namespace platform::commdlg

DWORD CommDlgExtendedError() {
  return platform::commdlg::gLastError;
}

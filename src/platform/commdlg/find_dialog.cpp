// FindText: the modeless find box. Find Next writes the text and the
// options into the caller's FINDREPLACE and sends "commdlg_FindReplace"
// to the owner with FR_FINDNEXT; closing the box sends it with
// FR_DIALOGTERM and destroys the box. The structure belongs to the caller
// and must outlive the box.
#include <map>
#include <string>

#include "commdlg.h"
#include "platform/commdlg/commdlg_internal.h"
#include "user_controls.h"

namespace platform::commdlg {

namespace {

// Open boxes by window handle value. The entries are the callers' own structures, not copies, so
// each must stay valid until WM_DESTROY removes its entry.
std::map<WORD, FINDREPLACE*> gFindBoxes;

LPFRHOOKPROC HookOf(const FINDREPLACE& fr) {
  return (fr.Flags & FR_ENABLEHOOK) ? fr.lpfnHook : nullptr;
}

// Greys Find Next while the edit is empty. FindInit calls it once for the starting text, and
// FindCommand calls it after each EN_CHANGE.
void UpdateFindButton(HWND dlg) {
  EnableItem(dlg, IDOK, GetWindowTextLength(GetDlgItem(dlg, edt1)) > 0);
}

// Fills the controls from the caller's structure. The hook runs last, so it sees the finished
// controls and can still change them; its result then becomes the answer to WM_INITDIALOG.
BOOL FindInit(HWND dlg, FINDREPLACE& fr) {
  SetDlgItemText(dlg, edt1, BoundedText(fr.lpstrFindWhat, fr.wFindWhatLen).c_str());
  // Leaves one byte for the terminator: a buffer of 80 takes 79 characters. FindText has already
  // refused a length of 0, so the subtraction can't wrap.
  SendDlgItemMessage(dlg, edt1, EM_LIMITTEXT, static_cast<WPARAM>(fr.wFindWhatLen - 1), 0);
  CheckDlgButton(dlg, chx1, (fr.Flags & FR_WHOLEWORD) ? BST_CHECKED : 0);
  CheckDlgButton(dlg, chx2, (fr.Flags & FR_MATCHCASE) ? BST_CHECKED : 0);
  CheckRadioButton(dlg, rad1, rad2, (fr.Flags & FR_DOWN) ? rad2 : rad1);
  if (fr.Flags & FR_NOWHOLEWORD) EnableItem(dlg, chx1, false);
  if (fr.Flags & FR_HIDEWHOLEWORD) ShowItem(dlg, chx1, false);
  if (fr.Flags & FR_NOMATCHCASE) EnableItem(dlg, chx2, false);
  if (fr.Flags & FR_HIDEMATCHCASE) ShowItem(dlg, chx2, false);
  if (fr.Flags & FR_NOUPDOWN)
    for (int id : {grp1, rad1, rad2}) EnableItem(dlg, id, false);
  if (fr.Flags & FR_HIDEUPDOWN)
    for (int id : {grp1, rad1, rad2}) ShowItem(dlg, id, false);
  if (!(fr.Flags & FR_SHOWHELP)) ShowItem(dlg, pshHelp, false);
  UpdateFindButton(dlg);
  if (LPFRHOOKPROC hook = HookOf(fr))
    return static_cast<BOOL>(hook(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&fr)));
  return TRUE;
}

// The bits that report an answer rather than configure the box. FindNext clears them all before
// setting the current ones, so nothing from an earlier search lingers.
constexpr DWORD kAnswerBits = FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE | FR_FINDNEXT | FR_REPLACE |
                              FR_REPLACEALL | FR_DIALOGTERM;

void Notify(FINDREPLACE& fr) {
  if (fr.hwndOwner && IsWindow(fr.hwndOwner))
    SendMessage(fr.hwndOwner, FindReplaceMessage(), 0, reinterpret_cast<LPARAM>(&fr));
}

// Writes the answer and tells the owner; the box stays open for the next search. With FR_DOWN |
// FR_SHOWHELP set and "up" chosen, the owner gets FR_SHOWHELP | FR_FINDNEXT.
void FindNext(HWND dlg, FINDREPLACE& fr) {
  std::string text = ItemText(dlg, edt1);
  // IDOK can arrive while the edit is empty; the caller's buffer and flags then stay as they were.
  if (text.empty()) return;
  CopyOut(fr.lpstrFindWhat, fr.wFindWhatLen, text);
  DWORD flags = fr.Flags & ~kAnswerBits;
  flags |= FR_FINDNEXT;
  if (IsChecked(dlg, chx1)) flags |= FR_WHOLEWORD;
  if (IsChecked(dlg, chx2)) flags |= FR_MATCHCASE;
  if (IsChecked(dlg, rad2)) flags |= FR_DOWN;
  fr.Flags = flags;
  Notify(fr);
}

// Keeps the direction, word and case bits of the last search and swaps only the action bits for
// FR_DIALOGTERM.
void Close(HWND dlg, FINDREPLACE& fr) {
  fr.Flags = (fr.Flags & ~(FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL)) | FR_DIALOGTERM;
  Notify(fr);
  // SendMessage returns only after the owner has handled the message, and the owner may have
  // destroyed the box while doing so.
  if (IsWindow(dlg)) DestroyWindow(dlg);
}

BOOL FindCommand(HWND dlg, FINDREPLACE& fr, WPARAM wParam, LPARAM lParam) {
  switch (CommandId(wParam)) {
    case IDOK:
      FindNext(dlg, fr);
      return TRUE;
    case IDCANCEL:
      Close(dlg, fr);
      return TRUE;
    case pshHelp:
      if (fr.hwndOwner)
        SendMessage(fr.hwndOwner, HelpMessage(), dlg.Value(), reinterpret_cast<LPARAM>(&fr));
      return TRUE;
    case edt1:
      if (CommandCode(lParam) == EN_CHANGE) UpdateFindButton(dlg);
      return TRUE;
    case rad1:
    case rad2:
      CheckRadioButton(dlg, rad1, rad2, CommandId(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CALLBACK FindDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* fr = reinterpret_cast<FINDREPLACE*>(lParam);
    // Registered before FindInit, because filling the controls can already send notifications such
    // as EN_CHANGE back to this procedure.
    gFindBoxes[dlg.Value()] = fr;
    return FindInit(dlg, *fr);
  }
  auto it = gFindBoxes.find(dlg.Value());
  // Messages that come before WM_INITDIALOG have no structure yet and get the default handling.
  if (it == gFindBoxes.end()) return FALSE;
  FINDREPLACE& fr = *it->second;
  if (LPFRHOOKPROC hook = HookOf(fr); hook && hook(dlg, message, wParam, lParam)) {
    // A hook that handles WM_DESTROY must not keep the entry alive. Erasing by key also works if
    // the hook's own calls have already removed it, where the iterator would be stale.
    if (message == WM_DESTROY) gFindBoxes.erase(dlg.Value());
    return TRUE;
  }
  if (message == WM_COMMAND) return FindCommand(dlg, fr, wParam, lParam);
  if (message == WM_DESTROY) gFindBoxes.erase(dlg.Value());
  return FALSE;
}

}  // namespace

}  // namespace platform::commdlg

// Checks the structure, picks the template and creates the box. It returns at once with the
// window; a null result comes with the reason in the last error.
HWND FindText(LPFINDREPLACE fr) {
  using namespace platform::commdlg;
  SetLastError(0);
  if (!fr) {
    SetLastError(CDERR_INITIALIZATION);
    return HWND();
  }
  if (fr->lStructSize != sizeof(FINDREPLACE) && fr->lStructSize != kFindReplaceWin16Size) {
    SetLastError(CDERR_STRUCTSIZE);
    return HWND();
  }
  if (!fr->lpstrFindWhat || fr->wFindWhatLen == 0) {
    SetLastError(FRERR_BUFFERLENGTHZERO);
    return HWND();
  }
  // The owner is required here because every answer travels to it as a message.
  if (!fr->hwndOwner || !IsWindow(fr->hwndOwner)) {
    SetLastError(CDERR_DIALOGFAILURE);
    return HWND();
  }
  if ((fr->Flags & FR_ENABLEHOOK) && !fr->lpfnHook) {
    SetLastError(CDERR_NOHOOK);
    return HWND();
  }
  TemplateChoice tmpl;
  if (DWORD error = ChooseTemplate(
          (fr->Flags & FR_ENABLETEMPLATE) != 0, (fr->Flags & FR_ENABLETEMPLATEHANDLE) != 0,
          fr->hInstance, fr->lpTemplateName, HGLOBAL(fr->hInstance.Value()), kFindTemplate, tmpl)) {
    SetLastError(error);
    return HWND();
  }
  HWND box = CreateModeless(tmpl, fr->hwndOwner, FindDialogProc, reinterpret_cast<LPARAM>(fr));
  if (!box) {
    SetLastError(CDERR_DIALOGFAILURE);
    return HWND();
  }
  // A program's own template may lack the visible style, and a modeless box would then stay
  // hidden.
  if (!IsWindowVisible(box)) ShowWindow(box, SW_SHOW);
  return box;
}

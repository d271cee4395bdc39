// The dialog manager: dialogs made from DIALOG templates, the modal loop
// of DialogBox, modeless dialogs, EndDialog, DefDlgProc with its default
// handling, and the records and hooks of the test harness.
//
// Each dialog window has a DialogState (dialog_internal.h) keyed by its
// handle; the dialog procedure is kept there rather than in the extra
// bytes, which hold only 4-byte values. The state goes with WM_NCDESTROY.
#include <algorithm>
#include <unordered_map>

#include "gdi.h"
#include "kernel_resources.h"
#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/modal_loop.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"
#include "resource_formats.h"
#if __has_include("platform/user/mdi_controls.h")
#include "platform/user/mdi_controls.h"
#define NOCTIL_HAVE_LIST_CONTROLS 1
#endif

namespace platform::user {

namespace {

// Keyed by the handle's value. An entry's address survives growth of the map but not the erase in
// WM_NCDESTROY, so code that sends a message or calls out looks the state up again afterwards
// instead of keeping the pointer.
std::unordered_map<WORD, DialogState> gDialogs;
std::vector<testing::DialogRecord> gRecords;
testing::DialogHooks gHooks;

// Passes of the modal loop with nothing queued before a headless dialog
// that nobody can answer is cancelled (and, if the program ignores the
// cancel, ended by force).
constexpr int kIdlePassesBeforeCancel = 3;

// An integer resource name such as 101 becomes "#101", so log lines and records can tell it from a
// string name.
std::string TemplateNameOf(LPCSTR name) {
  if (!name) return "";
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return name;
}

// Records are named by a serial number that survives ClearDialogRecords:
// a dialog still open when the records are cleared then marks nothing.
int gRecordBase = 0;

// Turns a serial into a slot. After three records are cleared gRecordBase is 3, so old serial 2
// gives index -1 and null, while the next record gets serial 3 and slot 0. The pointer holds only
// until the next AddRecord, which may move the vector.
testing::DialogRecord* RecordAt(int serial) {
  int index = serial - gRecordBase;
  if (serial < 0 || index < 0 || index >= static_cast<int>(gRecords.size())) return nullptr;
  return &gRecords[static_cast<std::size_t>(index)];
}

testing::DialogRecord* RecordOf(const DialogState& st) {
  return RecordAt(st.recordIndex);
}

// Returns the serial for RecordAt, not the position in the vector. The record starts before any
// window exists, so BuildDialog fills in the handle later.
int AddRecord(const std::string& name, HWND hwnd, HWND owner, bool modal, LPARAM param) {
  testing::DialogRecord r;
  r.templateName = name;
  r.hwnd = hwnd;
  r.owner = owner;
  r.modal = modal;
  r.initParam = param;
  gRecords.push_back(r);
  return gRecordBase + static_cast<int>(gRecords.size()) - 1;
}

// The first ending wins: once the record is no longer Open, later calls change nothing. This needs
// a living DialogState; MarkRecord does the same by serial when the state may already be gone.
void SetEnding(HWND dialog, testing::DialogEnding ending, int result) {
  DialogState* st = FindDialogState(dialog);
  if (!st) return;
  if (testing::DialogRecord* r = RecordOf(*st); r && r->ending == testing::DialogEnding::Open) {
    r->ending = ending;
    r->result = result;
  }
}

void CallBeforeEnd(HWND dialog, int result) {
  DialogState* st = FindDialogState(dialog);
  if (!st || !gHooks.beforeEnd) return;
  // Copied because the hook may destroy the dialog, and the state that owns the string would go
  // with it.
  std::string name = st->templateName;
  gHooks.beforeEnd(dialog, name, result);
}

// Used on cleanup paths where another exception may already be in flight, so whatever the
// procedure throws during WM_DESTROY stops here.
void DestroyQuietly(HWND hwnd) noexcept {
  if (!IsWindow(hwnd)) return;
  try {
    DestroyWindow(hwnd);
  } catch (...) {
    LayerLog("dialog: a procedure threw while its dialog was destroyed; ignored");
  }
}

// For these messages the procedure's own return value is the answer. For others TRUE only means
// "handled", and DefDlgProc takes the answer from DWL_MSGRESULT.
bool ReturnsValueDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

// A template may name its own window class, whose extra bytes can be too few for the four at
// DWL_MSGRESULT. Reading them is then skipped.
bool HasMsgResultField(HWND dialog) {
  Window* w = PeekWindow(dialog);
  return w && w->extra.size() >= static_cast<std::size_t>(DWL_MSGRESULT + 4);
}

// An exception leaves a dialog procedure: a modeless dialog (or a modal one
// whose loop has not started yet) is destroyed here and its owner enabled;
// a running modal loop does the same on its way out.
void AbandonAfterException(HWND dialog) noexcept {
  DialogState* st = FindDialogState(dialog);
  if (!st) return;
  SetEnding(dialog, testing::DialogEnding::Exception, 0);
  // The window must outlive the unwinding here: RunModalDialog's onExit destroys it once the loop
  // is left.
  if (st->modal && st->looping) return;
  // Read before the destruction, which erases the state st points to.
  HWND owner = st->owner;
  DestroyQuietly(dialog);
  if (owner && IsWindow(owner)) {
    HWND top = TopLevelOf(owner);
    if (top && IsWindow(top) && !IsWindowEnabled(top)) EnableWindow(top, TRUE);
  }
}

// Cleans up first and then rethrows, so the exception still reaches whoever sent the message.
BOOL CallDialogProc(DLGPROC proc, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return proc(dialog, message, wParam, lParam);
  } catch (...) {
    AbandonAfterException(dialog);
    throw;
  }
}

HWND FirstTabStop(HWND dialog) {
  return GetNextDlgTabItem(dialog, HWND(), FALSE);
}

// Does nothing when the focus is outside the dialog, so an earlier saved control is kept. Finding
// the focus on a control also cancels focusOnDialog.
void SaveFocus(HWND dialog) {
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus)) {
    DialogStateFor(dialog).savedFocus = focus;
    DialogStateFor(dialog).focusOnDialog = false;
  }
}

// Tries the saved control first, if it still exists and is enabled and visible. Failing that, the
// dialog itself takes the focus when focusOnDialog is set, or else the first tab stop.
void RestoreFocus(HWND dialog) {
  DialogState& st = DialogStateFor(dialog);
  HWND target = st.savedFocus;
  if (!target || !IsWindow(target) || !IsChild(dialog, target) || !IsWindowEnabled(target) ||
      !IsWindowVisible(target)) {
    if (st.focusOnDialog) {
      // SetFocus sends WM_SETFOCUS, which leads back into this function; the comparison ends that
      // recursion.
      if (GetFocus() != dialog) SetFocus(dialog);
      return;
    }
    target = FirstTabStop(dialog);
  }
  if (target) SetFocus(target);
}

// The stored id goes first; without one the children are asked in window order. DC_HASDEFID in the
// high word marks a found id, so 0 means there is no default. A stored id of 0 counts as unset.
LRESULT GetDefId(HWND dialog) {
  DialogState* st = FindDialogState(dialog);
  if (st && st->defId) return MAKELRESULT(st->defId, DC_HASDEFID);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
      return MAKELRESULT(static_cast<WORD>(GetDlgCtrlID(c)), DC_HASDEFID);
  return 0;
}

void SetDefId(HWND dialog, WORD id) {
  HWND oldDef;
  // The old default has to be found before defId is overwritten, since GetDefId prefers the stored
  // value.
  if (LRESULT old = GetDefId(dialog); HIWORD(old) == DC_HASDEFID)
    oldDef = GetDlgItem(dialog, LOWORD(old));
  DialogStateFor(dialog).defId = id;
  if (oldDef && (SendMessage(oldDef, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessage(oldDef, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  HWND newDef = GetDlgItem(dialog, id);
  // Only a control that reports itself as a plain push button gets the default style. The id is
  // stored even if it belongs to some other control or to none.
  if (newDef && (SendMessage(newDef, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(newDef, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// A nonzero low word of lParam means wParam is the handle of the control to focus. Otherwise
// wParam gives the direction: 0 goes to the next tab stop, anything else to the previous one. A
// target outside the dialog is ignored.
void NextDlgCtl(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND target;
  if (LOWORD(static_cast<std::uintptr_t>(lParam)))
    target = HWND(wParam);
  else
    target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
  if (target && IsChild(dialog, target)) DlgSetFocus(dialog, target);
}

LRESULT DefaultDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Closing is turned into a click on Cancel, and the procedure decides whether to end the
    // dialog. The command is posted even if the template has no IDCANCEL control.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel.Value(), BN_CLICKED));
      return 0;
    }
    case WM_NEXTDLGCTL:
      NextDlgCtl(dialog, wParam, lParam);
      return 0;
    case DM_GETDEFID:
      return GetDefId(dialog);
    case DM_SETDEFID:
      SetDefId(dialog, wParam);
      return TRUE;
    case WM_ACTIVATE:
      if (wParam == WA_INACTIVE)
        SaveFocus(dialog);
      else
        RestoreFocus(dialog);
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog);
      return 0;
    case WM_SHOWWINDOW:
      // The control still has the focus at this point; once the window is hidden it may have moved
      // elsewhere.
      if (!wParam) SaveFocus(dialog);
      return DefWindowProc(dialog, message, wParam, lParam);
    case WM_DESTROY:
      // Records only a destruction nobody announced. EndDialog has set ended, and the modal loop's
      // exit sets closing, so neither is reported twice. managed is set by BuildDialog alone,
      // which leaves out other windows that merely use DefDlgProc.
      if (DialogState* st = FindDialogState(dialog);
          st && st->managed && !st->ended && !st->closing) {
        CallBeforeEnd(dialog, 0);
        SetEnding(dialog, testing::DialogEnding::Destroyed, 0);
      }
      return 0;
    case WM_GETFONT: {
      DialogState* st = FindDialogState(dialog);
      return st ? st->font.Value() : 0;
    }
    // The dialog procedure has already seen this message through DefDlgProc, so its state can go
    // now. The font belongs to the state and is deleted with it.
    case WM_NCDESTROY:
      if (DialogState* st = FindDialogState(dialog); st && st->font) DeleteObject(st->font);
      gDialogs.erase(dialog.Value());
      return DefWindowProc(dialog, message, wParam, lParam);
    default:
      return DefWindowProc(dialog, message, wParam, lParam);
  }
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, message, wParam, lParam);
}

// Makes the dialog and its controls and runs WM_INITDIALOG. Returns 0 when
// the window cannot be made.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate& t, const std::string& name, HWND owner,
                 DLGPROC proc, LPARAM param, bool modal, int recordIndex) {
  EnsureDialogClasses();
  HFONT font = CreateDialogFont(t.faceName, t.pointSize);
  SIZE base = DialogFontBaseUnits(font);
  // The window is made hidden and is shown only after WM_INITDIALOG, so the program can fill the
  // controls unseen.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  bool child = (style & WS_CHILD) != 0;

  // Template units are quarters of the base width and eighths of the base height. With a base of 8
  // by 16, a dialog of 100 by 50 units gets a client area of 200 by 100 pixels, to which
  // AdjustWindowRectEx adds the frame.
  RECT r{MulDivRound(t.x, base.cx, 4), MulDivRound(t.y, base.cy, 8), 0, 0};
  r.right = r.left + MulDivRound(t.cx, base.cx, 4);
  r.bottom = r.top + MulDivRound(t.cy, base.cy, 8);
  // For a child window the menu argument of CreateWindowEx carries the control id, so a child
  // dialog gets no menu.
  bool hasMenu = !t.menu.Empty() && !child;
  AdjustWindowRectEx(&r, style, hasMenu ? TRUE : FALSE, exStyle);
  // Template positions count from the owner's client area, unless DS_ABSALIGN makes them screen
  // positions. A child's position is already relative to its parent.
  if (!child && owner && !(t.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    OffsetRect(&r, origin.x, origin.y);
  }
  if (!child) {
    // Moves the whole rectangle and keeps its size: a left edge at -12 shifts both sides right by
    // 12.
    if (r.left < 0) OffsetRect(&r, -r.left, 0);
    if (r.top < 0) OffsetRect(&r, 0, -r.top);
  }

  std::string className = WC_DIALOG;
  if (!t.className.Empty())
    className = t.className.isId ? "#" + std::to_string(t.className.id) : t.className.text;
  LPCSTR classArg = className.c_str();
  if (t.className.isId) classArg = NOCTIL_INTRESOURCE(t.className.id);

  HMENU menu;
  if (hasMenu) {
#if __has_include("user_menu.h")
    menu = t.menu.isId ? LoadMenu(instance, NOCTIL_INTRESOURCE(t.menu.id))
                       : LoadMenu(instance, t.menu.text.c_str());
#endif
  }

  // No procedure is stored yet, so messages sent during creation get only the default handling and
  // the program's first message comes later.
  HWND hwnd = CreateWindowEx(exStyle, classArg, t.caption.c_str(), style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, owner, menu, instance, nullptr);
  if (!hwnd) {
    LayerLog("dialog %s: the dialog window cannot be made", name.c_str());
    if (font) DeleteObject(font);
    return HWND();
  }
  DialogState& st = DialogStateFor(hwnd);
  // Default handling during creation may already have made an entry through DialogStateFor; start
  // from a blank one.
  st = DialogState{};
  st.proc = proc;
  st.templateName = name;
  st.owner = owner;
  st.managed = true;
  st.modal = modal;
  st.recordIndex = recordIndex;
  st.base = base;
  st.font = font;
  if (testing::DialogRecord* rec = RecordOf(st)) rec->hwnd = hwnd;
  if (font) {
    SendMessage(hwnd, WM_SETFONT, font.Value(), FALSE);
    // The dialog procedure sees WM_SETFONT and may destroy the window. From here on the font is
    // freed by WM_NCDESTROY, so returning early must not delete it. The same check follows the
    // other calls that can run the procedure.
    if (!IsWindow(hwnd)) return HWND();
  }

  for (const DialogItemTemplate& item : t.items) {
    std::string text = item.text.isId ? "#" + std::to_string(item.text.id) : item.text.text;
    int x = MulDivRound(item.x, base.cx, 4), y = MulDivRound(item.y, base.cy, 8);
    int cx = MulDivRound(item.cx, base.cx, 4), cy = MulDivRound(item.cy, base.cy, 8);
    HWND control =
        CreateWindowEx(item.exStyle, item.className.c_str(), text.c_str(), item.style | WS_CHILD, x,
                       y, cx, cy, hwnd, HMENU(item.id), instance, nullptr);
    if (!IsWindow(hwnd)) return HWND();
    if (control && font) SendMessage(control, WM_SETFONT, font.Value(), FALSE);
    if (!IsWindow(hwnd)) return HWND();
    if (!control)
      LayerLog("dialog %s: control %u of class %s cannot be made; left out", name.c_str(), item.id,
               item.className.c_str());
    // The first default push button in template order becomes the default; later ones do not
    // replace it.
    if (control && !FindDialogState(hwnd)->defId &&
        (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
      DialogStateFor(hwnd).defId = item.id;
  }

  HWND first = FirstTabStop(hwnd);
  HWND focusBefore = GetFocus();
  LRESULT wantsFocus = SendMessage(hwnd, WM_INITDIALOG, first.Value(), param);
  if (!IsWindow(hwnd)) return HWND();
  HWND focusNow = GetFocus();
  // A focus the procedure moved to one of its controls is respected, even if it then returned
  // TRUE.
  bool procChoseFocus = focusNow && focusNow != focusBefore && IsChild(hwnd, focusNow);
  if (wantsFocus && !procChoseFocus) {
    // Asked again, because the procedure may have disabled, hidden or added controls since first
    // was found.
    if (HWND firstNow = FirstTabStop(hwnd)) DlgSetFocus(hwnd, firstNow);
  }
  // FALSE without a focus of its own means no control should get it. RestoreFocus then leaves the
  // focus on the dialog when it is activated.
  if (!wantsFocus && !procChoseFocus) DialogStateFor(hwnd).focusOnDialog = true;
  // Must come before ShowWindow: showing activates the dialog, and RestoreFocus then reads what is
  // saved here.
  SaveFocus(hwnd);
  bool endedInInit = FindDialogState(hwnd) && FindDialogState(hwnd)->ended;
  // A dialog ended during WM_INITDIALOG is never shown. A modal one is otherwise shown even if its
  // template lacks WS_VISIBLE.
  if (!endedInInit && (modal || (t.style & WS_VISIBLE))) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    if (!IsWindow(hwnd)) return HWND();
    UpdateWindow(hwnd);
  }
  if (gHooks.afterInit && IsWindow(hwnd)) {
    // Called through a copy, so the hook can replace the hooks while it runs.
    auto hook = gHooks.afterInit;
    hook(hwnd, name);
  }
  return IsWindow(hwnd) ? hwnd : HWND();
}

// False covers both an absent and a damaged template, and the callers record either as
// MissingTemplate.
bool LoadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate& out) {
  auto bytes = FindResourceData(instance, RT_DIALOG, name);
  if (!bytes) return false;
  if (!ParseDialogTemplate(*bytes, out)) {
    LayerLog("dialog %s: the template is damaged", TemplateNameOf(name).c_str());
    return false;
  }
  return true;
}

// The idle rule of a headless session (see user_dialog.h): returns true
// when the dialog has ended.
// A pass counts as idle when nothing at all is waiting; posted messages and
// input start the count again, paints and timers do not, so a dialog that
// only ticks a timer is cancelled too.
bool IdleRule(HWND dialog, int& idlePasses, int& stage) {
  if (display::CurrentBackend().CanReceiveInput()) return false;
  MSG peek;
  if (PeekMessage(&peek, HWND(), 0, 0, PM_NOREMOVE)) {
    // Only a queued message restarts the count. A waiting paint or timer ends this pass uncounted
    // but keeps the passes gathered so far.
    if (testing::QueuedMessageCount() > 0) idlePasses = 0;
    return false;
  }
  // With a limit of 3, the third idle pass sends the cancel and resets the count. If the dialog
  // stays open, three more idle passes lead to the forced end.
  if (++idlePasses < kIdlePassesBeforeCancel) return false;
  idlePasses = 0;
  std::string name = DialogStateFor(dialog).templateName;
  if (stage == 0) {
    stage = 1;
    LayerLog("dialog %s: nothing can answer it; cancelled", name.c_str());
    // EndDialog writes endingNow into the record, so an end made in answer to this cancel is
    // marked CancelledIdle. The command is sent, not posted, so that the answer comes before the
    // value is put back below.
    DialogStateFor(dialog).endingNow = testing::DialogEnding::CancelledIdle;
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel.Value(), BN_CLICKED));
  } else {
    LayerLog("dialog %s: the cancel was ignored; ended by the layer", name.c_str());
    DialogStateFor(dialog).endingNow = testing::DialogEnding::ForcedIdle;
    EndDialog(dialog, IDCANCEL);
  }
  DialogState* st = FindDialogState(dialog);
  if (st) st->endingNow = testing::DialogEnding::EndDialog;
  return !st || st->ended || !IsWindow(dialog);
}

// Works by serial, for callers whose dialog may have lost its state or never got a window.
void MarkRecord(int index, testing::DialogEnding ending, int result) {
  if (testing::DialogRecord* r = RecordAt(index); r && r->ending == testing::DialogEnding::Open) {
    r->ending = ending;
    r->result = result;
  }
}

int RunModalDialog(HWND dialog, HWND owner, int recordIndex) {
  int idlePasses = 0, stage = 0;
  bool ended = false;
  int result = IDCANCEL;
  ModalLoop loop;
  loop.owner = owner;
  loop.loopWindow = dialog;
  loop.filterCode = MSGF_DIALOGBOX;
  loop.disableOwner = true;
  loop.sendEnterIdle = !(StyleOf(dialog) & DS_NOIDLEMSG);
  // Runs on each pass of the loop. The result is copied out while the state exists, since onExit
  // destroys the window and the state with it.
  loop.done = [&] {
    DialogState* st = FindDialogState(dialog);
    if (st && st->ended) {
      ended = true;
      result = st->result;
    }
    if (!st || st->ended || !IsWindow(dialog)) return true;
    if (!IdleRule(dialog, idlePasses, stage)) return false;
    // The idle rule may have ended the dialog in this same pass, after the check above.
    if (DialogState* now = FindDialogState(dialog); now && now->ended) {
      ended = true;
      result = now->result;
    }
    return true;
  };
  loop.preTranslate = [dialog](MSG& msg) {
    return IsWindow(dialog) && IsDialogMessage(dialog, &msg) != FALSE;
  };
  loop.onExit = [dialog] {
    // Set before the destruction so that WM_DESTROY does not report it as unexpected.
    if (DialogState* st = FindDialogState(dialog)) st->closing = true;
    DestroyQuietly(dialog);
  };
  // From here on AbandonAfterException leaves the destruction to the loop's exit.
  if (DialogState* st = FindDialogState(dialog)) st->looping = true;
  ModalEnd end;
  try {
    end = RunModalLoop(loop);
  } catch (...) {
    MarkRecord(recordIndex, testing::DialogEnding::Exception, 0);
    throw;
  }
  // The loop stopped without EndDialog, by a quit or by the window's destruction. The caller gets
  // IDCANCEL; a record already closed, say by WM_DESTROY, keeps its own ending.
  if (!ended) {
    result = IDCANCEL;
    MarkRecord(
        recordIndex,
        end == ModalEnd::Quit ? testing::DialogEnding::Quit : testing::DialogEnding::Destroyed,
        result);
  }
  if (owner && IsWindow(owner)) {
    HWND top = TopLevelOf(owner);
    if (IsWindowEnabled(top)) SetActiveWindow(top);
  }
  return result;
}

int DialogBoxFromTemplate(HINSTANCE instance, const DialogTemplate& t, const std::string& name,
                          HWND owner, DLGPROC proc, LPARAM param) {
  // Added before the window is built, so a dialog opened from WM_INITDIALOG is recorded after the
  // one that opened it.
  int index = AddRecord(name, HWND(), owner, true, param);
  HWND dialog;
  try {
    dialog = BuildDialog(instance, t, name, owner, proc, param, true, index);
  } catch (...) {
    MarkRecord(index, testing::DialogEnding::Exception, 0);
    throw;
  }
  if (!dialog) {
    // No window can also mean that it was made and went away during setup. If an ending was
    // recorded, its result is returned, such as the value given to EndDialog. Only a still open or
    // cleared record gives -1.
    testing::DialogRecord* rec = RecordAt(index);
    if (rec && rec->ending != testing::DialogEnding::Open) return rec->result;
    MarkRecord(index, testing::DialogEnding::Destroyed, -1);
    return -1;
  }
  return RunModalDialog(dialog, owner, index);
}

// A dead owner is logged and dropped, and the dialog is then made without one.
HWND OwnerOrNull(HWND owner, const char* caller) {
  if (owner && !IsWindow(owner)) {
    LayerLog("%s: owner %u is no window", caller, owner.Value());
    return HWND();
  }
  return owner;
}

}  // namespace

DialogState* FindDialogState(HWND dialog) {
  auto it = gDialogs.find(dialog.Value());
  return it == gDialogs.end() ? nullptr : &it->second;
}

// Creates a blank state if there is none. Use it only for a living window, as WM_NCDESTROY is what
// removes the entry; FindDialogState merely looks.
DialogState& DialogStateFor(HWND dialog) {
  return gDialogs[dialog.Value()];
}

void EnsureDialogClasses() {
  if (!FindClass(WC_DIALOG, HINSTANCE())) {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    // Gives each window of this class the extra bytes in which HasMsgResultField expects the
    // message result.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = HBRUSH(static_cast<WORD>(COLOR_WINDOW + 1));
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    RegisterSystemClass(wc);
  }
  RegisterButtonClass();
  RegisterEditClass();
  RegisterStaticClass();
#ifdef NOCTIL_HAVE_LIST_CONTROLS
  RegisterListAndMdiClasses();
#endif
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                   LPARAM initParam) {
  owner = OwnerOrNull(owner, "DialogBox");
  std::string name = TemplateNameOf(templateName);
  DialogTemplate t;
  if (!LoadTemplate(instance, templateName, t)) {
    LayerLog("DialogBox: no dialog template %s", name.c_str());
    // The record is added and closed at once, so a failed call shows up among the records too.
    MarkRecord(AddRecord(name, HWND(), owner, true, initParam),
               testing::DialogEnding::MissingTemplate, -1);
    return -1;
  }
  return DialogBoxFromTemplate(instance, t, name, owner, proc, initParam);
}

int DialogBoxIndirectParam(HINSTANCE instance, const void* templateBytes, std::size_t size,
                           HWND owner, DLGPROC proc, LPARAM initParam) {
  owner = OwnerOrNull(owner, "DialogBoxIndirect");
  DialogTemplate t;
  if (!templateBytes ||
      !ParseDialogTemplate(std::span<const BYTE>(static_cast<const BYTE*>(templateBytes), size),
                           t)) {
    LayerLog("DialogBoxIndirect: the template is damaged");
    return -1;
  }
  return DialogBoxFromTemplate(instance, t, "", owner, proc, initParam);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam) {
  owner = OwnerOrNull(owner, "CreateDialog");
  std::string name = TemplateNameOf(templateName);
  int index = AddRecord(name, HWND(), owner, false, initParam);
  DialogTemplate t;
  if (!LoadTemplate(instance, templateName, t)) {
    LayerLog("CreateDialog: no dialog template %s", name.c_str());
    MarkRecord(index, testing::DialogEnding::MissingTemplate, 0);
    return HWND();
  }
  HWND dialog = BuildDialog(instance, t, name, owner, proc, initParam, false, index);
  // Changes nothing if an ending was recorded while the dialog was being built.
  if (!dialog) MarkRecord(index, testing::DialogEnding::Destroyed, 0);
  return dialog;
}

// Only marks the end. A modal dialog is destroyed when its loop next asks done; a modeless one is
// hidden and stays until the program destroys it.
BOOL EndDialog(HWND dialog, int result) {
  DialogState* st = FindDialogState(dialog);
  if (!st || !LookupWindow(dialog, "EndDialog")) return FALSE;
  // A repeated call replaces the result but neither the recorded ending nor the hook call. An
  // EndDialog made from inside the beforeEnd hook also lands here, because ended is set first.
  if (st->ended) {
    st->result = result;
    if (testing::DialogRecord* r = RecordOf(*st)) r->result = result;
    return TRUE;
  }
  st->ended = true;
  st->result = result;
  SetEnding(dialog, st->endingNow, result);
  CallBeforeEnd(dialog, result);
  if (!IsWindow(dialog)) return TRUE;
  if (DialogState* again = FindDialogState(dialog); again && !again->modal)
    ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// The dialog procedure goes first and the default handling follows if it returns FALSE. With no
// stored procedure, the default handling does everything.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!PeekWindow(dialog)) return 0;
  DialogState* st = FindDialogState(dialog);
  if (st && st->proc) {
    BOOL handled = CallDialogProc(st->proc, dialog, message, wParam, lParam);
    // The procedure destroyed the window, so there are no extra bytes left to read.
    if (!PeekWindow(dialog)) return handled;
    if (handled) {
      if (ReturnsValueDirectly(message)) return handled;
      return HasMsgResultField(dialog) ? GetWindowLong(dialog, DWL_MSGRESULT) : handled;
    }
    // FALSE is an answer here, about the focus, and not a request for default handling.
    if (message == WM_INITDIALOG) return FALSE;
  }
  return DefaultDialogMessage(dialog, message, wParam, lParam);
}

namespace platform::testing {

const std::vector<DialogRecord>& DialogRecords() {
  return platform::user::gRecords;
}

void ClearDialogRecords() {
  // Raising the base by the number of cleared records retires their serials: with a base of 3 and
  // two records, the next serial is 5.
  platform::user::gRecordBase += static_cast<int>(platform::user::gRecords.size());
  platform::user::gRecords.clear();
}

void SetDialogHooks(DialogHooks hooks) {
  platform::user::gHooks = std::move(hooks);
}

std::string DialogTemplateName(HWND dialog) {
  DialogState* st = FindDialogState(dialog);
  return st ? st->templateName : std::string();
}

}  // namespace platform::testing

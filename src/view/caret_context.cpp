// Caret placement and the caret context (see caret_context.h).
#include "view/caret_context.h"

#include <algorithm>

#include "ole1.h"
#include "shell/command_table.h"
#include "shell/frame.h"
#include "shell/toolbar.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/record_cache.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/line_walk.h"

// Puts the caret on a line and makes the scroll position, check marks and command buttons agree
// with it. UpdateCaretContext keeps the line locked throughout: it fits the caret to the line
// height, scrolls when the caret lies outside the client area, then reads the format at the caret
// and updates the toggles, paste and selection commands. The results go to the current-document
// globals and to the toolbar, whose button states also serve as the record of what is checked now.
int CaretMadeHeight = 0;
BOOL FindTextStored = FALSE;

namespace {

constexpr int kCaretWidth = 2;
constexpr int kPageStep = 106;
constexpr int kOriginOffset = 20;
constexpr int kMaxStep = 120;
constexpr int kMinScrollRange = 12;
constexpr std::size_t kMarkedDocumentField = 225;

void SetCheck(CommandId id, bool on) {
  if (on) CheckCommand(id);
  else UncheckCommand(id);
}

// Check marks follow the state; a command is only touched when its mark
// differs, as the menus and buttons show it.
void FollowToggle(CommandId id, bool on) {
  // A disabled button counts as not down, the same as a raised one.
  const bool down = ToolbarButtonState(id) == kButtonDown;
  if (on != down) SetCheck(id, on);
}

void FollowRadio(BYTE value, std::initializer_list<std::pair<BYTE, CommandId>> members) {
  for (const auto& [v, id] : members) {
    // A value that matches no member leaves the whole group as it was; alignment 1, for example,
    // is none of 2, 3 and 4.
    if (v != value) continue;
    CheckCommand(id);
    SetToolbarButtonState(id, kButtonDown);
    for (const auto& [other, otherId] : members)
      if (otherId != id && ToolbarButtonState(otherId) == kButtonDown) {
        UncheckCommand(otherId);
        SetToolbarButtonState(otherId, kButtonUp);
      }
  }
}

// Inverse of SetStep: step 3 gives origin 3 * 106 - 20 = 298, and (298 + 20) / 106 is 3 again.
// Step 0 is origin -20, and an origin between two steps rounds down.
int Step() { return (HorizontalOrigin + kOriginOffset) / kPageStep; }
void SetStep(int k) { HorizontalOrigin = k * kPageStep - kOriginOffset; }

bool ShownDocumentDeleted() { return (CurrentRecordFlags() & kRecordDeleted) != 0; }

void UpdatePasteCommands() {
  constexpr CommandId kPaste = 2250, kPasteSpecial = 2320, kPasteLink = 2310;
  const BOOL opened = OpenClipboard(FrameWindow);
  if (!opened || ReadOnlyWindow || ShownDocumentDeleted()) {
    // The clipboard is closed only if this call opened it; a failed open still disables all three
    // paste commands.
    if (opened) CloseClipboard();
    for (CommandId id : {kPaste, kPasteSpecial, kPasteLink}) SetToolbarButtonState(id, kButtonDisabled);
    return;
  }
  // The format is registered once and the number kept, since the same name yields the same number
  // for the whole session.
  static const UINT rtf = RegisterClipboardFormat("Rich Text Format");
  const bool data = (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT) ||
                     IsClipboardFormatAvailable(rtf) || IsClipboardFormatAvailable(CF_BITMAP)) &&
                    CurrentDocWindow;
  const bool object =
      OleQueryCreateFromClip("StdFileEditing", olerender_draw, 0) == OLE_OK ||
      OleQueryCreateFromClip("Static", olerender_draw, 0) == OLE_OK;
  const WORD pasteState = (data || object) ? kButtonEnabled : kButtonDisabled;
  SetToolbarButtonState(kPaste, pasteState);
  SetToolbarButtonState(kPasteSpecial, pasteState);
  CloseClipboard();
  const bool link = OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0) == OLE_OK;
  SetToolbarButtonState(kPasteLink, link ? kButtonEnabled : kButtonDisabled);
}

void UpdateSelectionCommands() {
  constexpr CommandId kCopy = 2200, kCut = 2150, kHyperFile = 4362, kHyper = 4363;
  constexpr CommandId kSetLink = 5401, kFindNext = 2440;
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  const bool selection = !s.Empty() || PictureSelected || ObjectSelected;
  auto state = [](bool on) { return on ? kButtonEnabled : kButtonDisabled; };
  if (selection) {
    SetToolbarButtonState(kCopy, kButtonEnabled);
    SetToolbarButtonState(kCut, state(!ReadOnlyWindow && !ShownDocumentDeleted()));
    // Both ends must be on one line with text between them. A selected picture with an empty text
    // span enables copy but leaves these four commands disabled.
    const bool oneLine = s.firstLine == s.lastLine && s.firstColumn != s.lastColumn;
    SetToolbarButtonState(kHyperFile, state(oneLine));
    SetToolbarButtonState(kHyper, state(oneLine));
    SetToolbarButtonState(kSetLink, state(oneLine && !ShownDocumentDeleted()));
    SetToolbarButtonState(kFindNext, state(oneLine));
  } else {
    for (CommandId id : {kCopy, kCut, kHyperFile, kHyper, kSetLink})
      SetToolbarButtonState(id, kButtonDisabled);
    SetToolbarButtonState(kFindNext, state(FindTextStored));
  }
}

}  // namespace

int PlaceCaret(HWND, HDC dc, int column, LineBuffer* b, int y, int line) {
  // Without a line the caret stays where it was, and the returned 0 is not a measured position.
  if (!b) return 0;
  const int x = GetLineStartX(dc, b, b->textLength, line) + MeasureFormattedRun(dc, b, 0, column);
  SetCaretPos(x, y);
  return x;
}

BOOL UpdateCaretContext(int line, int column) {
  HWND hwnd = CurrentDocWindow;
  LineBuffer* b = LockLine(line);
  if (!b) return FALSE;
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  const int height = GetLineHeight(dc, b);
  const int y = GetLineTop(dc, line);
  // The focus handling makes its own caret (CaretHeight); either differing
  // from the line makes the caret anew.
  if (height != CaretMadeHeight || height != CaretHeight) {
    // CreateCaret replaces the previous caret and the new one starts hidden, so it appears only
    // through the ShowCaret call further down.
    CreateCaret(hwnd, HBITMAP(), kCaretWidth, height);
    CaretMadeHeight = height;
    CaretHeight = height;
  }
  bool repaint = false;
  // A window too low for the line could never pass the visibility test and would scroll and
  // repaint on every call. With a 30-pixel strip, a 40-pixel client area leaves 10, too little for
  // a 16-pixel line.
  const bool room = client.bottom - client.top - TopStripHeight >= height;
  if (room && (y + height > client.bottom || y < client.top + TopStripHeight)) {
    TopLine = CaretLine;
    repaint = true;
  }
  int x = PlaceCaret(hwnd, dc, column, b, y, line);
  if (room && (x > client.right || x < client.left)) {
    const bool right = x > client.right;
    int k = Step();
    // The caret is measured again after each step because the origin has moved. The limits 0 and
    // 120 end the loop even when no step brings x inside the window.
    while (right ? (x > client.right && k < kMaxStep) : (x < client.left && k > 0)) {
      k += right ? 1 : -1;
      SetStep(k);
      x = PlaceCaret(hwnd, dc, column, b, y, line);
    }
    // The scroll bar's range grows to cover the steps the caret reaches.
    int minPos = 0, maxPos = 0;
    GetScrollRange(hwnd, SB_HORZ, &minPos, &maxPos);
    // The range only grows: step 5 beyond a maximum of 3 sets 0 to 12, step 15 sets 0 to 15. The
    // bar is not redrawn here because SetScrollPos does it next.
    if (k > maxPos) SetScrollRange(hwnd, SB_HORZ, 0, std::max(k, kMinScrollRange), FALSE);
    SetScrollPos(hwnd, SB_HORZ, k, TRUE);
    repaint = true;
  }
  if (repaint) InvalidateRect(hwnd, nullptr, FALSE);
  if (!PictureSelected && !ObjectSelected) ShowCaret(hwnd);
  if (dc) ReleaseDC(hwnd, dc);

  int formatColumn = column;
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  if (SelAnchorColumn != SelExtentColumn) formatColumn = s.lastColumn;
  const render::FormatState st = render::StateBefore(b, formatColumn);
  FollowToggle(5252, st.bold != 0);
  FollowToggle(5253, st.italic != 0);
  FollowToggle(5254, st.underline != 0);
  FollowToggle(5255, st.strikeOut != 0);
  // One script value drives two marks, so at most one of them is on, and any value other than 1 or
  // 2 clears both.
  FollowToggle(5256, st.script == 1);
  FollowToggle(5257, st.script == 2);
  FollowRadio(b->attributes.spacing, {{2, 5317}, {3, 5323}, {4, 5318}, {0, 5467}});
  FollowRadio(b->attributes.alignment, {{2, 5110}, {3, 5120}, {4, 5130}});
  UpdatePasteCommands();
  UpdateSelectionCommands();
  // The line buffer is read up to the spacing and alignment marks above, so the line may be closed
  // only after them.
  CloseLaidOutLine(line);
  return TRUE;
}

BOOL CanLeaveDocument() { return TRUE; }

void UpdateMarkCommandState() {
  constexpr CommandId kMark = 4200;
  const DWORD marked = HeaderDword(kMarkedDocumentField);
  // Zero in the header field means no document is marked, so it must not match a document that
  // starts at position 0.
  const bool shown = marked != 0 && marked == DocumentStartPos;
  SetCheck(kMark, shown);
  SetToolbarButtonState(kMark, shown ? kButtonDown : kButtonUp);
  if (ReadOnlyWindow) EnableCommand(kMark, 0);
}

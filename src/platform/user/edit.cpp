// The "edit" control: single-line and multi-line text entry with a
// selection, the caret, a typing limit (EN_MAXTEXT), password, upper- and
// lower-case and read-only styles, one level of undo, the clipboard, and
// the EM_* line calls. Every change by the user or by EM_REPLACESEL sends
// EN_UPDATE and then EN_CHANGE; WM_SETTEXT sends them only when the text
// really changes, so a parent that rewrites the text from EN_CHANGE (to
// upper-case it, say) does not recurse without end.
//
// Text is Windows-1252 bytes; a multi-line control breaks lines at "\r\n"
// or "\n" only, and the caret never stops inside a "\r\n".
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gdi.h"
#include "kernel_memory.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Runs a text field as a window procedure over one EditState per window, made on WM_CREATE,
// dropped on WM_NCDESTROY and found by handle in between. Typing, pasting, deleting and
// EM_REPLACESEL all end in Replace, and caret moves in Select; both finish with Refresh, which
// scrolls, repaints and places the caret. The state's text is the master copy, and SyncWindowText
// mirrors it into the window after each change. Parent notifications are sent synchronously and
// come last, when the state is consistent, since the parent may change or destroy the control from
// inside them.
constexpr char kEditClass[] = "edit";
constexpr std::size_t kDefaultLimit = 30000;
constexpr std::size_t kMostLimit = 65535;
constexpr int kMargin = 2;

// `anchor` is the fixed end of the selection and `caret` the moving one, in either order; equal
// values mean nothing is selected. Both are byte positions from 0 to text.size().
struct EditState {
  std::string text;
  std::size_t anchor = 0;
  std::size_t caret = 0;
  // Bounds only what Replace inserts; text set by WM_CREATE or WM_SETTEXT may be longer.
  std::size_t limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  bool tracking = false;
  // The three undo values below mean something only while this is true.
  bool canUndo = false;
  bool typingRun = false;  // the undo snapshot covers the characters typed since
  std::string undoText;
  std::size_t undoAnchor = 0, undoCaret = 0;
  // Used only under ES_PASSWORD in a single-line control; a value of 0 shows the real text.
  char passwordChar = '*';
  // The view's origin: a line index downwards, but pixels across.
  int firstLine = 0;
  int scrollX = 0;
  // Only borrowed: the control selects this font but never deletes it.
  HFONT font;
};

// Adding other edits leaves pointers to an entry valid, but WM_NCDESTROY erases it. A pointer from
// Find must therefore not be used after a call that can destroy the window.
std::unordered_map<WORD, EditState> gEdits;

EditState* Find(HWND hwnd) {
  auto it = gEdits.find(hwnd.Value());
  return it == gEdits.end() ? nullptr : &it->second;
}

bool Multi(HWND hwnd) {
  return (StyleOf(hwnd) & ES_MULTILINE) != 0;
}

std::size_t SelMin(const EditState& st) {
  return std::min(st.anchor, st.caret);
}
std::size_t SelMax(const EditState& st) {
  return std::max(st.anchor, st.caret);
}

// start + length is the last caret position on the line, just before its break.
struct Line {
  std::size_t start;
  std::size_t length;  // without the line break
};

// There is always at least one line, even for empty text, so callers index the result without
// checking. "ab\r\ncd\n" gives {0,2}, {4,2} and {7,0}: a final break opens an empty last line.
std::vector<Line> LinesOf(HWND hwnd, const std::string& text) {
  std::vector<Line> lines;
  if (!Multi(hwnd)) {
    lines.push_back({0, text.size()});
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      std::size_t end = (i > start && text[i - 1] == '\r') ? i - 1 : i;
      lines.push_back({start, end - start});
      start = i + 1;
    }
  }
  lines.push_back({start, text.size() - start});
  return lines;
}

int LineOfIndex(const std::vector<Line>& lines, std::size_t index) {
  for (std::size_t i = lines.size(); i-- > 0;)
    if (lines[i].start <= index) return static_cast<int>(i);
  return 0;
}

// A position never falls between "\r" and "\n".
std::size_t Clamp(const std::string& text, std::size_t pos) {
  pos = std::min(pos, text.size());
  // In "a\r\nb", position 2 moves back to 1, before the whole break.
  if (pos > 0 && pos < text.size() && text[pos - 1] == '\r' && text[pos] == '\n') --pos;
  return pos;
}

// The mask has one character per byte, so positions in the real text are valid in the shown text
// too.
std::string Shown(HWND hwnd, const EditState& st, const std::string& piece) {
  if ((StyleOf(hwnd) & ES_PASSWORD) && st.passwordChar && !Multi(hwnd))
    return std::string(piece.size(), st.passwordChar);
  return piece;
}

// A DC of the control with its font selected, for measuring.
class ControlDC {
 public:
  explicit ControlDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    EditState* st = Find(hwnd);
    if (dc_ && st && st->font) old_ = SelectObject(dc_, st->font);
  }
  ~ControlDC() {
    if (!dc_) return;
    // The control's font must leave the DC before it is released.
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  // A copy would release the same DC twice.
  ControlDC(const ControlDC&) = delete;
  ControlDC& operator=(const ControlDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

int Width(HDC dc, const std::string& s) {
  // Without a DC, a width of 8 pixels per character keeps the layout code working.
  return dc ? TextWidthIn(dc, s) : static_cast<int>(s.size()) * 8;
}

int LineHeight(HDC dc) {
  return dc ? TextHeightIn(dc) : 16;
}

RECT TextArea(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  r.left += kMargin;
  r.right -= kMargin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

int TopOfText(HWND hwnd, const RECT& area, int lineHeight) {
  if (Multi(hwnd)) return area.top + 1;
  // One line is centred: an area 24 pixels high with a 16-pixel line starts 4 pixels down. A line
  // taller than the area starts at its top.
  return area.top + std::max(0, (area.bottom - area.top - lineHeight) / 2);
}

// The x of `index` inside its line, in text coordinates (0 = line start).
int XOf(HWND hwnd, const EditState& st, HDC dc, const Line& line, std::size_t index) {
  // An index past the line's end is capped there, but one before line.start would wrap around in
  // this unsigned arithmetic, so callers pass only positions from the line's start on.
  std::size_t n = std::min(index, line.start + line.length) - line.start;
  return Width(dc, Shown(hwnd, st, st.text.substr(line.start, n)));
}

void PlaceCaret(HWND hwnd) {
  EditState* st = Find(hwnd);
  // The caret exists only while the control has the focus, from OnSetFocus to OnKillFocus.
  if (!st || !st->focused) return;
  ControlDC dc(hwnd);
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  int line = LineOfIndex(lines, st->caret);
  RECT area = TextArea(hwnd);
  int lh = LineHeight(dc.Get());
  int x = area.left + XOf(hwnd, *st, dc.Get(), lines[static_cast<std::size_t>(line)], st->caret) -
          st->scrollX;
  int y = TopOfText(hwnd, area, lh) + (line - st->firstLine) * lh;
  SetCaretPos(x, y);
}

void ScrollToCaret(HWND hwnd) {
  EditState* st = Find(hwnd);
  if (!st) return;
  ControlDC dc(hwnd);
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  int line = LineOfIndex(lines, st->caret);
  RECT area = TextArea(hwnd);
  int lh = LineHeight(dc.Get());
  // Only lines that fit completely count, and at least one, so a very low control still follows
  // its caret.
  int visibleLines = std::max(1, (area.bottom - area.top) / std::max(1, lh));
  if (line < st->firstLine) st->firstLine = line;
  if (line >= st->firstLine + visibleLines) st->firstLine = line - visibleLines + 1;
  int width = area.right - area.left;
  int x = XOf(hwnd, *st, dc.Get(), lines[static_cast<std::size_t>(line)], st->caret);
  // Scrolling jumps a quarter of the width further than needed, so that not each typed character
  // scrolls again: with width 100 and x = 120, scrollX becomes 45 and the caret shows at 75.
  if (x - st->scrollX > width) st->scrollX = x - width + width / 4;
  if (x < st->scrollX) st->scrollX = std::max(0, x - width / 4);
}

int VisibleLines(HWND hwnd) {
  ControlDC dc(hwnd);
  RECT area = TextArea(hwnd);
  return std::max(1, (area.bottom - area.top) / std::max(1, LineHeight(dc.Get())));
}

// The control's own vertical scroll bar follows the first visible line. Its
// range never collapses to one value, which would hide the bar.
void UpdateScrollBars(HWND hwnd) {
  EditState* st = Find(hwnd);
  if (!st || !Multi(hwnd) || !(StyleOf(hwnd) & WS_VSCROLL)) return;
  int count = static_cast<int>(LinesOf(hwnd, st->text).size());
  int minPos = 0, maxPos = 0;
  GetScrollRange(hwnd, SB_VERT, &minPos, &maxPos);
  // Positions are line indexes, so the last is count - 1.
  int wanted = std::max(1, count - 1);
  if (minPos != 0 || maxPos != wanted) SetScrollRange(hwnd, SB_VERT, 0, wanted, FALSE);
  if ((st = Find(hwnd)) && GetScrollPos(hwnd, SB_VERT) != st->firstLine)
    SetScrollPos(hwnd, SB_VERT, st->firstLine, TRUE);
}

void Refresh(HWND hwnd) {
  // Scrolling comes first, because the caret position and the scroll bar are both computed from
  // the origin it sets.
  ScrollToCaret(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  PlaceCaret(hwnd);
  UpdateScrollBars(hwnd);
}

// Moves the view only; the caret stays in the text and may leave the visible part. The last line
// can become the top one.
void ScrollLines(HWND hwnd, int firstLine, int scrollX, WORD notification) {
  EditState* st = Find(hwnd);
  if (!st) return;
  int count = static_cast<int>(LinesOf(hwnd, st->text).size());
  firstLine = std::clamp(firstLine, 0, std::max(0, count - 1));
  scrollX = std::max(0, scrollX);
  // When clamping leaves the view where it was, nothing is repainted and the parent hears nothing.
  if (firstLine == st->firstLine && scrollX == st->scrollX) return;
  st->firstLine = firstLine;
  st->scrollX = scrollX;
  InvalidateRect(hwnd, nullptr, TRUE);
  PlaceCaret(hwnd);
  UpdateScrollBars(hwnd);
  NotifyParent(hwnd, notification);
}

void OnScroll(HWND hwnd, bool vertical, WPARAM code, LPARAM lParam) {
  EditState* st = Find(hwnd);
  if (!st) return;
  int page =
      vertical ? VisibleLines(hwnd) : std::max(1, (TextArea(hwnd).right - TextArea(hwnd).left) / 2);
  int step = vertical ? 1 : 8;
  int pos = vertical ? st->firstLine : st->scrollX;
  // No text width is computed for sideways scrolling, so SB_BOTTOM there moves just one page
  // further.
  int last = vertical ? static_cast<int>(LinesOf(hwnd, st->text).size()) - 1 : pos + page;
  switch (code) {
    case SB_LINEUP:
      pos -= step;
      break;
    case SB_LINEDOWN:
      pos += step;
      break;
    case SB_PAGEUP:
      pos -= page;
      break;
    case SB_PAGEDOWN:
      pos += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The thumb position is in the low word of lParam and is a line index for the vertical bar.
      // ScrollLines clamps whatever results here.
      pos = LOWORD(static_cast<std::uintptr_t>(lParam));
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = last;
      break;
    default:
      return;
  }
  if (vertical)
    ScrollLines(hwnd, pos, st->scrollX, EN_VSCROLL);
  else
    ScrollLines(hwnd, st->firstLine, pos, EN_HSCROLL);
}

void SyncWindowText(HWND hwnd, const EditState& st) {
  // Written straight into the window, since SetWindowText would send WM_SETTEXT back to this
  // control.
  if (Window* w = PeekWindow(hwnd)) w->text = st.text;
}

void Notify(HWND hwnd, WORD code) {
  NotifyParent(hwnd, code);
}

void NotifyChange(HWND hwnd) {
  Notify(hwnd, EN_UPDATE);
  // The parent may have destroyed the control while handling EN_UPDATE.
  if (IsWindow(hwnd)) Notify(hwnd, EN_CHANGE);
}

// There is one snapshot, so saving discards the earlier one; it has to run before the text is
// altered.
void SaveUndo(EditState& st) {
  st.undoText = st.text;
  st.undoAnchor = st.anchor;
  st.undoCaret = st.caret;
  st.canUndo = true;
}

// Typing lets successive characters share one undo step; Program gives each change its own.
enum class Origin { Typing, Program };

// Replaces the selection by `insert`, bounded by the limit. Returns false
// when nothing changed.
bool Replace(HWND hwnd, std::string insert, Origin origin) {
  EditState* st = Find(hwnd);
  if (!st) return false;
  if (!Multi(hwnd)) {
    // A single-line control keeps only what precedes the first line break: "ab\r\ncd" inserts
    // "ab".
    std::size_t cut = insert.find_first_of("\r\n");
    if (cut != std::string::npos) insert.resize(cut);
  }
  std::size_t from = SelMin(*st), to = SelMax(*st);
  std::size_t kept = st->text.size() - (to - from);
  // The selected text makes room: with limit 10, 9 characters and 3 of them selected, 4 can go in.
  // The comparison avoids an unsigned wrap when the text is already longer than the limit.
  std::size_t room = kept >= st->limit ? 0 : st->limit - kept;
  bool overflow = insert.size() > room;
  if (overflow) {
    insert.resize(room);
    // The cut may have split a "\r\n"; the lone "\r" is dropped with it.
    if (!insert.empty() && insert.back() == '\r') insert.pop_back();
  }
  // An empty insert with a selection is a deletion and carries on; only without one is there
  // nothing to do.
  if (insert.empty() && from == to) {
    if (overflow) Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  // While a run continues, the old snapshot stays, so typing "abc" and undoing removes all three
  // characters. Replacing a selection starts a new run.
  bool continuesRun = origin == Origin::Typing && st->typingRun && from == to;
  if (!continuesRun) SaveUndo(*st);
  st->typingRun = origin == Origin::Typing;
  st->text.replace(from, to - from, insert);
  st->anchor = st->caret = from + insert.size();
  st->modified = true;
  SyncWindowText(hwnd, *st);
  Refresh(hwnd);
  // The parent runs from here on, so `st` is not used again and the window is checked before the
  // next notification.
  if (overflow) Notify(hwnd, EN_MAXTEXT);
  if (IsWindow(hwnd)) NotifyChange(hwnd);
  return true;
}

void SetText(HWND hwnd, const std::string& text) {
  EditState* st = Find(hwnd);
  if (!st) return;
  // Compared before the assignment, as the answer is needed only after the repaint.
  bool changed = st->text != text;
  st->text = text;
  st->anchor = st->caret = 0;
  st->firstLine = 0;
  st->scrollX = 0;
  st->modified = false;
  st->canUndo = false;
  st->typingRun = false;
  SyncWindowText(hwnd, *st);
  Refresh(hwnd);
  if (changed) NotifyChange(hwnd);
}

void Select(HWND hwnd, std::size_t anchor, std::size_t caret) {
  EditState* st = Find(hwnd);
  if (!st) return;
  st->anchor = Clamp(st->text, anchor);
  st->caret = Clamp(st->text, caret);
  // Moving the caret ends the typing run, so the next character typed takes a fresh undo snapshot.
  st->typingRun = false;
  Refresh(hwnd);
}

void MoveCaret(HWND hwnd, std::size_t to, bool extend) {
  EditState* st = Find(hwnd);
  if (!st) return;
  // Extending keeps the anchor; otherwise both ends land on `to` and the selection closes.
  Select(hwnd, extend ? st->anchor : to, to);
}

// A "\r\n" is crossed as one character: in "a\r\nb" this goes from 3 to 1, and StepRight from 1 to
// 3.
std::size_t StepLeft(const std::string& text, std::size_t pos) {
  if (pos == 0) return 0;
  if (pos >= 2 && text[pos - 1] == '\n' && text[pos - 2] == '\r') return pos - 2;
  return pos - 1;
}

std::size_t StepRight(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return pos + 2;
  return pos + 1;
}

bool ReadOnly(HWND hwnd) {
  return (StyleOf(hwnd) & ES_READONLY) != 0;
}

void CopyToClipboard(HWND hwnd) {
  EditState* st = Find(hwnd);
  // With nothing selected the clipboard keeps its contents, and a password's text is never put
  // there.
  if (!st || SelMin(*st) == SelMax(*st) || (StyleOf(hwnd) & ES_PASSWORD)) return;
  std::string piece = st->text.substr(SelMin(*st), SelMax(*st) - SelMin(*st));
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(piece.size() + 1));
  if (block) {
    if (auto* p = static_cast<char*>(GlobalLock(block))) {
      std::memcpy(p, piece.c_str(), piece.size() + 1);
      GlobalUnlock(block);
      // Once handed over, the block belongs to the clipboard, so it is not freed here.
      SetClipboardData(CF_TEXT, HANDLE(block));
    }
  }
  CloseClipboard();
}

void PasteFromClipboard(HWND hwnd) {
  if (ReadOnly(hwnd) || !OpenClipboard(hwnd)) return;
  std::string text;
  HGLOBAL block(GetClipboardData(CF_TEXT));
  if (block) {
    DWORD size = GlobalSize(block);
    if (auto* p = static_cast<const char*>(GlobalLock(block))) {
      // The length is bounded by the block's size, in case the data has no terminating null.
      text.assign(p, strnlen(p, size));
      GlobalUnlock(block);
    }
  }
  // Closed before the text goes in, because Replace notifies the parent, whose handler may want to
  // open the clipboard itself.
  CloseClipboard();
  if (!text.empty()) Replace(hwnd, text, Origin::Program);
}

void Undo(HWND hwnd) {
  EditState* st = Find(hwnd);
  if (!st || !st->canUndo) return;
  // Swapping instead of copying makes the current text the new snapshot, so a second undo brings
  // the change back.
  std::swap(st->text, st->undoText);
  std::swap(st->anchor, st->undoAnchor);
  std::swap(st->caret, st->undoCaret);
  st->anchor = Clamp(st->text, st->anchor);
  st->caret = Clamp(st->text, st->caret);
  st->typingRun = false;
  st->modified = true;
  SyncWindowText(hwnd, *st);
  Refresh(hwnd);
  NotifyChange(hwnd);
}

void DeleteSelectionOr(HWND hwnd, bool forward) {
  EditState* st = Find(hwnd);
  if (!st || ReadOnly(hwnd)) return;
  if (SelMin(*st) == SelMax(*st)) {
    std::size_t other = forward ? StepRight(st->text, st->caret) : StepLeft(st->text, st->caret);
    if (other == st->caret) return;
    // The neighbouring character, or a whole "\r\n", is turned into a selection for Replace to
    // remove. The undo snapshot records it, so undoing shows that character selected.
    st->anchor = other;
    st->typingRun = false;
  }
  Replace(hwnd, "", Origin::Program);
}

void OnChar(HWND hwnd, char c) {
  auto u = static_cast<unsigned char>(c);
  // Codes 3, 22, 24 and 26 are the characters that Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z produce. They
  // are handled before the read-only test, so copying still works there.
  switch (u) {
    case 3:
      CopyToClipboard(hwnd);
      return;
    case 22:
      PasteFromClipboard(hwnd);
      return;
    case 24:
      CopyToClipboard(hwnd);
      if (!(StyleOf(hwnd) & ES_PASSWORD)) DeleteSelectionOr(hwnd, false);
      return;
    case 26:
      if (!ReadOnly(hwnd)) Undo(hwnd);
      return;
    default:
      break;
  }
  if (ReadOnly(hwnd)) {
    // Only keys that would have edited the text beep; other control characters pass silently.
    if (u >= ' ' || u == 8 || u == '\r') MessageBeep(0);
    return;
  }
  if (u == 8) {
    DeleteSelectionOr(hwnd, false);
    return;
  }
  if (u == '\r' || u == '\n') {
    // Enter is stored as the two-byte break that StepLeft, StepRight and Clamp treat as one unit.
    if (Multi(hwnd)) Replace(hwnd, "\r\n", Origin::Typing);
    return;
  }
  if (u == '\t') {
    if (Multi(hwnd)) Replace(hwnd, "\t", Origin::Typing);
    return;
  }
  if (u < ' ' || u == 0x7F) return;
  DWORD style = StyleOf(hwnd);
  if (style & ES_UPPERCASE) c = UpperAnsiChar(c);
  if (style & ES_LOWERCASE) c = LowerAnsiChar(c);
  Replace(hwnd, std::string(1, c), Origin::Typing);
}

void OnKeyDown(HWND hwnd, WPARAM key) {
  EditState* st = Find(hwnd);
  if (!st) return;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // The lines and `cur` describe the text as it is now; the cases below use them only to work out
  // a target before anything changes.
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  int line = LineOfIndex(lines, st->caret);
  const Line& cur = lines[static_cast<std::size_t>(line)];
  bool multi = Multi(hwnd);
  switch (key) {
    case VK_LEFT:
      MoveCaret(hwnd, StepLeft(st->text, st->caret), shift);
      return;
    case VK_RIGHT:
      MoveCaret(hwnd, StepRight(st->text, st->caret), shift);
      return;
    case VK_HOME:
      MoveCaret(hwnd, ctrl ? 0 : cur.start, shift);
      return;
    case VK_END:
      MoveCaret(hwnd, ctrl ? st->text.size() : cur.start + cur.length, shift);
      return;
    case VK_UP:
    case VK_DOWN: {
      // With just one line, Up and Down act as Left and Right.
      if (!multi) {
        MoveCaret(hwnd,
                  key == VK_UP ? StepLeft(st->text, st->caret) : StepRight(st->text, st->caret),
                  shift);
        return;
      }
      int target = line + (key == VK_UP ? -1 : 1);
      if (target < 0 || target >= static_cast<int>(lines.size())) return;
      const Line& to = lines[static_cast<std::size_t>(target)];
      // The column is counted in characters and not remembered: from column 7, a line of length 3
      // puts the caret at 3, and the next move starts from there.
      std::size_t column = std::min(st->caret - cur.start, to.length);
      MoveCaret(hwnd, to.start + column, shift);
      return;
    }
    case VK_DELETE:
      if (shift) {
        OnChar(hwnd, 24);
        return;
      }
      DeleteSelectionOr(hwnd, true);
      return;
    case VK_INSERT:
      if (shift) PasteFromClipboard(hwnd);
      if (ctrl) CopyToClipboard(hwnd);
      return;
    default:
      return;
  }
}

std::size_t IndexAtPoint(HWND hwnd, POINT p) {
  EditState* st = Find(hwnd);
  if (!st) return 0;
  ControlDC dc(hwnd);
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  RECT area = TextArea(hwnd);
  int lh = LineHeight(dc.Get());
  int row = st->firstLine + (p.y - TopOfText(hwnd, area, lh)) / std::max(1, lh);
  // A drag can leave the control above or below, so the row is held to the existing lines.
  row = std::clamp(row, 0, static_cast<int>(lines.size()) - 1);
  const Line& line = lines[static_cast<std::size_t>(row)];
  int x = p.x - area.left + st->scrollX;
  std::size_t best = line.start;
  int previous = 0;
  for (std::size_t n = 1; n <= line.length; ++n) {
    int w = XOf(hwnd, *st, dc.Get(), line, line.start + n);
    // The caret goes to the nearer side of a character: for one 8 pixels wide at the line's start,
    // x = 3 stays before it and x = 5 lands after it.
    if (x < (previous + w) / 2) break;
    best = line.start + n;
    previous = w;
  }
  return best;
}

POINT PointOf(LPARAM lParam) {
  // The casts to SHORT keep the sign, since a captured mouse reports negative coordinates left of
  // or above the control: 0xFFFB is -5.
  return POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
               static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

bool WordChar(char c) {
  // isalnum needs a non-negative value, which a plain char above 127 may not be.
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || u == '_';
}

// A double click selects the word under the pointer (letters, digits and
// the characters above 127).
void SelectWordAt(HWND hwnd, std::size_t at) {
  EditState* st = Find(hwnd);
  if (!st || (StyleOf(hwnd) & ES_PASSWORD)) return;
  // Both ends grow outward from the click: in "foo bar", position 5 gives 4 to 7. Where no word
  // touches the position, the two stay equal and only the caret moves.
  std::size_t from = std::min(at, st->text.size()), to = from;
  while (from > 0 && WordChar(st->text[from - 1])) --from;
  while (to < st->text.size() && WordChar(st->text[to])) ++to;
  Select(hwnd, from, to);
}

void DrawPiece(HDC dc, int x, int y, const std::string& s) {
  if (!s.empty()) TextOut(dc, x, y, s.data(), static_cast<int>(s.size()));
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  EditState* st = Find(hwnd);
  if (dc && st) {
    HGDIOBJ oldFont;
    // Selected before anything is measured, as the line height and widths below depend on it.
    if (st->font) oldFont = SelectObject(dc, st->font);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = ControlColors(hwnd, dc, CTLCOLOR_EDIT);
    FillRect(dc, &client, brush);
    // Comes after ControlColors, so the grey of a disabled control overrides the text colour
    // chosen by the parent.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    COLORREF normal = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    RECT area = TextArea(hwnd);
    int lh = LineHeight(dc);
    int top = TopOfText(hwnd, area, lh);
    bool showSel = (st->focused || (StyleOf(hwnd) & ES_NOHIDESEL)) && SelMin(*st) != SelMax(*st);
    std::vector<Line> lines = LinesOf(hwnd, st->text);
    for (int i = st->firstLine; i < static_cast<int>(lines.size()); ++i) {
      int y = top + (i - st->firstLine) * lh;
      if (y >= client.bottom) break;
      const Line& line = lines[static_cast<std::size_t>(i)];
      std::string shown = Shown(hwnd, *st, st->text.substr(line.start, line.length));
      int x = area.left - st->scrollX;
      DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
      int width = Width(dc, shown), room = area.right - area.left;
      // Only a line that fits is aligned; a longer one starts at the left edge and moves with
      // scrollX.
      if (align && width < room) x += align == ES_RIGHT ? room - width : (room - width) / 2;
      SetTextColor(dc, normal);
      // The whole line is drawn in the normal colour, then the selected part is filled and drawn
      // again on top.
      DrawPiece(dc, x, y, shown);
      if (!showSel) continue;
      // The part of the selection on this line: for a line from 4 to 9 and a selection of 2 to 6,
      // that is 4 to 6. Lines it does not reach give from >= to.
      std::size_t from = std::max(SelMin(*st), line.start);
      std::size_t to = std::min(SelMax(*st), line.start + line.length);
      if (from >= to) continue;
      int x1 = x + XOf(hwnd, *st, dc, line, from), x2 = x + XOf(hwnd, *st, dc, line, to);
      RECT sel{x1, y, x2, y + lh};
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &sel, highlight);
      DeleteObject(highlight);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawPiece(dc, x1, y, shown.substr(from - line.start, to - from));
    }
    if (st->font) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

void OnSetFocus(HWND hwnd) {
  EditState* st = Find(hwnd);
  if (!st) return;
  // Set before PlaceCaret, which does nothing for an unfocused control.
  st->focused = true;
  {
    // The caret takes its height from the control's font; the braces release this DC before
    // PlaceCaret gets its own.
    ControlDC dc(hwnd);
    CreateCaret(hwnd, HBITMAP(), 1, LineHeight(dc.Get()));
  }
  PlaceCaret(hwnd);
  ShowCaret(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_SETFOCUS);
}

void OnKillFocus(HWND hwnd) {
  EditState* st = Find(hwnd);
  if (!st) return;
  st->focused = false;
  // Losing the focus also ends a drag, so later mouse moves no longer extend the selection.
  st->tracking = false;
  DestroyCaret();
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_KILLFOCUS);
}

LRESULT DlgCode(HWND hwnd, LPARAM lParam) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  // Enter is claimed only when the query carries that key press; otherwise it is left to the
  // dialog, which presses a button.
  if (Multi(hwnd) && (StyleOf(hwnd) & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN &&
      msg->wParam == VK_RETURN)
    code |= DLGC_WANTALLKEYS;
  return code;
}

LRESULT GetLine(HWND hwnd, WPARAM lineNumber, LPARAM lParam) {
  EditState* st = Find(hwnd);
  auto* buffer = reinterpret_cast<char*>(lParam);
  if (!st || !buffer) return 0;
  WORD size;
  // The caller puts the buffer's capacity in its first two bytes, so it must be read before the
  // text overwrites it; memcpy makes no demand on alignment.
  std::memcpy(&size, buffer, sizeof size);
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  std::size_t index = Multi(hwnd) ? lineNumber : 0;
  if (index >= lines.size()) return 0;
  std::size_t n = std::min<std::size_t>(lines[index].length, size);
  // No terminating null is written; the caller relies on the returned count.
  std::memcpy(buffer, st->text.data() + lines[index].start, n);
  return static_cast<LRESULT>(n);
}

LRESULT LineIndex(HWND hwnd, WPARAM lineNumber) {
  EditState* st = Find(hwnd);
  if (!st) return -1;
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  // 0xFFFF stands for the line holding the caret.
  if (lineNumber == 0xFFFF) return static_cast<LRESULT>(lines[LineOfIndex(lines, st->caret)].start);
  if (lineNumber >= lines.size()) return -1;
  return static_cast<LRESULT>(lines[lineNumber].start);
}

LRESULT LineFromChar(HWND hwnd, WPARAM index) {
  EditState* st = Find(hwnd);
  if (!st) return 0;
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  std::size_t at = index == 0xFFFF ? SelMin(*st) : std::min<std::size_t>(index, st->text.size());
  return LineOfIndex(lines, at);
}

LRESULT LineLength(HWND hwnd, WPARAM index) {
  EditState* st = Find(hwnd);
  if (!st) return 0;
  std::vector<Line> lines = LinesOf(hwnd, st->text);
  // 0xFFFF asks for the unselected characters on the lines the selection touches: "hello" with 1
  // to 3 selected gives 1 before and 2 after, so 3.
  if (index == 0xFFFF) {
    const Line& first = lines[static_cast<std::size_t>(LineOfIndex(lines, SelMin(*st)))];
    const Line& last = lines[static_cast<std::size_t>(LineOfIndex(lines, SelMax(*st)))];
    std::size_t before = SelMin(*st) - first.start;
    std::size_t after = last.start + last.length - std::min(SelMax(*st), last.start + last.length);
    return static_cast<LRESULT>(before + after);
  }
  // The argument is a character position, not a line number.
  std::size_t at = std::min<std::size_t>(index, st->text.size());
  return static_cast<LRESULT>(lines[static_cast<std::size_t>(LineOfIndex(lines, at))].length);
}

void SetSel(HWND hwnd, LPARAM lParam) {
  EditState* st = Find(hwnd);
  if (!st) return;
  WORD start = LOWORD(static_cast<std::uintptr_t>(lParam));
  WORD end = HIWORD(static_cast<std::uintptr_t>(lParam));
  // A start of 0xFFFF drops the selection and leaves the caret where it is.
  if (start == 0xFFFF) {
    Select(hwnd, st->caret, st->caret);
    return;
  }
  // An end of 0xFFFF means the end of the text, which is how DlgSetFocus selects the whole of an
  // edit.
  std::size_t e = end == 0xFFFF ? st->text.size() : end;
  Select(hwnd, start, e);
}

LRESULT OnEditMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState* st = Find(hwnd);
  if (!st) return 0;
  switch (message) {
    case EM_GETSEL:
      return MAKELRESULT(static_cast<WORD>(SelMin(*st)), static_cast<WORD>(SelMax(*st)));
    case EM_SETSEL:
      SetSel(hwnd, lParam);
      return 0;
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = TextArea(hwnd);
      return 0;
    case EM_LINESCROLL: {
      int lines = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      int chars = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
      // Both amounts are signed, and a character counts as 8 pixels whatever the font. ScrollLines
      // clamps the result.
      ScrollLines(hwnd, st->firstLine + lines, st->scrollX + chars * 8, EN_VSCROLL);
      return TRUE;
    }
    case EM_GETMODIFY:
      return st->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      st->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(LinesOf(hwnd, st->text).size());
    case EM_LINEINDEX:
      return LineIndex(hwnd, wParam);
    case EM_LINELENGTH:
      return LineLength(hwnd, wParam);
    case EM_LINEFROMCHAR:
      return LineFromChar(hwnd, wParam);
    case EM_GETLINE:
      return GetLine(hwnd, wParam, lParam);
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      Replace(hwnd, text ? text : "", Origin::Program);
      return 0;
    }
    case EM_LIMITTEXT:
      // 0 asks for the largest limit. Text already longer than a new limit is not cut.
      st->limit = wParam == 0 ? kMostLimit : wParam;
      return 0;
    case EM_CANUNDO:
      return st->canUndo ? TRUE : FALSE;
    case EM_UNDO:
      Undo(hwnd);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      st->canUndo = false;
      st->typingRun = false;
      return 0;
    case EM_SETPASSWORDCHAR:
      st->passwordChar = static_cast<char>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(st->passwordChar);
    case EM_GETFIRSTVISIBLELINE:
      return st->firstLine;
    case EM_SETREADONLY: {
      Window* w = PeekWindow(hwnd);
      if (!w) return FALSE;
      w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return TRUE;
    }
    case EM_SETFONT:
      st->font = HFONT(wParam);
      Refresh(hwnd);
      return 0;
    default:
      return 0;
  }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The edit messages form one numeric range and are handled apart; those in it without a case
  // return 0 and never reach DefWindowProc.
  if (message >= EM_GETSEL && message <= EM_GETPASSWORDCHAR)
    return OnEditMessage(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      EditState& st = gEdits[hwnd.Value()];
      // Resets an entry that may already exist under this handle value.
      st = EditState{};
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // The initial text is stored without notifications, a limit check or an undo step.
      if (cs && cs->lpszName) st.text = cs->lpszName;
      SyncWindowText(hwnd, st);
      return 0;
    }
    case WM_NCDESTROY:
      gEdits.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DlgCode(hwnd, lParam);
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      SetText(hwnd, text ? text : "");
      return TRUE;
    }
    case WM_GETTEXT: {
      EditState* st = Find(hwnd);
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!st || !buffer || wParam == 0) return 0;
      // wParam counts the terminator: a buffer of 5 receives "hell" from "hello", and 4 is
      // returned.
      std::size_t n = std::min<std::size_t>(st->text.size(), wParam - 1u);
      std::memcpy(buffer, st->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      EditState* st = Find(hwnd);
      return st ? static_cast<LRESULT>(st->text.size()) : 0;
    }
    case WM_CHAR:
      OnChar(hwnd, static_cast<char>(wParam));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      // Taking the focus notifies the parent, so the state is looked up only afterwards.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      EditState* st = Find(hwnd);
      if (!st) return 0;
      std::size_t at = IndexAtPoint(hwnd, PointOf(lParam));
      MoveCaret(hwnd, at, (wParam & MK_SHIFT) != 0);
      if (EditState* again = Find(hwnd)) again->tracking = true;
      // Capture keeps the mouse messages coming when a drag leaves the control.
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      SelectWordAt(hwnd, IndexAtPoint(hwnd, PointOf(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      if (EditState* st = Find(hwnd); st && st->tracking)
        MoveCaret(hwnd, IndexAtPoint(hwnd, PointOf(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (EditState* st = Find(hwnd); st && st->tracking) {
        st->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(hwnd);
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(hwnd);
      return 0;
    case WM_COPY:
      CopyToClipboard(hwnd);
      return 0;
    case WM_CUT:
      OnChar(hwnd, 24);
      return 0;
    case WM_PASTE:
      PasteFromClipboard(hwnd);
      return 0;
    case WM_CLEAR:
      // Without this test an empty selection would make DeleteSelectionOr remove the character
      // before the caret.
      if (EditState* st = Find(hwnd); st && SelMin(*st) != SelMax(*st))
        DeleteSelectionOr(hwnd, false);
      return 0;
    case WM_UNDO:
      Undo(hwnd);
      return TRUE;
    case WM_SETFONT:
      if (EditState* st = Find(hwnd)) st->font = HFONT(wParam);
      if (lParam) Refresh(hwnd);
      return 0;
    case WM_GETFONT: {
      EditState* st = Find(hwnd);
      return st ? st->font.Value() : 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SIZE:
      // A new size changes how many lines fit and where the text sits, so the scroll origin and
      // the caret are worked out again.
      Refresh(hwnd);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScroll(hwnd, message == WM_VSCROLL, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so a separate erase would only flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterEditClass() {
  // A class that is already registered is left alone, so repeated calls do no harm.
  if (FindClass(kEditClass, HINSTANCE())) return;
  RegisterControlClass(kEditClass, EditProc, CS_DBLCLKS, IDC_IBEAM);
}

}  // namespace platform::user

// The word list dialog (see word_list_dialog.h). The list box holds one
// page of lines "WORD\tTref.=n"; every step locks the index, places the
// tree cursor on the word of the first or last line, reads the neighbour
// and unlocks. Words without documents are never listed. The list box's
// scroll bar is a jump control: range 0 to 100, put back to 50 after
// every change.
#include "querydlg/word_list_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "search/hit_sets.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "search/word_index.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/docwindow.h"

using namespace word_list;

// Lets the user page through the word index and hands the chosen word to the caller's buffer.
// PickIndexWord sets up gState and runs the dialog; InitWordList replaces the list box's window
// procedure, measures the page and fills the first lines. IndexListBoxProc then turns keys,
// scrolling and double clicks into steps through the index, many of them sent to the dialog as
// private messages. Choose copies the selected word out, and EndWordList puts the old window
// procedure back. WordListStartWord outlives the dialog and decides where the next opening begins.
char WordListStartWord[61] = {};

namespace {

constexpr char kTemplate[] = "INDEX_SEARCH_DLG";
constexpr char kProduct[] = "Noctil";
constexpr char kOpenFailedText[] = "Fehler beim \xD6" "ffnen der Indexdatei";

// State of the one open dialog, shared by the dialog procedure and the list box procedure, so two
// word lists cannot run at once. The result pointer belongs to the caller of PickIndexWord; page
// is the highest number of lines kept in the list.
struct WordListState {
  WNDPROC listProc = nullptr;
  HWND list = nullptr;
  int page = 1;
  LPSTR result = nullptr;
  int resultSize = 0;
};
WordListState gState;

// A step that failed (lock refused, tree unreadable) ends the dialog as
// if it was cancelled.
struct StepFailed {};

// Holds the index lock for one scope, so early returns and StepFailed release it too. When the
// lock is refused the constructor throws, the destructor does not run, and nothing is unlocked.
class IndexLock {
 public:
  IndexLock() : token_(LockIndex()) {
    if (token_ == 0) throw StepFailed{};
  }
  ~IndexLock() { UnlockIndex(token_); }
  IndexLock(const IndexLock&) = delete;
  IndexLock& operator=(const IndexLock&) = delete;

 private:
  DWORD token_;
};

// Filters the result of a tree call: -1, or an index that is no longer open, becomes StepFailed.
// Other values, such as 1 for found and -2 for no word at or after the key, go back to the caller.
int Check(int r) {
  if (r == -1 || !IndexFilesOpen) throw StepFailed{};
  return r;
}

// The list line of an entry; false for a word without documents.
bool FormatIndexEntry(const IndexEntryRecord& e, std::string& line) {
  const long count = PostingDocumentCount(e);
  // A negative count is treated as a damaged index: it is reported and the step is abandoned. Zero
  // is a normal case and only makes the callers pass over the word.
  if (count < 0) {
    IndexDamaged();
    throw StepFailed{};
  }
  if (count == 0) return false;
  char tail[32];
  std::snprintf(tail, sizeof tail, "\tTref.=%ld", count);
  line = std::string(e.key) + tail;
  return true;
}

LRESULT List(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(gState.list, message, wParam, lParam);
}
int Lines() { return static_cast<int>(List(LB_GETCOUNT)); }
void Add(const std::string& line) { List(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())); }
void InsertTop(const std::string& line) { List(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())); }
void Select(int i) { List(LB_SETCURSEL, static_cast<WPARAM>(i)); }

// The word of line i (its text up to the TAB).
std::string LineWord(int i) {
  char text[128] = {};
  const LRESULT n = List(LB_GETTEXTLEN, static_cast<WPARAM>(i));
  // The length excludes the closing zero, so 127 characters still fit into the 128 bytes. A longer
  // line or an invalid index gives an empty word.
  if (n < 0 || n >= static_cast<LRESULT>(sizeof text)) return {};
  List(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  std::string s(text);
  return s.substr(0, s.find('\t'));
}

void SetKey(IndexEntryRecord& e, const std::string& key) {
  lstrcpyn(e.key, key.c_str(), sizeof e.key);
}

// Places the cursor on `word` exactly; false when it is not in the index.
bool PlaceOn(const std::string& word, IndexEntryRecord& e, IndexCursor& c) {
  // The word is a separate string, so callers may pass e.key itself although SetKey writes into
  // that same field.
  SetKey(e, word);
  return Check(IndexFind(e, c, true)) == 1;
}

// Steps from the cursor with `step` past words without documents; false at
// the end of the index.
template <typename Step>
bool NextCounted(IndexEntryRecord& e, IndexCursor& c, std::string& line, Step step) {
  for (;;) {
    // Each step overwrites e and moves c. After a successful return both stand on the word just
    // formatted, and the next call continues from there.
    const int r = Check(step(e, c));
    if (r != 1) return false;
    if (FormatIndexEntry(e, line)) return true;
  }
}
int StepNext(IndexEntryRecord& e, IndexCursor& c) { return IndexNext(e, c); }
int StepPrev(IndexEntryRecord& e, IndexCursor& c) { return IndexPrev(e, c); }

// Adds lines from the cursor's word on until a page is full.
void FillDownFrom(IndexEntryRecord& e, IndexCursor& c) {
  std::string line;
  // The starting word itself may have no documents; it is then left out, but the cursor still
  // serves as the starting point for the following words.
  if (FormatIndexEntry(e, line)) Add(line);
  while (Lines() < gState.page && NextCounted(e, c, line, StepNext)) Add(line);
}

// Inserts lines above the first until a page is full.
void FillUpFrom(IndexEntryRecord& e, IndexCursor& c) {
  std::string line;
  while (Lines() < gState.page && NextCounted(e, c, line, StepPrev)) InsertTop(line);
}

void ResetScrollBar() {
  SetScrollRange(gState.list, SB_VERT, 0, 100, FALSE);
  SetScrollPos(gState.list, SB_VERT, 50, TRUE);
}

void MeasurePage() {
  RECT client{};
  GetClientRect(gState.list, &client);
  HDC dc = GetDC(gState.list);
  HFONT font(static_cast<WORD>(SendMessage(gState.list, WM_GETFONT, 0, 0)));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(gState.list, dc);
  const int height = tm.tmHeight > 0 ? tm.tmHeight : 1;
  // The extra line covers the partly visible row at the bottom: a client height of 200 with a text
  // height of 16 gives 12 + 1 = 13 lines.
  gState.page = (client.bottom - client.top) / height + 1;
  if (gState.page < 1) gState.page = 1;
}

// Fills the list downward from the first word at or after `start`; false
// when there is none (the list is then left as it was).
bool FillFromWord(const std::string& start) {
  IndexLock lock;
  IndexEntryRecord e;
  IndexCursor c;
  int r;
  if (start.empty()) {
    // An empty start means the very first word of the index; no key search is needed, as
    // IndexFirst is followed directly by the fill.
    r = Check(IndexFirst(e, c));
    if (r != 1) return false;
  } else {
    SetKey(e, start);
    // The search takes place in two stages: IndexFindOrNext leaves the found or next key in e,
    // then PlaceOn puts the cursor exactly on that key so that stepping can start. The list is
    // emptied only after both have succeeded.
    r = Check(IndexFindOrNext(e, c, true));
    if (r == -2) return false;
    if (!PlaceOn(e.key, e, c)) return false;
  }
  List(LB_RESETCONTENT);
  FillDownFrom(e, c);
  return true;
}

void FirstPage() {
  // With the start word empty, a dialog cancelled after this step opens next time at the beginning
  // of the index. A later choice, jump or typed text sets it again.
  WordListStartWord[0] = 0;
  FillFromWord("");
}

void LastPage() {
  WordListStartWord[0] = 0;
  IndexLock lock;
  IndexEntryRecord e;
  IndexCursor c;
  if (Check(IndexLast(e, c)) != 1) return;
  List(LB_RESETCONTENT);
  std::string line;
  // The last word goes in first and its predecessors are inserted above it, which keeps the lines
  // in index order.
  if (FormatIndexEntry(e, line)) InsertTop(line);
  FillUpFrom(e, c);
}

// One word back or on; false at the first or last word.
bool WordBack() {
  if (Lines() == 0) return false;
  IndexLock lock;
  IndexEntryRecord e;
  IndexCursor c;
  // No cursor survives between steps; the position is found again from the text of the top line.
  if (!PlaceOn(LineWord(0), e, c)) return false;
  std::string line;
  if (!NextCounted(e, c, line, StepPrev)) return false;
  InsertTop(line);
  // The line pushed out at the bottom keeps the list at one page: with a page of 13, the insertion
  // makes 14 lines and index 13 is deleted.
  if (Lines() > gState.page) List(LB_DELETESTRING, static_cast<WPARAM>(Lines() - 1));
  Select(0);
  return true;
}

bool WordOn() {
  if (Lines() == 0) return false;
  IndexLock lock;
  IndexEntryRecord e;
  IndexCursor c;
  if (!PlaceOn(LineWord(Lines() - 1), e, c)) return false;
  std::string line;
  if (!NextCounted(e, c, line, StepNext)) return false;
  Add(line);
  if (Lines() > gState.page) List(LB_DELETESTRING, 0);
  // The new bottom line becomes the selection, so a further press of the down key asks for the
  // next word again.
  Select(Lines() - 1);
  return true;
}

void PageSteps(bool back) {
  // Redrawing is held back while up to a full page of single steps runs, then the list is painted
  // once. The loop ends early at the first or last word. Each step takes and releases the index
  // lock by itself.
  List(WM_SETREDRAW, FALSE);
  for (int i = 0; i < gState.page; ++i)
    if (!(back ? WordBack() : WordOn())) break;
  List(WM_SETREDRAW, TRUE);
  InvalidateRect(gState.list, nullptr, TRUE);
}

void JumpTo(int position) {
  const int p = position < 0 ? 0 : position > 100 ? 100 : position;
  // Maps the scroll position to a starting character from code 48 upward, with integer division: 0
  // gives '0', 50 gives 48 + 20 = 68, 'D', and 89 gives 48 + 35 = 83, 'S'. The list then starts at
  // the first word at or after that character.
  WordListStartWord[0] = static_cast<char>(48 + p * 40 / 100);
  WordListStartWord[1] = 0;
  FillFromWord(WordListStartWord);
}

// Typing in the edit field: the list moves to the typed beginning.
void Typed(HWND dialog) {
  char text[61] = {};
  GetDlgItemText(dialog, kEdit, text, sizeof text);
  if (!text[0]) return;
  AnsiUpper(text);
  lstrcpyn(WordListStartWord, text, sizeof WordListStartWord);
  {
    IndexLock lock;
    IndexEntryRecord e;
    IndexCursor c;
    SetKey(e, text);
    // When no word follows the typed text, the list keeps its present lines and selection.
    if (Check(IndexFindOrNext(e, c, true)) == -2) return;
    if (!PlaceOn(e.key, e, c)) return;
    List(LB_RESETCONTENT);
    FillDownFrom(e, c);
    if (Lines() < gState.page) {
      // Filling downward has moved the cursor away, so it is placed on the starting word again
      // before going up. If only 5 of 13 lines were filled, up to 8 earlier words are inserted
      // above them.
      SetKey(e, text);
      if (Check(IndexFindOrNext(e, c, true)) != -2 && PlaceOn(e.key, e, c)) FillUpFrom(e, c);
    }
  }
  // Starting at -1 searches the whole list from the top for a line beginning with the text.
  // Without such a line the selection is not set.
  List(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  ResetScrollBar();
}

void EndWordList(HWND dialog, int result) {
  // The old procedure goes back before the dialog ends, and listProc is then cleared so that a
  // second call does not restore it again.
  if (gState.listProc && gState.list)
    SetWindowLong(gState.list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gState.listProc));
  gState.listProc = nullptr;
  EndDialog(dialog, result);
}

void Choose(HWND dialog) {
  const LRESULT sel = List(LB_GETCURSEL);
  if (sel < 0) return;
  std::string word = LineWord(static_cast<int>(sel));
  if (word.empty()) return;
  // The start word is saved before a '*' may be added, so the next opening looks for the plain
  // index word.
  lstrcpyn(WordListStartWord, word.c_str(), sizeof WordListStartWord);
  // While this flag is nonzero, InitWordList replaces the start word with "A"; clearing it lets
  // the chosen word take effect at the next opening.
  IndexReopened = 0;
  const char field = static_cast<char>(HeaderByte(154) ? HeaderByte(154) : '[');
  // A word ending in the field character gets a '*'. With a zero header byte that character is
  // '[', so "NAME[" is returned as "NAME[*".
  if (word.back() == field) word += '*';
  if (gState.result && gState.resultSize > 0) lstrcpyn(gState.result, word.c_str(), gState.resultSize);
  EndWordList(dialog, 1);
}

LRESULT CALLBACK IndexListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(hwnd);
  if (message != WM_KEYDOWN && message != WM_CHAR && message != WM_SYSTIMER && message != WM_VSCROLL &&
      message != WM_LBUTTONDBLCLK)
    return CallWindowProc(gState.listProc, hwnd, message, wParam, lParam);
  // Selection and count are asked of the old procedure directly, before the message is handled, so
  // they describe the state before a key moves the selection.
  const int sel = static_cast<int>(CallWindowProc(gState.listProc, hwnd, LB_GETCURSEL, 0, 0));
  const int last = static_cast<int>(CallWindowProc(gState.listProc, hwnd, LB_GETCOUNT, 0, 0)) - 1;
  switch (message) {
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_UP:
          // Inside the page the list box moves the selection itself. Only at the top line, or with
          // no selection, is the previous word fetched from the index.
          if (sel <= 0) return SendMessage(dialog, kWordBack, 0, 0);
          break;
        case VK_DOWN:
          if (sel >= last) return SendMessage(dialog, kWordOn, 0, 0);
          break;
        case VK_PRIOR:
          PageSteps(true);
          return 0;
        case VK_NEXT:
          PageSteps(false);
          return 0;
        case VK_HOME:
          SendMessage(dialog, kFirstPage, 0, 0);
          Select(0);
          return 0;
        case VK_END:
          SendMessage(dialog, kLastPage, 0, 0);
          Select(Lines() - 1);
          return 0;
        default:
          // Other keys are swallowed here, as are typed characters under WM_CHAR, so the list
          // box's own search by letter does not move the selection.
          return 0;
      }
      break;
    case WM_CHAR:
      return 0;
    case WM_SYSTIMER:
      // The list box's timer runs while the mouse is dragged outside it. With the selection on an
      // edge line, each tick brings in one more word from the index.
      if (sel == 0) return SendMessage(dialog, kWordBack, 0, 0);
      if (sel == last) return SendMessage(dialog, kWordOn, 0, 0);
      break;
    case WM_VSCROLL: {
      switch (wParam) {
        case SB_LINEUP:
          SendMessage(dialog, kWordBack, 0, 0);
          break;
        case SB_LINEDOWN:
          SendMessage(dialog, kWordOn, 0, 0);
          break;
        case SB_PAGEUP:
          PageSteps(true);
          break;
        case SB_PAGEDOWN:
          PageSteps(false);
          break;
        case SB_TOP:
          SendMessage(dialog, kFirstPage, 0, 0);
          break;
        case SB_BOTTOM:
          SendMessage(dialog, kLastPage, 0, 0);
          break;
        case SB_THUMBPOSITION: {
          const int p = static_cast<SHORT>(LOWORD(lParam));
          // Both ends of the bar go to the true ends of the index; only positions 1 to 89 are
          // mapped to a character by JumpTo.
          if (p <= 0) SendMessage(dialog, kFirstPage, 0, 0);
          else if (p >= 90) SendMessage(dialog, kLastPage, 0, 0);
          else SendMessage(dialog, kJump, 0, p);
          break;
        }
        default:
          // Returning here skips the reset below, so tracking messages do not pull the thumb back
          // to the middle during a drag.
          return 0;
      }
      SendMessage(dialog, kResetScroll, 0, 0);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // Posted instead of sent, so this mouse message is finished before Choose ends the dialog.
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    default:
      break;
  }
  return CallWindowProc(gState.listProc, hwnd, message, wParam, lParam);
}

// Runs one step of the dialog; a failed step ends the dialog.
template <typename F>
void Guarded(HWND dialog, F&& step) {
  // The exception is caught here so that it does not leave the window procedure through the
  // system's message dispatch.
  try {
    step();
  } catch (const StepFailed&) {
    EndWordList(dialog, 0);
  }
}

BOOL InitWordList(HWND dialog) {
  CenterOverFrame(dialog, 0);
  gState.list = GetDlgItem(dialog, kList);
  if (!IndexFilesOpen && EnsureIndexOpen() != 1) {
    MessageBox(nullptr, kOpenFailedText, kProduct, MB_OK);
    // The list box has not been subclassed yet, so the dialog ends directly, without EndWordList.
    EndDialog(dialog, 0);
    return TRUE;
  }
  gState.listProc = reinterpret_cast<WNDPROC>(
      SetWindowLong(gState.list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(IndexListBoxProc)));
  const int tabs[2] = {0, 90};
  List(LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
  ResetScrollBar();
  // The page size must be known before the first fill; until then it is 1 and a single line would
  // be loaded.
  MeasurePage();
  if (IndexReopened) {
    lstrcpyn(WordListStartWord, "A", sizeof WordListStartWord);
    IndexReopened = 1;
  }
  Guarded(dialog, [&] {
    // If no word stands at or after the start word, the dialog closes at once with result 0.
    if (!FillFromWord(WordListStartWord)) EndWordList(dialog, 0);
  });
  return TRUE;
}

BOOL CALLBACK IndexWordListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitWordList(dialog);
    case kFirstPage:
      Guarded(dialog, FirstPage);
      return TRUE;
    case kLastPage:
      Guarded(dialog, LastPage);
      return TRUE;
    case kWordBack:
      Guarded(dialog, WordBack);
      return TRUE;
    case kWordOn:
      Guarded(dialog, WordOn);
      return TRUE;
    case kJump:
      Guarded(dialog, [&] { JumpTo(static_cast<int>(lParam)); });
      return TRUE;
    case kResetScroll:
      ResetScrollBar();
      return TRUE;
    case kMeasure:
      MeasurePage();
      return TRUE;
    case kHelpRequest:
      WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kHelpContext);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Choose(dialog);
          return TRUE;
        case IDCANCEL:
          EndWordList(dialog, 0);
          return TRUE;
        case kHelp:
          SendMessage(dialog, kHelpRequest, 0, 0);
          return TRUE;
        case kEdit:
          // The notification code is taken from the high word of lParam, the packing of 16-bit
          // Windows. Only a change of the text moves the list.
          if (HIWORD(lParam) == EN_CHANGE) Guarded(dialog, [&] { Typed(dialog); });
          return TRUE;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      EndWordList(dialog, 0);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int PickIndexWord(HWND owner, LPSTR word, int size) {
  // The buffer is emptied first, so after a cancel the caller finds an empty word.
  if (word && size > 0) word[0] = 0;
  gState = WordListState{};
  gState.result = word;
  gState.resultSize = size;
  const int r = static_cast<int>(
      DialogBox(platform::ProgramInstance(), kTemplate, owner, IndexWordListDlgProc));
  // Drops the window handles and the pointer into the caller's buffer, which may be gone once this
  // returns.
  gState = WordListState{};
  return r == 1 ? 1 : 0;
}

void RunIndexWordListCommand(HWND owner) {
  char word[64] = {};
  if (PickIndexWord(owner ? owner : FrameWindow, word, sizeof word) != 1) return;
  if (!QueryText) return;
  // The word enters the query text, cut to its capacity, before the document is checked, so it
  // stays there even when no search is run.
  lstrcpyn(QueryText, word, static_cast<int>(QueryTextCapacity()));
  if (!CurrentDocWindow || !IsWindow(CurrentDocWindow) || !CanLeaveDocument()) return;
  RunQuery();
  // The focus goes back to the document only when the search has left no result navigator.
  // CurrentDocWindow is tested again because it is a global that may have changed during RunQuery.
  if (!ResultNavigator && CurrentDocWindow) SetFocus(CurrentDocWindow);
  if (CurrentDocWindow) InvalidateDocWindow(nullptr);
}

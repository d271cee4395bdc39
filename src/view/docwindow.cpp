// The document window (see docwindow.h): its message table, what a new
// window allocates and how it starts, activation, focus and closing.
#include "view/docwindow.h"

#include <cstring>

#include "querydlg/search_list.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "search/word_index.h"
#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/logfile.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/link_entries.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/stored_objects.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/window_tables.h"
#include "view/caret_context.h"
#include "view/doc_paint.h"
#include "view/line_layout.h"
#include "view/docwindow_flags.h"
#include "view/ole_client.h"

#include "ole1.h"
#include "shellapi.h"

// Creates, activates, focuses and closes document windows, and routes their messages. The globals
// defined here hold the state of one window at a time, and the other windows' state waits in a
// context block whose handle sits in each window's extra bytes. Creation fills the globals and
// files them in a new block, while activation swaps blocks in and out. A message for a background
// window borrows the globals through BackgroundWindowScope, whose destructor gives them back.
// Closing frees the globals' resources first and destroys the window afterwards, with
// ClosingWindow holding back the focus and file-position work that destruction would set off.
HWND CurrentDocWindow;
WORD ReadOnlyWindow = 0;
int CaretLine = 0;
BYTE CaretColumn = 0;
BYTE CaretLineLength = 0;
int TopLine = 0;
int SelAnchorLine = 0;
BYTE SelAnchorColumn = 0;
int SelExtentLine = 0;
BYTE SelExtentColumn = 0;
BYTE PictureSelected = 0;
BYTE SelectedPicture = 0;
BYTE ObjectSelected = 0;
BYTE SelectedObject = 0;
int CaretHeight = 10;
WORD EditMode = 0;
WORD NewDocumentShown = 0;
WORD MouseState = 0;
WORD DragPending = 0;
int HorizontalOrigin = -20;
WORD ScrollInProgress = 0;
WORD ScrollRepaint = 0;
WORD FileOpenInProgress = 0;

namespace {

constexpr UINT kOutOfMemoryString = 4;
constexpr WPARAM kFocusWindowCommand = 29879;
constexpr int kHorizontalScrollMax = 12;
constexpr int kDefaultCaretHeight = 10;
constexpr int kCaretWidth = 2;
// The first 100 entries of the font list are searched for a header's face.
constexpr int kHeaderFaceSearchLimit = 100;

// The caret line's height as the renderer measures it; 0 when the line
// cannot be opened.
int LineHeightOf(HWND hwnd, int line) {
  // The range is tested first because a stale caret line can lie past the end. From here on, a
  // successful LockLine needs its UnlockLine, also when GetDC yields nothing and the height stays
  // 0.
  if (line < 0 || line > LastLine || LineRecordHandle(line) == 0) return 0;
  LineBuffer* buffer = LockLine(line);
  if (!buffer) return 0;
  HDC dc = GetDC(hwnd);
  int height = dc ? GetLineHeight(dc, buffer) : 0;
  if (dc) ReleaseDC(hwnd, dc);
  UnlockLine(line);
  return height;
}

}  // namespace

int DocWindowLinesShown(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  int count = CountLinesThatFitInWindow(dc, client, TopLine);
  ReleaseDC(hwnd, dc);
  return count;
}

namespace {

void ShowCaretUnlessObjectSelected(HWND hwnd) {
  // CreateCaret destroys the previous caret and makes the new one hidden. With a picture or object
  // selected the caret therefore exists but stays invisible, since ShowCaret is skipped.
  CreateCaret(hwnd, HBITMAP(), kCaretWidth, CaretHeight > 0 ? CaretHeight : kDefaultCaretHeight);
  if (!PictureSelected && !ObjectSelected) ShowCaret(hwnd);
}

// The file position of the shown document is taken up again unless a file
// is being opened, a window is closing or a long operation runs. A results
// window's file holds no records: its lines are all it shows.
void ResumeFilePosition() {
  if (DocFileHandle > 0 && !FileOpenInProgress && !ClosingWindow && !BusyFlag &&
      !ResultsWindowFlag)
    GoToCurrentRecordChecked();
}

// Reports the failure and asks the MDI client to remove the half-made window. That request matters
// because the WM_CREATE case answers 0 whatever CreateDocWindow returns, so the -1 never reaches
// Windows.
void ReportNoMemory(HWND hwnd) {
  char text[128];
  LoadText(kOutOfMemoryString, text, sizeof text);
  WriteLogLine(text);
  MessageBox(HWND(), text, nullptr, MB_ICONEXCLAMATION | MB_OK);
  HWND client = GetParent(hwnd);
  if (client) SendMessage(client, WM_MDIDESTROY, static_cast<WPARAM>(hwnd.Value()), 0);
}

// Takes the handle by reference and clears it, so a second call on the same variable frees
// nothing.
void FreeBlock(HGLOBAL& block) {
  if (block) GlobalFree(block);
  block = HGLOBAL();
}

// Takes the format for new text from the file header when its byte 3 is W or w, otherwise from the
// program settings.
DefaultFormat MakeDefaultFormat() {
  DefaultFormat format{};
  BYTE signature = HeaderByte(3);
  if (signature == 'W' || signature == 'w') {
    format.size = HeaderByte(header_field::kPointSize);
    char face[kFaceNameSize] = {};
    // Copies one byte less than the zero-filled array holds, so the face name ends in a null even
    // when the header field is full.
    std::memcpy(face, HeaderBuffer() + header_field::kFaceName, kFaceNameSize - 1);
    format.font = static_cast<BYTE>(FindFaceIndex(face, kHeaderFaceSearchLimit, 0));
    BYTE style = HeaderByte(163);
    // Bit 0 of the style byte is bold and bit 1 italic: 2 gives bold 0 and italic 1, 3 gives both.
    format.bold = style & 1;
    format.italic = (style >> 1) & 1;
  } else {
    format.size = static_cast<BYTE>(gSettings.fontSize);
    format.font = static_cast<BYTE>(FindFaceIndex(gSettings.fontIndexFace, kHeaderFaceSearchLimit, 0));
    format.bold = gSettings.bold ? 1 : 0;
    format.italic = gSettings.italic ? 1 : 0;
  }
  return format;
}

// The blocks a new window makes before line 0. The previous window's
// handles are in its own context already; the globals start empty.
bool AllocateWindowBlocks(HWND hwnd) {
  WindowContextBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DocWindowContext));
  if (!WindowContextBlock) return false;
  if (auto* c = static_cast<DocWindowContext*>(GlobalLock(WindowContextBlock))) {
    c->window = hwnd;
    GlobalUnlock(WindowContextBlock);
  }
  // The pointers still name the previous window's tables, so they are dropped without being freed.
  // This has to come before the allocation, whose failure path calls FreeSectionLineTables.
  for (SectionLineTable*& table : gSectionTables) table = nullptr;
  if (!AllocateWindowTables() || !CreateSectionLineTables()) {
    // A failure undoes what this function made. The line table was made earlier by
    // CreateDocWindow, which frees it itself.
    FreeWindowTables();
    FreeSectionLineTables();
    FreeBlock(WindowContextBlock);
    return false;
  }
  return true;
}

// Gives the globals the values of an empty window. Handles and table entries are overwritten, not
// freed, because they belong to the window whose context was saved before; calling this for a
// window with live contents would lose them.
void ResetWindowState() {
  CaretLine = 0;
  CaretColumn = 0;
  CaretLineLength = 0;
  TopLine = 0;
  LastLine = 0;
  SelAnchorLine = SelExtentLine = 0;
  SelAnchorColumn = SelExtentColumn = 0;
  PictureSelected = SelectedPicture = ObjectSelected = SelectedObject = 0;
  MouseState = DragPending = 0;
  EditMode = 0;
  CaretHeight = kDefaultCaretHeight;
  CurrentDocNumber = 1;
  DocNumberKnown = 0;
  NewDocumentShown = 0;
  FilePageHeaderText = HGLOBAL();
  FilePageFooterText = HGLOBAL();
  OleClientDocument = 0;
  PictureDirectory.Clear();
  OleDirectory.Clear();
  HyperlinkDirectory.Clear();
  OleObjectTable.fill(nullptr);
  HyperlinkTable.fill(nullptr);
  FontTableLast = -1;
  DocPageHeaderText = HGLOBAL();
  DocPageFooterText = HGLOBAL();
  DocPage = DocPageSettings{};
  NextDocumentPosition = 0;
  ResetHitList();
  SearchList = SearchListTable{};
  gNewLineDefaults.reportWindow = false;
}

}  // namespace

int CreateDocWindow(HWND hwnd) {
  CurrentDocWindow = hwnd;
  DiscardLineChanges = 0;
  gLineTableBlock = HGLOBAL();
  if (!CreateLineTable()) {
    ReportNoMemory(hwnd);
    return -1;
  }
  if (!AllocateWindowBlocks(hwnd)) {
    FreeLineTable();
    ReportNoMemory(hwnd);
    return -1;
  }
  ResetWindowState();
  SetCurrentDefaultFormat(MakeDefaultFormat());
  if (!AppendLine()) {
    FreeWindowTables();
    FreeSectionLineTables();
    FreeBlock(WindowContextBlock);
    FreeLineTable();
    ReportNoMemory(hwnd);
    return -1;
  }
  // The handle is stored only once nothing more can fail, so the window never refers to a block
  // that an error path has freed. It must precede DeactivateDocWindow, which files the new state
  // in that block.
  SetWindowLong(hwnd, kDocWindowContextOffset, WindowContextBlock.Value());
  DeactivateDocWindow(hwnd);
  DragAcceptFiles(hwnd, TRUE);
  UpdateLineScrollRange(hwnd);
  SetScrollRange(hwnd, SB_HORZ, 0, kHorizontalScrollMax, FALSE);
  return 0;
}

void UpdateLineScrollRange(HWND hwnd) {
  if (!hwnd) return;
  // The general formula would give a one-line document the range 1 to 1, and Windows hides a
  // standard scroll bar whose limits are equal. With LastLine 9 and TopLine 4 the other branch
  // sets the range 1 to 10 and the position 5.
  if (LastLine == 0) {
    SetScrollRange(hwnd, SB_VERT, 0, 1, FALSE);
    SetScrollPos(hwnd, SB_VERT, 0, TRUE);
  } else {
    SetScrollRange(hwnd, SB_VERT, 1, LastLine + 1, FALSE);
    SetScrollPos(hwnd, SB_VERT, TopLine + 1, TRUE);
  }
}

BOOL InvalidateDocWindow(const RECT* rect) {
  if (!CurrentDocWindow || !IsWindow(CurrentDocWindow)) return FALSE;
  InvalidateRect(CurrentDocWindow, rect, FALSE);
  return TRUE;
}

// Windows sends this message to both the child losing activation and the one gaining it; wParam
// tells which one hwnd is, and lParam carries both handles.
void DocWndMdiActivate(HWND hwnd, WPARAM activate, LPARAM lParam) {
  CloseIndexFiles();
  HWND activated(LOWORD(lParam));
  HWND deactivated(HIWORD(lParam));
  if (activate) {
    CurrentDocWindow = hwnd;
    ActivateDocWindow(hwnd);
    EmptyRecordCache();
    ResumeFilePosition();
    ShowCaretUnlessObjectSelected(hwnd);
    UpdateCommandStates();
    return;
  }
  // The globals may be saved into hwnd's context only while they are hwnd's. The test fails for a
  // window being closed, because ReleaseAndDestroyWindow has cleared CurrentDocWindow by then.
  if (hwnd != CurrentDocWindow || deactivated != CurrentDocWindow) return;
  EmptyRecordCache();
  if (ResultNavigator && FrameWindow) SendMessage(FrameWindow, WM_COMMAND, 19999, 0);
  if (DocWindowContextBlock(hwnd)) DeactivateDocWindow(hwnd);
  // The incoming window's state is loaded at once, so the globals do not keep describing the
  // window just left. Its own activation message then runs ActivateDocWindow again and resumes the
  // file position.
  if (activated && IsWindow(activated)) {
    CurrentDocWindow = activated;
    ActivateDocWindow(activated);
  }
}

// Brings caret and top line back within the document before making the caret. With TopLine 40,
// CaretLine 30 and LastLine 9, the caret line and b become 9 and TopLine follows to 9. A caret
// scrolled off above TopLine gets no caret at all: the function returns early.
void DocWndSetFocus(HWND hwnd) {
  int b = TopLine + DocWindowLinesShown(hwnd);
  if (CaretLine > LastLine) {
    CaretLine = LastLine;
    b = LastLine;
  } else if (CaretLine > b) {
    b = CaretLine;
  }
  if (b < TopLine) TopLine = b;
  BYTE length = DisplayLineLength(CaretLine);
  if (CaretColumn > length) CaretColumn = length;
  if (CaretLine < TopLine || CaretLine > b) return;
  // While a window is closing, the caret line is not opened for measuring and the caret context is
  // left alone; the caret keeps its last height.
  if (!ClosingWindow) {
    int height = LineHeightOf(hwnd, CaretLine);
    CaretHeight = height > 0 ? height : kDefaultCaretHeight;
    CaretLineLength = length;
  }
  ShowCaretUnlessObjectSelected(hwnd);
  if (!ClosingWindow) UpdateCaretContext(CaretLine, CaretColumn);
  SetCursor(LoadCursor(HINSTANCE(), IDC_IBEAM));
}

// The order matters: the context pointer and header bytes are copied and the front window's
// globals saved before ActivateDocWindow overwrites them. On the early return swapped_ stays
// false, which makes the destructor do nothing.
BackgroundWindowScope::BackgroundWindowScope(HWND hwnd) : window_(hwnd), front_(CurrentDocWindow) {
  if (!hwnd || hwnd == CurrentDocWindow || !DocWindowContextBlock(hwnd)) return;
  keptContext_ = CurrentContext;
  keptHeader_ = HeaderArea;
  SaveDocContext();
  CurrentDocWindow = hwnd;
  ActivateDocWindow(hwnd);
  swapped_ = true;
}

BackgroundWindowScope::~BackgroundWindowScope() {
  if (!swapped_) return;
  // A close inside the scope has already freed the block and zeroed the window's handle to it, so
  // there is nothing to save into. The front window is checked too, as it may have been destroyed
  // meanwhile.
  if (DocWindowContextBlock(window_)) DeactivateDocWindow(window_);
  CurrentDocWindow = front_ && IsWindow(front_) ? front_ : HWND();
  CurrentContext = keptContext_;
  RestoreDocContext();
  // The header bytes go back after RestoreDocContext, so that the copy kept in this scope is what
  // remains in HeaderArea.
  HeaderArea = keptHeader_;
  ApplyFileDateSettings();
}

namespace {

enum class WindowPlace { Front, Background };

// Closes the file of the window whose state the globals hold, frees what
// the window allocated and destroys it. The timers and index files belong
// to the front window's document: a window closing in the background
// leaves them alone. 1, or 0 when closing was refused.
int ReleaseAndDestroyWindow(HWND hwnd, WindowPlace place) {
  // Set during CanLeaveDocument so that a focus or activation message arriving meanwhile neither
  // moves the file position nor measures the caret line. A refusal clears it again and leaves the
  // window as it was.
  ClosingWindow = 1;
  if (!CanLeaveDocument()) {
    ClosingWindow = 0;
    return 0;
  }
  if (place == WindowPlace::Front) {
    CloseIndexFiles();
    if (FrameWindow) {
      KillTimer(FrameWindow, kBusyProbeTimer);
      KillTimer(FrameWindow, kNetworkTimer4);
    }
  }
  ClosingWindow = 0;

  // The file is closed before the unlink, as an open file may not be deletable. Only a results
  // window's file is deleted; a document file stays on disk.
  if (DocFileHandle > 0) _lclose(DocFileHandle);
  if (ResultsWindowFlag && DocFilePath[0]) _unlink(DocFilePath);
  DocFileHandle = 0;
  ResultsWindowFlag = 0;
  if (StatusLineWindow) InvalidateRect(StatusLineWindow, nullptr, TRUE);
  // The newest results window and the window its search ran in are
  // forgotten when they close: a results line then jumps nowhere.
  if (hwnd == ResultsWindow) ResultsWindow = HWND();
  if (hwnd == ResultsSourceWindow) ResultsSourceWindow = HWND();

  FreeAllLines();
  FreeLineTable();
  FreeDocPageTexts();
  FreeBlock(FilePageHeaderText);
  FreeBlock(FilePageFooterText);
  FreeWindowTables();
  FreeSectionLineTables();
  FreeBlock(WindowContextBlock);
  // Zeroing the stored handle tells later code that the block is gone: BackgroundWindowScope's
  // destructor and DocWndMdiActivate both test for it before saving state.
  SetWindowLong(hwnd, kDocWindowContextOffset, 0);

  DragAcceptFiles(hwnd, FALSE);
  RevokeOleClientDocument();

  // Destroying the window can make the MDI client activate another child at once. The flag keeps
  // that activation from taking up the file position, and CloseDocWindow does so afterwards for a
  // front window.
  ClosingWindow = 1;
  if (CurrentDocWindow == hwnd) CurrentDocWindow = HWND();
  if (MdiClient) SendMessage(MdiClient, WM_MDIDESTROY, static_cast<WPARAM>(hwnd.Value()), 0);
  // Covers the case where there is no MDI client or the window outlived the message.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  ClosingWindow = 0;
  return 1;
}

}  // namespace

// A background window is closed under a swap, and the inner block ends that swap before the
// command states are updated, so they reflect the front window. After a front window closes, the
// next active child is loaded explicitly, including the file position and caret context that
// ClosingWindow had held back.
int CloseDocWindow(HWND hwnd) {
  if (hwnd != CurrentDocWindow && DocWindowContextBlock(hwnd)) {
    int closed = 0;
    {
      BackgroundWindowScope background(hwnd);
      closed = ReleaseAndDestroyWindow(hwnd, WindowPlace::Background);
    }
    if (closed) UpdateCommandStates();
    return closed;
  }
  if (!ReleaseAndDestroyWindow(hwnd, WindowPlace::Front)) return 0;

  HWND next = MdiClient ? HWND(LOWORD(SendMessage(MdiClient, WM_MDIGETACTIVE, 0, 0))) : HWND();
  if (next && !IsWindow(next)) next = HWND();
  CurrentDocWindow = next;
  if (next) {
    ActivateDocWindow(next);
    EmptyRecordCache();
    ResumeFilePosition();
    CaretLineLength = DisplayLineLength(CaretLine);
    InvalidateDocWindow(nullptr);
    ShowCaretUnlessObjectSelected(next);
    UpdateCaretContext(CaretLine, CaretColumn);
  } else {
    gNewLineDefaults.reportWindow = false;
  }
  UpdateCommandStates();
  return 1;
}

LRESULT NX_MDIWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateDocWindow(hwnd);
      return 0;
    case WM_DESTROY:
      return 0;
    case WM_SETFOCUS:
      if (!BusyFlag) DocWndSetFocus(hwnd);
      return DefMDIChildProc(hwnd, message, wParam, lParam);
    case WM_KILLFOCUS:
      DestroyCaret();
      return 0;
    case WM_PAINT:
      if (!BusyFlag && !ScrollInProgress) {
        PaintDocWindow(hwnd);
      } else {
        // BeginPaint and EndPaint validate the update region without drawing. Without them Windows
        // would keep sending WM_PAINT for as long as the program is busy or scrolling.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
      }
      return 0;
    case WM_CLOSE:
      return CloseDocWindow(hwnd);
    case WM_NCLBUTTONDOWN: {
      int context = NonClientHelpContext(static_cast<int>(wParam));
      if (HelpMode && context) {
        EndHelpModeWithHelp(context);
        return 0;
      }
      if (!HelpMode && GetFocus() != hwnd && FrameWindow)
        PostMessage(FrameWindow, WM_COMMAND, kFocusWindowCommand, static_cast<LPARAM>(hwnd.Value()));
      return DefMDIChildProc(hwnd, message, wParam, lParam);
    }
    case WM_KEYDOWN:
      return DocWndKeyDown(hwnd, wParam, lParam);
    case WM_KEYUP:
      return DocWndKeyUp(hwnd, wParam, lParam);
    case WM_CHAR:
      return DocWndChar(hwnd, wParam, lParam);
    case WM_HSCROLL:
      return DocWndHScroll(hwnd, wParam, lParam);
    case WM_VSCROLL:
      return DocWndVScroll(hwnd, wParam, lParam);
    case WM_ENTERIDLE:
      // wParam 2 is MSGF_MENU: a menu is open and waiting. The high bit of GetKeyState tells that
      // F1 is down, and the help request is then posted to this window.
      if (wParam == 2 && (GetKeyState(VK_F1) & 0x8000)) PostMessage(hwnd, UM_HELP, 0, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (HelpMode) {
        SetCursor(LoadCursor(ProgramInstanceHandle, "HELP_CUR"));
      } else {
        BackgroundWindowScope background(hwnd);
        DocWndMouseMove(hwnd, wParam, lParam);
      }
      return 0;
    case WM_LBUTTONDOWN:
      DocWndButtonDown(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      DocWndButtonUp(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      DocWndDoubleClick(hwnd, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN: {
      RECT client{};
      GetClientRect(hwnd, &client);
      // The casts keep the coordinates signed: 0xFFFF becomes -1 and falls outside the client area
      // instead of far to the right.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (PtInRect(&client, p)) ShowDocContextMenu(hwnd, lParam);
      return 0;
    }
    case WM_RBUTTONUP:
      return 0;
    case WM_MDIACTIVATE:
      DocWndMdiActivate(hwnd, wParam, lParam);
      return 0;
    case WM_DROPFILES: {
      // The swap must come first, because OleClientDocument in the next call is a global and has
      // to be that of the window dropped on.
      BackgroundWindowScope background(hwnd);
      EmbedDroppedFile(HDROP(static_cast<WORD>(wParam)), OleClientDocument, OleClient);
      return 0;
    }
    case UM_HELP:
      RebuildHelpFilePath();
      return 0;
    default:
      return DefMDIChildProc(hwnd, message, wParam, lParam);
  }
}

void SCROLLTIMERFUNC(HWND hwnd, UINT, UINT, DWORD) {
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT client{};
  GetClientRect(hwnd, &client);
}


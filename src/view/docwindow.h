// The document window: one MDI child of class "NX_MDI" per open document
// file or results window. Its procedure NX_MDIWNDPROC works on the
// current-document globals, which hold the state of CurrentDocWindow; the
// window's own copy of them is its DocWindowContext (store/doc_context.h),
// swapped in when the window is activated and out when it is deactivated.
//
// This header holds the window-state values of the current window that
// every area reads (caret, selection, top line, object selection, modes),
// the window's creation, activation, focus and closing, and the vertical
// scroll range. Keys, the mouse and the pointer have their own handlers,
// declared here; painting is PaintDocWindow (view/doc_paint.h).
#pragma once

#include <array>

#include "store/docfile.h"
#include "windows.h"

struct DocWindowContext;

// The window class of document windows and its extra bytes: the handle of
// the window's DocWindowContext block is kept at byte offset 1.
constexpr char kDocWindowClass[] = "NX_MDI";
constexpr int kDocWindowExtraBytes = 6;
constexpr int kDocWindowContextOffset = 1;

// The document window whose state is in the current-document globals;
// none when no document window exists.
extern HWND CurrentDocWindow;
// 1 for every window of a document file, 0 for results windows.
extern WORD ReadOnlyWindow;

// The caret and the selection, in display lines of the LineTable and byte
// columns of a line's text. The selection runs from the anchor (fixed end)
// to the extent (moving end); it is empty when both are equal.
extern int CaretLine;
extern BYTE CaretColumn;
// The text length of the caret line, refreshed whenever CaretLine changes.
extern BYTE CaretLineLength;
extern int TopLine;
extern int SelAnchorLine;
extern BYTE SelAnchorColumn;
extern int SelExtentLine;
extern BYTE SelExtentColumn;
// A picture (index into the PictureTable) or an OLE object (index into the
// OleObjectTable) selected as an object.
extern BYTE PictureSelected;
extern BYTE SelectedPicture;
extern BYTE ObjectSelected;
extern BYTE SelectedObject;
// The caret's height in pixels (the caret line's height; 10 when no line
// can be opened).
extern int CaretHeight;
// 0 for results windows, 1 for windows of document files (read only).
extern WORD EditMode;
// 1 when the shown document was just replaced (the loader sets it).
extern WORD NewDocumentShown;
// The state of a mouse action under way (0 none) and whether the
// selection itself is being dragged; the mouse handlers set them.
extern WORD MouseState;
extern WORD DragPending;

// Program-wide: the horizontal scroll offset in pixels, always 106 times
// the scroll position less 20; the flags of a window scrolling its
// contents and of the repaint that follows.
extern int HorizontalOrigin;
extern WORD ScrollInProgress;
extern WORD ScrollRepaint;
// Program-wide: 1 while a document file is being opened (the activation
// then leaves the file position alone).
extern WORD FileOpenInProgress;

LRESULT NX_MDIWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Never installed; reads the cursor and the client rectangle and returns 0.
void SCROLLTIMERFUNC(HWND hwnd, UINT message, UINT id, DWORD time);

// WM_CREATE of a document window: its line table, context and tables, line
// 0, the scroll ranges. 0, or -1 after the out-of-memory box (the window is
// then destroyed through the MDI client).
int CreateDocWindow(HWND hwnd);
void DocWndMdiActivate(HWND hwnd, WPARAM activate, LPARAM lParam);
void DocWndSetFocus(HWND hwnd);
// 1 when the window was closed, 0 when closing was refused.
int CloseDocWindow(HWND hwnd);
// The vertical range 0..1 at 0 for a one-line document, else
// 1..LastLine+1 at TopLine+1.
void UpdateLineScrollRange(HWND hwnd);
// The whole display lines that fit into the window's client area from
// TopLine on.
int DocWindowLinesShown(HWND hwnd);
// Invalidates `rect` of CurrentDocWindow (all of it for null) without
// erasing; FALSE when there is no current document window.
BOOL InvalidateDocWindow(const RECT* rect);
// Makes a document window that is not CurrentDocWindow the one whose state
// the globals hold, for the length of a scope: a message that reaches a
// window in the background (a close, a drop, the pointer passing over it)
// then works on that window's own document. The front window's globals are
// parked in the spare context, hwnd's context is swapped in and
// CurrentDocWindow names hwnd; at the end hwnd's state goes back into its
// context (unless the window is gone) and the front window comes back as
// it was. For the current window, or a window without a context, it does
// nothing.
class BackgroundWindowScope {
 public:
  explicit BackgroundWindowScope(HWND hwnd);
  ~BackgroundWindowScope();
  BackgroundWindowScope(const BackgroundWindowScope&) = delete;
  BackgroundWindowScope& operator=(const BackgroundWindowScope&) = delete;
  bool Swapped() const { return swapped_; }

 private:
  HWND window_;
  HWND front_;
  DocWindowContext* keptContext_ = nullptr;
  std::array<BYTE, kHeaderAreaSize> keptHeader_{};
  bool swapped_ = false;
};

// Every document window, in the MDI client's order, calling `visit` until
// it returns false.
template <typename Visit>
void ForEachDocWindow(HWND mdiClient, Visit visit);

// The handlers of keys, scroll bars, the mouse and the pointer. Until their
// own work lands they do what a read-only view needs least: nothing but
// the default result.
LRESULT DocWndKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT DocWndKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT DocWndChar(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT DocWndVScroll(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT DocWndHScroll(HWND hwnd, WPARAM wParam, LPARAM lParam);
void DocWndMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam);
void DocWndButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
void DocWndButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
void DocWndDoubleClick(HWND hwnd, WPARAM wParam, LPARAM lParam);
void ShowDocContextMenu(HWND hwnd, LPARAM lParam);

template <typename Visit>
void ForEachDocWindow(HWND mdiClient, Visit visit) {
  if (!mdiClient) return;
  for (HWND w = GetWindow(mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[16];
    GetClassName(w, name, sizeof name);
    if (lstrcmpi(name, kDocWindowClass) == 0 && !visit(w)) return;
  }
}

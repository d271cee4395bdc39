// The status line at the bottom of the frame (class "NX_StatLine"): nine
// panes side by side, the message pane that any part of the program fills,
// the document counter, the caret's column and line, and the overwrite,
// Caps Lock, Num Lock, fixed-entry and word-wrap indicators. It keeps the
// message text itself; the other panes are computed from the program's
// state whenever it paints.
#pragma once

#include "windows.h"

constexpr int kStatusMessageSize = 256;

// The text of the message pane, at most 255 characters.
extern char StatusMessage[kStatusMessageSize];
// The number of the shown document (1 to DocCount) and whether it is valid.
extern DWORD CurrentDocNumber;
extern BOOL DocNumberKnown;
// 1 while the status line numbers the documents.
extern BOOL StatusDocNumbering;

// Sets the message pane (WM_PASTE to the status line with the text; the
// status line copies it).
void SetStatusMessage(LPCSTR text);
// Shows the ready text "Fertig..." in the message pane.
void ShowReadyMessage();
// Redraws the document counter, column and line panes at once.
void RefreshStatusLine();
// The message while the pointer is over the query line: the document is
// being edited elsewhere, or deleted, or the ready text.
void ShowModeMessage();
// The status line's height (its font's text height, overhang and 7); 0
// before the window was made. The frame makes the window 2 pixels higher.
int StatusLineHeight();

// The panes' rectangles in the status line's client area for a client
// width `width` (pane 0 is the message pane); for tests and painting.
struct StatusPaneLayout {
  RECT panes[9];
};
StatusPaneLayout StatusPanesFor(int width);
// The text pane `pane` (0 to 8) shows now.
void StatusPaneText(int pane, LPSTR buffer, int size);

LRESULT STATLINECHILDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

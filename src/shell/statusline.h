// The status line's services that the document store uses: the message
// pane, the ready text, and the document numbering. The status line
// window comes with the frame; until then the texts are kept here (and
// sent to the status line window when one exists).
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

// Sets the message pane (WM_PASTE to the status line with the text).
void SetStatusMessage(LPCSTR text);
// Shows the ready text in the message pane.
void ShowReadyMessage();

// The status line window's procedure: the default processing until the
// status line itself is built.
LRESULT STATLINECHILDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

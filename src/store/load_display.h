// The loader's background side: the message pump between two lines, the
// small key table that turns the commonest keys into commands while the
// main accelerators are out of reach, the progressive drawing of the lines
// as they are made, and the rule under the last line.
//
// A waiting command that would replace the shown document, leave it, open
// a file, switch windows or start a search or report stops the load (the
// command stays queued and runs after it); print and the exports of
// documents let the load finish first; every other message is handled
// between two lines.
#pragma once

#include <array>

#include "store/linestore.h"
#include "windows.h"

// The progressive loads in progress.
extern int DisplayLoadCounter;
// Set by the document window when it is closed during a load.
extern BOOL LoadWindowClosing;

// After every finished line of a load that is not quiet: nonzero when the
// load must stop.
int PumpWhileLoading();

// One entry of the key table used during a load: a virtual key, the
// modifier that must be down (0 none, VK_SHIFT, VK_CONTROL, VK_MENU) and
// the command posted to the frame; command 0 ends the table.
struct UserKeyEntry {
  BYTE key;
  BYTE modifier;
  WORD command;
};
extern const std::array<UserKeyEntry, 20> UserKeyTable;
// 1 when `msg` is a WM_KEYDOWN or WM_SYSKEYDOWN of a table entry whose
// modifier, if any, is down: its command was posted to `hwnd`.
int TranslateUserKey(HWND hwnd, const MSG& msg);
// Posts WM_COMMAND `id` (lParam 0) to `hwnd`; returns 1.
int PostCommand(HWND hwnd, WORD id);
// Raises the display-load counter and starts drawing at the first line.
void ResetLoadDisplay();
void DrawLineWhileLoading(HWND hwnd, const LineBuffer& line, int index);
void DrawEndOfDocumentRule(HWND hwnd);

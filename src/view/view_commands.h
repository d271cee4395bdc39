// The document view's commands as the frame's command dispatcher calls
// them: the clipboard copy, find in document, the jump history, following
// a hyperlink (view/hyperlinks.h) and the hypertext search in another file.
#pragma once

#include "view/hyperlinks.h"
#include "windows.h"

// Copies the selection of CurrentDocWindow to the clipboard; `command` is
// the command that asked (2200).
void CopySelectionToClipboard(HWND frame, WORD command);
// Opens the find box; repeats the last search.
void CmdFindText(HWND frame);
void CmdFindNext(HWND frame);
// Goes to entry `index` of the jump history (0: the last jump back).
void GoToJumpHistoryEntry(HWND frame, int index);
// The history dialog "HISTORY"; its result is the chosen entry + 1, or 0.
BOOL HISTORYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The hypertext search for the selection in another open file.
void CmdHypertextSearchInFile(HWND frame);
// The commands 29873 to 29879 that following links and results lines post.
void HandleLinkCommand(HWND frame, WPARAM id, LPARAM lParam);

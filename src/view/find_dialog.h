// Find in the document: the modeless find box (command 2400, Shift+F3)
// and find next (command 2440, F3). The search runs line by line through
// the display lines of the current document, forwards from the caret, and
// selects the first occurrence within one line. It knows nothing of the
// query language or the word index.
#pragma once

#include "commdlg.h"
#include "view/view_commands.h"
#include "wintypes.h"

// None while the box is closed.
extern HWND FindDialog;
// The text to find, kept between searches and between documents (the "^"
// code of document text sets it too).
constexpr int kFindWhatSize = 256;
extern char FindWhatText[kFindWhatSize];
// The structure handed to the box; its flags keep the match-case choice.
extern FINDREPLACE FindRequest;
// The caret line when the current search began, and whether the search
// has started again at line 0.
extern int FindStartLine;
extern BOOL FindWrapped;

// Command 2400, CmdFindText (view/view_commands.h), opens the box over the
// frame; command 2440, CmdFindNext, repeats the search without the box.
// The frame's handler of the registered "commdlg_FindReplace" message.
LRESULT OnFindReplaceMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the frame (command 6543) again and again to move the box away from
// the selection while it answers 1.
void KeepFindBoxOffSelection(HWND findBox);

// Following hyperlinks: the link in force at the caret, the follower that
// records the place being left in the jump history and then acts on the
// link's kind, the frame commands 29873 to 29879 that finish the jumps
// leaving the shown document or file, the jump from a results line back to
// its source document, and the hypertext search in another open window.
//
// Jumps that leave the document are posted to the frame, so that they run
// after the follower returns. What such a command needs (a bookmark name, a
// link record, a report name) is copied into storage of this file before
// the command is posted, and the command accepts only that storage: a
// reload of the window that held the link never leaves it pointing at a
// freed record.
#pragma once

#include "store/link_entries.h"
#include "windows.h"

// The frame commands that finish link jumps.
constexpr WORD kCmdGoToBookmark = 29873;
constexpr WORD kCmdOtherFileBookmark = 29874;
constexpr WORD kCmdReportHere = 29875;
constexpr WORD kCmdOtherFileReport = 29876;
constexpr WORD kCmdRunReportByName = 29877;
constexpr WORD kCmdShowDocumentAt = 29878;
constexpr WORD kCmdFocusWindow = 29879;
// The command that follows the link at the caret; a menu-command link to
// it does nothing.
constexpr WORD kCmdFollowLink = 5402;

// The object placeholder of the line text.
constexpr char kPlaceholderChar = 0x1F;

// The link index in force at the caret of the current window (0 none). A
// selected object or picture on the caret line puts the caret behind its
// run. With a backwards selection whose extent is the caret, the anchor
// column is used.
BYTE GetLinkAtCaret();

// Follows the link at the caret: 1 when there is one (also when its record
// is missing), 0 when there is none or the document may not be left. The
// owner window owns the URL dialog and the boxes.
int FollowHyperlink(HWND owner);

// A results-window line: the source window gets the focus and its document
// is brought up at the line's source. 1 when handled, else 0.
int JumpToResultSource(HWND hwnd);

// Removes every waiting keyboard and mouse message of the queue.
void FlushInputMessages();

// The frame menu's text for `commandId`, its first "&" removed and cut at
// its first tab (empty when the menu has no such item), into `out`.
void CommandMenuText(WORD commandId, LPSTR out, int size);

// The status-line text for link `index` of the current window with the
// setting "Hypertext Statusbar" `setting`; false when the slot is empty.
bool LinkStatusText(BYTE index, int setting, LPSTR out, int size);

// The path of the file a kind-3 or kind-5 link names, as it will be
// opened: the path as written when a file exists there, else the link's
// file name in the directory of the active file; false when neither exists.
bool FindLinkedFile(LPCSTR linkPath, LPSTR out, int size);

// The procedure of the dialog "HYPERFILE": the open windows, the one chosen
// last preselected. 1 when a window was chosen (HypertextTarget).
BOOL HYPERFILEMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The window the dialog chose, and the title chosen last.
extern HWND HypertextTarget;
extern char LastHypertextTitle[256];

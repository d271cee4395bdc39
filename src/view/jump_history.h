// The jump history: every followed hyperlink first records the place being
// left (file, document, caret), newest first, 20 places for the whole
// program, kept in memory until it ends. Command 2658 returns to the
// newest place, command 2659 lists them in the dialog "HISTORY". A URL link
// shows its address in the dialog "ID_V_URL", which copies it to the
// clipboard.
#pragma once

#include <array>

#include "windows.h"

constexpr int kJumpHistorySize = 20;
constexpr int kJumpPathSize = 256;
constexpr int kJumpLabelSize = 256;
// The history dialog shows at most this many characters of a label.
constexpr int kHistoryLabelShown = 50;

struct JumpHistoryEntry {
  int caretLine = 0;
  BYTE caretColumn = 0;
  std::array<char, kJumpPathSize> path{};
  std::array<char, kJumpLabelSize> label{};
  DWORD documentPos = 0;  // 0: the entry is empty
};

// Index 0 is the newest; the list ends at the first empty entry.
extern std::array<JumpHistoryEntry, kJumpHistorySize> JumpHistory;

// Entries 0 to 18 move down one (the oldest is dropped); entry 0 gets the
// caret, the active file's path and the shown document's start. Its label
// stays what entry 0 held until SetJumpLabel gives it one.
void PushJumpHistory();
// Sets the label of entry 0 to `prefix` + `text`, cut at 255 characters.
void SetJumpLabel(LPCSTR prefix, LPCSTR text);
// Forgets every entry.
void ClearJumpHistory();

// The dialog "ID_V_URL" for `url` (copied), owned by `owner`.
void ShowUrlDialog(HWND owner, LPCSTR url);
BOOL URL_MSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Opening document files into document windows: the open command with the
// common open dialog, the four recent-file commands, the file named on the
// command line, the recent-file list with its four menu items, and the
// lookup of the window that already shows a file.
//
// All three ways end in the same steps: the file engine opens and checks
// the file and asks for its passwords; a new MDI document window is made
// for it, its header, font table and page texts are read, and its first
// document is shown.
#pragma once

#include <array>

#include "windows.h"

constexpr int kRecentFileCount = 4;
constexpr int kRecentFilePathSize = 256;

// The four most recent document files, newest first; empty entries are
// unused. Read from and written to the settings ("File Name 1" to "4").
extern std::array<std::array<char, kRecentFilePathSize>, kRecentFileCount> RecentFileList;
// The open command (1200) or recent-file command (1931 to 1934) that ran
// last.
extern WORD LastOpenCommand;
// Set by the code that opens a file on its own behalf (a hyperlink to
// another file, the jump history, the search over several files): the open
// then uses shared access without asking.
extern WORD OpenWithoutAsking;

// Puts `path` at the top of the list (a path already listed moves up,
// keeping its own spelling) and relabels the items 1931 to 1934 of the
// frame's menu ("&1 " and the shortened path). The path of entry 1 only
// relabels.
void AddRecentFile(HWND frame, LPCSTR path);
// Removes entry `index` (0 to 3): the entries after it move up and entry
// 4 becomes empty; the menu is relabelled.
void RemoveRecentFile(HWND frame, int index);

// Command 1200: the open dialog, then the chosen file.
void CmdFileOpen(HWND frame);
// Commands 1931 to 1934: recent file 1 to 4. A file that no longer exists
// is reported and removed from the list.
void OpenRecentFile(HWND frame, WORD commandId);
// Opens `path` on the program's own behalf (a link to another file, the
// jump history, the search over several files): it becomes recent file 1
// and is opened from there with shared access, without asking.
void OpenFileWithoutAsking(HWND frame, LPCSTR path);
// The file named on the command line. A missing file is reported.
void OpenDocumentByPath(HWND frame, LPCSTR path);
// The document window whose title equals `path` without regard to case
// (an iconic one is restored); 0 when none.
HWND FindDocumentWindow(LPCSTR path);
// The hook of the open dialog.
UINT FILEOPENHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Command 4363: the selected text of one line as a hypertext search. The
// query engine runs it once it is built; until then nothing happens.
void CmdHypertextSearch(HWND frame);

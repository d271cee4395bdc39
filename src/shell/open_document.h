// Opening document files: the recent-file list and its four menu items.
// The open dialog and the opening of a document window come with their
// own work; for now the list is kept and the menu items are relabelled.
#pragma once

#include <array>

#include "windows.h"

constexpr int kRecentFileCount = 4;
constexpr int kRecentFilePathSize = 256;

// The four most recent document files, newest first; empty entries are
// unused. Read from and written to the settings ("File Name 1" to "4").
extern std::array<std::array<char, kRecentFilePathSize>, kRecentFileCount> RecentFileList;

// Puts `path` at the top of the list (a path already listed moves up) and
// relabels the items 1931 to 1934 of the frame's menu. An empty path only
// relabels.
void AddRecentFile(HWND frame, LPCSTR path);

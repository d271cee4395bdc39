// The recent-file list and the relabelling of its menu items. The open
// dialog and the opening of document windows are added with their own
// work.
#include "shell/open_document.h"

#include <algorithm>
#include <cstring>

std::array<std::array<char, kRecentFilePathSize>, kRecentFileCount> RecentFileList{};

namespace {

constexpr UINT kFirstRecentFileCommand = 1931;

void CopyPath(std::array<char, kRecentFilePathSize>& entry, LPCSTR path) {
  lstrcpyn(entry.data(), path ? path : "", kRecentFilePathSize);
}

void RelabelRecentFileItems(HWND frame) {
  HMENU menu = GetMenu(frame);
  if (!menu) return;
  for (int i = 0; i < kRecentFileCount; ++i) {
    char label[kRecentFilePathSize + 4];
    platform::FormatBounded(label, sizeof label, "&%d %s", i + 1, RecentFileList[i].data());
    ModifyMenu(menu, kFirstRecentFileCommand + i, MF_BYCOMMAND | MF_STRING,
               kFirstRecentFileCommand + i, label);
  }
}

}  // namespace

void AddRecentFile(HWND frame, LPCSTR path) {
  const char* p = path ? path : "";
  int found = kRecentFileCount - 1;
  for (int i = 0; i < kRecentFileCount; ++i) {
    if (lstrcmpi(RecentFileList[i].data(), p) == 0) {
      found = i;
      break;
    }
  }
  std::array<char, kRecentFilePathSize> moved{};
  bool isListed = lstrcmpi(RecentFileList[found].data(), p) == 0;
  if (isListed) {
    moved = RecentFileList[found];
  } else {
    CopyPath(moved, p);
  }
  for (int i = found; i > 0; --i) RecentFileList[i] = RecentFileList[i - 1];
  RecentFileList[0] = moved;
  RelabelRecentFileItems(frame);
}

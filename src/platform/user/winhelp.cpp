// The WinHelp stand-in: there is no help viewer on Linux, so each request
// (window, help file, command, context or key) is recorded for tests and
// every request but HELP_QUIT fails, as WinHelp does when no viewer starts.
#include <cstring>

#include "user_msgbox.h"

namespace platform::testing {
namespace {

std::vector<WinHelpRecord>& Records() {
  static std::vector<WinHelpRecord> records;
  return records;
}

// Keys are short words; the bound keeps a bad pointer's text from running on.
constexpr std::size_t kMaxKeyLength = 255;

}  // namespace

const std::vector<WinHelpRecord>& WinHelpRecords() {
  return Records();
}
void ClearWinHelpRecords() {
  Records().clear();
}

}  // namespace platform::testing

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LONG_PTR data) {
  platform::testing::WinHelpRecord record;
  record.hwnd = hwnd;
  record.file = helpFile ? helpFile : "";
  record.command = command;
  record.data = data;
  bool keyed = command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND;
  if (keyed && data) {
    const char* key = reinterpret_cast<const char*>(data);
    record.key.assign(key, strnlen(key, platform::testing::kMaxKeyLength));
  }
  platform::testing::Records().push_back(std::move(record));
  // There is no help viewer: every request but the closing one fails, as
  // WinHelp does when it cannot start, and the caller's own handling applies.
  return command == HELP_QUIT ? TRUE : FALSE;
}

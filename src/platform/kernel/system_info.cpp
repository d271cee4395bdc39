// Windows version, mode flags, free memory and free resources, the task.
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "kernel_memory.h"
#include "memory_internal.h"

namespace {
constexpr DWORD kCommonFlags = WF_PMODE | WF_CPU486 | WF_80x87;
constexpr UINT kFreeResourcePercent = 80;
constexpr DWORD kFallbackFreeSpace = 16u * 1024 * 1024;
}  // namespace

DWORD GetWinFlags() {
  return kCommonFlags | (platform::memory::StandardModeOn() ? WF_STANDARD : WF_ENHANCED);
}

DWORD GetVersion() {
  return MAKELONG(0x0A03, 0x0616);
}

// The machine's available memory, taken once: it moves all the time while
// other programs run, and the program only shows it and sizes caches by
// it, so one figure for the whole run keeps two readings in agreement.
DWORD GetFreeSpace(UINT) {
  static const DWORD free = [] {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kFallbackFreeSpace;
    std::uint64_t bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    return static_cast<DWORD>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
  }();
  return free;
}

UINT GetFreeSystemResources(UINT) {
  return kFreeResourcePercent;
}

HTASK GetCurrentTask() {
  return HTASK(WORD{1});
}

// The layer's debug log (see layer_log.h).
#include "layer_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Keeps the newest 200 messages in one list that the functions here share; once it is full, each
// new message pushes out the oldest.
constexpr std::size_t kKeptLines = 200;

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

void LayerLog(const char* format, ...) {
  // Longer messages are cut to 511 bytes and the terminator.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  auto& lines = Lines();
  if (lines.size() >= kKeptLines) lines.erase(lines.begin());
  lines.emplace_back(buffer);
  if (std::getenv("NOCTIL_LAYER_LOG")) std::fprintf(stderr, "layer: %s\n", buffer);
}

// The reference is to the live list, so later logging or clearing changes what the caller sees.
const std::vector<std::string>& LayerLogLines() { return Lines(); }

void ClearLayerLog() { Lines().clear(); }

}  // namespace platform

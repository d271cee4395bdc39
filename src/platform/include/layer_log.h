// The layer's debug log: one line per refused call (an unknown handle, a
// bad argument). Lines go to stderr when NOCTIL_LAYER_LOG is set in the
// environment, and the most recent ones are kept for tests.
#pragma once

#include <string>
#include <vector>

namespace platform {

// printf-style; the line gets no newline of its own.
void LayerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The kept lines, oldest first (at most the last 200).
const std::vector<std::string>& LayerLogLines();
void ClearLayerLog();

}  // namespace platform

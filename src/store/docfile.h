// The open document file's state that other areas read: the header area
// (three bytes of file state, then the 256-byte buffer into which the
// open file's header is read) and the flag of a window whose file is a
// results file. Opening and closing document files fill them; until that
// is built they are plain globals that tests set.
#pragma once

#include <array>
#include <cstddef>

#include "wintypes.h"

constexpr std::size_t kHeaderAreaSize = 259;
// Where the header buffer starts inside the header area.
constexpr std::size_t kHeaderBufferOffset = 3;

// The header area of the current document window; the bytes of the
// header last read stay here when the last window closes.
extern std::array<BYTE, kHeaderAreaSize> HeaderArea;
// 1 while the current window shows a results file (query or report output).
extern WORD ResultsWindowFlag;

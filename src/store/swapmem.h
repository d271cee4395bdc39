// The swap memory manager: the program's own sub-allocator for the small
// pieces of every display line (text, format runs, tab stops, the packed
// line record). Pieces are packed into global blocks of 65,525 bytes and
// reached through 32-bit SwapHandle values, only between sLock and
// sUnlock. Outside Windows enhanced mode the blocks are discardable: before
// a block is discarded its contents go to the swap file ("WMXXXXXX" in the
// chosen directory) and come back on the next access, with every handle
// into it still valid.
//
// No operation returns an error: every failure is fatal. SwapFatalError
// shows the "Speicherfehler" box, sets SwapFailed and throws to the
// recovery point that InitSwapMemory was given; before the program has
// marked that point with Catch (during start-up), it ends the program
// instead.
#pragma once

#include <cstdint>

#include "kernel.h"

// High word: row of the block table (1..399); low word: offset of the
// piece's sub-block header inside its block. The data begin 4 bytes later.
// 0 is the null handle.
using SwapHandle = DWORD;

constexpr WORD kSwapBlockSize = 0xFFF5;  // 65,525 bytes per block
constexpr WORD kSubBlockHeaderSize = 4;
constexpr WORD kSwapBlockRows = 400;  // row 0 is never used
constexpr WORD kNoFreeHint = 0xFFF5;
constexpr BYTE kSubBlockTag = 212;

// The 4-byte header in front of every piece inside a block:
//   offset 0  u16   number of data bytes after the header
//   offset 2  byte  212 while allocated, 0 while free
//   offset 3  byte  bit 0 allocated; bit 1 last sub-block of the block
constexpr BYTE kSubBlockAllocated = 0x01;
constexpr BYTE kSubBlockLast = 0x02;

// Row flags.
constexpr BYTE kRowSwappedOut = 0x01;
constexpr BYTE kRowNeedsFix = 0x02;
constexpr BYTE kRowVacant = 0x04;

struct SwapBlockRow {
  HGLOBAL block;           // 0 when the row holds no block
  WORD freeBytes;          // free sub-blocks with their headers; 0 for a vacant row
  WORD firstFree;          // lowest free sub-block, or kNoFreeHint
  BYTE flags;              // kRow* bits
  BYTE* base;              // address while the manager holds the block locked
  std::int16_t lockCount;  // locks the manager counts, the current block's included
};

extern SwapBlockRow SwapBlockTable[kSwapBlockRows];
extern WORD SwapBlockCount;  // rows in use including row 0

// Set by the first fatal error and never cleared: the recovery then leaves
// the display lines and the line table alone.
extern BOOL SwapFailed;

// Called by SwapFatalError before the box, so that the start-up code can
// take its splash window away; null when there is nothing to do.
extern void (*gSwapFatalPrologue)();

// `swapDir` empty means the current directory. `recoveryPoint` must stay
// alive until ShutdownSwapMemory; it may be marked with Catch later. `emsShare` is always 0: no
// expanded memory is used.
void InitSwapMemory(LPCSTR swapDir, HINSTANCE instance, const int* recoveryPoint, int emsShare);
void ShutdownSwapMemory();

SwapHandle sAlloc(WORD size);
SwapHandle sReAlloc(SwapHandle handle, WORD size);
WORD sFree(SwapHandle handle);
WORD sFreeQuick(SwapHandle handle);
void sFix();
LPVOID sLock(SwapHandle handle);
void sUnlock(SwapHandle handle);

void SetCurrentSwapBlock(WORD row);
// The discard notification installed with GlobalNotify outside enhanced
// mode: writes the block to the swap file before it is discarded.
BOOL SWAPOUT(HGLOBAL block);
void SwapIn(WORD row);

// Shows the box with string `stringId` (an optional %s replaced by `arg`)
// and leaves through the recovery point with -1. Never returns.
[[noreturn]] void SwapFatalError(UINT stringId, LPCSTR arg = nullptr);

// The row currently holding the manager's extra lock (0 = none), and the
// full ANSI path of the swap file (empty in enhanced mode). For tests and
// diagnostics.
WORD CurrentSwapBlock();
LPCSTR SwapFilePath();

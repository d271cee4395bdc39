// KERNEL memory and small system services: global and local memory with
// real handles, lock counts and discardable blocks, the far heap, the
// recovery point (Catch/Throw), procedure instances, the Windows version
// and mode flags, free-resource figures and atoms.
//
// Memory blocks behave as in Windows 3.1: a handle names a block until it
// is freed; GlobalLock raises a nesting lock count and returns the block's
// address (NULL for a discarded block); GlobalFlags shows the lock count in
// its low byte and GMEM_DISCARDED for a discarded block. A GlobalReAlloc
// that grows a block moves it, so an address taken by an earlier
// GlobalLock is invalid afterwards; lock the block again. A locked block
// shrinks in place.
//
// The layer reports Windows enhanced mode by default, where nothing is ever
// discarded behind the program's back. Tests switch to standard mode with a
// small budget for discardable blocks (platform::testing::SetStandardMode):
// then each GlobalAlloc/GlobalReAlloc first discards unlocked
// GMEM_DISCARDABLE blocks, least recently used first, until the bytes held
// in discardable blocks (with the request) fit the budget again. For a
// GMEM_NOTIFY block the procedure installed with GlobalNotify is called
// first; a 0 return keeps the block. The procedure may lock the block, do
// file I/O, allocate (no second discard pass starts inside it) and Throw:
// the allocation that called it has not started yet and simply does not
// happen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "wintypes.h"

// ---------------------------------------------------------------------------
// Global memory

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_NOT_BANKED = 0x1000;
constexpr UINT GMEM_LOWER = GMEM_NOT_BANKED;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_NOTIFY = 0x4000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Bits of GlobalFlags. GMEM_DISCARDED has the value of the allocation flag
// GMEM_NOTIFY, so GlobalFlags never reports GMEM_NOTIFY.
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// The largest global block: 16 MB less 64 KB, as in enhanced mode.
constexpr DWORD kMaxGlobalBlockBytes = 0x00FF0000;

using GNOTIFYPROC = BOOL (*)(HGLOBAL);

// A new block, or 0 when it cannot be had. A size of 0 with GMEM_MOVEABLE
// gives the handle of a block that is already discarded.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// The block's address with its lock count raised; NULL for a discarded
// block or an unknown handle.
LPVOID GlobalLock(HGLOBAL h);
// Lowers the lock count; returns nonzero while the block is still locked.
BOOL GlobalUnlock(HGLOBAL h);
// 0 on success; the handle itself when it names no block or the block is
// locked. A discarded block is freed like any other.
HGLOBAL GlobalFree(HGLOBAL h);
// Resizes the block and returns its handle, or 0 when that fails, leaving
// the block as it was. The first min(old, new) bytes carry over; the new
// ones are zero with GMEM_ZEROINIT. A discarded block is allocated anew
// with the size. A size of 0 with GMEM_MOVEABLE discards an unlocked
// moveable block. GMEM_MODIFY changes only GMEM_DISCARDABLE (and makes a
// fixed block moveable with GMEM_MOVEABLE).
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
// Discards an unlocked moveable block (the procedure of GlobalNotify is
// not called); returns the handle, or 0.
HGLOBAL GlobalDiscard(HGLOBAL h);
// The lock count (low byte), GMEM_DISCARDABLE, GMEM_DISCARDED and
// GMEM_DDESHARE; GMEM_INVALID_HANDLE for an unknown handle.
UINT GlobalFlags(HGLOBAL h);
// The block's size in bytes; 0 for a discarded block or an unknown handle.
DWORD GlobalSize(HGLOBAL h);
// The handle of the block that holds the address, or 0.
HGLOBAL GlobalHandle(LPCVOID address);
// Installs the discard procedure (NULL removes it).
void GlobalNotify(GNOTIFYPROC proc);
// The largest block that could be allocated.
DWORD GlobalCompact(DWORD minFree);

// ---------------------------------------------------------------------------
// Local memory (the local heap): blocks of at most 65,535 bytes.

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_NOCOMPACT = 0x0010;
constexpr UINT LMEM_NODISCARD = 0x0020;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LMEM_DISCARDABLE = 0x0F00;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT NONZEROLHND = LMEM_MOVEABLE;
constexpr UINT NONZEROLPTR = LMEM_FIXED;
constexpr UINT LMEM_DISCARDED = 0x4000;
constexpr UINT LMEM_LOCKCOUNT = 0x00FF;
constexpr UINT LMEM_INVALID_HANDLE = 0x8000;

constexpr UINT kMaxLocalBlockBytes = 0xFFFF;

// The same rules as the global calls above, on the local heap.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
LPVOID LocalLock(HLOCAL h);
BOOL LocalUnlock(HLOCAL h);
HLOCAL LocalFree(HLOCAL h);
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags);
HLOCAL LocalDiscard(HLOCAL h);
UINT LocalFlags(HLOCAL h);
UINT LocalSize(HLOCAL h);
HLOCAL LocalHandle(LPCVOID address);
UINT LocalCompact(UINT minFree);

// ---------------------------------------------------------------------------
// The far heap of the run-time library. Far pointers are plain pointers;
// these are the C library's calls under their far names.

// NULL when the block cannot be had (a request above kMaxGlobalBlockBytes
// never can). A size of 0 gives a valid, unique block.
void* _fmalloc(std::size_t bytes);
void* _fcalloc(std::size_t count, std::size_t bytes);
// NULL on failure, with the old block left as it was.
void* _frealloc(void* block, std::size_t bytes);
void _ffree(void* block);
// Huge blocks: zero-filled like _fcalloc; freed with _hfree.
void* _halloc(long count, std::size_t bytes);
void _hfree(void* block);
// A copy in a new _fmalloc block, or NULL.
char* _fstrdup(const char* text);

inline void* _fmemcpy(void* dst, const void* src, std::size_t n) {
  return std::memcpy(dst, src, n);
}
inline void* _fmemmove(void* dst, const void* src, std::size_t n) {
  return std::memmove(dst, src, n);
}
inline void* _fmemset(void* dst, int c, std::size_t n) {
  return std::memset(dst, c, n);
}
inline int _fmemcmp(const void* a, const void* b, std::size_t n) {
  return std::memcmp(a, b, n);
}
inline void* _fmemchr(const void* s, int c, std::size_t n) {
  return const_cast<void*>(std::memchr(s, c, n));
}
inline std::size_t _fstrlen(const char* s) {
  return std::strlen(s);
}
inline char* _fstrcpy(char* dst, const char* src) {
  return std::strcpy(dst, src);
}
inline char* _fstrncpy(char* dst, const char* src, std::size_t n) {
  return std::strncpy(dst, src, n);
}
inline char* _fstrcat(char* dst, const char* src) {
  return std::strcat(dst, src);
}
inline char* _fstrncat(char* dst, const char* src, std::size_t n) {
  return std::strncat(dst, src, n);
}
inline int _fstrcmp(const char* a, const char* b) {
  return std::strcmp(a, b);
}
inline int _fstrncmp(const char* a, const char* b, std::size_t n) {
  return std::strncmp(a, b, n);
}
inline char* _fstrchr(const char* s, int c) {
  return const_cast<char*>(std::strchr(s, c));
}
inline char* _fstrrchr(const char* s, int c) {
  return const_cast<char*>(std::strrchr(s, c));
}
inline char* _fstrstr(const char* s, const char* t) {
  return const_cast<char*>(std::strstr(s, t));
}
// KERNEL's copy for huge blocks; a negative count copies nothing.
inline void hmemcpy(void* dst, const void* src, long n) {
  if (n > 0) std::memmove(dst, src, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------
// The recovery point.
//
// Catch marks a recovery point and returns 0; Throw leaves for it from any
// depth by throwing platform::ThrowSignal, a C++ exception that carries the
// value and the buffer. Control comes back where the code that set the
// recovery point catches the signal. WinMain does that around its message
// loop, most simply with platform::RunAtRecoveryPoint:
//
//   CATCHBUF RecoveryPoint;
//   return platform::RunAtRecoveryPoint(RecoveryPoint, [&](int value) {
//     if (value != 0) RecoverFromError(value);   // 0 on the first entry
//     MSG msg;
//     while (GetMessage(&msg, NULL, 0, 0)) { ... }
//     return (int)msg.wParam;
//   });
//
// The layer lets ThrowSignal pass through every callback and modal loop,
// ending the loop's modal state on the way. A Throw before any recovery
// point is set reaches the program's entry function, which catches
// ThrowSignal around start-up and ends the program cleanly.

using CATCHBUF = int[9];
using LPCATCHBUF = int*;

int Catch(CATCHBUF buffer);
[[noreturn]] void Throw(const CATCHBUF buffer, int value);

namespace platform {

// Thrown by Throw. Deliberately not derived from std::exception, so that a
// handler for std::exception does not stop it on its way to the recovery
// point.
class ThrowSignal {
 public:
  ThrowSignal(const int* target, int value) noexcept : target_(target), value_(value) {}
  int Value() const noexcept { return value_; }
  // True when the signal was thrown to `buffer`.
  bool Targets(const CATCHBUF buffer) const noexcept { return target_ == buffer; }

 private:
  const int* target_;
  int value_;
};

// True once Catch has marked `buffer` (a zero-filled buffer is unmarked).
bool RecoveryPointIsSet(const CATCHBUF buffer);

// Marks `buffer` with Catch and calls body(0). Each time a Throw to
// `buffer` leaves body, calls body(value) again. Returns body's result once
// it returns normally. Signals thrown to another buffer pass on.
template <typename Body>
auto RunAtRecoveryPoint(CATCHBUF buffer, Body&& body) -> decltype(body(0)) {
  int value = Catch(buffer);
  for (;;) {
    try {
      return body(value);
    } catch (const ThrowSignal& signal) {
      if (!signal.Targets(buffer)) throw;
      value = signal.Value();
    }
  }
}

}  // namespace platform

// ---------------------------------------------------------------------------
// Procedure instances: the identity on Linux. They accept and return any
// procedure type, so the casts of Win16 code (`(FARPROC)Proc`) and calls
// without them both work.

template <typename Proc>
requires std::is_pointer_v<Proc> && std::is_function_v<std::remove_pointer_t<Proc>>
inline Proc MakeProcInstance(Proc proc, HINSTANCE) {
  return proc;
}
template <typename Proc>
requires std::is_pointer_v<Proc> && std::is_function_v<std::remove_pointer_t<Proc>>
inline void FreeProcInstance(Proc) {}

// ---------------------------------------------------------------------------
// System information

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_WIN286 = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_WIN386 = 0x0020;
constexpr DWORD WF_CPU086 = 0x0040;
constexpr DWORD WF_CPU186 = 0x0080;
constexpr DWORD WF_LARGEFRAME = 0x0100;
constexpr DWORD WF_SMALLFRAME = 0x0200;
constexpr DWORD WF_80x87 = 0x0400;

constexpr UINT GFSR_SYSTEMRESOURCES = 0;
constexpr UINT GFSR_GDIRESOURCES = 1;
constexpr UINT GFSR_USERRESOURCES = 2;

// WF_ENHANCED|WF_PMODE|WF_CPU486|WF_80x87; WF_STANDARD in place of
// WF_ENHANCED while the standard-mode test switch is on.
DWORD GetWinFlags();
// Windows 3.10 on DOS 6.22: low word 0x0A03, high word 0x0616.
DWORD GetVersion();
// Free memory in bytes: the machine's available memory as the first call
// found it (one figure for the whole run), at most 4 GB - 1.
DWORD GetFreeSpace(UINT flags);
// A fixed percentage for every kind of resource.
UINT GetFreeSystemResources(UINT kind);
// The one task of the program.
HTASK GetCurrentTask();

// ---------------------------------------------------------------------------
// Atoms: a local table (AddAtom ...) and the global one (GlobalAddAtom ...).
// String atoms are 0xC000..0xFFFF, counted per AddAtom and compared without
// regard to case (Windows-1252 letters); names are at most 255 bytes.
// MAKEINTATOM(n) and the text "#n" name the integer atom n (1..0xBFFF),
// which needs no table entry.

constexpr ATOM kMaxIntAtom = 0xBFFF;

inline LPCSTR MAKEINTATOM(WORD value) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(value));
}

BOOL InitAtomTable(int size);
ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
// 0 on success, the atom itself on failure.
ATOM DeleteAtom(ATOM atom);
// The length copied (at most size - 1, NUL-terminated); 0 for no atom.
UINT GetAtomName(ATOM atom, LPSTR buffer, int size);

ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);

// ---------------------------------------------------------------------------
// Test switches

namespace platform::testing {

// Standard mode with a budget of bytes for discardable global blocks (see
// the top of this file); off returns to enhanced mode.
void SetStandardMode(bool on, DWORD discardBudget);
// The n-th allocation from now fails (1 = the next one), once; 0 turns the
// switch off. Counted are GlobalAlloc, LocalAlloc, _fmalloc, _fcalloc, _halloc,
// and every GlobalReAlloc, LocalReAlloc or _frealloc that grows a block or
// brings a discarded one back.
void FailAllocationAt(int n);
// Frees every global and local block, removes the notify procedure, turns
// both switches off and empties the atom tables.
void ResetMemoryState();
// Live blocks, for leak checks.
std::size_t GlobalBlockCount();
std::size_t LocalBlockCount();
// Bytes currently held in discardable global blocks that are not discarded.
DWORD DiscardableBytesHeld();

}  // namespace platform::testing

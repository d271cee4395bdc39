// Local memory: the local heap's blocks behind 16-bit handles, with lock
// counts, flags and discarding on request, as the global calls have them
// (see kernel_memory.h). Nothing here is discarded behind the program's
// back. A "near pointer" from LocalLock is a plain pointer.
#include <memory>

#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "memory_internal.h"

namespace platform {
namespace {

using LocalBlock = memory::HeapBlock;

// The values bind by position to the fields of HeapTraits, so their order must follow that struct.
// Only the moveable and discardable bits are stored with a block; LMEM_ZEROINIT acts on the one
// call that passes it.
constexpr memory::HeapTraits kLocalHeap{
    "local",
    LMEM_MOVEABLE | LMEM_DISCARDABLE,
    LMEM_MOVEABLE,
    LMEM_DISCARDABLE,
    LMEM_ZEROINIT,
    LMEM_MODIFY,
    LMEM_DISCARDED,
    kMaxLocalBlockBytes,
    "is more than the local heap holds",
};

HandleTable<LocalBlock>& Blocks() {
  static HandleTable<LocalBlock> blocks;
  return blocks;
}

LocalBlock* FindBlock(HLOCAL h, const char* call) {
  return memory::FindHeapBlock(Blocks(), h.Value(), kLocalHeap, call);
}

}  // namespace

namespace memory {
void ResetLocalMemory() {
  Blocks().Clear();
}
}  // namespace memory

namespace testing {
std::size_t LocalBlockCount() {
  return Blocks().Count();
}
}  // namespace testing

}  // namespace platform

using platform::LocalBlock;

// A size of 0 with LMEM_MOVEABLE still gives a valid handle, to a block that starts out discarded
// and has no buffer until LocalReAlloc gives it one.
HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  auto block = platform::memory::NewHeapBlock<LocalBlock>(flags, bytes, platform::kLocalHeap,
                                                          "LocalAlloc", [] {});
  if (!block) return HLOCAL();
  return HLOCAL(platform::memory::AddHeapBlock(platform::Blocks(), std::move(block), "LocalAlloc"));
}

LPVOID LocalLock(HLOCAL h) {
  return platform::memory::LockHeapBlock(platform::FindBlock(h, "LocalLock"));
}

// After two locks the first unlock returns TRUE and the second FALSE. FALSE also comes back for an
// unknown handle or a block that was not locked.
BOOL LocalUnlock(HLOCAL h) {
  return platform::memory::UnlockHeapBlock(platform::FindBlock(h, "LocalUnlock"));
}

// Success is the null handle; getting h back means the block was locked or unknown.
HLOCAL LocalFree(HLOCAL h) {
  return platform::memory::FreeHeapBlock(platform::Blocks(), h.Value(), platform::kLocalHeap,
                                         "LocalFree")
             ? HLOCAL()
             : h;
}

// The handle stays the same even when the buffer moves, so addresses from an earlier LocalLock may
// go stale when a block grows. The hook returns its block unchanged, as nothing here moves or
// removes blocks before growth.
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags) {
  LocalBlock* block = platform::FindBlock(h, "LocalReAlloc");
  if (!block) return HLOCAL();
  auto outcome = platform::memory::ReAllocHeapBlock(
      block, bytes, flags, platform::kLocalHeap, "LocalReAlloc", [](LocalBlock* b) { return b; });
  return outcome == platform::memory::ReAllocOutcome::kFailed ? HLOCAL() : h;
}

// Fails for a locked or fixed block; one that is already discarded counts as done.
HLOCAL LocalDiscard(HLOCAL h) {
  return LocalReAlloc(h, 0, LMEM_MOVEABLE);
}

UINT LocalFlags(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalFlags");
  if (!block) return LMEM_INVALID_HANDLE;
  return platform::memory::HeapBlockFlags(*block, platform::kLocalHeap);
}

UINT LocalSize(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalSize");
  return block ? block->size : 0;
}

// An address inside a block finds it too, not just its start.
HLOCAL LocalHandle(LPCVOID address) {
  return HLOCAL(platform::memory::HeapHandleOf(platform::Blocks(), address));
}

UINT LocalCompact(UINT) {
  return kMaxLocalBlockBytes;
}

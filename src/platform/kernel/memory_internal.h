// Shared between the memory files of KERNEL: the failure-injection counter
// of the test switch FailAllocationAt, the size cap, the resets that
// ResetMemoryState runs, and the block logic the global and the local heap
// have in common (handles, lock counts, flags, reallocation, discarding on
// request).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"

namespace platform::memory {

// Counts one allocation; true when the test switch makes this one fail.
bool InjectedFailure();

// The fill of new blocks that are not zero-filled: a fixed pattern, so
// that code reading bytes it never wrote behaves the same on every run.
constexpr unsigned char kUninitializedFill = 0xCD;

// True while the standard-mode test switch is on.
bool StandardModeOn();

void ResetLocalMemory();
void ResetAtoms();

// What both heaps keep of a block.
struct HeapBlock {
  UINT flags = 0;  // the allocation flags the heap keeps
  std::unique_ptr<BYTE[]> data;
  DWORD size = 0;
  int lockCount = 0;
  bool discarded = false;
};

// The flag values, the limit and the log words of one heap.
struct HeapTraits {
  const char* kind;  // "global" or "local"
  UINT keptFlags;
  UINT moveable;
  UINT discardable;
  UINT zeroInit;
  UINT modify;
  UINT discardedFlag;  // the bit the Flags call reports for a discarded block
  DWORD maxBytes;
  const char* tooLarge;  // how the log says that a request is above maxBytes
};

// A buffer of `bytes` (at least one byte, so that a 0-byte block still has
// an address of its own), zero-filled or filled with the fixed pattern.
inline std::unique_ptr<BYTE[]> NewBlockBuffer(DWORD bytes, bool zero) {
  std::size_t n = bytes ? bytes : 1;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[n]);
  if (buffer) std::memset(buffer.get(), zero ? 0 : kUninitializedFill, n);
  return buffer;
}

inline bool IsTooLarge(DWORD bytes, const HeapTraits& heap, const char* call) {
  if (bytes <= heap.maxBytes) return false;
  LayerLog("%s: %u bytes %s", call, bytes, heap.tooLarge);
  return true;
}

inline void DiscardHeapBlock(HeapBlock& block) {
  block.data.reset();
  block.size = 0;
  block.discarded = true;
}

template <typename Block>
Block* FindHeapBlock(const HandleTable<Block>& table, WORD h, const HeapTraits& heap,
                     const char* call) {
  Block* block = table.Find(h);
  if (!block) LayerLog("%s: unknown %s handle %u", call, heap.kind, h);
  return block;
}

// A new block of `bytes`, or null when it cannot be had. A size of 0 with
// the moveable flag makes a discarded block. `beforeBuffer` runs just
// before a buffer is taken.
template <typename Block, typename BeforeBuffer>
std::unique_ptr<Block> NewHeapBlock(UINT flags, DWORD bytes, const HeapTraits& heap,
                                    const char* call, BeforeBuffer&& beforeBuffer) {
  if (InjectedFailure()) return nullptr;
  if (IsTooLarge(bytes, heap, call)) return nullptr;
  auto block = std::make_unique<Block>();
  block->flags = flags & heap.keptFlags;
  if (bytes == 0 && (flags & heap.moveable)) {
    block->discarded = true;
    return block;
  }
  beforeBuffer();
  block->data = NewBlockBuffer(bytes, flags & heap.zeroInit);
  if (!block->data) return nullptr;
  block->size = bytes;
  return block;
}

template <typename Block>
WORD AddHeapBlock(HandleTable<Block>& table, std::unique_ptr<Block> block, const char* call) {
  WORD h = table.Add(std::move(block));
  if (!h) LayerLog("%s: no handle left", call);
  return h;
}

// The block's address with its lock count raised; null for a discarded
// block or none.
inline BYTE* LockHeapBlock(HeapBlock* block) {
  if (!block || block->discarded) return nullptr;
  ++block->lockCount;
  return block->data.get();
}

// True while the block stays locked.
inline BOOL UnlockHeapBlock(HeapBlock* block) {
  if (!block || block->lockCount == 0) return FALSE;
  --block->lockCount;
  return block->lockCount != 0;
}

// True when the block is gone; a locked or unknown one stays.
template <typename Block>
bool FreeHeapBlock(HandleTable<Block>& table, WORD h, const HeapTraits& heap, const char* call) {
  Block* block = FindHeapBlock(table, h, heap, call);
  if (!block) return false;
  if (block->lockCount > 0) {
    LayerLog("%s: block %u is locked", call, h);
    return false;
  }
  table.Remove(h);
  return true;
}

enum class ReAllocOutcome {
  kFailed,
  kKept,       // the block keeps its buffer (flags changed, discarded, shrunk in place)
  kNewBuffer,  // the block has a buffer of the new size
};

// The reallocation both heaps share. `beforeGrow` runs before a block
// grows or comes back from being discarded; it gets the block and returns
// it looked up again, or null when the reallocation is to fail.
template <typename Block, typename BeforeGrow>
ReAllocOutcome ReAllocHeapBlock(Block*& block, DWORD bytes, UINT flags, const HeapTraits& heap,
                                const char* call, BeforeGrow&& beforeGrow) {
  if (flags & heap.modify) {
    block->flags = (block->flags & ~heap.discardable) | (flags & heap.discardable);
    if (flags & heap.moveable) block->flags |= heap.moveable;
    return ReAllocOutcome::kKept;
  }
  if (bytes == 0 && (flags & heap.moveable)) {
    if (block->discarded) return ReAllocOutcome::kKept;
    if (block->lockCount > 0 || !(block->flags & heap.moveable)) return ReAllocOutcome::kFailed;
    DiscardHeapBlock(*block);
    return ReAllocOutcome::kKept;
  }
  if (IsTooLarge(bytes, heap, call)) return ReAllocOutcome::kFailed;

  bool grows = block->discarded || bytes > block->size;
  if (grows) {
    if (InjectedFailure()) return ReAllocOutcome::kFailed;
    block = beforeGrow(block);
    if (!block) return ReAllocOutcome::kFailed;
  }

  // A locked block shrinks in place, so that the address its holder has
  // stays good; otherwise it gets a buffer of the exact size.
  if (!grows && block->lockCount > 0) {
    block->size = bytes;
    return ReAllocOutcome::kKept;
  }
  auto buffer = NewBlockBuffer(bytes, flags & heap.zeroInit);
  if (!buffer) {
    if (grows) return ReAllocOutcome::kFailed;
    // A shrink never fails: the old buffer is kept and only its size drops.
    block->size = bytes;
    return ReAllocOutcome::kKept;
  }
  if (!block->discarded) std::memcpy(buffer.get(), block->data.get(), std::min(bytes, block->size));
  block->data = std::move(buffer);
  block->size = bytes;
  block->discarded = false;
  return ReAllocOutcome::kNewBuffer;
}

// The lock count (low byte) with the discardable and discarded bits.
inline UINT HeapBlockFlags(const HeapBlock& block, const HeapTraits& heap) {
  UINT result = static_cast<UINT>(std::min(block.lockCount, 0xFF));
  if (block.flags & heap.discardable) result |= heap.discardable;
  if (block.discarded) result |= heap.discardedFlag;
  return result;
}

// The handle of the block whose buffer holds `address`, or 0.
template <typename Block>
WORD HeapHandleOf(const HandleTable<Block>& table, LPCVOID address) {
  if (!address) return 0;
  auto p = reinterpret_cast<std::uintptr_t>(address);
  WORD found = 0;
  table.ForEach([&](WORD h, const Block& block) {
    if (found || !block.data) return;
    auto start = reinterpret_cast<std::uintptr_t>(block.data.get());
    if (p >= start && p < start + std::max<DWORD>(block.size, 1)) found = h;
  });
  return found;
}

}  // namespace platform::memory

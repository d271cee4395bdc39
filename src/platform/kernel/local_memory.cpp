// Local memory: the local heap's blocks behind 16-bit handles, with lock
// counts, flags and discarding on request, as the global calls have them
// (see kernel_memory.h). Nothing here is discarded behind the program's
// back. A "near pointer" from LocalLock is a plain pointer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "memory_internal.h"

namespace platform {
namespace {

struct LocalBlock {
  UINT flags = 0;  // LMEM_MOVEABLE, LMEM_DISCARDABLE
  std::unique_ptr<BYTE[]> data;
  UINT size = 0;
  int lockCount = 0;
  bool discarded = false;
};

HandleTable<LocalBlock>& Blocks() {
  static HandleTable<LocalBlock> blocks;
  return blocks;
}

LocalBlock* FindBlock(HLOCAL h, const char* call) {
  LocalBlock* block = Blocks().Find(h.Value());
  if (!block) LayerLog("%s: unknown local handle %u", call, h.Value());
  return block;
}

std::unique_ptr<BYTE[]> NewBuffer(UINT bytes, bool zero) {
  std::size_t n = bytes ? bytes : 1;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[n]);
  if (buffer) std::memset(buffer.get(), zero ? 0 : memory::kUninitializedFill, n);
  return buffer;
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

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  if (platform::memory::InjectedFailure()) return HLOCAL();
  if (bytes > kMaxLocalBlockBytes) {
    platform::LayerLog("LocalAlloc: %u bytes is more than the local heap holds", bytes);
    return HLOCAL();
  }
  auto block = std::make_unique<LocalBlock>();
  block->flags = flags & (LMEM_MOVEABLE | LMEM_DISCARDABLE);
  if (bytes == 0 && (flags & LMEM_MOVEABLE)) {
    block->discarded = true;
  } else {
    block->data = platform::NewBuffer(bytes, flags & LMEM_ZEROINIT);
    if (!block->data) return HLOCAL();
    block->size = bytes;
  }
  WORD h = platform::Blocks().Add(std::move(block));
  if (!h) platform::LayerLog("LocalAlloc: no handle left");
  return HLOCAL(h);
}

LPVOID LocalLock(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalLock");
  if (!block || block->discarded) return nullptr;
  ++block->lockCount;
  return block->data.get();
}

BOOL LocalUnlock(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalUnlock");
  if (!block || block->lockCount == 0) return FALSE;
  --block->lockCount;
  return block->lockCount != 0;
}

HLOCAL LocalFree(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalFree");
  if (!block) return h;
  if (block->lockCount > 0) {
    platform::LayerLog("LocalFree: block %u is locked", h.Value());
    return h;
  }
  platform::Blocks().Remove(h.Value());
  return HLOCAL();
}

HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags) {
  LocalBlock* block = platform::FindBlock(h, "LocalReAlloc");
  if (!block) return HLOCAL();
  if (flags & LMEM_MODIFY) {
    block->flags = (block->flags & ~LMEM_DISCARDABLE) | (flags & LMEM_DISCARDABLE);
    if (flags & LMEM_MOVEABLE) block->flags |= LMEM_MOVEABLE;
    return h;
  }
  if (bytes == 0 && (flags & LMEM_MOVEABLE)) {
    if (block->discarded) return h;
    if (block->lockCount > 0 || !(block->flags & LMEM_MOVEABLE)) return HLOCAL();
    block->data.reset();
    block->size = 0;
    block->discarded = true;
    return h;
  }
  if (bytes > kMaxLocalBlockBytes) {
    platform::LayerLog("LocalReAlloc: %u bytes is more than the local heap holds", bytes);
    return HLOCAL();
  }
  bool grows = block->discarded || bytes > block->size;
  if (grows && platform::memory::InjectedFailure()) return HLOCAL();
  if (!grows && block->lockCount > 0) {
    block->size = bytes;
    return h;
  }
  auto buffer = platform::NewBuffer(bytes, flags & LMEM_ZEROINIT);
  if (!buffer) {
    if (grows) return HLOCAL();
    block->size = bytes;
    return h;
  }
  if (!block->discarded) std::memcpy(buffer.get(), block->data.get(), std::min(bytes, block->size));
  block->data = std::move(buffer);
  block->size = bytes;
  block->discarded = false;
  return h;
}

HLOCAL LocalDiscard(HLOCAL h) {
  return LocalReAlloc(h, 0, LMEM_MOVEABLE);
}

UINT LocalFlags(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalFlags");
  if (!block) return LMEM_INVALID_HANDLE;
  UINT result = static_cast<UINT>(std::min(block->lockCount, 0xFF));
  if (block->flags & LMEM_DISCARDABLE) result |= LMEM_DISCARDABLE;
  if (block->discarded) result |= LMEM_DISCARDED;
  return result;
}

UINT LocalSize(HLOCAL h) {
  LocalBlock* block = platform::FindBlock(h, "LocalSize");
  return block ? block->size : 0;
}

HLOCAL LocalHandle(LPCVOID address) {
  if (!address) return HLOCAL();
  auto p = reinterpret_cast<std::uintptr_t>(address);
  WORD found = 0;
  platform::Blocks().ForEach([&](WORD h, const LocalBlock& block) {
    if (found || !block.data) return;
    auto start = reinterpret_cast<std::uintptr_t>(block.data.get());
    if (p >= start && p < start + std::max<UINT>(block.size, 1)) found = h;
  });
  return HLOCAL(found);
}

UINT LocalCompact(UINT) {
  return kMaxLocalBlockBytes;
}

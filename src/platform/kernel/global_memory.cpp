// Global memory: blocks behind 16-bit handles with lock counts, flags,
// discarding and the GlobalNotify procedure, plus the standard-mode and
// failure-injection test switches (see kernel_memory.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "memory_internal.h"

namespace platform {
namespace {

struct GlobalBlock {
  UINT flags = 0;  // GMEM_MOVEABLE, GMEM_DISCARDABLE, GMEM_NOTIFY, GMEM_DDESHARE
  std::unique_ptr<BYTE[]> data;
  DWORD size = 0;
  int lockCount = 0;
  bool discarded = false;
  std::uint64_t lastUse = 0;
  std::uint64_t serial = 0;  // tells a block from a later one under the same handle
};

constexpr UINT kKeptFlags = GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY | GMEM_DDESHARE;

struct GlobalState {
  HandleTable<GlobalBlock> blocks;
  GNOTIFYPROC notify = nullptr;
  bool standardMode = false;
  DWORD discardBudget = 0;
  bool inDiscardPass = false;
  std::uint64_t clock = 0;
  std::uint64_t nextSerial = 0;
  int failCountdown = 0;
};

GlobalState& State() {
  static GlobalState state;
  return state;
}

GlobalBlock* FindBlock(HGLOBAL h, const char* call) {
  GlobalBlock* block = State().blocks.Find(h.Value());
  if (!block) LayerLog("%s: unknown global handle %u", call, h.Value());
  return block;
}

// A buffer of `bytes` (at least one byte, so that a 0-byte block still has
// an address of its own), zero-filled or filled with the fixed pattern.
std::unique_ptr<BYTE[]> NewBuffer(DWORD bytes, bool zero) {
  std::size_t n = bytes ? bytes : 1;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[n]);
  if (buffer) std::memset(buffer.get(), zero ? 0 : memory::kUninitializedFill, n);
  return buffer;
}

bool IsDiscardCandidate(const GlobalBlock& block) {
  return (block.flags & GMEM_DISCARDABLE) && !block.discarded && block.lockCount == 0;
}

std::uint64_t HeldDiscardableBytes() {
  std::uint64_t held = 0;
  State().blocks.ForEach([&](WORD, const GlobalBlock& block) {
    if ((block.flags & GMEM_DISCARDABLE) && !block.discarded) held += block.size;
  });
  return held;
}

void DiscardBlock(GlobalBlock& block) {
  block.data.reset();
  block.size = 0;
  block.discarded = true;
}

// Standard mode: before an allocation that adds `incoming` bytes to the
// discardable ones, discards unlocked discardable blocks, oldest use first,
// until the held bytes and the request fit the budget. `exclude` is the
// block being reallocated. The candidates are taken once at the start, so
// that a notify procedure that allocates cannot keep the pass going; each
// one is looked up again after the procedure ran, which may have freed,
// locked or resized it. A Throw from the procedure leaves the pass here;
// the guard lets the next allocation run a pass again.
void MakeRoomInDiscardBudget(DWORD incoming, WORD exclude) {
  GlobalState& s = State();
  if (!s.standardMode || s.inDiscardPass) return;
  struct PassGuard {
    PassGuard() { State().inDiscardPass = true; }
    ~PassGuard() { State().inDiscardPass = false; }
  } guard;

  struct Candidate {
    WORD handle;
    std::uint64_t serial;
    std::uint64_t lastUse;
  };
  std::vector<Candidate> candidates;
  s.blocks.ForEach([&](WORD h, const GlobalBlock& block) {
    if (h != exclude && IsDiscardCandidate(block))
      candidates.push_back({h, block.serial, block.lastUse});
  });
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.lastUse < b.lastUse; });

  for (const Candidate& c : candidates) {
    std::uint64_t held = HeldDiscardableBytes();
    if (held + incoming <= s.discardBudget) break;
    GlobalBlock* block = s.blocks.Find(c.handle);
    if (!block || block->serial != c.serial || !IsDiscardCandidate(*block)) continue;
    if ((block->flags & GMEM_NOTIFY) && s.notify) {
      if (!s.notify(HGLOBAL(c.handle))) continue;
      block = s.blocks.Find(c.handle);
      if (!block || block->serial != c.serial || !IsDiscardCandidate(*block)) continue;
    }
    DiscardBlock(*block);
  }
}

}  // namespace

namespace memory {

bool InjectedFailure() {
  GlobalState& s = State();
  if (s.failCountdown <= 0) return false;
  if (--s.failCountdown > 0) return false;
  LayerLog("allocation failed by the test switch");
  return true;
}

}  // namespace memory

namespace testing {

void SetStandardMode(bool on, DWORD discardBudget) {
  State().standardMode = on;
  State().discardBudget = on ? discardBudget : 0;
}

void FailAllocationAt(int n) {
  State().failCountdown = n > 0 ? n : 0;
}

void ResetMemoryState() {
  GlobalState& s = State();
  s.blocks.Clear();
  s.notify = nullptr;
  s.standardMode = false;
  s.discardBudget = 0;
  s.inDiscardPass = false;
  s.failCountdown = 0;
  memory::ResetLocalMemory();
  memory::ResetAtoms();
}

std::size_t GlobalBlockCount() {
  return State().blocks.Count();
}

DWORD DiscardableBytesHeld() {
  return static_cast<DWORD>(std::min<std::uint64_t>(HeldDiscardableBytes(), 0xFFFFFFFFu));
}

}  // namespace testing

namespace memory {
bool StandardModeOn() {
  return State().standardMode;
}
}  // namespace memory

}  // namespace platform

using platform::GlobalBlock;
using platform::State;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (platform::memory::InjectedFailure()) return HGLOBAL();
  if (bytes > kMaxGlobalBlockBytes) {
    platform::LayerLog("GlobalAlloc: %u bytes is more than a block can hold", bytes);
    return HGLOBAL();
  }
  auto block = std::make_unique<GlobalBlock>();
  block->flags = flags & platform::kKeptFlags;
  if (bytes == 0 && (flags & GMEM_MOVEABLE)) {
    block->discarded = true;
  } else {
    platform::MakeRoomInDiscardBudget((flags & GMEM_DISCARDABLE) ? bytes : 0, 0);
    block->data = platform::NewBuffer(bytes, flags & GMEM_ZEROINIT);
    if (!block->data) return HGLOBAL();
    block->size = bytes;
  }
  platform::GlobalState& s = State();
  block->lastUse = ++s.clock;
  block->serial = ++s.nextSerial;
  WORD h = s.blocks.Add(std::move(block));
  if (!h) platform::LayerLog("GlobalAlloc: no handle left");
  return HGLOBAL(h);
}

LPVOID GlobalLock(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalLock");
  if (!block || block->discarded) return nullptr;
  ++block->lockCount;
  block->lastUse = ++State().clock;
  return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalUnlock");
  if (!block || block->lockCount == 0) return FALSE;
  --block->lockCount;
  return block->lockCount != 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalFree");
  if (!block) return h;
  if (block->lockCount > 0) {
    platform::LayerLog("GlobalFree: block %u is locked", h.Value());
    return h;
  }
  State().blocks.Remove(h.Value());
  return HGLOBAL();
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalReAlloc");
  if (!block) return HGLOBAL();

  if (flags & GMEM_MODIFY) {
    block->flags = (block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    if (flags & GMEM_MOVEABLE) block->flags |= GMEM_MOVEABLE;
    return h;
  }
  if (bytes == 0 && (flags & GMEM_MOVEABLE)) {
    if (block->discarded) return h;
    if (block->lockCount > 0 || !(block->flags & GMEM_MOVEABLE)) return HGLOBAL();
    platform::DiscardBlock(*block);
    return h;
  }
  if (bytes > kMaxGlobalBlockBytes) {
    platform::LayerLog("GlobalReAlloc: %u bytes is more than a block can hold", bytes);
    return HGLOBAL();
  }

  bool grows = block->discarded || bytes > block->size;
  if (grows) {
    if (platform::memory::InjectedFailure()) return HGLOBAL();
    DWORD oldSize = block->discarded ? 0 : block->size;
    std::uint64_t serial = block->serial;
    platform::MakeRoomInDiscardBudget((block->flags & GMEM_DISCARDABLE) ? bytes - oldSize : 0,
                                      h.Value());
    // The notify procedure may have freed or changed the block.
    block = State().blocks.Find(h.Value());
    if (!block || block->serial != serial) return HGLOBAL();
  }

  // A locked block shrinks in place, so that the address its holder has
  // stays good; otherwise it gets a buffer of the exact size.
  if (!grows && block->lockCount > 0) {
    block->size = bytes;
    return h;
  }
  auto buffer = platform::NewBuffer(bytes, flags & GMEM_ZEROINIT);
  if (!buffer) {
    if (grows) return HGLOBAL();
    // A shrink never fails: the old buffer is kept and only its size drops.
    block->size = bytes;
    return h;
  }
  if (!block->discarded) std::memcpy(buffer.get(), block->data.get(), std::min(bytes, block->size));
  block->data = std::move(buffer);
  block->size = bytes;
  block->discarded = false;
  block->lastUse = ++State().clock;
  return h;
}

HGLOBAL GlobalDiscard(HGLOBAL h) {
  return GlobalReAlloc(h, 0, GMEM_MOVEABLE);
}

UINT GlobalFlags(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalFlags");
  if (!block) return GMEM_INVALID_HANDLE;
  UINT result = static_cast<UINT>(std::min(block->lockCount, 0xFF));
  if (block->flags & GMEM_DISCARDABLE) result |= GMEM_DISCARDABLE;
  if (block->flags & GMEM_DDESHARE) result |= GMEM_DDESHARE;
  if (block->discarded) result |= GMEM_DISCARDED;
  return result;
}

DWORD GlobalSize(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalSize");
  return block ? block->size : 0;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  if (!address) return HGLOBAL();
  auto p = reinterpret_cast<std::uintptr_t>(address);
  WORD found = 0;
  State().blocks.ForEach([&](WORD h, const GlobalBlock& block) {
    if (found || !block.data) return;
    auto start = reinterpret_cast<std::uintptr_t>(block.data.get());
    if (p >= start && p < start + std::max<DWORD>(block.size, 1)) found = h;
  });
  return HGLOBAL(found);
}

void GlobalNotify(GNOTIFYPROC proc) {
  State().notify = proc;
}

DWORD GlobalCompact(DWORD) {
  return std::min(GetFreeSpace(0), kMaxGlobalBlockBytes);
}

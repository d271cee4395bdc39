// Global memory: blocks behind 16-bit handles with lock counts, flags,
// discarding and the GlobalNotify procedure, plus the standard-mode and
// failure-injection test switches (see kernel_memory.h).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "memory_internal.h"

namespace platform {
namespace {

struct GlobalBlock : memory::HeapBlock {
  std::uint64_t lastUse = 0;
  std::uint64_t serial = 0;  // tells a block from a later one under the same handle
};

constexpr memory::HeapTraits kGlobalHeap{
    "global",
    GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY | GMEM_DDESHARE,
    GMEM_MOVEABLE,
    GMEM_DISCARDABLE,
    GMEM_ZEROINIT,
    GMEM_MODIFY,
    GMEM_DISCARDED,
    kMaxGlobalBlockBytes,
    "is more than a block can hold",
};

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
  return memory::FindHeapBlock(State().blocks, h.Value(), kGlobalHeap, call);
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
    memory::DiscardHeapBlock(*block);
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
  auto block = platform::memory::NewHeapBlock<GlobalBlock>(
      flags, bytes, platform::kGlobalHeap, "GlobalAlloc",
      [&] { platform::MakeRoomInDiscardBudget((flags & GMEM_DISCARDABLE) ? bytes : 0, 0); });
  if (!block) return HGLOBAL();
  platform::GlobalState& s = State();
  block->lastUse = ++s.clock;
  block->serial = ++s.nextSerial;
  return HGLOBAL(platform::memory::AddHeapBlock(s.blocks, std::move(block), "GlobalAlloc"));
}

LPVOID GlobalLock(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalLock");
  LPVOID address = platform::memory::LockHeapBlock(block);
  if (address) block->lastUse = ++State().clock;
  return address;
}

BOOL GlobalUnlock(HGLOBAL h) {
  return platform::memory::UnlockHeapBlock(platform::FindBlock(h, "GlobalUnlock"));
}

HGLOBAL GlobalFree(HGLOBAL h) {
  return platform::memory::FreeHeapBlock(State().blocks, h.Value(), platform::kGlobalHeap,
                                         "GlobalFree")
             ? HGLOBAL()
             : h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalReAlloc");
  if (!block) return HGLOBAL();
  auto beforeGrow = [&](GlobalBlock* growing) -> GlobalBlock* {
    DWORD oldSize = growing->discarded ? 0 : growing->size;
    std::uint64_t serial = growing->serial;
    platform::MakeRoomInDiscardBudget((growing->flags & GMEM_DISCARDABLE) ? bytes - oldSize : 0,
                                      h.Value());
    // The notify procedure may have freed or changed the block.
    GlobalBlock* again = State().blocks.Find(h.Value());
    return again && again->serial == serial ? again : nullptr;
  };
  auto outcome = platform::memory::ReAllocHeapBlock(block, bytes, flags, platform::kGlobalHeap,
                                                    "GlobalReAlloc", beforeGrow);
  if (outcome == platform::memory::ReAllocOutcome::kFailed) return HGLOBAL();
  if (outcome == platform::memory::ReAllocOutcome::kNewBuffer) block->lastUse = ++State().clock;
  return h;
}

HGLOBAL GlobalDiscard(HGLOBAL h) {
  return GlobalReAlloc(h, 0, GMEM_MOVEABLE);
}

UINT GlobalFlags(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalFlags");
  if (!block) return GMEM_INVALID_HANDLE;
  UINT result = platform::memory::HeapBlockFlags(*block, platform::kGlobalHeap);
  if (block->flags & GMEM_DDESHARE) result |= GMEM_DDESHARE;
  return result;
}

DWORD GlobalSize(HGLOBAL h) {
  GlobalBlock* block = platform::FindBlock(h, "GlobalSize");
  return block ? block->size : 0;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  return HGLOBAL(platform::memory::HeapHandleOf(State().blocks, address));
}

void GlobalNotify(GNOTIFYPROC proc) {
  State().notify = proc;
}

DWORD GlobalCompact(DWORD) {
  return std::min(GetFreeSpace(0), kMaxGlobalBlockBytes);
}

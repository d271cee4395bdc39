// Global and local memory, the far heap, the standard-mode discard path
// with the notify procedure, and the failure-injection switch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "kernel.h"

namespace {

// Exercises the global, local and far heaps through their handles: lock counts, resizing,
// discarding and failed allocations. The fixture resets the memory state on both sides of a test,
// so blocks a test leaves behind do not reach the next one. StandardMode adds a budget for
// discardable blocks and a notify procedure; going past the budget makes the allocator offer old
// blocks to that procedure, which records them in the shared log before they are discarded. A
// separate switch makes a chosen allocation fail, to show that callers keep their old blocks.
class Memory : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::ResetMemoryState(); }
  void TearDown() override { platform::testing::ResetMemoryState(); }
};

// Leaves the block locked. The caller has to unlock it before a step that needs an unlocked block,
// such as growing or discarding.
BYTE* Bytes(HGLOBAL h) {
  return static_cast<BYTE*>(GlobalLock(h));
}

constexpr UINT kSwapFlags = GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY;

TEST_F(Memory, LockCountsNestAndShowInGlobalFlags) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
  ASSERT_TRUE(h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  void* first = GlobalLock(h);
  void* second = GlobalLock(h);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // Offset 99 is the last byte of the block: any address inside it leads back to the handle, not
  // just the first.
  EXPECT_EQ(GlobalHandle(static_cast<BYTE*>(first) + 99), h);
  // The result tells whether the block is still locked: true while one lock remains, false once
  // the count reaches 0.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));  // not locked: no underflow
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

  // The swap manager's complete unlock loop ends.
  for (int i = 0; i < 300; ++i) GlobalLock(h);
  // The flags have only eight bits for the count, so 300 locks show as 255. A wrapped count would
  // show 44 and could read as 0 too early; the loop below needs all 300 unlocks.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0xFFu);
  int rounds = 0;
  while (GlobalFlags(h) & GMEM_LOCKCOUNT) {
    GlobalUnlock(h);
    ++rounds;
  }
  EXPECT_EQ(rounds, 300);
  EXPECT_EQ(GlobalFree(h), HGLOBAL());
}

TEST_F(Memory, GlobalFlagsForEachKindOfBlock) {
  // The expected value holds only what GlobalFlags reports back. GMEM_MOVEABLE and GMEM_ZEROINIT
  // do not appear in it, and a block of size 0 exists as a handle already marked discarded.
  struct Case {
    UINT flags;
    DWORD size;
    UINT expected;
  } cases[] = {
      {GMEM_FIXED, 10, 0},
      {GHND, 10, 0},
      {GMEM_MOVEABLE | GMEM_DISCARDABLE, 10, GMEM_DISCARDABLE},
      // GMEM_NOTIFY shares its value with GMEM_DISCARDED: a live notify
      // block must not look discarded.
      {kSwapFlags, 10, GMEM_DISCARDABLE},
      {GMEM_MOVEABLE | GMEM_DDESHARE, 10, GMEM_DDESHARE},
      {GMEM_MOVEABLE, 0, GMEM_DISCARDED},
      {kSwapFlags, 0, GMEM_DISCARDABLE | GMEM_DISCARDED},
  };
  for (const Case& c : cases) {
    HGLOBAL h = GlobalAlloc(c.flags, c.size);
    ASSERT_TRUE(h) << c.flags;
    EXPECT_EQ(GlobalFlags(h), c.expected) << c.flags;
    EXPECT_EQ(GlobalSize(h), c.size) << c.flags;
    EXPECT_EQ(GlobalFree(h), HGLOBAL());
  }
}

TEST_F(Memory, ZeroInitAndFixedPattern) {
  HGLOBAL zeroed = GlobalAlloc(GHND, 64);
  HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 64);
  std::vector<BYTE> zeros(64, 0);
  EXPECT_EQ(std::memcmp(Bytes(zeroed), zeros.data(), 64), 0);
  // Memory requested without GMEM_ZEROINIT must not look zeroed, so code that wrongly relies on
  // zeros shows up.
  EXPECT_NE(std::memcmp(Bytes(plain), zeros.data(), 64), 0);
}

TEST_F(Memory, DeadHandlesFailHarmlessly) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(h), HGLOBAL());
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_FALSE(GlobalUnlock(h));
  // GlobalFree returns a null handle on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), HGLOBAL());
  EXPECT_EQ(GlobalLock(HGLOBAL()), nullptr);
  EXPECT_NE(GlobalAlloc(GMEM_MOVEABLE, 8), h) << "a freed value is not handed out at once";
}

TEST_F(Memory, GlobalFreeRefusesLockedBlockButTakesDiscardedOne) {
  HGLOBAL locked = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalLock(locked);
  EXPECT_EQ(GlobalFree(locked), locked);
  EXPECT_NE(GlobalLock(locked), nullptr) << "the refused free left the block alone";

  HGLOBAL gone = GlobalAlloc(kSwapFlags, 8);
  // Discarding drops the memory but keeps the handle, so locking gives null while freeing still
  // works.
  ASSERT_EQ(GlobalDiscard(gone), gone);
  EXPECT_EQ(GlobalLock(gone), nullptr);
  EXPECT_EQ(GlobalFree(gone), HGLOBAL());
  EXPECT_EQ(GlobalFlags(gone), GMEM_INVALID_HANDLE);
}

TEST_F(Memory, AllocationsBeyondTheLargestBlockFail) {
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kMaxGlobalBlockBytes + 1), HGLOBAL());
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFFFu), HGLOBAL());
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, kMaxLocalBlockBytes + 1), HLOCAL());
  EXPECT_EQ(_fmalloc(std::size_t{kMaxGlobalBlockBytes} + 1), nullptr);
  // The product is 2 to the power of 32, which would wrap to 0 in 32 bits. It must fail rather
  // than yield a tiny block.
  EXPECT_EQ(_fcalloc(0x10000, 0x10000), nullptr);
  EXPECT_EQ(platform::testing::GlobalBlockCount(), 0u);
}

TEST_F(Memory, ReAllocGrowsShrinksAndModifies) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(Bytes(h), "abcd", 4);
  GlobalUnlock(h);

  // GMEM_ZEROINIT clears only the added bytes, 4 to 7; the old four stay.
  ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(std::memcmp(Bytes(h), "abcd\0\0\0\0", 8), 0);
  GlobalUnlock(h);

  ASSERT_EQ(GlobalReAlloc(h, 2, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 2u);
  EXPECT_EQ(std::memcmp(Bytes(h), "ab", 2), 0);
  GlobalUnlock(h);

  // A locked block shrinks where it is: its holder's address stays good.
  char* held = static_cast<char*>(GlobalLock(h));
  ASSERT_EQ(GlobalReAlloc(h, 1, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalLock(h), held);
  EXPECT_EQ(GlobalSize(h), 1u);
  GlobalUnlock(h);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 2, GMEM_MOVEABLE), h);

  // With GMEM_MODIFY the size argument is ignored and only the attributes change, so a size of 0
  // neither shrinks nor discards the block.
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
  EXPECT_EQ(GlobalSize(h), 2u);
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
  EXPECT_EQ(GlobalFlags(h), 0u);

  // Size 0 with GMEM_MOVEABLE discards, but never a locked block.
  GlobalLock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), HGLOBAL());
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
}

TEST_F(Memory, FailedReAllocKeepsTheOldBlock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(Bytes(h), "kept!", 6);
  GlobalUnlock(h);

  // The injected failure is used up by the first GlobalReAlloc. The second call fails on its own,
  // because the size is over the limit.
  platform::testing::FailAllocationAt(1);
  EXPECT_EQ(GlobalReAlloc(h, 250000, GMEM_MOVEABLE), HGLOBAL());
  EXPECT_EQ(GlobalReAlloc(h, kMaxGlobalBlockBytes + 1, GMEM_MOVEABLE), HGLOBAL());
  EXPECT_EQ(GlobalSize(h), 6u);
  EXPECT_EQ(GlobalFlags(h), 0u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "kept!");
}

TEST_F(Memory, DiscardedBlockComesBackThroughReAllocOrFreeAndAlloc) {
  HGLOBAL h = GlobalAlloc(kSwapFlags, 32);
  ASSERT_EQ(GlobalDiscard(h), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  ASSERT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE) << "keeps its kind, no longer discarded";
  EXPECT_EQ(GlobalSize(h), 32u);
  BYTE* p = Bytes(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[31], 0);
}

// ---------------------------------------------------------------------------
// Standard mode: discarding with the notify procedure

struct NotifyLog {
  // Every handle offered to the procedure, in order, including those it then refuses or throws on.
  std::vector<HGLOBAL> asked;
  std::map<WORD, std::vector<BYTE>> swapFile;  // what the procedure wrote out
  std::vector<WORD> refuse;                    // handles it keeps
  bool throwFromProc = false;
  bool allocateInside = false;
  CATCHBUF* recovery = nullptr;
};
// The notify procedure receives nothing but a handle, so it finds its log through this pointer. It
// is set only while a StandardMode test runs.
NotifyLog* gLog = nullptr;

// Behaves like the document store's SWAPOUT: locks the block, copies it
// out, unlocks it and lets the discard go ahead.
BOOL RecordingNotify(HGLOBAL h) {
  gLog->asked.push_back(h);
  for (WORD kept : gLog->refuse)
    if (kept == h.Value()) return 0;
  // Leaves as a C++ exception, so the block is neither copied nor approved for discarding.
  if (gLog->throwFromProc) Throw(*gLog->recovery, -1);
  if (gLog->allocateInside) {
    HGLOBAL inner = GlobalAlloc(kSwapFlags, 4096);
    EXPECT_TRUE(inner);
    GlobalFree(inner);
  }
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_NE(p, nullptr);
  if (!p) return 0;
  // Copied while the block is locked and still has its size; after the discard GlobalSize would
  // give 0.
  gLog->swapFile[h.Value()].assign(p, p + GlobalSize(h));
  GlobalUnlock(h);
  // Nonzero permits the discard, while 0 keeps the block.
  return 1;
}

class StandardMode : public Memory {
 protected:
  void SetUp() override {
    // The reset has to come before the mode and the procedure are set.
    Memory::SetUp();
    gLog = &log;
    log.recovery = &recovery;
    // The budget holds exactly two blocks of kBlock bytes, so a third one starts a discard pass.
    platform::testing::SetStandardMode(true, 2 * kBlock);
    GlobalNotify(RecordingNotify);
  }
  void TearDown() override {
    gLog = nullptr;
    Memory::TearDown();
  }

  // Returns the block filled and unlocked, which makes it both the most recently used and a
  // candidate for discarding later.
  HGLOBAL NewSwapBlock(BYTE fill) {
    HGLOBAL h = GlobalAlloc(kSwapFlags, kBlock);
    EXPECT_TRUE(h);
    std::memset(GlobalLock(h), fill, kBlock);
    GlobalUnlock(h);
    return h;
  }

  static constexpr DWORD kBlock = 65525;
  NotifyLog log;
  CATCHBUF recovery;
};

TEST_F(StandardMode, ReportsStandardModeOnlyWhileSwitchedOn) {
  EXPECT_TRUE(GetWinFlags() & WF_STANDARD);
  EXPECT_FALSE(GetWinFlags() & WF_ENHANCED);
  platform::testing::SetStandardMode(false, 0);
  EXPECT_TRUE(GetWinFlags() & WF_ENHANCED);
  EXPECT_TRUE(GetWinFlags() & WF_PMODE);
}

TEST_F(StandardMode, PastTheBudgetTheLeastRecentlyUsedBlockIsWrittenOutAndDiscarded) {
  HGLOBAL a = NewSwapBlock('a');
  HGLOBAL b = NewSwapBlock('b');
  EXPECT_TRUE(log.asked.empty());
  GlobalLock(a);  // a is now the more recently used
  GlobalUnlock(a);

  // The third block exceeds the budget. Locking a made b the oldest, so b alone is offered,
  // written out and discarded.
  HGLOBAL c = NewSwapBlock('c');
  ASSERT_EQ(log.asked.size(), 1u);
  EXPECT_EQ(log.asked[0], b);
  EXPECT_EQ(GlobalLock(b), nullptr);
  EXPECT_EQ(GlobalFlags(b), GMEM_DISCARDABLE | GMEM_DISCARDED);
  EXPECT_EQ(GlobalSize(b), 0u);
  EXPECT_EQ(log.swapFile[b.Value()], std::vector<BYTE>(kBlock, 'b'));
  EXPECT_NE(GlobalLock(a), nullptr);
  GlobalUnlock(a);
  // The discarded block no longer counts, which leaves a and c.
  EXPECT_EQ(platform::testing::DiscardableBytesHeld(), 2 * kBlock);

  // Bringing b back in (the swap manager's SwapIn) discards the one now
  // least recently used, c, and never b itself.
  ASSERT_EQ(GlobalReAlloc(b, kBlock, GMEM_MOVEABLE), b);
  ASSERT_EQ(log.asked.size(), 2u);
  EXPECT_EQ(log.asked[1], c);
  EXPECT_EQ(GlobalLock(c), nullptr);
  auto* p = static_cast<BYTE*>(GlobalLock(b));
  ASSERT_NE(p, nullptr);
  // GlobalReAlloc only brings back memory; the old contents have to be copied in from the swap
  // file.
  std::memcpy(p, log.swapFile[b.Value()].data(), kBlock);
  EXPECT_EQ(p[kBlock - 1], 'b');
  GlobalUnlock(b);
  EXPECT_NE(GlobalLock(a), nullptr);
}

TEST_F(StandardMode, LockedBlocksAndRefusalsAreKept) {
  HGLOBAL a = NewSwapBlock('a');
  HGLOBAL b = NewSwapBlock('b');
  GlobalLock(a);
  // With a locked and b refused, nothing can be discarded. The budget is a target and not a hard
  // limit, so three blocks are held at once.
  log.refuse.push_back(b.Value());
  HGLOBAL c = GlobalAlloc(kSwapFlags, kBlock);
  ASSERT_TRUE(c) << "the allocation itself still succeeds";
  ASSERT_EQ(log.asked.size(), 1u) << "the locked block is never offered";
  EXPECT_EQ(log.asked[0], b);
  EXPECT_NE(GlobalLock(b), nullptr);
  GlobalUnlock(b);
  EXPECT_EQ(GlobalFlags(a) & GMEM_LOCKCOUNT, 1u);
}

TEST_F(StandardMode, EnhancedModeAndPlainBlocksNeverDiscard) {
  NewSwapBlock('a');
  NewSwapBlock('b');
  HGLOBAL big = GlobalAlloc(GMEM_MOVEABLE, 4 * kBlock);
  ASSERT_TRUE(big);
  EXPECT_TRUE(log.asked.empty()) << "non-discardable requests fit a full budget";
  platform::testing::SetStandardMode(false, 0);
  for (int i = 0; i < 4; ++i) NewSwapBlock('x');
  EXPECT_TRUE(log.asked.empty());
}

TEST_F(StandardMode, BlocksWithoutProcedureAreDiscardedSilently) {
  HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, kBlock);
  HGLOBAL notified = NewSwapBlock('n');
  NewSwapBlock('x');
  EXPECT_TRUE(log.asked.empty()) << "a block without GMEM_NOTIFY goes without a call";
  EXPECT_EQ(GlobalFlags(plain), GMEM_DISCARDABLE | GMEM_DISCARDED);

  // Without a registered procedure even a GMEM_NOTIFY block goes silently. By now it is the oldest
  // one held, since the plain block went in the pass before.
  GlobalNotify(nullptr);
  NewSwapBlock('y');
  EXPECT_EQ(GlobalFlags(notified), GMEM_DISCARDABLE | GMEM_DISCARDED);
  EXPECT_TRUE(log.asked.empty());
}

TEST_F(StandardMode, NotifyProcedureThatAllocatesStartsNoSecondPass) {
  HGLOBAL a = NewSwapBlock('a');
  NewSwapBlock('b');
  log.allocateInside = true;
  NewSwapBlock('c');
  // The procedure's own allocation also goes past the budget. A nested pass would offer more
  // blocks and lengthen this list.
  EXPECT_EQ(log.asked.size(), 1u);
  EXPECT_EQ(GlobalLock(a), nullptr);
  // The discarded a still counts as a block, beside b and c; the inner one was freed.
  EXPECT_EQ(platform::testing::GlobalBlockCount(), 3u);
}

TEST_F(StandardMode, ThrowFromTheNotifyProcedureLeavesTheAllocationUndone) {
  HGLOBAL a = NewSwapBlock('a');
  HGLOBAL b = NewSwapBlock('b');
  HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 10);
  log.throwFromProc = true;
  int caught = 0;
  Catch(recovery);
  try {
    GlobalAlloc(kSwapFlags, kBlock);
    ADD_FAILURE() << "the throw did not come through";
  } catch (const platform::ThrowSignal& signal) {
    EXPECT_TRUE(signal.Targets(recovery));
    caught = signal.Value();
  }
  EXPECT_EQ(caught, -1);
  // The three blocks are a, b and kept; the interrupted allocation leaves no entry behind.
  EXPECT_EQ(platform::testing::GlobalBlockCount(), 3u);
  EXPECT_NE(GlobalLock(a), nullptr) << "the block whose write-out failed stays";
  GlobalUnlock(a);
  EXPECT_EQ(GlobalSize(kept), 10u);

  // A growing GlobalReAlloc behaves the same and keeps its block.
  try {
    // Growing by 100 bytes takes the total just over the budget, so the procedure is called and
    // throws again.
    GlobalReAlloc(b, kBlock + 100, GMEM_MOVEABLE);
    ADD_FAILURE() << "the throw did not come through";
  } catch (const platform::ThrowSignal&) {
  }
  EXPECT_EQ(GlobalSize(b), kBlock);

  // The next allocation runs a discard pass again.
  log.throwFromProc = false;
  log.asked.clear();
  ASSERT_TRUE(GlobalAlloc(kSwapFlags, kBlock));
  // If the exception had left the pass marked as running, no block would be offered here.
  EXPECT_EQ(log.asked.size(), 1u);
}

TEST_F(StandardMode, ProcedureThatFreesItsBlockIsHarmless) {
  struct Freeing {
    static BOOL Proc(HGLOBAL h) {
      EXPECT_EQ(GlobalFree(h), HGLOBAL());
      return 1;
    }
  };
  GlobalNotify(Freeing::Proc);
  NewSwapBlock('a');
  NewSwapBlock('b');
  ASSERT_TRUE(GlobalAlloc(kSwapFlags, kBlock));
  // The pass must not touch a block that vanished during the call. The second block and the new
  // one remain.
  EXPECT_EQ(platform::testing::GlobalBlockCount(), 2u);
}

// ---------------------------------------------------------------------------
// Failure injection

TEST_F(Memory, TheNthAllocationFailsOnceAcrossAllHeaps) {
  platform::testing::FailAllocationAt(4);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 10);  // 1
  HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 10);    // 2
  void* f = _fmalloc(10);                      // 3
  ASSERT_TRUE(g);
  ASSERT_TRUE(l);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GlobalReAlloc(g, 5, GMEM_MOVEABLE), g) << "a shrink is not counted";
  EXPECT_EQ(GlobalReAlloc(g, 20, GMEM_MOVEABLE), HGLOBAL());  // 4
  EXPECT_EQ(GlobalSize(g), 5u);
  EXPECT_EQ(GlobalReAlloc(g, 20, GMEM_MOVEABLE), g) << "only once";
  _ffree(f);

  struct Case {
    const char* what;
    bool (*allocate)();
  } cases[] = {
      {"GlobalAlloc", [] { return bool(GlobalAlloc(GHND, 1)); }},
      {"LocalAlloc", [] { return bool(LocalAlloc(LHND, 1)); }},
      {"_fmalloc",
       [] {
         void* p = _fmalloc(1);
         _ffree(p);
         return p != nullptr;
       }},
  };
  for (const Case& c : cases) {
    platform::testing::FailAllocationAt(1);
    // The switch fires once: the first attempt fails and the identical second one succeeds.
    EXPECT_FALSE(c.allocate()) << c.what;
    EXPECT_TRUE(c.allocate()) << c.what;
  }
  platform::testing::FailAllocationAt(2);
  // A count of 0 cancels the pending failure, so both allocations below succeed.
  platform::testing::FailAllocationAt(0);
  EXPECT_TRUE(GlobalAlloc(GHND, 1));
  EXPECT_TRUE(GlobalAlloc(GHND, 1));
}

TEST_F(Memory, RetryWithLessAfterAFailure) {
  platform::testing::FailAllocationAt(1);
  DWORD size = 250000;
  HGLOBAL h;
  while (!(h = GlobalAlloc(GHND, size + 1)) && size > 256) size -= 256;
  ASSERT_TRUE(h);
  // The try with 250001 bytes fails, size drops by 256 to 249744, and the next request asks for
  // 249745.
  EXPECT_EQ(GlobalSize(h), 250000u - 256 + 1);
}

// ---------------------------------------------------------------------------
// Local memory and the far heap

TEST_F(Memory, LocalBlocksLockResizeAndFree) {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 495);
  ASSERT_TRUE(h);
  auto* p = static_cast<char*>(LocalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[494], 0);
  std::strcpy(p, "line");
  EXPECT_EQ(LocalHandle(p + 3), h);
  // The value is the lock count alone: one lock and no other flag.
  EXPECT_EQ(LocalFlags(h), 1u);
  EXPECT_EQ(LocalFree(h), h) << "locked";
  EXPECT_FALSE(LocalUnlock(h));

  ASSERT_EQ(LocalReAlloc(h, 1000, LMEM_MOVEABLE), h);
  EXPECT_EQ(LocalSize(h), 1000u);
  EXPECT_STREQ(static_cast<char*>(LocalLock(h)), "line");
  LocalUnlock(h);
  platform::testing::FailAllocationAt(1);
  // A failed resize returns null and leaves the 1000-byte block as it was.
  EXPECT_EQ(LocalReAlloc(h, 2000, LMEM_MOVEABLE), HLOCAL());
  EXPECT_EQ(LocalSize(h), 1000u);

  ASSERT_EQ(LocalDiscard(h), h);
  EXPECT_EQ(LocalLock(h), nullptr);
  EXPECT_EQ(LocalFlags(h), LMEM_DISCARDED);
  EXPECT_EQ(LocalFree(h), HLOCAL());
  EXPECT_EQ(LocalFlags(h), LMEM_INVALID_HANDLE);
  EXPECT_EQ(LocalLock(h), nullptr);
  EXPECT_EQ(platform::testing::LocalBlockCount(), 0u);
}

TEST_F(Memory, FarHeapWrappers) {
  char* text = _fstrdup("Anker");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(_fstrlen(text), 5u);
  platform::testing::FailAllocationAt(1);
  EXPECT_EQ(_frealloc(text, 4000), nullptr);
  EXPECT_STREQ(text, "Anker") << "the old block stays";
  text = static_cast<char*>(_frealloc(text, 4000));
  ASSERT_NE(text, nullptr);
  _fmemset(text + 6, 'x', 10);
  // The ranges overlap. Six bytes, terminator included, move up by one, giving "AAnker" with its
  // terminator at index 6, over the first 'x'. The comparison of 7 bytes covers that terminator,
  // and 'k' now stands at index 3 once the text has shifted.
  _fmemmove(text + 1, text, 6);
  EXPECT_EQ(_fmemcmp(text, "AAnker", 7), 0);
  EXPECT_EQ(_fstrchr(text, 'k'), text + 3);
  _ffree(text);
  void* empty = _fmalloc(0);
  // A request for 0 bytes still gives a real pointer, so callers can keep treating null as
  // failure.
  EXPECT_NE(empty, nullptr);
  _ffree(empty);
}

}  // namespace

// Tests of the swap memory manager: carving and merging inside a block,
// resizing in place and by moving, freeing blocks, the row limit, the
// current block's extra lock, swapping out and in under the layer's
// standard mode, and the fatal errors with their boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "store/swap_test_support.h"

namespace {

using swap_test::SwapFixture;

// Reads the piece's size from the four-byte header in front of its data: low byte at p[-4], high
// byte at p[-3], so the bytes 0x2C 0x01 mean 300. The result can exceed the size asked for,
// because a small remainder stays with the piece.
WORD PieceSize(SwapHandle h) {
  auto* p = static_cast<BYTE*>(sLock(h));
  WORD size = static_cast<WORD>(p[-4] | (p[-3] << 8));
  sUnlock(h);
  return size;
}

// What a walk over one block found. freeBytes counts the header of each free sub-block along with
// its data, so that it can be compared directly with the row's own freeBytes.
struct BlockWalk {
  bool ok = true;
  DWORD freeBytes = 0;
  int pieces = 0;
};

// Walks the sub-blocks of an in-memory row and checks the layout.
BlockWalk WalkRow(WORD row) {
  BlockWalk w;
  const SwapBlockRow& r = SwapBlockTable[row];
  auto* base = static_cast<BYTE*>(GlobalLock(r.block));
  if (!base) return {false, 0, 0};
  DWORD offset = 0;
  for (;;) {
    // A header must fit completely before it is read. A damaged size in an earlier sub-block could
    // otherwise lead the walk out of the block.
    if (offset + 4 > kSwapBlockSize) {
      w.ok = false;
      break;
    }
    WORD size = static_cast<WORD>(base[offset] | (base[offset + 1] << 8));
    BYTE tag = base[offset + 2], flags = base[offset + 3];
    // The sum is computed in DWORD, so a size near 65535 cannot wrap around and pass for a small
    // one.
    if (offset + 4 + size > kSwapBlockSize) {
      w.ok = false;
      break;
    }
    if (flags & kSubBlockAllocated) {
      w.pieces++;
      if (tag != kSubBlockTag) w.ok = false;
    } else {
      // The header counts as free too. After a single sAlloc(10) the free sub-block contributes
      // kSwapBlockSize - 14: the whole block less 10 data bytes and the piece's own header.
      w.freeBytes += size + 4u;
    }
    // Each step advances by at least the four header bytes, so the walk ends even over sub-blocks
    // of size zero.
    offset += 4u + size;
    if (flags & kSubBlockLast) {
      // The sub-block flagged as last must end exactly at the block's end. A gap there would be
      // space that no header accounts for.
      if (offset != kSwapBlockSize) w.ok = false;
      break;
    }
  }
  GlobalUnlock(r.block);
  return w;
}

// Every row in memory is well formed and its freeBytes matches its free
// sub-blocks (no quick frees may be pending).
void ExpectTableConsistent() {
  // Row 0 is never handed out: the first piece gets row 1, which keeps handle 0 free to mean null.
  for (WORD row = 1; row < SwapBlockCount; ++row) {
    const SwapBlockRow& r = SwapBlockTable[row];
    // Vacant and swapped-out rows have no block in memory to walk.
    if (r.flags & (kRowVacant | kRowSwappedOut)) continue;
    BlockWalk w = WalkRow(row);
    EXPECT_TRUE(w.ok) << "row " << row;
    EXPECT_EQ(w.freeBytes, r.freeBytes) << "row " << row;
  }
}

// Writes a pattern that depends on position: seed 3 gives 3, 10, 17 and so on, modulo 256. Since 7
// is odd, the values repeat only after 256 bytes, so contents moved by a few bytes no longer
// match.
void Fill(SwapHandle h, WORD size, BYTE seed) {
  auto* p = static_cast<BYTE*>(sLock(h));
  for (WORD i = 0; i < size; ++i) p[i] = static_cast<BYTE>(seed + i * 7);
  sUnlock(h);
}

// Checks the pattern written by Fill with the same seed. A size smaller than the filled one checks
// just the beginning, which is what resizing tests need. The loop stops at the first difference
// but still reaches the unlock.
bool Holds(SwapHandle h, WORD size, BYTE seed) {
  auto* p = static_cast<BYTE*>(sLock(h));
  bool same = true;
  for (WORD i = 0; i < size && same; ++i) same = p[i] == static_cast<BYTE>(seed + i * 7);
  sUnlock(h);
  return same;
}

// Starts the manager without a budget, that is in enhanced mode, before each test. The base SetUp
// has to come first, since Start uses the directory and the recovery point it prepares.
class SwapMemTest : public SwapFixture {
 protected:
  void SetUp() override {
    SwapFixture::SetUp();
    Start();
  }
};

TEST_F(SwapMemTest, NullHandleIsHarmlessExceptForReAlloc) {
  EXPECT_EQ(sLock(0), nullptr);
  sUnlock(0);
  EXPECT_EQ(sFree(0), 0);
  EXPECT_EQ(sFreeQuick(0), 0);
  // Unlike realloc of the C library, sReAlloc does not treat a null handle as a request for a new
  // piece.
  EXPECT_EQ(FatalText([] { sReAlloc(0, 10); }), "Ungültiger Bereich für Zuweisung (sREAlloc)");
}

TEST_F(SwapMemTest, FirstPieceOpensRowOneAtOffsetZero) {
  SwapHandle h = sAlloc(10);
  // A handle holds the offset of the piece's header in the low word and the row in the high word.
  // The next piece therefore gets offset 14, behind 4 header bytes and 10 data bytes.
  EXPECT_EQ(h, MAKELONG(0, 1));
  // The count includes the unused row 0, so one row in use gives 2.
  EXPECT_EQ(SwapBlockCount, 2);
  EXPECT_EQ(SwapBlockTable[1].freeBytes, kSwapBlockSize - 14);
  EXPECT_EQ(SwapBlockTable[1].firstFree, 14);
  EXPECT_EQ(sAlloc(20), MAKELONG(14, 1));
  ExpectTableConsistent();
}

// A hole of 100 data bytes at offset 0, then a request into it.
TEST_F(SwapMemTest, CarvingKeepsRemaindersBelowFourWithThePiece) {
  struct Case {
    WORD request;
    WORD pieceSize;
    int freeAfter;  // data bytes of the free sub-block behind it, -1 none
  };
  // A free remainder needs four bytes for its own header. Request 97 leaves 3, so the piece keeps
  // all 100; request 96 leaves exactly 4, a free sub-block with no data; request 50 leaves 50, a
  // header and 46 data bytes.
  const Case cases[] = {{100, 100, -1}, {97, 100, -1}, {99, 100, -1}, {96, 96, 0}, {50, 50, 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    SwapHandle hole = sAlloc(100);
    // Without this allocated piece the hole would merge with the free rest of the block, and the
    // remainders would no longer be those of a 100-byte hole.
    SwapHandle fence = sAlloc(8);
    sFree(hole);
    SwapHandle h = sAlloc(c.request);
    EXPECT_EQ(h, hole);
    EXPECT_EQ(PieceSize(h), c.pieceSize);
    auto* p = static_cast<BYTE*>(sLock(h));
    if (c.freeAfter >= 0) {
      // The next sub-block's header starts directly behind the piece's data.
      BYTE* next = p + c.pieceSize;
      EXPECT_EQ(next[0] | (next[1] << 8), c.freeAfter);
      EXPECT_EQ(next[3] & kSubBlockAllocated, 0);
    } else {
      EXPECT_EQ(p[c.pieceSize + 2], kSubBlockTag);  // the fence follows at once
    }
    sUnlock(h);
    ExpectTableConsistent();
    // Freeing both leaves nothing allocated, so the next case starts from an empty row again.
    sFree(h);
    sFree(fence);
  }
}

TEST_F(SwapMemTest, ShrinkingByFourOrLessChangesNothing) {
  SwapHandle h = sAlloc(100);
  sAlloc(8);
  // Giving back 4 bytes would yield a header without data, so the piece keeps its size. Carving
  // differs here: there a remainder of exactly 4 does become a free sub-block.
  EXPECT_EQ(sReAlloc(h, 96), h);
  EXPECT_EQ(PieceSize(h), 100);
  EXPECT_EQ(sReAlloc(h, 100), h);
  EXPECT_EQ(PieceSize(h), 100);
  ExpectTableConsistent();
}

TEST_F(SwapMemTest, ShrinkingReleasesTheTailMergedWithAFreeSuccessor) {
  SwapHandle h = sAlloc(100);
  Fill(h, 100, 3);
  WORD freeBefore = SwapBlockTable[1].freeBytes;
  EXPECT_EQ(sReAlloc(h, 40), h);
  EXPECT_EQ(PieceSize(h), 40);
  EXPECT_TRUE(Holds(h, 40, 3));
  // The full 60 bytes count as free although 4 of them serve as a header, because freeBytes
  // includes headers. Merging with the free successor does not change the sum.
  EXPECT_EQ(SwapBlockTable[1].freeBytes, freeBefore + 60);
  BlockWalk w = WalkRow(1);
  EXPECT_EQ(w.pieces, 1);
  ExpectTableConsistent();
}

TEST_F(SwapMemTest, GrowingIntoAFreeSuccessorStaysInPlace) {
  SwapHandle h = sAlloc(100);
  Fill(h, 100, 9);
  EXPECT_EQ(sReAlloc(h, 300), h);
  EXPECT_EQ(PieceSize(h), 300);
  EXPECT_TRUE(Holds(h, 100, 9));
  ExpectTableConsistent();

  // A hole of 100 after the piece: growing to within 4 bytes of the joined
  // space takes the whole of it.
  SwapHandle a = sAlloc(100), b = sAlloc(100);
  // Keeps b from merging with the rest of the block when it is freed, so the hole stays at 100
  // bytes.
  sAlloc(8);
  sFree(b);
  // The joined space is 100 + 4 + 100 = 204 bytes, as b's header becomes data. Growing to 202
  // leaves 2 bytes, too few for a header, so the piece gets all 204.
  EXPECT_EQ(sReAlloc(a, 202), a);
  EXPECT_EQ(PieceSize(a), 204);
  ExpectTableConsistent();
}

TEST_F(SwapMemTest, GrowingPastAnAllocatedSuccessorMoves) {
  SwapHandle h = sAlloc(100);
  sAlloc(8);
  Fill(h, 100, 21);
  // The allocated neighbour blocks growth in place. The contents move to a new handle, which the
  // caller must use from then on in place of h.
  SwapHandle moved = sReAlloc(h, 400);
  EXPECT_NE(moved, h);
  EXPECT_EQ(PieceSize(moved), 400);
  EXPECT_TRUE(Holds(moved, 100, 21));
  ExpectTableConsistent();
}

TEST_F(SwapMemTest, GrowingTheLastSubBlockMoves) {
  sAlloc(100);
  // The first piece occupies 104 bytes with its header, and this one takes the rest less its own
  // header. The row is then full to the last byte.
  SwapHandle last = sAlloc(kSwapBlockSize - 4 - 104);
  EXPECT_EQ(SwapBlockTable[1].freeBytes, 0);
  Fill(last, 1000, 5);
  // Asks for just 4 bytes more than the piece has. Nothing lies behind it and row 1 has no free
  // space, so the piece has to go to row 2.
  SwapHandle moved = sReAlloc(last, kSwapBlockSize - 4 - 100);
  EXPECT_EQ(HIWORD(moved), 2);
  EXPECT_TRUE(Holds(moved, 1000, 5));
  ExpectTableConsistent();
}

TEST_F(SwapMemTest, FreeingTheLastPieceReleasesTheBlockAndTheRowIsReused) {
  std::size_t blocksBefore = platform::testing::GlobalBlockCount();
  std::vector<std::pair<SwapHandle, WORD>> pieces;
  for (int i = 0; i < 200; ++i) {
    WORD size = static_cast<WORD>(10 + i);
    pieces.push_back({sAlloc(size), size});
  }
  // The 200 pieces use 21,900 data bytes and 800 header bytes, which leaves too little room in row
  // 1 for 65,000 more.
  SwapHandle other = sAlloc(65000);  // fills a second row
  EXPECT_EQ(HIWORD(other), 2);
  EXPECT_EQ(platform::testing::GlobalBlockCount(), blocksBefore + 2);
  std::mt19937 rng(7);
  std::shuffle(pieces.begin(), pieces.end(), rng);
  // The last piece is held back, so the row stays in memory and can be checked after each release
  // in the loop.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    EXPECT_GE(sFree(pieces[i].first), pieces[i].second);
    ExpectTableConsistent();
  }
  sFree(pieces.back().first);
  EXPECT_TRUE(SwapBlockTable[1].flags & kRowVacant);
  EXPECT_EQ(SwapBlockTable[1].block, HGLOBAL());
  EXPECT_EQ(platform::testing::GlobalBlockCount(), blocksBefore + 1);

  // Row 2 has too little room left for 1,000 bytes, so a new block is needed. It goes into the
  // vacant row 1, and the table does not grow.
  SwapHandle again = sAlloc(1000);
  EXPECT_EQ(HIWORD(again), 1);
  EXPECT_EQ(SwapBlockCount, 3);
}

TEST_F(SwapMemTest, QuickFreesWaitForFix) {
  std::size_t blocksBefore = platform::testing::GlobalBlockCount();
  std::vector<SwapHandle> pieces;
  for (int i = 0; i < 50; ++i) pieces.push_back(sAlloc(60));
  SwapHandle keep = sAlloc(64000);  // a second row that stays
  // A quick free reports the piece's own size and defers the merging. Row 1 therefore keeps its
  // block, although nothing in it is allocated any more, until sFix runs.
  for (SwapHandle h : pieces) EXPECT_EQ(sFreeQuick(h), 60);
  EXPECT_TRUE(SwapBlockTable[1].flags & kRowNeedsFix);
  EXPECT_FALSE(SwapBlockTable[1].flags & kRowVacant);
  EXPECT_EQ(platform::testing::GlobalBlockCount(), blocksBefore + 2);
  sFix();
  EXPECT_TRUE(SwapBlockTable[1].flags & kRowVacant);
  EXPECT_FALSE(SwapBlockTable[2].flags & kRowNeedsFix);
  EXPECT_EQ(platform::testing::GlobalBlockCount(), blocksBefore + 1);
  EXPECT_NE(sLock(keep), nullptr);
  sUnlock(keep);
}

// A release joins the piece with the free space behind it at once and with
// free space before it when a walk meets them: first fit finds the same
// runs as after a merge pass over the whole block.
TEST_F(SwapMemTest, ReleasedNeighboursServeALargerPieceWhereTheyLay) {
  for (bool laterFirst : {false, true}) {
    SCOPED_TRACE(laterFirst ? "the later piece freed first" : "the earlier piece freed first");
    SwapHandle a = sAlloc(40);
    SwapHandle b = sAlloc(40);
    SwapHandle c = sAlloc(40);
    // Stops c from merging with the free rest of the block, so the run is exactly as long as the
    // three pieces.
    SwapHandle keep = sAlloc(8);
    sFree(laterFirst ? b : a);
    sFree(laterFirst ? a : b);
    sFree(c);
    ExpectTableConsistent();
    // Three pieces of 40 with their headers occupy 132 bytes. Joined, they need a single header,
    // which leaves 128 for data: the two inner headers are gained. The request fits only if all
    // three were joined.
    SwapHandle big = sAlloc(40 * 3 + 2 * 4);
    EXPECT_EQ(big, a);
    ExpectTableConsistent();
    sFree(big);
    sFree(keep);
    ExpectTableConsistent();
  }
}

TEST_F(SwapMemTest, QuickFreedSpaceCanBeTakenBeforeFix) {
  SwapHandle hole = sAlloc(50);
  SwapHandle a = sAlloc(100);
  sAlloc(8);
  sFree(hole);  // the walk starts at this hole, below the quick-freed piece
  sFreeQuick(a);
  // The hole of 50 is too small and is not joined with the quick-freed piece here: a joined run
  // would begin at the hole, and b would not equal a.
  SwapHandle b = sAlloc(100);
  EXPECT_EQ(b, a);
  sFix();
  ExpectTableConsistent();
}

TEST_F(SwapMemTest, ManySizesUnderChurnKeepTheirContents) {
  std::mt19937 rng(12345);
  struct Piece {
    WORD size;
    BYTE seed;
  };
  // Ordered by handle, so that the same random numbers pick the same piece on each run.
  std::map<SwapHandle, Piece> live;
  for (int step = 0; step < 6000; ++step) {
    int op = static_cast<int>(rng() % 10);
    // Half of the steps allocate, three in ten resize, and two in ten free. The number of live
    // pieces thus grows, and the test spreads over several rows.
    if (live.empty() || op < 5) {
      // Mixes tiny pieces below 64 bytes with larger ones below 3,000. Size 0 can occur; such a
      // piece still has a header and so a handle of its own.
      WORD size = static_cast<WORD>(rng() % 2 ? rng() % 64 : rng() % 3000);
      SwapHandle h = sAlloc(size);
      // A handle that is still live must not be handed out again, as that would mean overlapping
      // pieces.
      ASSERT_EQ(live.count(h), 0u);
      BYTE seed = static_cast<BYTE>(rng());
      Fill(h, size, seed);
      live[h] = {size, seed};
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      SwapHandle h = it->first;
      Piece piece = it->second;
      ASSERT_TRUE(Holds(h, piece.size, piece.seed)) << "step " << step;
      // The old entry goes first, since resizing may return a different handle.
      live.erase(it);
      if (op < 8) {
        WORD size = static_cast<WORD>(rng() % 2 ? rng() % 64 : rng() % 3000);
        SwapHandle moved = sReAlloc(h, size);
        // Only the part common to the old and new size is preserved; bytes gained by growing have
        // no defined contents. The refill below sets the pattern for the whole new size.
        ASSERT_TRUE(Holds(moved, std::min(size, piece.size), piece.seed)) << "step " << step;
        Fill(moved, size, piece.seed);
        live[moved] = {size, piece.seed};
      } else if (op == 8) {
        sFree(h);
      } else {
        sFreeQuick(h);
        if (rng() % 4 == 0) sFix();
      }
    }
    if (step % 500 == 0) {
      // Quick frees may be pending from the steps before, and the consistency check does not allow
      // for them.
      sFix();
      ExpectTableConsistent();
    }
  }
  EXPECT_GT(SwapBlockCount, 3);
  for (auto& [h, piece] : live) {
    ASSERT_TRUE(Holds(h, piece.size, piece.seed));
    sFree(h);
  }
  // Rows emptied in part by quick frees become vacant only now.
  sFix();
  for (WORD row = 1; row < SwapBlockCount; ++row)
    EXPECT_TRUE(SwapBlockTable[row].flags & kRowVacant);
}

TEST_F(SwapMemTest, TheCurrentBlockKeepsOneExtraLock) {
  SwapHandle a = sAlloc(60000);
  EXPECT_EQ(CurrentSwapBlock(), 1);
  // No caller holds a lock here. The one counted belongs to the manager, which keeps the current
  // block locked.
  EXPECT_EQ(GlobalFlags(SwapBlockTable[1].block) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(SwapBlockTable[1].lockCount, 1);

  void* p = sLock(a);
  void* q = sLock(a);
  EXPECT_EQ(p, q);
  // Two callers' locks plus the manager's own.
  EXPECT_EQ(SwapBlockTable[1].lockCount, 3);
  sUnlock(a);
  sUnlock(a);
  EXPECT_EQ(GlobalFlags(SwapBlockTable[1].block) & GMEM_LOCKCOUNT, 1u);

  sAlloc(60000);  // a new row becomes current
  EXPECT_EQ(CurrentSwapBlock(), 2);
  EXPECT_EQ(GlobalFlags(SwapBlockTable[1].block) & GMEM_LOCKCOUNT, 0u);
  // The extra lock moves along with the current block. Row 1 has no lock left, so its cached base
  // is cleared too: an unlocked block may move.
  EXPECT_EQ(SwapBlockTable[1].lockCount, 0);
  EXPECT_EQ(SwapBlockTable[1].base, nullptr);

  // Locking does not make row 1 current again; otherwise the extra lock would remain after the
  // unlock below.
  sLock(a);
  EXPECT_EQ(GlobalFlags(SwapBlockTable[1].block) & GMEM_LOCKCOUNT, 1u);
  sUnlock(a);
  EXPECT_EQ(GlobalFlags(SwapBlockTable[1].block) & GMEM_LOCKCOUNT, 0u);
}

TEST_F(SwapMemTest, ThreeHundredNinetyNineRowsAreTheLimit) {
  // The largest request a block can hold, its size less one header. Each piece therefore needs a
  // row of its own: 399 rows, and a count of 400 with row 0.
  for (int i = 0; i < 399; ++i) sAlloc(kSwapBlockSize - 4);
  EXPECT_EQ(SwapBlockCount, 400);
  EXPECT_EQ(FatalText([] { sAlloc(1); }),
            "Tabellenplatz zur Beibehaltung des globalen Speichers nicht ausreichend (sAlloc)");
}

TEST_F(SwapMemTest, ShutdownFreesEveryBlock) {
  std::size_t blocksBefore = platform::testing::GlobalBlockCount();
  for (int i = 0; i < 5; ++i) sAlloc(40000);
  // This lock is left open on purpose: shutdown has to free blocks that are still locked.
  sLock(MAKELONG(0, 2));
  ShutdownSwapMemory();
  // Keeps TearDown from shutting the manager down a second time.
  started_ = false;
  EXPECT_EQ(platform::testing::GlobalBlockCount(), blocksBefore);
  EXPECT_EQ(SwapBlockCount, 1);
}

TEST_F(SwapMemTest, EnhancedModeMakesNoSwapFile) {
  EXPECT_STREQ(SwapFilePath(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// Fatal errors: each case runs against a fresh manager holding one piece
// `a` (100 bytes) followed by a piece `b` (8 bytes).
struct FatalCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and get the two pieces as
  // arguments.
  void (*run)(SwapHandle a, SwapHandle b);
  const char* text;
};

const FatalCase kFatalCases[] = {
    {"free bad row", [](SwapHandle, SwapHandle) { sFree(MAKELONG(0, 7)); },
     "Ungültiger Bereich für Freigabe (sFree)"},
    {"free twice",
     [](SwapHandle a, SwapHandle) {
       // Piece b keeps the block alive, so the second release finds the row valid and fails at the
       // sub-block. In the released-block case further down, the row itself is already vacant and
       // the message differs.
       sFree(a);
       sFree(a);
     },
     "Versuch, ungültigen Speicherbereich freizugeben. (sFree)"},
    {"free in a released block",
     [](SwapHandle a, SwapHandle b) {
       sFree(b);
       sFree(a);
       sFree(a);
     },
     "Ungültiger Bereich für Freigabe (sFree 1)"},
    {"free inside a piece", [](SwapHandle a, SwapHandle) { sFree(a + 10); },
     "Versuch, ungültigen Speicherbereich freizugeben. (sFree)"},
    {"free past the block", [](SwapHandle, SwapHandle) { sFree(MAKELONG(65530, 1)); },
     "Ungültiger Bereich für Freigabe (sFree)"},
    {"quick free bad row", [](SwapHandle, SwapHandle) { sFreeQuick(MAKELONG(0, 9)); },
     "Ungültiger Bereich für Freigabe (sFreeQuick)"},
    {"quick free twice",
     [](SwapHandle a, SwapHandle) {
       sFreeQuick(a);
       sFreeQuick(a);
     },
     "Versuch, ungültigen Speicherbereich freizugeben. (sFreeQuick)"},
    {"lock bad row", [](SwapHandle, SwapHandle) { sLock(MAKELONG(0, 3)); },
     "Ungültiger Bereich für Sperre (sLock)"},
    {"lock freed piece",
     [](SwapHandle a, SwapHandle) {
       sFree(a);
       sLock(a);
     },
     "Ungültiger Zugriff oder Speicherfehler (sLock)"},
    {"unlock bad row", [](SwapHandle, SwapHandle) { sUnlock(MAKELONG(0, 5)); },
     "Ungültiger Bereich zum Entsperren (sUnlock)"},
    {"realloc freed piece",
     [](SwapHandle a, SwapHandle) {
       sFree(a);
       sReAlloc(a, 5);
     },
     "Ungültiger Bereich für Zuweisung (sREAlloc)"},
    {"damaged neighbour",
     [](SwapHandle a, SwapHandle b) {
       // Overwrites the tag byte in b's header. Freeing a looks at the sub-block behind it in
       // order to merge, and so finds the damage.
       static_cast<BYTE*>(sLock(b))[-2] = 99;
       sFree(a);
     },
     "Speicherzerstörung festgestellt (sFree)"},
    {"damaged neighbour at fix",
     [](SwapHandle a, SwapHandle b) {
       static_cast<BYTE*>(sLock(b))[-2] = 99;
       // The quick free does not look at the neighbour, so the damage shows only when sFix merges.
       sFreeQuick(a);
       sFix();
     },
     "Speicherzerstörung festgestellt (sFix)"},
    {"size past the block",
     [](SwapHandle a, SwapHandle b) {
       BYTE* p = static_cast<BYTE*>(sLock(b));
       // Gives b a size of 65535, which reaches past the end of the block from any offset.
       p[-4] = 0xFF;
       p[-3] = 0xFF;
       sFree(a);
     },
     "Speicherzerstörung festgestellt (sFree)"},
    {"no memory for a block",
     [](SwapHandle, SwapHandle) {
       platform::testing::FailAllocationAt(1);
       // Does not fit behind a and b, so a new block is needed, and its allocation fails.
       sAlloc(65500);
     },
     "Kein Speicher mehr vorhanden (sAlloc)"},
    {"no memory to move",
     [](SwapHandle a, SwapHandle) {
       platform::testing::FailAllocationAt(1);
       // Piece b prevents growth in place. Row 1 still has room for 1,000 bytes, yet the message
       // names sReAlloc and not sAlloc.
       sReAlloc(a, 1000);
     },
     "Kein Speicher mehr vorhanden (sReAlloc)"},
};

TEST_F(SwapMemTest, FatalErrorsShowTheirBoxAndThrowToTheRecoveryPoint) {
  for (const FatalCase& c : kFatalCases) {
    SCOPED_TRACE(c.name);
    // Some cases damage headers or make allocations fail, so each one gets a new manager. started_
    // stays true, and TearDown shuts down the last of them.
    ShutdownSwapMemory();
    platform::testing::ResetMemoryState();
    platform::testing::SetMessageBoxScripting(true);
    // The flag is never reset by the manager's own successful calls. Clearing it here lets
    // FatalText prove that this case set it.
    SwapFailed = FALSE;
    InitSwapMemory(dir_.c_str(), platform::ProgramInstance(), recoveryPoint_, 0);
    SwapHandle a = sAlloc(100);
    SwapHandle b = sAlloc(8);
    // The expected text takes the same way through the ANSI code page as the text in the box, so
    // both sides are converted alike.
    EXPECT_EQ(FatalText([&] { c.run(a, b); }), platform::AnsiToUtf8(platform::Utf8ToAnsi(c.text)));
  }
}

TEST_F(SwapMemTest, SwapFailedStaysSet) {
  FatalText([] { sFree(MAKELONG(0, 7)); });
  SwapHandle h = sAlloc(10);
  sFree(h);
  EXPECT_TRUE(SwapFailed);
}

using SwapMemDeathTest = SwapMemTest;

TEST_F(SwapMemDeathTest, AFatalErrorBeforeTheRecoveryPointEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Undoes the Catch made in SetUp. With no recovery point to throw to, the fatal error ends the
  // process.
  std::memset(recoveryPoint_, 0, sizeof recoveryPoint_);
  // The child runs the fixture again and ends without its TearDown: it
  // removes its own temporary directory first.
  EXPECT_EXIT(
      {
        std::filesystem::remove(dir_);
        sFree(MAKELONG(0, 7));
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

// Does not start the manager in SetUp, because each test chooses its own budget.
class StandardModeTest : public SwapFixture {};

TEST_F(StandardModeTest, TheSwapFileIsMadeInTheDirectoryAndDeletedAtShutdown) {
  Start(200000);
  std::string path = SwapFilePath();
  EXPECT_EQ(path.rfind(dir_ + "/WM", 0), 0u) << path;
  // Nine characters follow the directory: the three of "/WM" and six more.
  EXPECT_EQ(path.size(), dir_.size() + 9);
  EXPECT_TRUE(std::filesystem::exists(path));
  ShutdownSwapMemory();
  started_ = false;
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StandardModeTest, AnUnusableDirectoryIsFatal) {
  const std::string made = dir_;
  // Points the manager at a directory that does not exist. dir_ must be restored afterwards, or
  // TearDown would leave the real one behind.
  dir_ += "/missing";
  EXPECT_EQ(
      FatalText([&] { Start(200000); }).rfind("Kann Auslagerungsdatei nicht anlegen: " + dir_, 0),
      0u);
  started_ = false;
  dir_ = made;  // the directory that TearDown removes
}

TEST_F(StandardModeTest, DiscardedBlocksComeBackWithEveryHandleValid) {
  // Room for three blocks. The 160 pieces below take 3,004 bytes each, 21 to a block, and so need
  // eight rows.
  Start(3 * kSwapBlockSize);
  std::vector<SwapHandle> handles;
  for (int row = 0; row < 8; ++row)
    for (int i = 0; i < 20; ++i) {
      SwapHandle h = sAlloc(3000);
      // The seed equals the piece's index in handles, 0 to 159, so the later checks can use the
      // index alone.
      Fill(h, 3000, static_cast<BYTE>(row * 20 + i));
      handles.push_back(h);
    }
  int swapped = 0;
  for (WORD row = 1; row < SwapBlockCount; ++row)
    if (SwapBlockTable[row].flags & kRowSwappedOut) ++swapped;
  EXPECT_GE(swapped, 4);
  EXPECT_EQ(std::filesystem::file_size(SwapFilePath()) % kSwapBlockSize, 0u);

  // Locking a piece brings its row back and may push another out, so this pass exercises both
  // directions.
  for (std::size_t i = 0; i < handles.size(); ++i)
    ASSERT_TRUE(Holds(handles[i], 3000, static_cast<BYTE>(i))) << i;
  // Resizing and freeing reach swapped-out rows as well.
  for (std::size_t i = 0; i < handles.size(); i += 3) {
    handles[i] = sReAlloc(handles[i], 3100);
    ASSERT_TRUE(Holds(handles[i], 3000, static_cast<BYTE>(i))) << i;
  }
  for (SwapHandle h : handles) sFree(h);
  for (WORD row = 1; row < SwapBlockCount; ++row)
    EXPECT_TRUE(SwapBlockTable[row].flags & kRowVacant);
}

TEST_F(StandardModeTest, SmallRequestsPassOverSwappedOutRowsWithLittleRoom) {
  Start(2 * kSwapBlockSize + 100);
  SwapHandle first = sAlloc(62000);  // row 1 keeps 3,521 free bytes
  Fill(first, 62000, 1);
  sAlloc(62000);
  sAlloc(62000);
  // Each of the four pieces needs its own block, and the budget holds two, so row 1 has been
  // pushed out by now.
  sAlloc(62000);
  ASSERT_TRUE(SwapBlockTable[1].flags & kRowSwappedOut);
  ASSERT_EQ(SwapBlockTable[1].freeBytes, kSwapBlockSize - 62004);

  // 5 x 1,004 exceeds the room: row 1 stays out although the piece would fit.
  SwapHandle h = sAlloc(1000);
  EXPECT_NE(HIWORD(h), 1);
  EXPECT_TRUE(SwapBlockTable[1].flags & kRowSwappedOut);
  // 5 x 504 is within it: row 1 comes back and takes the piece.
  SwapHandle small = sAlloc(500);
  EXPECT_EQ(HIWORD(small), 1);
  EXPECT_FALSE(SwapBlockTable[1].flags & kRowSwappedOut);
  EXPECT_TRUE(Holds(first, 62000, 1));
}

TEST_F(StandardModeTest, ALostSwapFileIsFatalWhenABlockMustGo) {
  Start(2 * kSwapBlockSize + 100);
  sAlloc(62000);
  sAlloc(62000);
  std::filesystem::remove(SwapFilePath());
  // The next block makes the layer discard row 1, whose contents cannot be
  // written; the error leaves through the allocation.
  EXPECT_EQ(FatalText([] { sAlloc(62000); }),
            "Auslagerungsdatei kann nicht geöffnet werden (SwapOut)");
  // Its contents never reached the file, so the row must not be marked as swapped out. The failed
  // allocation has not added a row either: the count stays at row 0 and the two in use.
  EXPECT_FALSE(SwapBlockTable[1].flags & kRowSwappedOut);
  EXPECT_EQ(SwapBlockCount, 3);
}

TEST_F(StandardModeTest, BlocksOfOthersAreLetGo) {
  Start(2 * kSwapBlockSize);
  HGLOBAL foreign = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY, 100);
  // The result 1 lets the layer discard the block and 0 refuses. The manager must not hold on to
  // blocks that are not in its table.
  EXPECT_EQ(SWAPOUT(foreign), 1);
  SwapHandle h = sAlloc(100);
  EXPECT_EQ(SWAPOUT(SwapBlockTable[1].block), 0);  // held as the current block
  EXPECT_FALSE(SwapBlockTable[1].flags & kRowSwappedOut);
  sFree(h);
  GlobalFree(foreign);
}

TEST_F(StandardModeTest, AShortSwapFileIsFatalOnSwapIn) {
  Start(2 * kSwapBlockSize + 100);
  SwapHandle first = sAlloc(62000);
  sAlloc(62000);
  SwapHandle third = sAlloc(62000);
  SwapHandle fourth = sAlloc(62000);
  ASSERT_TRUE(SwapBlockTable[1].flags & kRowSwappedOut);
  // With the blocks in memory gone, bringing row 1 back discards nothing,
  // so the file stays short.
  sFree(third);
  sFree(fourth);
  // Leaves one whole block and 100 bytes of the next in the file, too little for row 1 to be read
  // back in full.
  std::filesystem::resize_file(SwapFilePath(), kSwapBlockSize + 100);
  EXPECT_EQ(FatalText([&] { sLock(first); }), "Fehler beim Lesen aus Auslagerungsdatei (SwapIn)");
}

}  // namespace

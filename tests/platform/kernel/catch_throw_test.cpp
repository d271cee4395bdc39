// The recovery point: Throw leaves through nested calls and callbacks for
// the Catch that set the buffer, carrying its value.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "kernel.h"

namespace {

// Logs its id on destruction, so the log shows which scopes were unwound and in what order.
struct Guard {
  std::vector<int>* log;
  int id;
  ~Guard() { log->push_back(id); }
};

// Puts a Guard in every level and throws at depth 0. From depth 3 the guards are made as 3, 2, 1,
// 0 and destroyed as 0, 1, 2, 3. The array parameter is a pointer to the caller's buffer, which
// matters because a copy is no recovery point.
void Nested(const CATCHBUF buffer, int depth, int value, std::vector<int>& unwound) {
  Guard guard{&unwound, depth};
  if (depth > 0) Nested(buffer, depth - 1, value, unwound);
  else if (depth == 0) Throw(buffer, value);
}

TEST(CatchThrow, CatchOnlyMarksTheBuffer) {
  CATCHBUF buffer = {};
  EXPECT_FALSE(platform::RecoveryPointIsSet(buffer));
  EXPECT_EQ(Catch(buffer), 0);
  EXPECT_TRUE(platform::RecoveryPointIsSet(buffer));
  CATCHBUF copy;
  std::memcpy(copy, buffer, sizeof copy);
  // The mark holds only for the buffer it was set in: the same bytes at another address do not
  // count.
  EXPECT_FALSE(platform::RecoveryPointIsSet(copy));
}

TEST(CatchThrow, ThrowUnwindsNestedCallsWithItsValue) {
  for (int value : {-1, -2, 7}) {
    CATCHBUF buffer;
    Catch(buffer);
    std::vector<int> unwound;
    try {
      Nested(buffer, 3, value, unwound);
      ADD_FAILURE();
    } catch (const platform::ThrowSignal& signal) {
      EXPECT_TRUE(signal.Targets(buffer));
      EXPECT_EQ(signal.Value(), value);
    }
    EXPECT_EQ(unwound, (std::vector<int>{0, 1, 2, 3})) << "innermost scope first";
  }
}

// ThrowSignal is not caught as a std::exception, so a general handler between Throw and the
// recovery point cannot swallow it.
TEST(CatchThrow, HandlersForStandardExceptionsDoNotStopIt) {
  CATCHBUF buffer;
  Catch(buffer);
  bool swallowed = false;
  auto layerCode = [&] {
    try {
      Throw(buffer, -1);
    } catch (const std::exception&) {
      swallowed = true;
    }
  };
  EXPECT_THROW(layerCode(), platform::ThrowSignal);
  EXPECT_FALSE(swallowed);
}

TEST(CatchThrow, ThrowWithoutRecoveryPointStillReachesTheEntryFunction) {
  CATCHBUF never = {};
  try {
    Throw(never, -1);
  } catch (const platform::ThrowSignal& signal) {
    EXPECT_FALSE(platform::RecoveryPointIsSet(never));
    EXPECT_EQ(signal.Value(), -1);
  }
}

// The main loop pattern: the body runs with 0 first, then once per Throw
// with the thrown value, until it returns; here the throws come from inside
// a layer callback (the discard procedure of an allocation).
CATCHBUF* gRecovery = nullptr;
int gNextThrow = 0;

// No return value is needed, as Throw does not come back.
BOOL FailingDiscardProc(HGLOBAL) {
  Throw(*gRecovery, gNextThrow);
}

TEST(CatchThrow, RecoveryLoopRunsAgainAfterEachThrowFromACallback) {
  platform::testing::ResetMemoryState();
  platform::testing::SetStandardMode(true, 100);
  GlobalNotify(FailingDiscardProc);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY, 100);
  ASSERT_TRUE(block);

  CATCHBUF recovery;
  // Points to a local of this test, so it is cleared again at the end.
  gRecovery = &recovery;
  std::vector<int> entries;
  int result = platform::RunAtRecoveryPoint(recovery, [&](int value) {
    entries.push_back(value);
    if (entries.size() == 1)
      gNextThrow = -1;
    else if (entries.size() == 2)
      gNextThrow = -2;
    else
      return 42;
    // The block allocated above has to be discarded to make room, which runs FailingDiscardProc
    // and throws out of this call. The body is then entered again: first with 0, then with -1,
    // then with -2, when it returns 42.
    GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY, 100);
    return 0;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(entries, (std::vector<int>{0, -1, -2}));
  EXPECT_EQ(platform::testing::GlobalBlockCount(), 1u) << "no allocation happened";
  platform::testing::ResetMemoryState();
  gRecovery = nullptr;
}

TEST(CatchThrow, SignalForAnOuterRecoveryPointPassesTheInnerOne) {
  CATCHBUF outer;
  CATCHBUF inner;
  int innerEntries = 0;
  int result = platform::RunAtRecoveryPoint(outer, [&](int value) {
    if (value != 0) return value;
    // The inner loop must let the signal through, as it targets `outer`. The outer body then runs
    // again with -2 and returns it, so the inner body is entered only once.
    return platform::RunAtRecoveryPoint(inner, [&](int) -> int {
      ++innerEntries;
      Throw(outer, -2);
    });
  });
  EXPECT_EQ(result, -2);
  EXPECT_EQ(innerEntries, 1);
}

}  // namespace

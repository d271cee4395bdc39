// Handle types and the handle table behind every kind of handle.
#include <gtest/gtest.h>

#include <type_traits>

#include "handle_table.h"
#include "wintypes.h"

namespace {

// Checks at compile time that unrelated handle kinds do not convert into each other, and at run
// time that handles survive packing into message parameters and that the handle table hands out,
// finds and retires values.
TEST(HandleTypes, KindsDoNotMixButPackIntoParameters) {
  static_assert(!std::is_convertible_v<HWND, HMENU>);
  static_assert(!std::is_convertible_v<HBRUSH, HPEN>);
  static_assert(std::is_convertible_v<HPEN, HGDIOBJ>);
  static_assert(!std::is_convertible_v<HGDIOBJ, HPEN>);
  static_assert(std::is_convertible_v<HGLOBAL, HANDLE>);
  static_assert(!std::is_convertible_v<WORD, HWND>);

  HWND hwnd = (HWND)WORD{0x1234};
  LPARAM lParam = MAKELPARAM((WORD)hwnd, 7);
  EXPECT_EQ((HWND)LOWORD(lParam), hwnd);
  EXPECT_EQ(HIWORD(lParam), 7);
  HWND none = NULL;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none == 0);
  EXPECT_TRUE(hwnd);

  HPEN pen = (HPEN)WORD{9};
  HGDIOBJ obj = pen;
  EXPECT_EQ((HPEN)obj, pen);
}

TEST(HandleTable, FreedValuesAreReusedLast) {
  platform::HandleTable<int> table;
  auto a = table.Add(std::make_unique<int>(1));
  auto b = table.Add(std::make_unique<int>(2));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(table.Remove(a));
  EXPECT_FALSE(table.Remove(a));
  EXPECT_EQ(table.Find(a), nullptr);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(999), nullptr);
  // Slot 1 is free, yet the new entry gets 3, so the stale value in a cannot reach someone else's
  // object. The final count of 2 covers b and this entry.
  EXPECT_EQ(table.Add(std::make_unique<int>(3)), 3);
  EXPECT_EQ(*table.Find(b), 2);
  EXPECT_EQ(table.Count(), 2u);
}

}  // namespace

// A memory DC's own one-pixel bitmap goes with the DC: creating and
// deleting memory DCs many times over must not use up the object handles.
#include <gtest/gtest.h>

#include "windows.h"

namespace {

TEST(MemoryDc, DeletingTheDcFreesItsDefaultBitmap) {
  for (int i = 0; i < 70000; ++i) {
    HDC dc = CreateCompatibleDC(HDC());
    ASSERT_TRUE(dc) << "round " << i;
    ASSERT_TRUE(DeleteDC(dc));
  }
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  EXPECT_TRUE(bitmap) << "object handles ran out";
  DeleteObject(bitmap);
}

TEST(MemoryDc, ADefaultBitmapSelectedOutLivesUntilTheDcGoes) {
  HDC dc = CreateCompatibleDC(HDC());
  HBITMAP mine = CreateBitmap(8, 8, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, mine);
  ASSERT_TRUE(old);
  BITMAP info{};
  EXPECT_EQ(GetObject(old, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(GetObject(mine, sizeof info, &info), static_cast<int>(sizeof info))
      << "the program's bitmap stays";
  DeleteObject(mine);
}

}  // namespace

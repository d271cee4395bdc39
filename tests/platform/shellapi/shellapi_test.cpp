// Dropped files (the window that accepts them, WM_DROPFILES, the names and
// the point of the drop, its end) and the class registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shellapi.h"
#include "support/headless_session.h"
#include "windows.h"

namespace {

// A window procedure has no access to the fixture, so the drops are kept in a global that SetUp
// empties before each test.
std::vector<std::pair<HWND, WPARAM>> gDrops;

// Takes the message but does not call DragFinish. The drop stays open for the test to query, and
// the test has to finish it, or the count in TearDown fails.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    gDrops.push_back({hwnd, wParam});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class Drop : public ::testing::Test {
 protected:
  void SetUp() override {
    gDrops.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "DropTest";
    RegisterClass(&wc);
    // Neither window has a frame, so client coordinates start at the window's corner. The child
    // sits at 20, 10 in its parent and covers x 20 to 69 and y 10 to 49.
    top = CreateWindow("DropTest", "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 120, HWND(), HMENU(),
                       HINSTANCE(), nullptr);
    child = CreateWindow("DropTest", "", WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top, HMENU(),
                         HINSTANCE(), nullptr);
    session.PumpUntilIdle();
  }
  void TearDown() override {
    EXPECT_EQ(platform::testing::OpenDropCount(), 0) << "every drop finished";
    platform::testing::ResetShell();
  }

  support::HeadlessSession session;
  HWND top, child;
};

TEST_F(Drop, ADropReachesTheWindowWithItsFilesAndPoint) {
  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(platform::AcceptsDroppedFiles(top));
  const std::string longName = "/tmp/" + std::string(300, 'x');
  // The literals are split because a hex escape takes in every hex digit after it, and the c of
  // "cher" is one.
  ASSERT_TRUE(platform::PostDroppedFiles(top,
                                         {"/tmp/B\xC3\xBC"
                                          "cher.qel",
                                          longName},
                                         POINT{30, 40}));
  session.PumpUntilIdle();
  ASSERT_EQ(gDrops.size(), 1u);
  EXPECT_EQ(gDrops[0].first, top);
  HDROP drop(gDrops[0].second);

  // Index 0xFFFF asks for the number of files. A null buffer asks for the length of a name,
  // without its closing zero.
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2u);
  char name[250];
  // The name is 16 bytes in UTF-8 but 15 in ANSI, as the two bytes C3 BC become the single byte
  // FC.
  EXPECT_EQ(DragQueryFile(drop, 0, name, 250), 15u);
  EXPECT_STREQ(name,
               "/tmp/B\xFC"
               "cher.qel")
      << "names come as ANSI";
  EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), longName.size());
  // The long name has 305 characters. A buffer of 250 holds 249 of them and the closing zero, and
  // the answer is the number copied.
  EXPECT_EQ(DragQueryFile(drop, 1, name, 250), 249u);
  EXPECT_EQ(std::string(name), longName.substr(0, 249));
  EXPECT_EQ(DragQueryFile(drop, 2, name, 250), 0u);

  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, 30);
  EXPECT_EQ(pt.y, 40);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u) << "the drop is gone";
  EXPECT_FALSE(DragQueryPoint(drop, &pt));
}

TEST_F(Drop, OnlyWindowsThatAcceptFilesGetThem) {
  // Acceptance is off until it is asked for and can be withdrawn again. A refused drop posts no
  // message, which the empty list at the end confirms.
  EXPECT_FALSE(platform::PostDroppedFiles(top, {"/tmp/a"}, POINT{1, 1}));
  DragAcceptFiles(top, TRUE);
  EXPECT_FALSE(platform::PostDroppedFiles(top, {}, POINT{1, 1})) << "an empty list";
  DragAcceptFiles(top, FALSE);
  EXPECT_FALSE(platform::PostDroppedFiles(top, {"/tmp/a"}, POINT{1, 1}));
  session.PumpUntilIdle();
  EXPECT_TRUE(gDrops.empty());
}

TEST_F(Drop, ADropOnAChildGoesToTheAcceptingParent) {
  DragAcceptFiles(top, TRUE);
  ASSERT_TRUE(platform::PostDroppedFiles(child, {"/tmp/a"}, POINT{5, 6}));
  session.PumpUntilIdle();
  ASSERT_EQ(gDrops.size(), 1u);
  EXPECT_EQ(gDrops[0].first, top);
  POINT pt{};
  HDROP drop(gDrops[0].second);
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  // The point 5, 6 in the child, moved by the child's position 20, 10, is 25, 16 in the parent.
  EXPECT_EQ(pt.x, 25) << "in the parent's client coordinates";
  EXPECT_EQ(pt.y, 16);
  DragFinish(drop);
}

TEST_F(Drop, ADropAtAScreenPointGoesToTheWindowUnderIt) {
  DragAcceptFiles(child, TRUE);
  DragAcceptFiles(top, TRUE);
  // The second point lies in the parent outside the child. Both windows accept files, so only the
  // position decides who gets each drop, and each point arrives in the receiver's own client
  // coordinates.
  POINT overChild{5, 6}, overTop{150, 90};
  ClientToScreen(child, &overChild);
  ClientToScreen(top, &overTop);
  ASSERT_TRUE(platform::PostDroppedFilesAt(top, overChild, {"/tmp/a"}));
  ASSERT_TRUE(platform::PostDroppedFilesAt(top, overTop, {"/tmp/b"}));
  session.PumpUntilIdle();
  ASSERT_EQ(gDrops.size(), 2u);
  EXPECT_EQ(gDrops[0].first, child);
  EXPECT_EQ(gDrops[1].first, top);
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(HDROP(gDrops[0].second), &pt));
  EXPECT_EQ(pt.x, 5);
  EXPECT_EQ(pt.y, 6);
  EXPECT_TRUE(DragQueryPoint(HDROP(gDrops[1].second), &pt));
  EXPECT_EQ(pt.x, 150);
  EXPECT_EQ(pt.y, 90);
  DragFinish(HDROP(gDrops[0].second));
  DragFinish(HDROP(gDrops[1].second));
}

TEST_F(Drop, APointOutsideTheClientAreaIsReported) {
  DragAcceptFiles(top, TRUE);
  ASSERT_TRUE(platform::PostDroppedFiles(top, {"/tmp/a"}, POINT{-3, 500}));
  session.PumpUntilIdle();
  ASSERT_EQ(gDrops.size(), 1u);
  POINT pt{};
  HDROP drop(gDrops[0].second);
  // The client area is 200 x 120, so the point is outside. FALSE reports just that; the
  // coordinates are filled in all the same.
  EXPECT_FALSE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, -3);
  DragFinish(drop);
  // Finishing the same drop twice must do no harm, and TearDown still has to count no open drops.
  DragFinish(drop);
}

TEST(Registry, PackageAndTheRegisteredClasses) {
  platform::testing::ResetShell();
  platform::RegisterOleClass("PBrush", "Paintbrush-Bild");
  // A backslash separates the levels of a key path, so it cannot be part of a class name. This
  // name and the empty one are ignored, and only PBrush joins the built-in "Package".
  platform::RegisterOleClass("bad\\name", "x");
  platform::RegisterOleClass("", "x");

  std::vector<std::string> names;
  char name[64];
  for (DWORD i = 0; RegEnumKey(HKEY_CLASSES_ROOT, i, name, sizeof name) == ERROR_SUCCESS; ++i)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Package", "PBrush"}));
  EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);

  HKEY key = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "pbrush", &key), ERROR_SUCCESS) << "case is ignored";
  char value[64];
  LONG size = sizeof value;
  EXPECT_EQ(RegQueryValue(key, nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Paintbrush-Bild");
  // Here the size counts the closing zero: 15 characters and 1. With a size of 6, five characters
  // and the zero fit.
  EXPECT_EQ(size, 16);
  size = 6;
  EXPECT_EQ(RegQueryValue(key, nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Paint") << "cut at the buffer";
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_BADKEY);
  EXPECT_EQ(RegQueryValue(key, nullptr, value, &size), ERROR_BADKEY);

  // The size is both input and output, so it has to be set to the full room again before each
  // query.
  size = sizeof value;
  EXPECT_EQ(
      RegQueryValue(HKEY_CLASSES_ROOT, "Package\\protocol\\StdFileEditing\\server", value, &size),
      ERROR_SUCCESS);
  EXPECT_STREQ(value, "packager");
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Package\\protocol", &key), ERROR_SUCCESS);
  EXPECT_EQ(RegEnumKey(key, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "StdFileEditing");
  RegCloseKey(key);

  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Word.Document", &key), ERROR_BADKEY);
  // The class exists, but 77 is no open key, so the path under it cannot be resolved.
  EXPECT_EQ(RegOpenKey(HKEY(77), "Package", &key), ERROR_BADKEY);
  platform::testing::ResetShell();
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "PBrush", &key), ERROR_BADKEY);
}

}  // namespace

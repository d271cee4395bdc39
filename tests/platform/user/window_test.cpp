// Windows: creation and destruction order, extra bytes at odd offsets,
// styles, subclassing, dead handles, the tree and enumeration.
#include "layer_log.h"
#include "wm_test_support.h"

namespace wmtest {
namespace {

using WindowTest = WmTest;

// Follows windows from creation to destruction and checks the state that USER keeps for them:
// styles, extra bytes, procedures, relations, text and rectangles. Tests create recording windows
// with Top() and Child(), then read the shared log through Messages, Pairs and Count, clearing it
// first where only the next step matters. Reactions let a test act inside a message, for example
// by destroying the window or throwing during WM_CREATE. Rejected calls are counted in the layer
// log, which is cleared before the calls in question.
TEST_F(WindowTest, VisibleOverlappedWindowGetsTheCreationMessagesInOrder) {
  HWND w = Top();
  ASSERT_TRUE(IsWindow(w));
  std::vector<UINT> order =
      Messages(w, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
                   WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE});
  std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE,    WM_NCCALCSIZE, WM_CREATE,
                             WM_SHOWWINDOW,    WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                             WM_SETFOCUS,      WM_SIZE,        WM_MOVE};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(WindowTest, HiddenChildGetsSizeAndMoveOnItsFirstShow) {
  HWND top = Top();
  Log().clear();
  HWND c = Child(top, 7, 5, 6, 50, 40, WS_CHILD);
  // The child is created without WS_VISIBLE, so its size and move messages are held back until it
  // is first shown.
  EXPECT_EQ(Messages(c, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
  EXPECT_EQ(Count(top, WM_PARENTNOTIFY), 1);
  Log().clear();
  ShowWindow(c, SW_SHOW);
  EXPECT_EQ(Messages(c, {WM_SHOWWINDOW, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_SIZE, WM_MOVE}));
  // Points into the log's vector, so it is good only until the next message is recorded or the log
  // is cleared.
  const Seen* size = nullptr;
  for (const Seen& s : Log())
    if (s.hwnd == c && s.message == WM_SIZE) size = &s;
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(LOWORD(size->lParam), 50);
  EXPECT_EQ(HIWORD(size->lParam), 40);
  Log().clear();
  // The held-back messages are sent once; hiding and showing again without a change of size gives
  // no further WM_SIZE.
  ShowWindow(c, SW_HIDE);
  ShowWindow(c, SW_SHOW);
  EXPECT_EQ(Count(c, WM_SIZE), 0);
}

TEST_F(WindowTest, DestroySendsDestroyParentsFirstAndNcDestroyChildrenFirst) {
  HWND top = Top();
  HWND child = Child(top, 1);
  HWND grandchild = Child(child, 2);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  auto pairs = Pairs({WM_DESTROY, WM_NCDESTROY});
  // WM_DESTROY travels down from the top window while the children still exist; WM_NCDESTROY comes
  // back up, so a parent gets its last message after its children.
  std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY},        {child, WM_DESTROY},
                                              {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                              {child, WM_NCDESTROY},    {top, WM_NCDESTROY}};
  EXPECT_EQ(pairs, expected);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  // The next window must not receive one of the handles just freed, or an old handle kept by a
  // program would name the new window.
  HWND next = Top("again");
  EXPECT_NE(next, top);
  EXPECT_NE(next, child);
  EXPECT_NE(next, grandchild);
}

TEST_F(WindowTest, OwnedWindowsAreDestroyedBeforeTheirOwner) {
  HWND owner = Top("owner");
  HWND popup = Top("popup", WS_POPUP | WS_VISIBLE, owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  // For an owned popup GetParent gives the owner, although the popup is not its child.
  EXPECT_EQ(GetParent(popup), owner);
  Log().clear();
  DestroyWindow(owner);
  auto pairs = Pairs({WM_DESTROY});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, popup);
  EXPECT_EQ(pairs[1].first, owner);
}

TEST_F(WindowTest, WindowMayDestroyItselfInsideCreate) {
  Reactions().push_back([](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_CREATE) return false;
    DestroyWindow(h);
    // Zero from WM_CREATE means carry on, so the null result below comes from the window being
    // gone and not from a refusal.
    r = 0;
    return true;
  });
  HWND w = Top();
  EXPECT_FALSE(w);
  // Top() returned null, so the handle is taken from the first log entry. The count of one shows
  // that creation does not tear the window down a second time.
  EXPECT_EQ(Count(Log().front().hwnd, WM_NCDESTROY), 1);
  EXPECT_FALSE(IsWindow(Log().front().hwnd));
}

TEST_F(WindowTest, CreateRefusedWithMinusOneGivesNoWindow) {
  Reactions().push_back([](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    // The value is set for every message but counts only where the reaction returns true, which is
    // for WM_CREATE.
    r = -1;
    return m == WM_CREATE;
  });
  EXPECT_FALSE(Top());
  EXPECT_EQ(Count(Log().front().hwnd, WM_DESTROY), 1);
}

TEST_F(WindowTest, ExtraBytesAreAddressedAtAnyByteOffset) {
  // With six extra bytes, a LONG fits at offsets 0 to 2 and a WORD at offsets 0 to 4.
  RegisterRecordingClass("Extra6", 0, 6);
  HWND w =
      CreateWindow("Extra6", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetWindowLong(w, 1), 0);
  EXPECT_EQ(SetWindowLong(w, 1, 0x11223344), 0);
  EXPECT_EQ(GetWindowLong(w, 1), 0x11223344);
  // The low byte is stored first, so offsets 0 to 5 now hold 00 44 33 22 11 00. The word at 0 is
  // therefore 0x4400, at 2 it is 0x2233 and at 4 it is 0x0011.
  EXPECT_EQ(GetWindowWord(w, 0), 0x4400);
  EXPECT_EQ(GetWindowWord(w, 2), 0x2233);
  EXPECT_EQ(GetWindowWord(w, 4), 0x0011);
  SetWindowWord(w, 4, 0xBEEF);
  // The word put EF at offset 4 and BE at 5. The LONG at 1 covers offsets 1 to 4, so only its top
  // byte changes, from 11 to EF.
  EXPECT_EQ(GetWindowLong(w, 1), static_cast<LONG>(0xEF223344u));
  SetWindowLong(w, 2, -2);
  EXPECT_EQ(GetWindowLong(w, 2), -2);

  platform::ClearLayerLog();
  // Both accesses would end at byte 7 of 6 (3 + 4 and 5 + 2). Each gives 0 and one log line, and
  // the bytes stay as they were: the word at 4 still holds the FFFF from the -2 above.
  EXPECT_EQ(GetWindowLong(w, 3), 0);
  EXPECT_EQ(SetWindowWord(w, 5, 1), 0);
  EXPECT_EQ(platform::LayerLogLines().size(), 2u);
  EXPECT_EQ(GetWindowWord(w, 4), 0xFFFF);
}

TEST_F(WindowTest, StyleKeepsTheProgramsOwnBits) {
  // The low 16 bits of a style belong to the window class, so they have to come back unchanged
  // beside the WS_ bits.
  DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU | 0x0400 | 0x1000 | 0x2000;
  HWND w = CreateWindow("Rec", "", style, 0, 0, 30, 30, HWND(), HMENU(), HINSTANCE(), nullptr);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), style);
  SetWindowLong(w, GWL_STYLE, GetWindowLong(w, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_SYSMENU));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), style & ~WS_SYSMENU);
  ShowWindow(w, SW_SHOWNA);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), (style & ~WS_SYSMENU) | WS_VISIBLE);
}

// A window procedure is a plain function and cannot capture anything, so the old procedure and the
// list of messages seen are globals. gOldProc must be set before the subclass gets a message to
// pass on.
WNDPROC gOldProc;
std::vector<UINT> gSubclassSaw;
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  gSubclassSaw.push_back(m);
  // Answered here without the old procedure, so this message never reaches the recording log.
  if (m == WM_USER + 1) return 77;
  return CallWindowProc(gOldProc, h, m, w, l);
}

TEST_F(WindowTest, SubclassingChainsToTheOldProcedure) {
  HWND w = Top();
  gSubclassSaw.clear();
  gOldProc = reinterpret_cast<WNDPROC>(
      SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(gOldProc, RecordingProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(w, GWL_WNDPROC)), SubclassProc);
  Log().clear();
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 77);
  EXPECT_EQ(SendMessage(w, WM_USER + 2, 0, 0), 0);
  EXPECT_EQ(gSubclassSaw, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  // Only the second message was passed on; the first ended in SubclassProc with 77.
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_USER + 2}));
  SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gOldProc));
  // With the old procedure back in place, SubclassProc is bypassed and its list stays at two
  // entries.
  SendMessage(w, WM_USER + 3, 0, 0);
  EXPECT_EQ(gSubclassSaw.size(), 2u);
}

TEST_F(WindowTest, DeadAndNullHandlesFailHarmlesslyWithOneLogLine) {
  HWND w = Top();
  DestroyWindow(w);
  struct Case {
    const char* what;
    std::function<bool()> call;
  };
  // Each call returns true when it gives its own failure value, which differs between functions:
  // 0, FALSE or a null handle.
  std::vector<Case> cases{
      {"SendMessage", [&] { return SendMessage(w, WM_CLOSE, 0, 0) == 0; }},
      {"PostMessage", [&] { return PostMessage(w, WM_CLOSE, 0, 0) == FALSE; }},
      {"DestroyWindow", [&] { return DestroyWindow(w) == FALSE; }},
      {"GetWindowLong", [&] { return GetWindowLong(w, GWL_STYLE) == 0; }},
      {"SetWindowText", [&] { return SetWindowText(w, "x") == FALSE; }},
      {"ShowWindow", [&] { return ShowWindow(w, SW_SHOW) == FALSE; }},
      {"InvalidateRect", [&] { return InvalidateRect(w, nullptr, TRUE) == FALSE; }},
      {"SetFocus", [&] { return !SetFocus(w); }},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the one line counted belongs to this call alone.
    platform::ClearLayerLog();
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(platform::LayerLogLines().size(), 1u) << c.what;
  }
  EXPECT_EQ(SendMessage(HWND(), WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(PostMessage(HWND(), WM_CLOSE, 0, 0));
  EXPECT_FALSE(IsWindow(HWND()));
}

TEST_F(WindowTest, TreeRelationsFollowCreationOrder) {
  HWND top = Top();
  HWND a = Child(top, 1);
  HWND b = Child(top, 2);
  HWND c = Child(top, 3);
  // New children join at the end of their parent's list, so the first one created is the first
  // child and the order runs a, b, c.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetNextWindow(b, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), HWND());
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetParent(b), top);
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_EQ(GetDlgCtrlID(c), 3);
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 3);
  // The two flags make the zero position and size count for nothing, so only the place among the
  // siblings changes.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  // All three children cover the same area at the parent's corner, so the point lies in each of
  // them and the first in the order, a, is found.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{5, 5}), a);
}

BOOL CollectAndDestroy(HWND h, LPARAM l) {
  auto* seen = reinterpret_cast<std::vector<HWND>*>(l);
  seen->push_back(h);
  // Destroys the first window visited, to change the tree in the middle of the walk. Returning
  // TRUE lets the enumeration go on.
  if (seen->size() == 1) DestroyWindow(h);
  return TRUE;
}

TEST_F(WindowTest, EnumChildWindowsVisitsAllDescendantsFromASnapshot) {
  HWND top = Top();
  HWND a = Child(top, 1);
  HWND a1 = Child(a, 11);
  HWND b = Child(top, 2);
  std::vector<HWND> seen;
  EnumChildWindows(top, CollectAndDestroy, reinterpret_cast<LPARAM>(&seen));
  // a is destroyed on the first visit, with its child: a1 is skipped.
  EXPECT_EQ(seen, (std::vector<HWND>{a, b}));
  EXPECT_FALSE(IsWindow(a1));
  seen.clear();
  HWND c = Child(b, 21);
  // Nothing is destroyed in this walk, and it shows that a window's children follow it directly:
  // b, then c inside it.
  EnumChildWindows(
      top,
      [](HWND h, LPARAM l) {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{b, c}));
}

TEST_F(WindowTest, TextPropertiesAndLookup) {
  HWND top = Top("C:\\DATEN\\ADRESSEN.QEL");
  EXPECT_EQ(support::HeadlessSession::Text(top), "C:\\DATEN\\ADRESSEN.QEL");
  EXPECT_EQ(GetWindowTextLength(top), 21);
  char small[5];
  // The size includes the closing zero, so a buffer of five takes four characters, and the count
  // returned leaves the zero out.
  EXPECT_EQ(GetWindowText(top, small, sizeof small), 4);
  EXPECT_STREQ(small, "C:\\D");
  SetWindowText(top, "Noctil1");
  // Class names and titles are compared without regard to case, and a null argument leaves that
  // criterion out.
  EXPECT_EQ(FindWindow("rec", nullptr), top);
  EXPECT_EQ(FindWindow(nullptr, "NOCTIL1"), top);
  EXPECT_EQ(FindWindow("NoSuchClass", nullptr), HWND());

  // Property names ignore case as well: the value set as ibSize is read and removed under other
  // spellings.
  EXPECT_TRUE(SetProp(top, "ibSize", HANDLE(WORD(11))));
  EXPECT_EQ(GetProp(top, "IBSIZE"), HANDLE(WORD(11)));
  EXPECT_EQ(RemoveProp(top, "ibsize"), HANDLE(WORD(11)));
  EXPECT_EQ(GetProp(top, "ibSize"), HANDLE());

  EXPECT_FALSE(UnregisterClass("NX_Ruler", HINSTANCE()));
  // Names that differ only in case share one message number, and registered messages start at
  // 0xC000.
  EXPECT_EQ(RegisterWindowMessage("commdlg_FindReplace"),
            RegisterWindowMessage("COMMDLG_FINDREPLACE"));
  EXPECT_GE(RegisterWindowMessage("commdlg_help"), 0xC000u);
}

TEST_F(WindowTest, RectanglesAndCoordinates) {
  HWND top = CreateWindow("Rec", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 200, 100, HWND(),
                          HMENU(), HINSTANCE(), nullptr);
  HWND c = Child(top, 1, 10, 20, 30, 40);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 150);
  GetClientRect(top, &r);
  // The border takes one pixel on each side, so 200 by 100 outside leaves 198 by 98 inside.
  EXPECT_EQ(r.right, 198);
  EXPECT_EQ(r.bottom, 98);
  GetWindowRect(c, &r);
  // Child positions count from the parent's client area: 100 + 1 + 10 = 111 across and 50 + 1 + 20
  // = 71 down.
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 71);
  POINT p{0, 0};
  ClientToScreen(c, &p);
  EXPECT_EQ(p.x, 111);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  MoveWindow(c, 0, 0, 60, 10, TRUE);
  GetClientRect(c, &r);
  EXPECT_EQ(r.right, 60);
  // After the move the child covers 101 to 160 across and 51 to 60 down on the screen, so it holds
  // this point; before the move it began at 111, 71.
  EXPECT_EQ(WindowFromPoint(POINT{105, 55}), c);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());
}

TEST_F(WindowTest, MaximiseAndMinimise) {
  HWND w = Top();
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  GetWindowRect(w, &r);
  // Restoring brings back the rectangle that Top() asked for: left 10 and width 300, so right 310.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 310);
}

}  // namespace
}  // namespace wmtest

namespace wmtest {
namespace {

// A type of its own, so that EXPECT_THROW accepts only the exception thrown by the reaction below.
struct CreateFailure {};

TEST_F(WmTest, AThrowOutOfCreateLeavesNoWindowBehind) {
  Reactions().push_back([](HWND, UINT m, WPARAM, LPARAM, LRESULT&) -> bool {
    if (m == WM_CREATE) throw CreateFailure{};
    return false;
  });
  EXPECT_THROW(Top(), CreateFailure);
  ASSERT_FALSE(Log().empty());
  // The throw leaves no return value, so the log supplies the handle. One WM_NCDESTROY shows that
  // the window was taken down while the exception passed through.
  HWND attempted = Log().front().hwnd;
  EXPECT_FALSE(IsWindow(attempted));
  EXPECT_EQ(Count(attempted, WM_NCDESTROY), 1);
}

}  // namespace
}  // namespace wmtest

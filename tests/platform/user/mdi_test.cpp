// MDI: creation and activation order with the Win16 WM_MDIACTIVATE
// parameters, destroying children (the next child is active before
// WM_MDIDESTROY returns), the maximised child's items in the frame's menu
// bar, the window menu, Ctrl+F4/Ctrl+F6, arranging, and a Throw out of a
// child's creation.
#include <gtest/gtest.h>

#include "platform/user/mdi_controls.h"
#include "wm_test_support.h"
#include "windows.h"

namespace {

using wmtest::Log;
using wmtest::Reactions;
using wmtest::Seen;

// Children get consecutive control ids from this value, 18250, 18251 and so on. The same numbers
// are the command ids of their entries in the window menu.
constexpr UINT kFirstChild = 18250;

// Records each message, then offers it to the reactions in order. The first one that returns true
// decides the result, and otherwise DefMDIChildProc supplies the MDI behaviour that these tests
// examine.
LRESULT ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Seen{hwnd, message, wParam, lParam});
  // Walks over a copy, so a reaction may add or clear reactions, or send messages that come back
  // here, without upsetting the loop.
  for (auto& react : std::vector<wmtest::Reaction>(Reactions())) {
    LRESULT result = 0;
    if (react(hwnd, message, wParam, lParam, result)) return result;
  }
  return DefMDIChildProc(hwnd, message, wParam, lParam);
}

// Builds a frame with a two-item menu bar and an MDI client inside it. The tests create children
// through the client and check the activation messages, the menus and the window positions that
// result.
class MdiTest : public wmtest::WmTest {
 protected:
  // The order matters: the classes come before the windows, the menus before the frame that takes
  // them, and the window popup before the client that will list its children there.
  void SetUp() override {
    WmTest::SetUp();
    platform::user::RegisterListAndMdiClasses();
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ChildProc;
    wc.hbrBackground = HBRUSH(WORD(COLOR_WINDOW + 1));
    wc.lpszClassName = "NX_MDI_TEST";
    // Zero means the class was not registered, and no child could then be created.
    ASSERT_NE(RegisterClass(&wc), 0);
    frameMenu = CreateMenu();
    filePopup = CreatePopupMenu();
    AppendMenu(filePopup, MF_STRING, 100, "&Neu");
    AppendMenu(frameMenu, MF_POPUP, filePopup.Value(), "&Datei");
    windowPopup = CreatePopupMenu();
    AppendMenu(windowPopup, MF_STRING, 18050, "&Nebeneinander");
    AppendMenu(frameMenu, MF_POPUP, windowPopup.Value(), "&Fenster");
    frame = CreateWindow("Rec", "Noctil", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, HWND(),
                         frameMenu, HINSTANCE(), nullptr);
    RECT rc;
    GetClientRect(frame, &rc);
    // Hands the client the popup it has to keep up to date and the id of its first child.
    CLIENTCREATESTRUCT ccs{windowPopup, kFirstChild};
    // The client fills the frame's client area, so later comparisons with its rectangle need no
    // offset.
    client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                          rc.right, rc.bottom, frame, HMENU(WORD(3244)), HINSTANCE(), &ccs);
    ASSERT_TRUE(client);
    // The setup's own messages are dropped, so each test starts with an empty record.
    Log().clear();
  }

  // CW_USEDEFAULT leaves the position and size to the client. The handle comes back in the low
  // word of the result, and it is null when the child could not be created.
  HWND NewChild(const char* title, DWORD style = 0) {
    MDICREATESTRUCT mcs{"NX_MDI_TEST",
                        title,
                        HINSTANCE(),
                        CW_USEDEFAULT,
                        CW_USEDEFAULT,
                        CW_USEDEFAULT,
                        CW_USEDEFAULT,
                        static_cast<LONG>(style),
                        0};
    return HWND(LOWORD(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs))));
  }
  // WM_MDIGETACTIVE packs two answers: the low word is the active child, the high word tells
  // whether it is maximised.
  HWND Active() { return HWND(LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0))); }
  bool ActiveMaximised() { return HIWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) != 0; }

  // Each WM_MDIACTIVATE in the record: (receiver, wParam, activated, deactivated).
  std::vector<std::tuple<HWND, WPARAM, HWND, HWND>> Activations() {
    // In the Win16 packing wParam is TRUE for the child being activated, and lParam holds the
    // activated child in its low word and the deactivated one in its high word.
    std::vector<std::tuple<HWND, WPARAM, HWND, HWND>> out;
    for (const Seen& s : Log())
      if (s.message == WM_MDIACTIVATE)
        out.emplace_back(s.hwnd, s.wParam, HWND(LOWORD(s.lParam)), HWND(HIWORD(s.lParam)));
    return out;
  }

  HMENU frameMenu, filePopup, windowPopup;
  HWND frame, client;
};

TEST_F(MdiTest, CreateActivatesInsideTheCallDeactivatedChildFirst) {
  HWND a = NewChild("A");
  ASSERT_TRUE(a);
  auto order = wmtest::Pairs({WM_CREATE, WM_MDIACTIVATE});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], std::make_pair(a, WM_CREATE));
  EXPECT_EQ(order[1], std::make_pair(a, WM_MDIACTIVATE));
  // The first child has no predecessor, so the deactivated handle is null and a single message is
  // sent.
  EXPECT_EQ(Activations()[0], std::make_tuple(a, WPARAM(TRUE), a, HWND()));

  Log().clear();
  HWND b = NewChild("B");
  auto acts = Activations();
  ASSERT_EQ(acts.size(), 2u);
  // The child that loses activation hears of it first. Both messages carry the same pair (b, a)
  // and differ only in receiver and wParam.
  EXPECT_EQ(acts[0], std::make_tuple(a, WPARAM(FALSE), b, a));
  EXPECT_EQ(acts[1], std::make_tuple(b, WPARAM(TRUE), b, a));
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(GetDlgCtrlID(a), static_cast<int>(kFirstChild));
  EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild + 1));
  EXPECT_EQ(GetParent(b), client);
  EXPECT_EQ(GetWindow(client, GW_CHILD), b) << "the active child is on top";
}

TEST_F(MdiTest, DestroyActivatesTheNextChildBeforeReturning) {
  // The declarators are evaluated from left to right, so C is created last and is the active
  // child, with B next in line.
  HWND a = NewChild("A"), b = NewChild("B"), c = NewChild("C");
  Log().clear();
  bool sawActivationWhileAlive = false;
  // Checks the order from inside the message: when b is told that it is active, c must still be a
  // valid window.
  Reactions().push_back([&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (m == WM_MDIACTIVATE && h == b && w) sawActivationWhileAlive = IsWindow(c) != FALSE;
    return false;
  });
  SendMessage(client, WM_MDIDESTROY, c.Value(), 0);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_TRUE(sawActivationWhileAlive);
  auto acts = Activations();
  ASSERT_EQ(acts.size(), 2u);
  EXPECT_EQ(acts[0], std::make_tuple(c, WPARAM(FALSE), b, c));
  EXPECT_EQ(acts[1], std::make_tuple(b, WPARAM(TRUE), b, c));
  EXPECT_EQ(Active(), b);

  // A second destroy of the same handle (close-all does that) is harmless.
  SendMessage(client, WM_MDIDESTROY, c.Value(), 0);
  EXPECT_EQ(Active(), b);

  // Ids close up: the first child goes, the second takes its id.
  SendMessage(client, WM_MDIDESTROY, a.Value(), 0);
  // b had 18251 as the second child and now has 18250, so the ids stay without gaps.
  EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild));

  Log().clear();
  SendMessage(client, WM_MDIDESTROY, b.Value(), 0);
  acts = Activations();
  ASSERT_EQ(acts.size(), 1u);
  // With no child left to activate, just the deactivation is sent, and its activated handle is
  // null.
  EXPECT_EQ(acts[0], std::make_tuple(b, WPARAM(FALSE), HWND(), b));
  EXPECT_EQ(SendMessage(client, WM_MDIGETACTIVE, 0, 0), 0);
}

TEST_F(MdiTest, ChildThatDestroysItselfDuringCreateLeavesTheClientSound) {
  HWND a = NewChild("A");
  // Picks out the child titled "fail" and lets it destroy itself while WM_CREATE is still running.
  // The result -1 then reports the creation as failed, so NewChild returns null.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_CREATE || support::HeadlessSession::Text(h) != "fail") return false;
    SendMessage(GetParent(h), WM_MDIDESTROY, h.Value(), 0);
    r = -1;
    return true;
  });
  EXPECT_FALSE(NewChild("fail"));
  EXPECT_EQ(Active(), a);
  HWND b = NewChild("B");
  // B gets the second id, 18251, so the failed child has not used one up.
  EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild + 1));
}

TEST_F(MdiTest, ThrowOutOfChildCreationLeavesTheClientUsable) {
  HWND a = NewChild("A");
  CATCHBUF buf;
  // Throw leaves through WM_CREATE, the client's WM_MDICREATE handling and SendMessage as a C++
  // exception, so the client does not get to finish the creation in the usual way.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_CREATE && support::HeadlessSession::Text(h) == "throw") Throw(buf, -2);
    return false;
  });
  bool thrown = false;
  try {
    NewChild("throw");
  } catch (const platform::ThrowSignal&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(Active(), a);
  Reactions().clear();
  HWND b = NewChild("B");
  ASSERT_TRUE(b);
  EXPECT_EQ(Active(), b);
  SendMessage(client, WM_MDIDESTROY, b.Value(), 0);
  // After B is gone the activation returns to a, not to the child whose creation was broken off.
  EXPECT_EQ(Active(), a);
}

TEST_F(MdiTest, MaximisedChildPutsItsMenuIntoTheFrameBarAndPassesItOn) {
  // The bar starts with 2 items. A maximised child adds its system menu in front and a restore
  // item at the end, so there are 4, with the restore item at index 3.
  int plain = GetMenuItemCount(frameMenu);
  HWND a = NewChild("A", WS_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_TRUE(ActiveMaximised());
  ASSERT_EQ(GetMenuItemCount(frameMenu), plain + 2);
  EXPECT_EQ(GetSubMenu(frameMenu, 0), GetSystemMenu(a, FALSE));
  EXPECT_EQ(GetMenuItemID(frameMenu, plain + 1), SC_RESTORE);
  RECT cr, wr;
  GetClientRect(client, &cr);
  GetClientRect(a, &wr);
  EXPECT_EQ(wr.right, cr.right) << "the client area of a maximised child fills the MDI client";
  EXPECT_EQ(wr.bottom, cr.bottom);

  HWND b = NewChild("B");
  EXPECT_TRUE(IsZoomed(b)) << "a new child comes maximised when the active one is";
  EXPECT_FALSE(IsZoomed(a));
  // The items of a are replaced by those of b and not added to them, so the count stays at 4 while
  // the system menu at position 0 changes.
  ASSERT_EQ(GetMenuItemCount(frameMenu), plain + 2);
  EXPECT_EQ(GetSubMenu(frameMenu, 0), GetSystemMenu(b, FALSE));

  // The restore item reaches the child through DefFrameProc.
  DefFrameProc(frame, client, WM_COMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(b));
  EXPECT_FALSE(ActiveMaximised());
  EXPECT_EQ(GetMenuItemCount(frameMenu), plain);
  // With the added items gone, the frame's own first popup is back at position 0.
  EXPECT_EQ(GetSubMenu(frameMenu, 0), filePopup);

  SendMessage(client, WM_MDIMAXIMIZE, b.Value(), 0);
  EXPECT_EQ(GetMenuItemCount(frameMenu), plain + 2);
  SendMessage(client, WM_MDIDESTROY, b.Value(), 0);
  EXPECT_TRUE(IsZoomed(a)) << "the next child takes over the maximised state";
  EXPECT_EQ(GetSubMenu(frameMenu, 0), GetSystemMenu(a, FALSE));
  SendMessage(client, WM_MDIDESTROY, a.Value(), 0);
  EXPECT_EQ(GetMenuItemCount(frameMenu), plain);
}

TEST_F(MdiTest, SetMenuMovesTheMaximisedItemsToTheNewBar) {
  HWND a = NewChild("A", WS_MAXIMIZE);
  HMENU other = CreateMenu();
  AppendMenu(other, MF_STRING, 200, "&Ende");
  // The low word of lParam is the new frame menu. The high word would be a new window popup, and 0
  // gives none. The result is the menu that was replaced.
  LRESULT old = SendMessage(client, WM_MDISETMENU, FALSE, MAKELPARAM(other.Value(), 0));
  EXPECT_EQ(HMENU(static_cast<WORD>(old)), frameMenu);
  EXPECT_EQ(GetMenu(frame), other);
  // The old bar is back to its own 2 items, and the new one has its single item plus the 2 of the
  // maximised child.
  EXPECT_EQ(GetMenuItemCount(frameMenu), 2);
  ASSERT_EQ(GetMenuItemCount(other), 3);
  EXPECT_EQ(GetSubMenu(other, 0), GetSystemMenu(a, FALSE));
  // The frame holds the other menu now, so destroying the frame would no longer free this one.
  DestroyMenu(frameMenu);
}

TEST_F(MdiTest, WindowMenuListsTheChildrenAndActivatesByCommand) {
  HWND a = NewChild("Erste");
  NewChild("Zweite");
  auto items = platform::testing::MenuItems(windowPopup);
  // One command of its own, a separator and two children make 4 entries. The children's numbers
  // follow their creation order, and the check mark follows the active child.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].flags & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(items[2].text, "&1 Erste");
  EXPECT_EQ(items[2].id, kFirstChild);
  EXPECT_EQ(items[3].text, "&2 Zweite");
  EXPECT_TRUE(items[3].flags & MF_CHECKED);
  EXPECT_FALSE(items[2].flags & MF_CHECKED);

  // Choosing an entry sends the child's id as a command, which DefFrameProc turns into an
  // activation.
  DefFrameProc(frame, client, WM_COMMAND, kFirstChild, 0);
  EXPECT_EQ(Active(), a);
  EXPECT_TRUE(platform::testing::MenuItems(windowPopup)[2].flags & MF_CHECKED);
  // A new title must show in the menu at once, without a change of activation.
  SetWindowText(a, "Umbenannt");
  EXPECT_EQ(platform::testing::MenuItems(windowPopup)[2].text, "&1 Umbenannt");
  SendMessage(client, WM_MDIDESTROY, a.Value(), 0);
  items = platform::testing::MenuItems(windowPopup);
  ASSERT_EQ(items.size(), 3u);
  // The remaining child moves up and is renumbered from 2 to 1.
  EXPECT_EQ(items[2].text, "&1 Zweite");
}

TEST_F(MdiTest, NextAndSystemKeys) {
  HWND a = NewChild("A"), b = NewChild("B"), c = NewChild("C");
  // C is on top and active. Going on activates B and puts C at the bottom, and the reverse step
  // with lParam 1 fetches C back from there.
  SendMessage(client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c) << "the child left goes to the bottom";
  SendMessage(client, WM_MDINEXT, 0, 1);
  EXPECT_EQ(Active(), c);

  // The MDI keys work only if the loop offers each message to TranslateMDISysAccel first. A
  // message it has handled must not be dispatched as well.
  auto pump = [&] {
    MSG msg;
    while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
      if (TranslateMDISysAccel(client, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  };
  session.KeyCombo({VK_CONTROL}, VK_F6);
  pump();
  EXPECT_EQ(Active(), b);
  session.KeyCombo({VK_CONTROL}, VK_F4);
  pump();
  EXPECT_FALSE(IsWindow(b));
  EXPECT_TRUE(IsWindow(a));
  EXPECT_TRUE(IsWindow(c));
  // After b is closed either remaining child may be active, since the test does not fix which one
  // follows.
  EXPECT_TRUE(Active() == a || Active() == c);
}

TEST_F(MdiTest, TileCascadeAndIcons) {
  HWND a = NewChild("A"), b = NewChild("B");
  RECT area;
  GetClientRect(client, &area);
  SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  // Vertical tiling puts two children side by side, each with half the width and the full height
  // of the client.
  EXPECT_EQ(ra.right - ra.left, area.right / 2);
  EXPECT_EQ(ra.bottom - ra.top, area.bottom);
  EXPECT_NE(ra.left, rb.left);

  SendMessage(client, WM_MDICASCADE, 0, 0);
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_LT(ra.left, rb.left) << "the active child ends furthest in";
  EXPECT_LT(ra.top, rb.top);

  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_NE(ra.left, rb.left) << "icons take separate places";
  EXPECT_EQ(ra.top, rb.top);
  // The lower left corner of the client in screen coordinates, to match the window rectangles.
  // Both icons must lie above it and within one icon spacing, which means in the bottom row.
  POINT corner{0, area.bottom};
  ClientToScreen(client, &corner);
  EXPECT_LE(ra.bottom, corner.y);
  EXPECT_GT(ra.top, corner.y - GetSystemMetrics(SM_CYICONSPACING));
  SendMessage(client, WM_MDIRESTORE, a.Value(), 0);
  EXPECT_FALSE(IsIconic(a));
  session.PumpUntilIdle();
}

}  // namespace

namespace {

TEST_F(MdiTest, ClickIntoAnInactiveChildActivatesIt) {
  HWND first = NewChild("Eins");
  HWND second = NewChild("Zwei");
  session.PumpUntilIdle();
  ASSERT_EQ(Active(), second);
  // This rectangle hides the fixture's member of the same name for the rest of the test.
  RECT client;
  GetClientRect(first, &client);
  RECT other;
  GetWindowRect(second, &other);
  // A point of the first child's client area that the second child,
  // cascaded over it, leaves free.
  POINT inside{4, client.bottom - 4};
  ClientToScreen(first, &inside);
  // Makes sure the point is left of the second child. If the cascade covered it, the click would
  // hit the child that is already active and prove nothing.
  ASSERT_LT(inside.x, other.left);
  session.ClickScreen(inside);
  session.PumpUntilIdle();
  EXPECT_EQ(Active(), first);
}

}  // namespace

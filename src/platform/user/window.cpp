// Window classes and window objects: registration, creation and
// destruction with their message order, the parent/owner tree, window and
// class data (extra bytes at byte offsets, styles, procedures), texts,
// properties, enumeration and lookup.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "handle_table.h"
#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

namespace {

// Holds the classes and windows of the whole layer in one registry and carries out what programs
// ask of them. Windows are named by 16-bit handles, and pointers to them last only until the next
// message that could destroy them, so functions look a handle up again after sending.
// CreateWindowEx puts a window into the table and its parent's list before its first message;
// DestroyTree takes it out after its last. The parent link and the parent's child list describe
// the same tree and must change together.
struct Registry {
  HandleTable<Window> windows;
  // Held by pointer so that a class keeps its address when the list grows; windows and WNDCLASS
  // strings point into it.
  std::vector<std::unique_ptr<WindowClass>> classes;
  // The first value of the range Windows uses for string atoms. RegisterClass counts up from here,
  // and ResetWindows does not set it back.
  ATOM nextAtom = 0xC000;
  HWND desktop;
  // Number of overlapped windows placed by default so far; DefaultPlacement turns it into an
  // offset.
  int cascade = 0;
};

// A pointer below 0x10000 is a number in disguise, as MAKEINTRESOURCE makes it. Null passes this
// test too, so callers deal with null first.
bool IsIntResource(LPCSTR p) {
  return reinterpret_cast<std::uintptr_t>(p) < 0x10000;
}
WORD IntResource(LPCSTR p) {
  return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(p));
}

// The desktop draws nothing itself. It validates its area so that it is not asked to paint again.
LRESULT DesktopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND || message == WM_PAINT) {
    ValidateRect(hwnd, nullptr);
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

Registry& Reg();

// Works on the registry it is given because Reg() is still initialising its static while this
// runs; calling Reg(), or PeekWindow which uses it, would enter that initialisation again.
void CreateDesktop(Registry& r) {
  // Value 1 is HWND_BOTTOM and must never name a window: a placeholder
  // holds it for the whole run.
  auto placeholder = std::make_unique<Window>();
  placeholder->destroying = true;
  r.windows.Add(std::move(placeholder));

  auto cls = std::make_unique<WindowClass>();
  cls->name = "#32769";
  cls->atom = 32769;
  // Marks the class as one that UnregisterClass refuses and ResetWindows keeps.
  cls->system = true;
  cls->wc.lpfnWndProc = DesktopProc;
  // A class background may be a colour index plus one in place of a brush; the one keeps index 0
  // apart from "no brush".
  cls->wc.hbrBackground = HBRUSH(WORD(COLOR_BACKGROUND + 1));
  WindowClass* desktopClass = cls.get();
  r.classes.push_back(std::move(cls));

  auto w = std::make_unique<Window>();
  w->cls = desktopClass;
  w->proc = DesktopProc;
  w->style = WS_VISIBLE | WS_CLIPCHILDREN;
  SIZE screen = display::CurrentBackend().ScreenSize();
  w->rect = RECT{0, 0, screen.cx, screen.cy};
  w->client = w->rect;
  w->created = true;
  w->needSizeMove = false;
  // The handle is known only after Add has taken ownership, so the raw pointer is kept to fill in
  // `self` afterwards.
  Window* raw = w.get();
  WORD value = r.windows.Add(std::move(w));
  raw->self = HWND(value);
  r.desktop = raw->self;
}

Registry& Reg() {
  // Built on first use and never deleted, so it can still be used while other static objects are
  // being destroyed at exit.
  static Registry* r = [] {
    auto* fresh = new Registry;
    CreateDesktop(*fresh);
    return fresh;
  }();
  return *r;
}

bool SameName(const std::string& a, LPCSTR b) {
  return strcasecmp(a.c_str(), b) == 0;
}

// Finds a class by atom when `name` is a number and otherwise by name without regard to case. The
// instance plays no part, so a name stands for one class in the whole layer.
WindowClass* FindClassIn(Registry& r, LPCSTR name) {
  if (!name) return nullptr;
  for (auto& c : r.classes) {
    if (IsIntResource(name)) {
      if (c->atom == IntResource(name)) return c.get();
    } else if (SameName(c->name, name)) {
      return c.get();
    }
  }
  return nullptr;
}

// The number 5 becomes "#5". Class names and property names are stored in this form as well as
// logged, so a number and its "#" spelling mean the same entry.
std::string NameOf(LPCSTR p) {
  if (!p) return "(null)";
  if (IsIntResource(p)) return "#" + std::to_string(IntResource(p));
  return p;
}

// Removes the child from the list only; `child.parent` keeps its value and the caller must set it.
void Unlink(Window& child) {
  Window* parent = PeekWindow(child.parent);
  if (!parent) return;
  auto& list = parent->children;
  list.erase(std::remove(list.begin(), list.end(), child.self), list.end());
}

bool IsUseDefault(int v) {
  return v == CW_USEDEFAULT || v == static_cast<int>(0x80000000u);
}

// Replaces default values in place; other values stay, except that a default x also sets y, and a
// default width also sets the height, for an overlapped window.
void DefaultPlacement(Registry& r, DWORD style, int& x, int& y, int& cx, int& cy) {
  SIZE screen = display::CurrentBackend().ScreenSize();
  bool overlapped = (style & (WS_CHILD | WS_POPUP)) == 0;
  if (IsUseDefault(x)) {
    if (overlapped) {
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // With a caption of 20 and a frame of 4 the step is 24: the first window goes to 0, the
      // third to 48, the eighth to 168, and the ninth back to 0.
      x = y = step * (r.cascade % 8);
      ++r.cascade;
    } else {
      x = 0;
      if (IsUseDefault(y)) y = 0;
    }
  }
  if (IsUseDefault(cx)) {
    if (overlapped) {
      // Three quarters of the screen: 640 by 480 gives 480 by 360.
      cx = screen.cx * 3 / 4;
      cy = screen.cy * 3 / 4;
    } else {
      cx = cy = 0;
    }
  }
  // Catches a default y or height whose partner was given explicitly.
  if (IsUseDefault(y)) y = 0;
  if (IsUseDefault(cy)) cy = 0;
}

void DestroyTree(HWND hwnd, bool notifyParent);

}  // namespace

void Link(Window& parent, Window& child, bool atBottom) {
  auto& list = parent.children;
  // Taking the child out first lets the same call move a window that is already in the list
  // without listing it twice. The caller sets `child.parent`.
  list.erase(std::remove(list.begin(), list.end(), child.self), list.end());
  if (atBottom) {
    list.push_back(child.self);
    return;
  }
  // A window that is not topmost goes below the topmost ones.
  auto it = list.begin();
  // With topmost T1 and T2 above A, an ordinary B goes in at index 2, giving T1, T2, B, A. A
  // topmost window goes to the front.
  if (!child.topmost)
    while (it != list.end()) {
      Window* s = PeekWindow(*it);
      if (!s || !s->topmost) break;
      ++it;
    }
  list.insert(it, child.self);
}

Window* PeekWindow(HWND hwnd) {
  WORD v = hwnd.Value();
  // Rejects no window, HWND_BOTTOM, HWND_NOTOPMOST and HWND_TOPMOST, whose table slots may hold
  // placeholders. A window under destruction is still found, so callers that care test
  // `destroying`.
  if (v == 0 || v == 1 || v >= 0xFFFE) return nullptr;
  return Reg().windows.Find(v);
}

Window* LookupWindow(HWND hwnd, const char* caller) {
  Window* w = PeekWindow(hwnd);
  if (!w && hwnd.Value() != 0) LayerLog("%s: no window %u", caller, hwnd.Value());
  return w;
}

Window* Desktop() {
  return PeekWindow(Reg().desktop);
}

bool IsTopLevel(const Window& w) {
  // Decided by the parent link, not by the WS_CHILD style bit.
  return w.parent == Reg().desktop;
}

HWND TopLevelOf(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  while (w && !IsTopLevel(*w) && w->self != Reg().desktop) w = PeekWindow(w->parent);
  return w ? w->self : HWND();
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> tops;
  EnumWindows(
      [](HWND h, LPARAM l) {
        // The callback cannot capture, so the vector travels through the LPARAM.
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tops));
  return tops;
}

WindowClass* FindClass(LPCSTR name, HINSTANCE) {
  return FindClassIn(Reg(), name);
}

ATOM RegisterSystemClass(const WNDCLASS& wc) {
  ATOM atom = RegisterClass(&wc);
  // The flag is set on the stored copy, since WNDCLASS has no field for it.
  if (WindowClass* c = FindClassIn(Reg(), wc.lpszClassName)) c->system = true;
  return atom;
}

ATOM RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style, LPCSTR cursor) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursor(HINSTANCE(), cursor);
  wc.lpszClassName = name;
  return RegisterSystemClass(wc);
}

void ForEachWindow(const std::function<void(Window&)>& f) {
  // Handles are gathered first so that `f` may create or destroy windows: those gone by their turn
  // are skipped, and new ones are not visited. Placeholders have no `self` and are left out.
  std::vector<HWND> all;
  Reg().windows.ForEach([&](WORD, Window& w) {
    if (w.self) all.push_back(w.self);
  });
  for (HWND h : all)
    if (Window* w = PeekWindow(h)) f(*w);
}

void CollectDescendants(const Window& w, std::vector<HWND>& out) {
  for (HWND c : w.children) {
    // A window is listed before its own descendants, in z-order: A with child A1, then B, gives A,
    // A1, B.
    out.push_back(c);
    if (Window* cw = PeekWindow(c)) CollectDescendants(*cw, out);
  }
}

void ResetWindows() {
  Registry& r = Reg();
  Window* desk = Desktop();
  // A copy, because each DestroyWindow removes an entry from the desktop's own list.
  std::vector<HWND> tops = desk->children;
  for (HWND h : tops) DestroyWindow(h);
  // Must follow the destruction of the windows, which hold plain pointers to their classes.
  r.classes.erase(std::remove_if(r.classes.begin(), r.classes.end(),
                                 [](const std::unique_ptr<WindowClass>& c) { return !c->system; }),
                  r.classes.end());
  r.cascade = 0;
  SIZE screen = display::CurrentBackend().ScreenSize();
  desk->rect = RECT{0, 0, screen.cx, screen.cy};
  desk->client = desk->rect;
}

namespace {

void DestroyTree(HWND hwnd, bool notifyParent) {
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  // Set before the first message, so that a handler calling DestroyWindow on the same window gets
  // TRUE and does not start a second destruction.
  w->destroying = true;
  // The parent hears only of the window the destruction started with; the recursion below passes
  // false for its descendants.
  if (notifyParent && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(w->parent, WM_PARENTNOTIFY, WM_DESTROY,
                MAKELPARAM(hwnd.Value(), static_cast<WORD>(w->menu.Value())));

  // Owned windows go first.
  std::vector<HWND> owned;
  for (HWND top : Desktop()->children)
    if (Window* o = PeekWindow(top); o && o->owner == hwnd) owned.push_back(top);
  for (HWND o : owned) DestroyWindow(o);

  // Destroying the owned windows ran their handlers, so the pointer is fetched again. The same
  // check follows the other steps that can run program code.
  if ((w = PeekWindow(hwnd)) == nullptr) return;
  if (w->style & WS_VISIBLE) HideForDestroy(hwnd);
  // Done before WM_DESTROY, so the handler already finds focus, capture and activation moved away
  // from the window.
  ForgetWindowInputState(hwnd);

  // WM_DESTROY reaches a parent before its children and WM_NCDESTROY after them, so the children
  // still exist in the first handler and are gone by the second.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  if ((w = PeekWindow(hwnd)) == nullptr) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    Window* cw = PeekWindow(c);
    // A child already being destroyed further up the call stack is left to that call.
    if (cw && !cw->destroying) DestroyTree(c, false);
  }
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  if ((w = PeekWindow(hwnd)) == nullptr) return;

  // For a child the field holds its id and not a menu, hence the top-level test. It is cleared
  // before the hook runs, so the window no longer names a menu that is being destroyed.
  if (IsTopLevel(*w) && w->menu && GetMenuHooks().destroyMenu) {
    HMENU menu = w->menu;
    w->menu = HMENU();
    GetMenuHooks().destroyMenu(menu);
  }
  // Comes after the last message, so timers started and messages posted by the destruction
  // handlers are dropped as well.
  ForgetWindowTimers(hwnd);
  ForgetWindowMessages(hwnd);
  ForgetCaret(hwnd);
  ForgetPaintState(hwnd);
  if ((w = PeekWindow(hwnd)) == nullptr) return;
  // Read now because the object no longer exists once it is removed from the table.
  bool top = IsTopLevel(*w);
  // Children still listed here, such as ones added late or busy in another call, lose their parent
  // link so that it does not keep a dead handle.
  for (HWND c : std::vector<HWND>(w->children))
    if (Window* cw = PeekWindow(c)) cw->parent = HWND();
  Unlink(*w);
  Reg().windows.Remove(hwnd.Value());
  if (top) display::CurrentBackend().TopLevelDestroyed(hwnd);
}

}  // namespace

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    LayerLog("RegisterClass: no class name or procedure");
    return 0;
  }
  Registry& r = Reg();
  // A name may exist once, whatever the instance, and the layer's own classes count too.
  if (FindClassIn(r, wc->lpszClassName)) {
    LayerLog("RegisterClass: class %s exists", NameOf(wc->lpszClassName).c_str());
    return 0;
  }
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 0x4000 ||
      wc->cbWndExtra > 0x4000) {
    LayerLog("RegisterClass: bad extra byte counts");
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = NameOf(wc->lpszClassName);
  c->atom = r.nextAtom++;
  c->wc = *wc;
  // A menu name that is a string is copied, so the caller may release its own; a number stays in
  // the pointer field as it is.
  if (wc->lpszMenuName && !IsIntResource(wc->lpszMenuName)) {
    c->menuName = wc->lpszMenuName;
  }
  c->wc.lpszClassName = nullptr;
  c->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
  ATOM atom = c->atom;
  r.classes.push_back(std::move(c));
  WindowClass* stored = r.classes.back().get();
  // The pointers are aimed at the stored object's own strings, so they live as long as the class
  // does.
  stored->wc.lpszClassName = stored->name.c_str();
  if (!stored->menuName.empty()) stored->wc.lpszMenuName = stored->menuName.c_str();
  return atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  Registry& r = Reg();
  WindowClass* c = FindClassIn(r, className);
  // The layer's own classes stay registered, and a class in use is refused below, because its
  // windows would be left pointing at a deleted object.
  if (!c || c->system) return FALSE;
  bool used = false;
  r.windows.ForEach([&](WORD, Window& w) {
    if (w.cls == c && w.self) used = true;
  });
  if (used) return FALSE;
  r.classes.erase(
      std::remove_if(r.classes.begin(), r.classes.end(),
                     [c](const std::unique_ptr<WindowClass>& p) { return p.get() == c; }),
      r.classes.end());
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc) {
  WindowClass* c = FindClassIn(Reg(), className);
  if (!c || !wc) return FALSE;
  *wc = c->wc;
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  Window* w = LookupWindow(hwnd, "GetClassName");
  if (!w || !buffer || size <= 0) return 0;
  // Leaves room for the closing zero: "static" in a buffer of 5 gives "stat" and returns 4.
  int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}

namespace {
bool ExtraRange(const std::vector<BYTE>& bytes, int index, int width) {
  // The sign is tested before the cast, which would turn a negative index into a huge one. With 4
  // bytes, a word fits at index 2 but not at 3.
  return index >= 0 &&
         static_cast<std::size_t>(index) + static_cast<std::size_t>(width) <= bytes.size();
}
WORD ReadWord(const std::vector<BYTE>& b, int i) {
  // Built from single bytes, low byte first, so odd offsets work too: 0x34, 0x12 reads as 0x1234.
  return static_cast<WORD>(b[static_cast<std::size_t>(i)] |
                           (b[static_cast<std::size_t>(i) + 1] << 8));
}
void WriteWord(std::vector<BYTE>& b, int i, WORD v) {
  b[static_cast<std::size_t>(i)] = static_cast<BYTE>(v & 0xFF);
  b[static_cast<std::size_t>(i) + 1] = static_cast<BYTE>(v >> 8);
}
LONG ReadLong(const std::vector<BYTE>& b, int i) {
  DWORD v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | b[static_cast<std::size_t>(i + k)];
  return static_cast<LONG>(v);
}
void WriteLong(std::vector<BYTE>& b, int i, LONG value) {
  DWORD v = static_cast<DWORD>(value);
  // Uses the same byte order as the word functions: after storing 0x00050007 at offset 0, the word
  // at 0 is 7 and the word at 2 is 5.
  for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(i + k)] = static_cast<BYTE>(v >> (8 * k));
}
}  // namespace

WORD GetClassWord(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd, "GetClassWord");
  if (!w) return 0;
  WindowClass& c = *w->cls;
  switch (index) {
    case GCW_HBRBACKGROUND:
      return c.wc.hbrBackground.Value();
    case GCW_HCURSOR:
      return c.wc.hCursor.Value();
    case GCW_HICON:
      return c.wc.hIcon.Value();
    case GCW_HMODULE:
      return c.wc.hInstance.Value();
    case GCW_CBWNDEXTRA:
      return static_cast<WORD>(c.wc.cbWndExtra);
    case GCW_CBCLSEXTRA:
      return static_cast<WORD>(c.wc.cbClsExtra);
    case GCW_STYLE:
      return static_cast<WORD>(c.wc.style);
    default:
      break;
  }
  if (!ExtraRange(c.extra, index, 2)) {
    LayerLog("GetClassWord: index %d outside the class bytes", index);
    return 0;
  }
  return ReadWord(c.extra, index);
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
  Window* w = LookupWindow(hwnd, "SetClassWord");
  if (!w) return 0;
  WindowClass& c = *w->cls;
  // Fetches the old value for all the cases and logs an index out of range, which is why the range
  // test below returns without a line of its own. The change applies to the class, so other
  // windows of it see it too.
  WORD old = GetClassWord(hwnd, index);
  switch (index) {
    case GCW_HBRBACKGROUND:
      c.wc.hbrBackground = HBRUSH(value);
      return old;
    case GCW_HCURSOR:
      c.wc.hCursor = HCURSOR(value);
      return old;
    case GCW_HICON:
      c.wc.hIcon = HICON(value);
      return old;
    case GCW_STYLE:
      c.wc.style = value;
      return old;
    default:
      break;
  }
  if (!ExtraRange(c.extra, index, 2)) return 0;
  WriteWord(c.extra, index, value);
  return old;
}

LONG_PTR GetClassLong(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd, "GetClassLong");
  if (!w) return 0;
  // Procedure and menu name use the full width of LONG_PTR; class bytes hold 32-bit values.
  if (index == GCL_WNDPROC) return reinterpret_cast<LONG_PTR>(w->cls->wc.lpfnWndProc);
  if (index == GCL_MENUNAME) return reinterpret_cast<LONG_PTR>(w->cls->wc.lpszMenuName);
  if (!ExtraRange(w->cls->extra, index, 4)) {
    LayerLog("GetClassLong: index %d outside the class bytes", index);
    return 0;
  }
  return ReadLong(w->cls->extra, index);
}

LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = LookupWindow(hwnd, "SetClassLong");
  if (!w) return 0;
  LONG_PTR old = GetClassLong(hwnd, index);
  if (index == GCL_WNDPROC) {
    // Affects windows created from now on. Existing ones use the procedure they copied in
    // CreateWindowEx.
    w->cls->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
    return old;
  }
  if (!ExtraRange(w->cls->extra, index, 4)) return 0;
  WriteLong(w->cls->extra, index, static_cast<LONG>(value));
  return old;
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu,
                        instance, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param) {
  Registry& r = Reg();
  WindowClass* cls = FindClassIn(r, className);
  if (!cls) {
    // The standard control classes are registered when first asked for.
    EnsureDialogClasses();
    RegisterListAndMdiClasses();
    cls = FindClassIn(r, className);
  }
  if (!cls) {
    LayerLog("CreateWindow: no class %s", NameOf(className).c_str());
    return HWND();
  }
  HWND owner;
  if (style & WS_CHILD) {
    if (!LookupWindow(parent, "CreateWindow") || !parent) {
      LayerLog("CreateWindow: child window of class %s without a parent", cls->name.c_str());
      return HWND();
    }
  } else {
    if (parent && !LookupWindow(parent, "CreateWindow")) return HWND();
    // A window without WS_CHILD is owned rather than contained: it belongs to the top-level window
    // around the given parent, and its real parent becomes the desktop.
    owner = parent ? TopLevelOf(parent) : HWND();
    parent = r.desktop;
  }
  DefaultPlacement(r, style, x, y, width, height);

  auto obj = std::make_unique<Window>();
  Window* w = obj.get();
  WORD value = r.windows.Add(std::move(obj));
  while (value >= 0xFFFE) {
    // These values are HWND_NOTOPMOST and HWND_TOPMOST: the object stays
    // behind as a placeholder that no lookup finds.
    w->destroying = true;
    obj = std::make_unique<Window>();
    w = obj.get();
    value = r.windows.Add(std::move(obj));
  }
  if (value == 0) {
    LayerLog("CreateWindow: the window table is full");
    return HWND();
  }
  HWND hwnd(value);
  w->self = hwnd;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // The window stays hidden during its creation messages; the requested visibility is applied by
  // ShowWindow at the end.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = parent;
  w->owner = owner;
  w->instance = instance;
  w->menu = menu;
  w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
  w->extra.assign(static_cast<std::size_t>(cls->wc.cbWndExtra), 0);
  if (windowName) w->text = windowName;
  w->rect = RECT{x, y, x + width, y + height};
  w->restored = w->rect;
  bool top = (style & WS_CHILD) == 0;
  if (top) {
    // Children get no surface, since they draw on that of their top-level window.
    w->surface = std::make_unique<display::Surface>(width, height);
    // The class menu is a fallback, used when the caller passed none.
    if (!menu && cls->wc.lpszMenuName && GetMenuHooks().loadClassMenu)
      w->menu = GetMenuHooks().loadClassMenu(instance, cls->wc.lpszMenuName);
  }
  // A new top-level window goes on top, a new child to the bottom, so children end up in z-order
  // as they were created.
  Link(*PeekWindow(parent), *w, !top);

  // A throw out of the window's own creation messages leaves no half-made
  // window behind.
  try {
    if (top || (style & WS_THICKFRAME)) {
      MINMAXINFO mmi = DefaultMinMaxInfo(*w);
      SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      // The handler may have destroyed the window, so its existence is tested after each creation
      // message.
      if (!PeekWindow(hwnd)) return HWND();
    }

    // Carries the position after defaults were filled in, but the style as requested, including
    // WS_VISIBLE. For a window that is not a child, the parent field holds the owner and not the
    // desktop.
    CREATESTRUCT cs{param,
                    instance,
                    menu,
                    parent == r.desktop ? owner : parent,
                    height,
                    width,
                    y,
                    x,
                    static_cast<LONG>(style),
                    windowName,
                    className,
                    exStyle};
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
      LayerLog("CreateWindow: WM_NCCREATE refused by class %s", cls->name.c_str());
      DestroyWindow(hwnd);
      return HWND();
    }
    if (!PeekWindow(hwnd)) return HWND();
    // Placed before WM_CREATE so that its handler finds a valid client area when it lays out
    // children.
    RecalcNonClient(hwnd);
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
      DestroyWindow(hwnd);
      return HWND();
    }
  } catch (...) {
    if (PeekWindow(hwnd)) DestroyWindow(hwnd);
    throw;
  }
  w = PeekWindow(hwnd);
  // A window whose destruction is still under way is found by the lookup, hence the second test.
  if (!w || w->destroying) return HWND();
  w->created = true;
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(w->parent, WM_PARENTNOTIFY, WM_CREATE,
                MAKELPARAM(hwnd.Value(), static_cast<WORD>(menu.Value())));
  if (!PeekWindow(hwnd)) return HWND();
  if (style & WS_VISIBLE) {
    int cmd = (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
              : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                      : SW_SHOW;
    // Cleared so that ShowWindow starts from a normal window and carries out the maximising or
    // minimising itself.
    if (Window* now = PeekWindow(hwnd)) now->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(hwnd, cmd);
  }
  return PeekWindow(hwnd) ? hwnd : HWND();
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = LookupWindow(hwnd, "DestroyWindow");
  if (!w || hwnd == Reg().desktop) return FALSE;
  // A destruction already under way counts as success.
  if (w->destroying) return TRUE;
  DestroyTree(hwnd, true);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return PeekWindow(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w) return FALSE;
  // Climbs through the parents of a child window, so a visible button in a hidden dialog is not
  // visible. A window without WS_CHILD is decided by its own bit, and a lost parent gives FALSE.
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = PeekWindow(w->parent);
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = LookupWindow(hwnd, "IsWindowEnabled");
  // Reads the window's own bit and does not ask its parents.
  return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = LookupWindow(hwnd, "EnableWindow");
  if (!w) return FALSE;
  // The result is the state before the call, not success. If nothing changes, no message is sent.
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessage(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so it can end a drag or similar mode before it loses
    // input.
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    if (!(w = PeekWindow(hwnd))) return FALSE;
    w->style |= WS_DISABLED;
    HWND focus = GetFocus();
    // Focus on a descendant counts as well, since a disabled parent cuts its children off from
    // input. The window learns of the change through WM_ENABLE last.
    if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(HWND());
    if (GetCapture() == hwnd || IsChild(hwnd, GetCapture())) ReleaseCapture();
    SendMessage(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  // Accepts a descendant at any depth, but stops at a window without WS_CHILD, so owned popups do
  // not count. A window is not its own child.
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = PeekWindow(w->parent);
  }
  return FALSE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Window data

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd, "GetWindowWord");
  if (!w) return 0;
  switch (index) {
    case GWW_HINSTANCE:
      return w->instance.Value();
    case GWW_HWNDPARENT:
      return GetParent(hwnd).Value();
    case GWW_ID:
      // The field is shared: it holds an id for a child and the menu bar for others, so others
      // report 0.
      return (w->style & WS_CHILD) ? w->menu.Value() : 0;
    default:
      break;
  }
  if (!ExtraRange(w->extra, index, 2)) {
    LayerLog("GetWindowWord: index %d outside the %zu extra bytes", index, w->extra.size());
    return 0;
  }
  return ReadWord(w->extra, index);
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = LookupWindow(hwnd, "SetWindowWord");
  if (!w) return 0;
  WORD old;
  switch (index) {
    case GWW_HINSTANCE:
      old = w->instance.Value();
      w->instance = HINSTANCE(value);
      return old;
    case GWW_ID:
      old = w->menu.Value();
      if (w->style & WS_CHILD) w->menu = HMENU(value);
      return old;
    case GWW_HWNDPARENT:
      old = GetParent(hwnd).Value();
      // Changes the owner, reduced to its top-level window. A child's parent is left alone here;
      // SetParent moves it between the lists.
      if (!(w->style & WS_CHILD)) w->owner = TopLevelOf(HWND(value));
      return old;
    default:
      break;
  }
  if (!ExtraRange(w->extra, index, 2)) {
    LayerLog("SetWindowWord: index %d outside the %zu extra bytes", index, w->extra.size());
    return 0;
  }
  old = ReadWord(w->extra, index);
  WriteWord(w->extra, index, value);
  return old;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  Window* w = LookupWindow(hwnd, "GetWindowLong");
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE:
      // The cast to LONG extends the sign, so a style with the top bit set comes back negative
      // where LONG_PTR is wider.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWW_ID:
    case GWW_HINSTANCE:
    case GWW_HWNDPARENT:
      return GetWindowWord(hwnd, index);
    default:
      break;
  }
  if (!ExtraRange(w->extra, index, 4)) {
    LayerLog("GetWindowLong: index %d outside the %zu extra bytes", index, w->extra.size());
    return 0;
  }
  return ReadLong(w->extra, index);
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = LookupWindow(hwnd, "SetWindowLong");
  if (!w) return 0;
  LONG_PTR old;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // This is how a window is subclassed: the caller keeps the returned procedure and passes
      // messages on to it with CallWindowProc.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      // Stores the bits and does nothing more. A change that affects the frame needs
      // RecalcNonClient or SetWindowPos with SWP_FRAMECHANGED afterwards.
      w->style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      return old;
    case GWW_ID:
    case GWW_HINSTANCE:
    case GWW_HWNDPARENT:
      return SetWindowWord(hwnd, index, static_cast<WORD>(value));
    default:
      break;
  }
  if (!ExtraRange(w->extra, index, 4)) {
    LayerLog("SetWindowLong: index %d outside the %zu extra bytes", index, w->extra.size());
    return 0;
  }
  old = ReadLong(w->extra, index);
  WriteLong(w->extra, index, static_cast<LONG>(value));
  return old;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Cleared before the lookup, so the caller has a valid empty string even when the call fails.
  buffer[0] = 0;
  if (!LookupWindow(hwnd, "GetWindowText")) return 0;
  // The text is asked for by message, so a window procedure that handles WM_GETTEXT itself decides
  // the answer.
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::min(size, 0xFFFF)),
                                      reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!LookupWindow(hwnd, "GetWindowTextLength")) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!LookupWindow(hwnd, "SetWindowText")) return FALSE;
  return static_cast<BOOL>(
      SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// ---------------------------------------------------------------------------
// Properties

namespace {
auto FindProp(Window& w, LPCSTR name) {
  // Null would become the ordinary key "(null)", so the three callers reject it first.
  std::string key = NameOf(name);
  return std::find_if(w.props.begin(), w.props.end(),
                      [&](const auto& p) { return strcasecmp(p.first.c_str(), key.c_str()) == 0; });
}
}  // namespace

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = LookupWindow(hwnd, "SetProp");
  if (!w || !name) return FALSE;
  auto it = FindProp(*w, name);
  // A name is stored once: setting it again replaces the value and keeps the position.
  if (it != w->props.end())
    it->second = data;
  else
    w->props.emplace_back(NameOf(name), data);
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = LookupWindow(hwnd, "GetProp");
  if (!w || !name) return HANDLE();
  auto it = FindProp(*w, name);
  return it != w->props.end() ? it->second : HANDLE();
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = LookupWindow(hwnd, "RemoveProp");
  if (!w || !name) return HANDLE();
  auto it = FindProp(*w, name);
  if (it == w->props.end()) return HANDLE();
  // The value is handed back to the caller; nothing here frees it.
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// ---------------------------------------------------------------------------
// Tree, enumeration, lookup

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* w = LookupWindow(parent, "EnumChildWindows");
  if (!w || !proc) return FALSE;
  std::vector<HWND> all;
  // The whole tree below the window is listed before the first callback, so a callback may destroy
  // windows. Those are skipped when their turn comes.
  CollectDescendants(*w, all);
  for (HWND h : all) {
    if (!PeekWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops = Desktop()->children;
  for (HWND h : tops) {
    if (!PeekWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  WindowClass* cls = nullptr;
  if (className) {
    cls = FindClassIn(Reg(), className);
    // An unknown class ends the search, whereas a null class name or title matches anything.
    if (!cls) return HWND();
  }
  // Searches from the top of the z-order, so of several matches the frontmost is returned. Titles
  // are compared in full but without regard to case.
  for (HWND h : Desktop()->children) {
    Window* w = PeekWindow(h);
    if (!w || w->destroying) continue;
    if (cls && w->cls != cls) continue;
    if (windowName && strcasecmp(w->text.c_str(), windowName) != 0) continue;
    return h;
  }
  return HWND();
}

HWND GetDesktopWindow() {
  return Reg().desktop;
}

HWND GetParent(HWND hwnd) {
  Window* w = LookupWindow(hwnd, "GetParent");
  if (!w) return HWND();
  if (w->style & WS_CHILD) return w->parent;
  // For a window that is not a child this is the owner, or 0 without one; the desktop is not
  // reported.
  return w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = LookupWindow(child, "SetParent");
  if (!w || child == Reg().desktop) return HWND();
  if (!newParent) newParent = Reg().desktop;
  Window* np = LookupWindow(newParent, "SetParent");
  // Putting a window under itself or one of its descendants would close the tree into a ring, and
  // the loops that climb parents would not end.
  if (!np || newParent == child || IsChild(child, newParent)) return HWND();
  HWND old = w->parent;
  bool visible = IsWindowVisible(child);
  // Hidden while still in the old place, then shown again after the move without being activated.
  if (visible) ShowWindow(child, SW_HIDE);
  if (!(w = PeekWindow(child))) return HWND();
  // Must come before the new parent is stored, because Unlink finds the list through `parent`.
  Unlink(*w);
  w->parent = newParent;
  Link(*np, *w, newParent != Reg().desktop);
  if (visible) ShowWindow(child, SW_SHOWNA);
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = LookupWindow(hwnd, "GetWindow");
  if (!w) return HWND();
  // Owner and first child come from the window itself; the other relations need the parent's list,
  // which the desktop does not have.
  if (relation == GW_OWNER) return (w->style & WS_CHILD) ? HWND() : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? HWND() : w->children.front();
  Window* p = PeekWindow(w->parent);
  if (!p) return HWND();
  const auto& sib = p->children;
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  if (it == sib.end()) return HWND();
  switch (relation) {
    case GW_HWNDFIRST:
      return sib.front();
    case GW_HWNDLAST:
      return sib.back();
    case GW_HWNDNEXT:
      // The list runs from top to bottom, so "next" is the window just below and "previous" the
      // one just above.
      return (it + 1 == sib.end()) ? HWND() : *(it + 1);
    case GW_HWNDPREV:
      return (it == sib.begin()) ? HWND() : *(it - 1);
    default:
      LayerLog("GetWindow: unknown relation %u", relation);
      return HWND();
  }
}

HWND GetNextWindow(HWND hwnd, UINT relation) {
  if (relation != GW_HWNDNEXT && relation != GW_HWNDPREV) return HWND();
  return GetWindow(hwnd, relation);
}

HWND GetTopWindow(HWND hwnd) {
  // A null handle asks for the topmost top-level window.
  Window* w = hwnd ? LookupWindow(hwnd, "GetTopWindow") : Desktop();
  if (!w || w->children.empty()) return HWND();
  return w->children.front();
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = LookupWindow(hwnd, "GetDlgCtrlID");
  if (!w || !(w->style & WS_CHILD)) return 0;
  // A child's id is kept in its menu field.
  return w->menu.Value();
}

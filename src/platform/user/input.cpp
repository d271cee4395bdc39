// Mouse and keyboard input: raw events from the backend or the harness
// become queued input messages (hit testing, WM_SETCURSOR,
// WM_MOUSEACTIVATE, capture, double clicks), the queue-synchronous and the
// asynchronous key state, TranslateMessage, the pointer position and the
// cursors.
#include <strings.h>

#include <array>
#include <cstdlib>
#include <deque>

#include "kernel_resources.h"
#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

void NoteArrival();
bool PostInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front);

namespace {

using KeyState = std::array<BYTE, 256>;

// The key state is copied when the event is queued, so that the program later sees the keys as
// they were at that moment, however late it reads the message.
struct InputMsg {
  MSG msg;
  KeyState keys;
  BYTE ansiChar;  // what the keyboard layout gives for a key going down
};

struct Cursor {
  std::string name;
};

// Holds two key states: async changes as soon as an event is injected, sync only when TakeInput
// removes a message. charFor keeps, per virtual key, the character that came with the last removed
// key press until TranslateMessage uses it.
struct InputState {
  std::deque<InputMsg> queue;
  KeyState async{};
  KeyState sync{};
  std::array<BYTE, 256> charFor{};
  POINT pointer{0, 0};
  UINT doubleClickTime = 500;
  // The last button press, for double clicks.
  HWND lastDownWindow;
  UINT lastDownMessage = 0;
  DWORD lastDownTime = 0;
  POINT lastDownPoint{};
  std::vector<Cursor> cursors;  // handle value = index + 1
  HCURSOR current;
  int showCount = 0;
};

InputState& In() {
  static InputState s;
  return s;
}

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

bool Down(const KeyState& k, int vk) {
  return (k[static_cast<BYTE>(vk)] & kDown) != 0;
}

WPARAM MouseKeys(const KeyState& k) {
  WPARAM f = 0;
  if (Down(k, VK_LBUTTON)) f |= MK_LBUTTON;
  if (Down(k, VK_RBUTTON)) f |= MK_RBUTTON;
  if (Down(k, VK_MBUTTON)) f |= MK_MBUTTON;
  if (Down(k, VK_SHIFT)) f |= MK_SHIFT;
  if (Down(k, VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// Coordinates are cut to signed 16 bits, so a negative one survives: x = -5 becomes 0xFFFB, which
// reads back as -5 when taken as a SHORT.
LPARAM PackPoint(POINT p) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)),
                    static_cast<WORD>(static_cast<SHORT>(p.y)));
}

void Enqueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen,
             BYTE ansiChar = 0) {
  InputState& s = In();
  MSG m{hwnd, message, wParam, lParam, Now(), screen};
  // A move replaces the last queued message if that is the same kind of move for the same window
  // with the same wParam. Only the last entry is looked at, so moves are not merged across a click
  // or key press and the order of events holds.
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) {
    if (!s.queue.empty()) {
      MSG& last = s.queue.back().msg;
      if (last.message == message && last.hwnd == hwnd && last.wParam == wParam) {
        last = m;
        s.queue.back().keys = s.async;
        NoteArrival();
        return;
      }
    }
  }
  s.queue.push_back(InputMsg{m, s.async, ansiChar});
  NoteArrival();
}

int VkOfButton(MouseButton b) {
  return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

UINT ClientMessage(MouseButton b, bool down) {
  switch (b) {
    case MouseButton::Left:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::Right:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

// Turns a client message into its non-client twin by subtraction: 0x200 - 0xA0 = 0x160, so
// WM_LBUTTONDOWN 0x201 becomes 0xA1, WM_NCLBUTTONDOWN.
constexpr UINT kNcOffset = WM_MOUSEMOVE - WM_NCMOUSEMOVE;

// Sends WM_SETCURSOR and, for a press on an inactive window,
// WM_MOUSEACTIVATE; returns false when the message is to be dropped.
bool PrepareMouse(HWND target, int hit, UINT message, bool press) {
  SendMessage(target, WM_SETCURSOR, target.Value(),
              MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
  if (!IsWindow(target)) return false;
  // Tested after WM_SETCURSOR, so the window still hears of the event although no input message
  // follows.
  if (hit == HTERROR) return false;
  if (!press) return true;
  HWND top = TopLevelOf(target);
  if (!top || top == GetDesktopWindow()) return true;
  // A press on a child window asks too, even inside the active top-level
  // window: that is how a click activates an inactive MDI child.
  bool topActive = top == GetActiveWindow();
  if (topActive && target == top) return true;
  LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, top.Value(),
                          MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
  if (!topActive && (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)) SetActiveInternal(top, true);
  // MA_ACTIVATEANDEAT drops the press after any activation is done. The window is checked again
  // because the handlers may have destroyed it.
  return IsWindow(target) && r != MA_ACTIVATEANDEAT;
}

// Finds the target, lets PrepareMouse ask it about cursor and activation, detects double clicks
// and queues the message. With a capture, hit testing and PrepareMouse are skipped and the hit
// stays HTCLIENT, so the capturing window gets client messages even for points outside it.
void MouseEvent(POINT screen, UINT clientMessage, bool press) {
  InputState& s = In();
  // Stored first, so that GetCursorPos follows the pointer even when the event is dropped below.
  s.pointer = screen;
  HWND target = GetCapture();
  int hit = HTCLIENT;
  if (!target) target = HitWindow(screen, &hit);
  if (!GetCapture() && !PrepareMouse(target, hit, clientMessage, press)) return;
  Window* w = PeekWindow(target);
  if (!w || target == GetDesktopWindow()) return;

  UINT message = clientMessage;
  if (press) {
    // Outside the client area double clicks are reported whatever the class style says.
    bool wantsDouble = hit != HTCLIENT || (w->cls->wc.style & CS_DBLCLKS);
    int dx = std::abs(screen.x - s.lastDownPoint.x), dy = std::abs(screen.y - s.lastDownPoint.y);
    // The second press must hit the same window with the same button, within the time limit and
    // within half the system width and height either way: a width of 4 allows 2 pixels left or
    // right. The unsigned time difference stays right when the tick count wraps.
    bool isDouble =
        wantsDouble && s.lastDownWindow == target && s.lastDownMessage == clientMessage &&
        static_cast<DWORD>(Now() - s.lastDownTime) <= s.doubleClickTime &&
        dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (isDouble) {
      message = clientMessage + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
      // Forgetting the window makes a third quick press a plain one, which starts a new pair.
      s.lastDownWindow = HWND();
    } else {
      s.lastDownWindow = target;
      s.lastDownMessage = clientMessage;
      s.lastDownTime = Now();
      s.lastDownPoint = screen;
    }
  }
  if (hit == HTCLIENT) {
    POINT p = screen;
    ScreenToClient(target, &p);
    Enqueue(target, message, MouseKeys(s.async), PackPoint(p), screen);
  } else {
    // Non-client messages carry the hit code in wParam and screen coordinates in lParam, in place
    // of the key flags and client coordinates used above.
    Enqueue(target, message - kNcOffset, static_cast<WPARAM>(hit), PackPoint(screen), screen);
  }
}

// Fallback US keyboard layout, used by TranslateMessage when no character came with the key press.
// Returns 0 for a key that gives no character.
BYTE UsChar(int vk, const KeyState& k) {
  bool shift = Down(k, VK_SHIFT);
  bool ctrl = Down(k, VK_CONTROL);
  bool caps = (k[VK_CAPITAL] & kToggled) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives a control code: Ctrl+C is 67 - 65 + 1 = 3, whatever Shift and Caps
    // Lock say.
    if (ctrl) return static_cast<BYTE>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other out; for lower case 32 is added, so 'A' 65 becomes 'a'
    // 97.
    bool upper = shift != caps;
    return static_cast<BYTE>(upper ? vk : vk + 32);
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') {
    static const char kShifted[] = ")!@#$%^&*(";
    return static_cast<BYTE>(shift ? kShifted[vk - '0'] : vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    return (k[VK_NUMLOCK] & kToggled) ? static_cast<BYTE>('0' + vk - VK_NUMPAD0) : 0;
  switch (vk) {
    case VK_BACK:
      return 8;
    case VK_TAB:
      return 9;
    case VK_RETURN:
      return 13;
    case VK_ESCAPE:
      return 27;
    case VK_SPACE:
      return ' ';
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    case 0xBA:
      return shift ? ':' : ';';
    case 0xBB:
      return shift ? '+' : '=';
    case 0xBC:
      return shift ? '<' : ',';
    case 0xBD:
      return shift ? '_' : '-';
    case 0xBE:
      return shift ? '>' : '.';
    case 0xBF:
      return shift ? '?' : '/';
    case 0xC0:
      return shift ? '~' : '`';
    case 0xDB:
      return shift ? '{' : '[';
    case 0xDC:
      return shift ? '|' : '\\';
    case 0xDD:
      return shift ? '}' : ']';
    case 0xDE:
      return shift ? '"' : '\'';
    default:
      return 0;
  }
}

const char* StandardCursorName(WORD id) {
  switch (id) {
    case 32512:
      return "IDC_ARROW";
    case 32513:
      return "IDC_IBEAM";
    case 32514:
      return "IDC_WAIT";
    case 32515:
      return "IDC_CROSS";
    case 32516:
      return "IDC_UPARROW";
    case 32640:
      return "IDC_SIZE";
    case 32641:
      return "IDC_ICON";
    case 32642:
      return "IDC_SIZENWSE";
    case 32643:
      return "IDC_SIZENESW";
    case 32644:
      return "IDC_SIZEWE";
    case 32645:
      return "IDC_SIZENS";
    default:
      return nullptr;
  }
}

// Returns the existing handle for a name, ignoring case, or adds an entry. Handles are index + 1,
// which keeps 0 free for null, so entries must not be removed or reordered; the size limit keeps
// handles within a WORD.
HCURSOR CursorByName(const std::string& name) {
  auto& c = In().cursors;
  for (std::size_t i = 0; i < c.size(); ++i)
    if (strcasecmp(c[i].name.c_str(), name.c_str()) == 0) return HCURSOR(static_cast<WORD>(i + 1));
  if (c.size() >= 0xFFF0) return HCURSOR();
  c.push_back(Cursor{name});
  return HCURSOR(static_cast<WORD>(c.size()));
}

void TellBackendCursor() {
  display::CurrentBackend().CursorChanged(In().current, platform::testing::CursorVisible());
}

}  // namespace

std::size_t InputCount() {
  return In().queue.size();
}

// Takes the oldest message that fits. The filter matches that exact window, not its children, and
// a range of 0 to 0 accepts every message. Without remove, neither the queue nor the key state
// changes.
bool TakeInput(HWND filter, UINT first, UINT last, bool remove, MSG& out) {
  InputState& s = In();
  if (s.queue.empty()) return false;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (filter && it->msg.hwnd != filter) continue;
    if (!(first == 0 && last == 0) && (it->msg.message < first || it->msg.message > last)) continue;
    out = it->msg;
    if (remove) {
      // GetKeyState now matches this message: if Shift+A was typed and Shift released before the
      // program read the queue, the A still counts as shifted.
      s.sync = it->keys;
      if (out.message == WM_KEYDOWN || out.message == WM_SYSKEYDOWN)
        s.charFor[static_cast<BYTE>(out.wParam)] = it->ansiChar;
      s.queue.erase(it);
    }
    return true;
  }
  return false;
}

// The cursor table is left alone, so handles the program already holds keep their meaning.
// Clearing lastDownWindow is enough to stop the next press from becoming a double click.
void ResetInput() {
  InputState& s = In();
  s.queue.clear();
  s.async.fill(0);
  s.sync.fill(0);
  s.charFor.fill(0);
  s.pointer = POINT{0, 0};
  s.doubleClickTime = 500;
  s.lastDownWindow = HWND();
  s.current = HCURSOR();
  s.showCount = 0;
}

void InjectMouseMove(POINT screen) {
  MouseEvent(screen, WM_MOUSEMOVE, false);
}

void InjectMouseButton(MouseButton button, bool down, POINT screen) {
  InputState& s = In();
  // The button state changes before MouseEvent builds wParam, so a press includes its own MK_ flag
  // and a release does not.
  BYTE& b = s.async[static_cast<BYTE>(VkOfButton(button))];
  b = down ? static_cast<BYTE>(b | kDown) : static_cast<BYTE>(b & ~kDown);
  MouseEvent(screen, ClientMessage(button, down), down);
}

void InjectKey(int virtualKey, bool down, BYTE ansiChar) {
  InputState& s = In();
  BYTE vk = static_cast<BYTE>(virtualKey);
  bool wasDown = Down(s.async, vk);
  if (down) {
    // Toggles flip only on the first press; auto-repeat while the key is held must not flip them
    // again.
    if (!wasDown && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL))
      s.async[vk] ^= kToggled;
    s.async[vk] |= kDown;
  } else {
    s.async[vk] &= static_cast<BYTE>(~kDown);
  }
  // Releasing Alt has already cleared its bit above, so it is tested separately to still come out
  // as WM_SYSKEYUP.
  bool alt = Down(s.async, VK_MENU) || (vk == VK_MENU && !down);
  bool ctrl = Down(s.async, VK_CONTROL);
  // Ctrl together with Alt gives ordinary key messages, as AltGr combinations need; F10 counts as
  // a system key even without Alt.
  bool sys = (alt && !ctrl) || vk == VK_F10;
  HWND target = GetFocus();
  if (!target) {
    target = GetActiveWindow();
    // Without a focus window, keys go to the active window as system key messages. If there is
    // none either, only the key state has changed.
    sys = true;
  }
  if (!target) return;
  // Repeat count 1, with bit 29 for Alt, bit 30 for a key that was already down and bit 31 for a
  // release: letting go of a held key without Alt gives 0xC0000001.
  LPARAM lParam = 1;
  if (alt) lParam |= 1 << 29;
  if (wasDown) lParam |= 1 << 30;
  if (!down) lParam |= static_cast<LPARAM>(1u << 31);
  UINT message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  Enqueue(target, message, vk, lParam, s.pointer, down ? ansiChar : 0);
}

// Removes a window from the focus, capture, activation and double-click state. Focus and capture
// are also taken from its descendants. The queue is purged last, which also catches input that
// handlers queued for this window during the earlier steps.
void ForgetWindowInputState(HWND hwnd) {
  HWND focus = GetFocus();
  if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(HWND());
  HWND capture = GetCapture();
  if (capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
  if (GetActiveWindow() == hwnd) ActivateNextTopLevel(hwnd);
  InputState& s = In();
  if (s.lastDownWindow == hwnd) s.lastDownWindow = HWND();
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [&](const InputMsg& m) { return m.msg.hwnd == hwnd; }),
                s.queue.end());
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  InputState& s = In();
  BYTE vk = static_cast<BYTE>(msg->wParam);
  // The character that came with the key press wins over the US layout. It is used once and then
  // cleared, so a later message for the same key cannot pick it up.
  BYTE ch = s.charFor[vk] ? s.charFor[vk] : UsChar(vk, s.sync);
  s.charFor[vk] = 0;
  if (!ch) return FALSE;
  UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // Posted with front set, so that the character is not left waiting behind messages posted
  // earlier.
  PostInternal(msg->hwnd, charMessage, ch, msg->lParam, true);
  return TRUE;
}

int GetKeyState(int virtualKey) {
  BYTE b = In().sync[static_cast<BYTE>(virtualKey)];
  int toggled = b & kToggled;
  // The cast to SHORT makes the result negative while the key is down, as callers testing for < 0
  // expect: down and toggled gives -32767.
  return (b & kDown) ? static_cast<SHORT>(0x8000 | toggled) : toggled;
}

// Reads the state at injection time, ahead of messages still queued, and leaves out the toggle
// bit.
int GetAsyncKeyState(int virtualKey) {
  BYTE b = In().async[static_cast<BYTE>(virtualKey)];
  return (b & kDown) ? static_cast<SHORT>(0x8000) : 0;
}

void GetCursorPos(LPPOINT point) {
  if (point) *point = In().pointer;
}

void SetCursorPos(int x, int y) {
  POINT p{x, y};
  In().pointer = p;
  display::CurrentBackend().CursorMoved(p);
  // Goes through the normal mouse path, so the window under the new position gets WM_SETCURSOR and
  // a move message as for a real movement.
  InjectMouseMove(p);
}

UINT GetDoubleClickTime() {
  return In().doubleClickTime;
}
void SetDoubleClickTime(UINT ms) {
  In().doubleClickTime = ms ? ms : 500;
}
BOOL SwapMouseButton(BOOL) {
  return FALSE;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (!name) return HCURSOR();
  auto id = reinterpret_cast<std::uintptr_t>(name);
  // Values below 0x10000 are integer ids, not pointers, and must not be read as strings. With a
  // null instance they name the standard cursors.
  if (id < 0x10000) {
    if (!instance) {
      const char* standard = StandardCursorName(static_cast<WORD>(id));
      if (!standard) {
        LayerLog("LoadCursor: no standard cursor %u", static_cast<unsigned>(id));
        return HCURSOR();
      }
      return CursorByName(standard);
    }
  }
  // The program's own cursors come from its resources; a name the
  // resources lack gives no cursor, as it does on Windows.
  if (!FindResource(instance, name, RT_CURSOR)) {
    LayerLog("LoadCursor: no cursor resource %s",
             id < 0x10000 ? ("#" + std::to_string(id)).c_str() : name);
    return HCURSOR();
  }
  // An id is stored as text, 101 as "#101". The instance is not part of the key, so equal names
  // from two instances share one handle.
  return CursorByName(id < 0x10000 ? "#" + std::to_string(id) : std::string(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = In().current;
  In().current = cursor;
  if (previous != cursor) TellBackendCursor();
  return previous;
}

// Calls add up: after two hides it takes two shows to bring the count back to 0 and the cursor
// back into view.
int ShowCursor(BOOL show) {
  In().showCount += show ? 1 : -1;
  TellBackendCursor();
  return In().showCount;
}

// The table entry stays, since other callers may hold the same shared handle.
BOOL DestroyCursor(HCURSOR) {
  return TRUE;
}

// Icons share the cursor table; the prefix keeps icon 5, "icon#5", apart from cursor 5, "#5". No
// resource is looked up, so an unknown name still gives a handle.
HICON LoadIcon(HINSTANCE, LPCSTR name) {
  if (!name) return HICON();
  HCURSOR c = reinterpret_cast<std::uintptr_t>(name) < 0x10000
                  ? CursorByName("icon#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)))
                  : CursorByName(std::string("icon:") + name);
  return HICON(c.Value());
}

BOOL DestroyIcon(HICON) {
  return TRUE;
}

HCURSOR platform::testing::CurrentCursor() {
  return In().current;
}
bool platform::testing::CursorVisible() {
  return In().current && In().showCount >= 0;
}
std::string platform::testing::CursorName(HCURSOR cursor) {
  auto& c = In().cursors;
  WORD v = cursor.Value();
  if (v == 0 || v > c.size()) return "";
  return c[v - 1].name;
}

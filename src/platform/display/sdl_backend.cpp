// The SDL2 display backend: each top-level window is a borderless SDL
// window showing its surface (the layer draws captions and borders
// itself); SDL's events become the layer's input (mouse, keys with
// virtual-key codes, characters beyond ASCII as WM_CHAR), focus, resizing,
// closing (WM_CLOSE, also for the desktop's quit request), file drops and
// repainting on expose. Text put on the clipboard goes to the system
// clipboard too.
//
// Menu popups are shown as the desktop's popup menus: the window manager
// neither places nor focuses them, so the frame keeps the activation and
// the keyboard while a menu is open, and its caption stays active.
#include "platform/display/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "kernel_paths.h"
#include "layer_log.h"
#include "platform/display/surface.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"

namespace platform::display {

namespace {

FileDropHandler& DropHandler() {
  static FileDropHandler handler;
  return handler;
}

int VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD1 + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_KP_0:
      return VK_NUMPAD0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_COMMA:
      return 0xBC;
    case SDLK_PERIOD:
      return 0xBE;
    case SDLK_MINUS:
      return 0xBD;
    case SDLK_SLASH:
      return 0xBF;
    default:
      return 0;
  }
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    for (auto& [h, w] : windows_) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  const char* Name() const override { return "sdl"; }
  SIZE ScreenSize() const override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return SIZE{1024, 768};
    return SIZE{mode.w, mode.h};
  }
  bool CanReceiveInput() const override { return true; }

  void TopLevelShown(HWND hwnd, bool shown) override {
    SDL_Window* w = WindowFor(hwnd, shown);
    if (!w) return;
    if (shown) {
      SDL_ShowWindow(w);
      dirty_.insert(hwnd.Value());
      if (GetActiveWindow() == hwnd) TakeKeyboard(w);
    } else {
      SDL_HideWindow(w);
      KeyboardToActive(hwnd);
    }
  }
  void TopLevelMoved(HWND hwnd, const RECT& r) override {
    auto it = windows_.find(hwnd.Value());
    if (it == windows_.end()) return;
    SDL_SetWindowPosition(it->second, r.left, r.top);
    SDL_SetWindowSize(it->second, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    dirty_.insert(hwnd.Value());
  }
  // Without a window manager nobody moves the keyboard when a dialog's
  // window goes away, and keys would be lost: the active window takes it.
  void TopLevelActivated(HWND hwnd) override {
    SDL_Window* w = WindowFor(hwnd, false);
    if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)) TakeKeyboard(w);
  }
  void TopLevelDestroyed(HWND hwnd) override {
    auto it = windows_.find(hwnd.Value());
    if (it == windows_.end()) return;
    SDL_DestroyWindow(it->second);
    windows_.erase(it);
    dirty_.erase(hwnd.Value());
    KeyboardToActive(hwnd);
  }
  void SurfaceChanged(HWND hwnd, const RECT&) override { dirty_.insert(hwnd.Value()); }
  void ClipboardText(const char* utf8) override { SDL_SetClipboardText(utf8 ? utf8 : ""); }
  void Beep() override {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }

  bool WaitForInput(int timeoutMs) override {
    PresentDirty();
    SDL_Event e;
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    if (!got) return false;
    Handle(e);
    while (SDL_PollEvent(&e)) Handle(e);
    PresentDirty();
    return true;
  }

  // Shows every changed surface now (the display test uses it).
  void PresentDirty() {
    std::set<WORD> todo;
    todo.swap(dirty_);
    for (WORD v : todo) Present(HWND(v));
  }

 private:
  static void TakeKeyboard(SDL_Window* w) {
    if (SDL_GetKeyboardFocus() == w) return;
    SDL_RaiseWindow(w);
    SDL_SetWindowInputFocus(w);
  }
  // A window that goes away may have had the keyboard even without the
  // activation (a menu popup): the active window takes it back.
  void KeyboardToActive(HWND leaving) {
    HWND active = GetActiveWindow();
    if (!active || active == leaving) return;
    SDL_Window* w = WindowFor(active, false);
    if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)) SDL_SetWindowInputFocus(w);
  }

  SDL_Window* WindowFor(HWND hwnd, bool create) {
    auto it = windows_.find(hwnd.Value());
    if (it != windows_.end()) return it->second;
    if (!create) return nullptr;
    user::Window* w = user::PeekWindow(hwnd);
    if (!w) return nullptr;
    RECT r = user::ScreenRect(*w);
    std::string title = AnsiToUtf8(w->text);
    const Uint32 kind = w->neverActive ? SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR |
                                             SDL_WINDOW_ALWAYS_ON_TOP
                                       : SDL_WINDOW_RESIZABLE;
    SDL_Window* sw = SDL_CreateWindow(title.c_str(), r.left, r.top, std::max(1, r.right - r.left),
                                      std::max(1, r.bottom - r.top),
                                      SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | kind);
    if (!sw) {
      LayerLog("sdl: cannot create a window: %s", SDL_GetError());
      return nullptr;
    }
    windows_[hwnd.Value()] = sw;
    return sw;
  }

  HWND HwndOf(Uint32 windowId) const {
    for (const auto& [h, w] : windows_)
      if (SDL_GetWindowID(w) == windowId) return HWND(h);
    return HWND();
  }

  POINT ScreenPoint(Uint32 windowId, int x, int y) const {
    for (const auto& [h, w] : windows_)
      if (SDL_GetWindowID(w) == windowId) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(w, &wx, &wy);
        return POINT{wx + x, wy + y};
      }
    return POINT{x, y};
  }

  void Present(HWND hwnd) {
    auto it = windows_.find(hwnd.Value());
    user::Window* w = user::PeekWindow(hwnd);
    if (it == windows_.end() || !w || !w->surface) return;
    Surface& s = *w->surface;
    s.Flush();
    SDL_Surface* target = SDL_GetWindowSurface(it->second);
    if (!target) return;
    int stride = s.Height() > 1 ? static_cast<int>(reinterpret_cast<char*>(s.Row(1)) -
                                                   reinterpret_cast<char*>(s.Row(0)))
                                : s.Width() * 4;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(s.Row(0), s.Width(), s.Height(), 32,
                                                          stride, SDL_PIXELFORMAT_RGB888);
    if (!src) return;
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(it->second);
  }

  static HWND MainWindow() {
    HWND active = GetActiveWindow();
    return active ? user::TopLevelOf(active) : active;
  }

  // The window that ends the program when the desktop asks: the top of the
  // owner chain of the active window (the frame, also while a menu, a box
  // or a dialog it owns is up), else the first top-level window without an
  // owner.
  HWND QuitTarget() const {
    HWND target = MainWindow();
    for (int depth = 0; target && depth < 64; ++depth) {
      HWND owner = GetWindow(target, GW_OWNER);
      if (!owner) break;
      target = user::TopLevelOf(owner);
    }
    if (target) return target;
    for (HWND h : user::TopLevelWindows()) {
      user::Window* w = user::PeekWindow(h);
      if (w && !w->owner && !w->neverActive && windows_.count(h.Value())) return h;
    }
    return HWND();
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: {
        // The desktop asks the program to end: close the frame as at a
        // normal exit, so that settings are written.
        if (HWND main = QuitTarget()) PostMessage(main, WM_CLOSE, 0, 0);
        break;
      }
      case SDL_WINDOWEVENT: {
        HWND hwnd = HwndOf(e.window.windowID);
        if (!hwnd) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
            dirty_.insert(hwnd.Value());
            break;
          case SDL_WINDOWEVENT_CLOSE:
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            RECT r;
            GetWindowRect(hwnd, &r);
            if (r.right - r.left != e.window.data1 || r.bottom - r.top != e.window.data2)
              SetWindowPos(hwnd, HWND(), 0, 0, e.window.data1, e.window.data2,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            dirty_.insert(hwnd.Value());
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_GAINED: {
            // A window manager that focuses a menu popup anyway does not
            // move the activation: the popup's owner keeps it.
            user::Window* w = user::PeekWindow(hwnd);
            if (w && !w->neverActive && GetActiveWindow() != hwnd && IsWindowEnabled(hwnd))
              SetActiveWindow(hwnd);
            break;
          }
          default:
            break;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        user::InjectMouseMove(ScreenPoint(e.motion.windowID, e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        user::MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? user::MouseButton::Right
                              : e.button.button == SDL_BUTTON_MIDDLE ? user::MouseButton::Middle
                                                                     : user::MouseButton::Left;
        POINT p = ScreenPoint(e.button.windowID, e.button.x, e.button.y);
        user::InjectMouseMove(p);
        user::InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, p);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int vk = VirtualKey(e.key.keysym.sym);
        if (vk) user::InjectKey(vk, e.type == SDL_KEYDOWN);
        break;
      }
      case SDL_TEXTINPUT: {
        // ASCII characters come from the key table; the others (umlauts,
        // the sharp s) reach the focus window as Windows-1252 characters.
        std::string ansi = Utf8ToAnsi(e.text.text);
        HWND focus = GetFocus();
        for (char ch : ansi)
          if (static_cast<unsigned char>(ch) >= 0x80 && focus)
            PostMessage(focus, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 1);
        break;
      }
      case SDL_DROPFILE: {
        HWND hwnd = HwndOf(e.drop.windowID);
        if (!hwnd) hwnd = MainWindow();
        std::vector<std::string> paths;
        if (e.drop.file) paths.emplace_back(e.drop.file);
        int mx = 0, my = 0;
        SDL_GetGlobalMouseState(&mx, &my);
        if (DropHandler() && hwnd)
          DropHandler()(hwnd, POINT{mx, my}, paths);
        else
          LayerLog("sdl: a file was dropped but nothing takes drops yet");
        if (e.drop.file) SDL_free(e.drop.file);
        break;
      }
      default:
        break;
    }
  }

  std::map<WORD, SDL_Window*> windows_;
  std::set<WORD> dirty_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string* error) {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl)) {
    if (error) *error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  // The pictures are made by cairo in memory; a window only shows them. SDL
  // would otherwise probe for OpenGL to speed up its window surfaces, which
  // brings in a software GL stack (dozens of threads, a hundred megabytes)
  // for nothing: the surfaces stay plain framebuffers.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("the display cannot be opened: ") + SDL_GetError();
    return nullptr;
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_StartTextInput();
  return std::make_unique<SdlBackend>();
}

bool ChooseDisplayBackend() {
  const char* choice = std::getenv("NOCTIL_DISPLAY");
  if (choice && std::string(choice) == "headless") return true;
  std::string error;
  auto backend = CreateSdlBackend(&error);
  if (!backend) {
    std::fprintf(stderr, "Noctil: cannot show windows: %s.\n", error.c_str());
    return false;
  }
  SetBackend(std::move(backend));
  return true;
}

void SetFileDropHandler(FileDropHandler handler) {
  DropHandler() = std::move(handler);
}

}  // namespace platform::display

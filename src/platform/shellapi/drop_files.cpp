// Dropped files: the windows that accept them, the HDROP blocks holding
// the file list and the drop point, and the entry the display backend
// calls when the window system drops files on one of our windows. The
// first window that accepts files installs that entry as the display
// backend's drop handler.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "handle_table.h"
#include "kernel_paths.h"
#include "layer_log.h"
#include "platform/display/sdl_backend.h"
#include "platform/shellapi/shell_internal.h"
#include "shellapi.h"
#include "user.h"

namespace {

// A drop enters at PostDroppedFilesAt, which finds the innermost child window under a screen
// point, and passes to PostDroppedFiles, which climbs to the nearest accepting window, stores a
// Drop in the handle table and posts its handle with WM_DROPFILES. The receiver reads the block
// through DragQueryFile and DragQueryPoint. The entry stays in the table until DragFinish or
// ResetDrops removes it. The table and the set of accepting windows live together in one
// function-local static.
struct Drop {
  std::vector<std::string> files;  // ANSI
  POINT point{0, 0};
  bool inClient = true;
};

struct DropState {
  platform::HandleTable<Drop> drops;
  std::set<WORD> accepting;
};

DropState& State() {
  static DropState s;
  return s;
}

Drop* FindDrop(HDROP drop, const char* caller) {
  Drop* d = State().drops.Find(drop.Value());
  if (!d) platform::LayerLog("%s: no drop %u", caller, drop.Value());
  return d;
}

void InstallDropHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  platform::display::SetFileDropHandler(platform::PostDroppedFilesAt);
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) {
    platform::LayerLog("DragAcceptFiles: no window %u", hwnd.Value());
    return;
  }
  if (!accept) {
    State().accepting.erase(hwnd.Value());
    return;
  }
  State().accepting.insert(hwnd.Value());
  InstallDropHandler();
}

// Both 0xFFFF and 0xFFFFFFFF ask for the file count, so a -1 of either width works. A null buffer
// asks for the length without the terminator. Otherwise the name is cut to fit: an 8-byte name
// with size 5 copies 4 bytes plus the terminator and returns 4.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  Drop* d = FindDrop(drop, "DragQueryFile");
  if (!d) return 0;
  if (index == 0xFFFF || index == 0xFFFFFFFFu) return static_cast<UINT>(d->files.size());
  if (index >= d->files.size()) return 0;
  const std::string& name = d->files[index];
  if (!buffer) return static_cast<UINT>(name.size());
  // Must come before size - 1, which would wrap around for an unsigned 0 and remove the limit on
  // the copy.
  if (size == 0) return 0;
  std::size_t n = std::min<std::size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

// The point is written even when it lies outside the client area, so FALSE can come with a valid
// point.
BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  Drop* d = FindDrop(drop, "DragQueryPoint");
  if (!d || !point) return FALSE;
  *point = d->point;
  return d->inClient ? TRUE : FALSE;
}

void DragFinish(HDROP drop) {
  if (!State().drops.Remove(drop.Value()))
    platform::LayerLog("DragFinish: no drop %u", drop.Value());
}

namespace platform {

bool AcceptsDroppedFiles(HWND hwnd) {
  return IsWindow(hwnd) && State().accepting.count(hwnd.Value()) != 0;
}

bool PostDroppedFiles(HWND hwnd, const std::vector<std::string>& utf8Files, POINT clientPoint) {
  if (utf8Files.empty() || !IsWindow(hwnd)) return false;
  HWND target = hwnd;
  while (target && !AcceptsDroppedFiles(target)) target = GetParent(target);
  if (!target) return false;
  POINT point = clientPoint;
  if (target != hwnd) {
    // The point arrives in hwnd's client coordinates and must end in the target's. If hwnd's
    // client origin lies at (20, 30) in the target, (5, 5) becomes (25, 35).
    ClientToScreen(hwnd, &point);
    ScreenToClient(target, &point);
  }
  auto d = std::make_unique<Drop>();
  for (const std::string& file : utf8Files) d->files.push_back(Utf8ToAnsi(file));
  RECT client;
  GetClientRect(target, &client);
  d->point = point;
  d->inClient = point.x >= client.left && point.x < client.right && point.y >= client.top &&
                point.y < client.bottom;
  WORD handle = State().drops.Add(std::move(d));
  if (!handle) return false;
  if (!PostMessage(target, WM_DROPFILES, handle, 0)) {
    // Without a posted message nobody learns the handle, so no DragFinish would come for it.
    State().drops.Remove(handle);
    return false;
  }
  return true;
}

bool PostDroppedFilesAt(HWND topLevel, POINT screen, const std::vector<std::string>& utf8Files) {
  if (!IsWindow(topLevel)) return false;
  HWND target = topLevel;
  for (int depth = 0; depth < 64; ++depth) {
    // Each level starts again from the screen point, because ChildWindowFromPoint wants
    // coordinates relative to the window it searches.
    POINT local = screen;
    ScreenToClient(target, &local);
    HWND child = ChildWindowFromPoint(target, local);
    if (!child || child == target) break;
    target = child;
  }
  POINT client = screen;
  ScreenToClient(target, &client);
  if (PostDroppedFiles(target, utf8Files, client)) return true;
  LayerLog("drop: no window under the point takes files");
  return false;
}

namespace testing {
int OpenDropCount() {
  return static_cast<int>(State().drops.Count());
}
}  // namespace testing

void ResetDrops() {
  State().drops.Clear();
  State().accepting.clear();
}

}  // namespace platform

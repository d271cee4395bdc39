// The in-process clipboard with the Win16 open, empty and close rules,
// registered formats, the owner's WM_DESTROYCLIPBOARD, WM_RENDERFORMAT and
// WM_RENDERALLFORMATS, the viewer chain, and the copy of text to the
// display backend's system clipboard when the clipboard is closed.
#include <algorithm>
#include <cstring>

#include "kernel.h"
#include "layer_log.h"
#include "menu_objects.h"
#include "platform/display/display.h"
#include "user_clipboard.h"
#if __has_include("gdi.h")
#include "gdi.h"
// With this macro undefined, FreeData leaves bitmap and palette handles alone, because
// DeleteObject is then not available.
#define NOCTIL_CLIPBOARD_HAS_GDI 1
#endif

namespace platform {
namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;
// The highest number handed out is 0xC000 + 0x3FFE = 0xFFFE, so a format always fits in 16 bits.
constexpr std::size_t kMaxRegisteredFormats = 0x3FFF;

// One format on the clipboard. The format decides how FreeData disposes of the handle.
struct Entry {
  UINT format;
  HANDLE data;  // 0: rendered on demand by the owner
};

struct Clipboard {
  bool open = false;
  // Set from open to close. A null opener is valid, so `open` is what tells whether the clipboard
  // is in use.
  HWND opener;
  // Taken from the opener by EmptyClipboard and kept after the close, since the owner may still
  // have to render formats later.
  HWND owner;
  HWND viewer;
  // Kept in the order the formats were first set, which is the order EnumClipboardFormats reports.
  // Replacing the data of a format keeps its place.
  std::vector<Entry> entries;
  std::vector<std::string> registered;  // index + 0xC000 = the format
  bool changed = false;                 // since it was opened
};

Clipboard gClip;

// Compares without regard to case. The lengths are compared first, so the loop can index both
// strings with the same range.
bool SameName(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (menus::UpperAnsi(a[i]) != menus::UpperAnsi(b[i])) return false;
  return true;
}

// Bitmaps and palettes are GDI objects and the rest are global memory blocks, so the format must
// be the one the handle was stored under. A null handle stands for a format not yet rendered and
// needs no freeing.
void FreeData(UINT format, HANDLE data) {
  if (!data) return;
  if (format == CF_BITMAP || format == CF_DSPBITMAP || format == CF_PALETTE) {
#ifdef NOCTIL_CLIPBOARD_HAS_GDI
    DeleteObject(HGDIOBJ(static_cast<WORD>(data)));
#endif
    return;
  }
  HGLOBAL block(data);
  // The clipboard owns the block now; a lock left by the program would
  // otherwise keep it alive for ever.
  while (GlobalFlags(block) & GMEM_LOCKCOUNT) GlobalUnlock(block);
  GlobalFree(block);
}

void FreeAll() {
  // The list is taken out first, so gClip holds no entry whose handle is already freed.
  std::vector<Entry> entries = std::move(gClip.entries);
  gClip.entries.clear();
  for (const Entry& e : entries) FreeData(e.format, e.data);
}

// The pointer goes into the vector, so adding or erasing entries can invalidate it. Look the entry
// up again after any call that may do either.
Entry* FindEntry(UINT format) {
  for (Entry& e : gClip.entries)
    if (e.format == format) return &e;
  return nullptr;
}

bool OpenedHere() {
  if (!gClip.open) {
    LayerLog("clipboard: not open");
    return false;
  }
  return true;
}

// Copies the block so that the caller holds no lock. A block can be larger than its text, so toNul
// cuts at the first NUL: "abc\0xy" gives "abc". A block that cannot be locked gives an empty
// string.
std::string BlockBytes(HANDLE data, bool toNul) {
  HGLOBAL block(data);
  DWORD size = GlobalSize(block);
  const char* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return {};
  std::string bytes(p, size);
  GlobalUnlock(block);
  if (toNul) {
    std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
  }
  return bytes;
}

// Tells just the first viewer; by the Win16 rules each viewer passes the message down the chain
// itself.
void TellViewer() {
  if (gClip.viewer && IsWindow(gClip.viewer)) SendMessage(gClip.viewer, WM_DRAWCLIPBOARD, 0, 0);
}

}  // namespace

// Must run while the window can still receive messages, since it may be asked here to render what
// it promised.
void ClipboardOnWindowDestroyed(HWND hwnd) {
  if (!hwnd) return;
  if (gClip.owner == hwnd) {
    bool delayed = std::any_of(gClip.entries.begin(), gClip.entries.end(),
                               [](const Entry& e) { return !e.data; });
    if (delayed) {
      // The owner renders into a clipboard it opens itself.
      SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
    }
    gClip.owner = HWND();
    // Promises still unkept go, since nobody is left to render them. With CF_TEXT rendered and
    // CF_BITMAP still 0, CF_TEXT alone remains.
    std::erase_if(gClip.entries, [](const Entry& e) { return !e.data; });
  }
  // A clipboard left open by a dying window would refuse every other window, so it is closed with
  // the usual publishing of changes.
  if (gClip.open && gClip.opener == hwnd) CloseClipboard();
  if (gClip.viewer == hwnd) gClip.viewer = HWND();
}

namespace testing {

// Reads the entries directly: the clipboard need not be open and no owner is asked to render.
// Bitmaps are left out because their handle is not a memory block.
std::string ClipboardBytes(UINT format) {
  for (const Entry& e : gClip.entries)
    if (e.format == format && e.data && format != CF_BITMAP)
      return BlockBytes(e.data, format == CF_TEXT || format == CF_OEMTEXT);
  return {};
}

std::string ClipboardText() {
  return ClipboardBytes(CF_TEXT);
}

std::vector<UINT> ClipboardFormats() {
  std::vector<UINT> formats;
  for (const Entry& e : gClip.entries) formats.push_back(e.format);
  return formats;
}

void ResetClipboard() {
  // The handles are freed before the state is replaced, as Clipboard has no destructor that would
  // do it. Registered names go too, so numbering starts again at 0xC000.
  FreeAll();
  gClip = Clipboard();
}

}  // namespace testing
}  // namespace platform

using platform::gClip;
using platform::LayerLog;

BOOL OpenClipboard(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  if (gClip.open) {
    // The window that has it open may open it again; anyone else waits.
    return gClip.opener == hwnd ? TRUE : FALSE;
  }
  gClip.open = true;
  gClip.opener = hwnd;
  gClip.changed = false;
  return TRUE;
}

// The clipboard is marked closed before the viewer is told, so a viewer can open it from its
// WM_DRAWCLIPBOARD. Without a change since opening, neither the system clipboard nor the viewer
// hears of the close.
BOOL CloseClipboard() {
  if (!gClip.open) return FALSE;
  gClip.open = false;
  gClip.opener = HWND();
  if (!gClip.changed) return TRUE;
  gClip.changed = false;
  // Text that is only promised is not rendered here, so it does not reach the system clipboard.
  if (platform::Entry* text = platform::FindEntry(CF_TEXT); text && text->data) {
    std::string utf8 = platform::AnsiToUtf8(platform::BlockBytes(text->data, true));
    platform::display::CurrentBackend().ClipboardText(utf8.c_str());
  }
  platform::TellViewer();
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!platform::OpenedHere()) return FALSE;
  HWND previous = gClip.owner;
  // The previous owner hears of it while the call runs: the frame forgets
  // its clipboard handles in its WM_DESTROYCLIPBOARD.
  if (previous && IsWindow(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
  platform::FreeAll();
  // The opener becomes the owner. After OpenClipboard with a null window there is thus no owner,
  // and nobody to ask for delayed formats.
  gClip.owner = gClip.opener;
  gClip.changed = true;
  return TRUE;
}

// The clipboard takes over the handle. A null handle promises the format, and GetClipboardData
// asks the owner for it when it is first wanted.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!platform::OpenedHere() || format == 0) return HANDLE();
  gClip.changed = true;
  if (platform::Entry* e = platform::FindEntry(format)) {
    // Setting the same handle again must not free it, or the entry would keep a dead handle.
    if (!(e->data == data)) platform::FreeData(format, e->data);
    e->data = data;
  } else {
    gClip.entries.push_back({format, data});
  }
  return data;
}

HANDLE SetClipboardData(UINT format, HBITMAP bitmap) {
  return SetClipboardData(format, HANDLE(static_cast<WORD>(bitmap)));
}

HANDLE GetClipboardData(UINT format) {
  if (!platform::OpenedHere()) return HANDLE();
  platform::Entry* e = platform::FindEntry(format);
  if (!e) return HANDLE();
  if (!e->data && gClip.owner && IsWindow(gClip.owner)) {
    SendMessage(gClip.owner, WM_RENDERFORMAT, static_cast<WPARAM>(format), 0);
    // The owner answers by calling SetClipboardData, which may have moved or replaced the entries,
    // so the old pointer is not used again.
    e = platform::FindEntry(format);
  }
  return e ? e->data : HANDLE();
}

// Formats promised but not yet rendered count as available, and the clipboard need not be open.
BOOL IsClipboardFormatAvailable(UINT format) {
  return platform::FindEntry(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  return static_cast<int>(gClip.entries.size());
}

// Start with 0 and pass each result back in. With formats 1, 2 and 0xC000 the calls give 1, 2,
// 0xC000 and then 0. An unknown format also ends the walk.
UINT EnumClipboardFormats(UINT format) {
  if (!gClip.open) return 0;
  if (format == 0) return gClip.entries.empty() ? 0 : gClip.entries[0].format;
  for (std::size_t i = 0; i + 1 < gClip.entries.size(); ++i)
    if (gClip.entries[i].format == format) return gClip.entries[i + 1].format;
  return 0;
}

// The same name in any case gives the same number: the first name gets 0xC000, the next 0xC001.
// Names are not removed singly, because the index is the number.
UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name || !*name) return 0;
  std::vector<std::string>& names = gClip.registered;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (platform::SameName(names[i], name))
      return platform::kFirstRegisteredFormat + static_cast<UINT>(i);
  if (names.size() >= platform::kMaxRegisteredFormats) {
    LayerLog("RegisterClipboardFormat: no format numbers left");
    return 0;
  }
  names.push_back(name);
  return platform::kFirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0 || format < platform::kFirstRegisteredFormat) return 0;
  std::size_t index = format - platform::kFirstRegisteredFormat;
  if (index >= gClip.registered.size()) return 0;
  const std::string& name = gClip.registered[index];
  // One byte is kept for the NUL: "Native" with maxCount 4 gives "Nat" and returns 3.
  std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HWND GetClipboardOwner() {
  return IsWindow(gClip.owner) ? gClip.owner : HWND();
}
HWND GetOpenClipboardWindow() {
  return gClip.open ? gClip.opener : HWND();
}

// Returns the former head of the chain; the new viewer must remember it to pass messages on. It
// gets WM_DRAWCLIPBOARD at once so that it can show the present contents.
HWND SetClipboardViewer(HWND hwnd) {
  if (!IsWindow(hwnd)) return HWND();
  HWND next = gClip.viewer;
  gClip.viewer = hwnd;
  SendMessage(hwnd, WM_DRAWCLIPBOARD, 0, 0);
  return next;
}

HWND GetClipboardViewer() {
  return gClip.viewer;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  // The head of the chain is known here and is replaced directly. Links further down are known to
  // the viewers alone, so they are told through the head.
  if (gClip.viewer == remove) {
    gClip.viewer = next;
    return TRUE;
  }
  if (gClip.viewer && IsWindow(gClip.viewer))
    SendMessage(gClip.viewer, WM_CHANGECBCHAIN, static_cast<WPARAM>(static_cast<WORD>(remove)),
                MAKELPARAM(static_cast<WORD>(next), 0));
  return TRUE;
}

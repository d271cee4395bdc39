// The splash dialog (see splash.h).
#include "shell/splash.h"

#include <cstdlib>

#include "shell/about_box.h"
#include "shell/message_helpers.h"
#include "shell/packed_dib.h"
#include "byte_reader.h"
#include "windows.h"

// The picture travels in two stages: creating the dialog makes InitSplash lock the resource and
// build its palette in gSplash, and each later draw request turns the locked data into a temporary
// bitmap. Every failure on the way leaves a simpler splash and lets start-up go on. The state is
// global, so there can be one splash at a time, and RemoveSplash has to destroy the window before
// it frees the dialog procedure, which still handles WM_DESTROY.
HWND SplashWindow;

namespace {

constexpr UINT kSplashTemplateString = 267;     // "NX_INTRO"
constexpr UINT kSecondTemplateString = 25218;  // "INTRO2"
constexpr UINT kPictureString = 23128;         // "qel_256"
constexpr int kSplashPicture = 101;
// The splash reads the picture as a 40-byte header and 256 colour entries
// followed by the pixel bits.
constexpr DWORD kSplashHeaderSize = 40;
constexpr std::size_t kSplashBitsOffset = 40 + 256 * 4;

DLGPROC gSplashProc = nullptr;

struct SplashState {
  LockedBitmapResource picture;
  HPALETTE palette{};
};
SplashState gSplash;

void CentreOnDesktop(HWND dialog) {
  RECT box;
  GetWindowRect(dialog, &box);
  int w = box.right - box.left, h = box.bottom - box.top;
  HWND desktop = GetDesktopWindow();
  RECT area;
  GetClientRect(desktop, &area);
  // On a desktop of 1024 by 768 the centre is 512,384, which puts a dialog of 400 by 300 at
  // 312,234.
  POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  ClientToScreen(desktop, &centre);
  MoveWindow(dialog, centre.x - w / 2, centre.y - h / 2, w, h, FALSE);
}

void InitSplash(HWND dialog) {
  CentreOnDesktop(dialog);
  HDC dc = GetDC(dialog);
  bool deep = DisplayHasPalette(dc);
  ReleaseDC(dialog, dc);
  char name[64];
  LoadText(kPictureString, name, sizeof name);
  // When the picture is not loaded, both members stay empty and DrawSplashPicture falls back to
  // the plain bitmap.
  if (deep && gSplash.picture.Load(platform::ProgramInstance(), name))
    gSplash.palette = CreateDibPalette(gSplash.picture.Dib());
}

// The picture's bits, when the resource has the layout the splash reads
// and holds every row; otherwise null.
const BYTE* SplashBits(PackedDib dib) {
  // The size check also keeps the subtraction further down from wrapping below zero.
  if (DibHeaderSize(dib) != kSplashHeaderSize || dib.size() < kSplashBitsOffset) return nullptr;
  // The height is negative in a bitmap stored from the top row down; only its amount counts here.
  LONG width = DibWidth(dib), height = std::abs(DibHeight(dib));
  ByteReader r(dib);
  // The bits per pixel stand at offset 14 of a 40-byte bitmap header.
  r.Seek(14);
  WORD bits = r.U16();
  if (r.Failed() || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  // Rows are padded to whole groups of 4 bytes: 321 pixels of 8 bits are 2568 bits, which round up
  // to 81 groups, or 324 bytes.
  std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  if (stride * static_cast<std::size_t>(height) > dib.size() - kSplashBitsOffset) return nullptr;
  return dib.data() + kSplashBitsOffset;
}

void DrawSplashPicture(const DRAWITEMSTRUCT& item) {
  if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(item.hDC, &item.rcItem, face);
  DeleteObject(face);
  if (!gSplash.picture.Loaded()) {
    DrawPlainProductBitmap(item.hDC, item.rcItem);
    return;
  }
  PackedDib dib = gSplash.picture.Dib();
  const BYTE* bits = SplashBits(dib);
  // A picture with an unexpected layout leaves just the button-face background.
  if (!bits) return;
  HPALETTE oldPalette = HPALETTE();
  if (gSplash.palette) {
    // The palette is selected and realized before the bitmap is filled, so that SetDIBits matches
    // the picture's colours against it.
    oldPalette = SelectPalette(item.hDC, gSplash.palette, FALSE);
    RealizePalette(item.hDC);
  }
  LONG height = std::abs(DibHeight(dib));
  HBITMAP bitmap = CreateCompatibleBitmap(item.hDC, DibWidth(dib), height);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  // SetDIBits needs a bitmap that is not selected into a DC, so the memory DC takes it only
  // afterwards.
  SetDIBits(item.hDC, bitmap, 0, static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(item.hDC, 1, 1, item.rcItem.right, item.rcItem.bottom, memory, 0, 0, SRCCOPY);
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  // Putting the old palette back leaves the splash's own unselected, so DestroySplash can delete
  // it.
  if (oldPalette) SelectPalette(item.hDC, oldPalette, FALSE);
}

void DestroySplash() {
  gSplash.picture.Release();
  if (gSplash.palette) DeleteObject(gSplash.palette);
  gSplash.palette = HPALETTE();
}

}  // namespace

void ShowSplash(HINSTANCE instance, WORD introDialog) {
  char name[64];
  LoadText(introDialog == 1 ? kSplashTemplateString : kSecondTemplateString, name, sizeof name);
  // The instance is kept in a global because the dialog calls it long after this function has
  // returned.
  gSplashProc = MakeProcInstance(NX_INTROMSGPROC, instance);
  SplashWindow = CreateDialog(instance, name, HWND(), gSplashProc);
  if (!SplashWindow) return;
  ShowWindow(SplashWindow, SW_SHOWNORMAL);
  SetWindowPos(SplashWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Start-up takes no message from the queue until it ends, so the splash
  // and its controls paint now or not at all.
  UpdateWindow(SplashWindow);
  for (HWND child = GetWindow(SplashWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    UpdateWindow(child);
}

void RemoveSplash() {
  if (!SplashWindow) return;
  // The window may be gone already; the procedure instance and the handle are cleared in either
  // case.
  if (IsWindow(SplashWindow)) {
    SetWindowPos(SplashWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    DestroyWindow(SplashWindow);
  }
  if (gSplashProc) FreeProcInstance(gSplashProc);
  gSplashProc = nullptr;
  SplashWindow = HWND();
}

BOOL NX_INTROMSGPROC(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitSplash(dialog);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == kSplashPicture) DrawSplashPicture(*item);
      // TRUE is returned for other controls too, although nothing is drawn for them.
      return TRUE;
    }
    case WM_DESTROY:
      DestroySplash();
      return FALSE;
    default:
      return FALSE;
  }
}

// The about box (see about_box.h). The box is modal, so its state (the
// locked picture, its palette and the credits' scrolling) lives in one
// record of this file from WM_INITDIALOG to WM_DESTROY.
#include "shell/about_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "search/number_text.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "store/docfile.h"
#include "store/open_file.h"
#include "store/record_cache.h"

namespace {

// Apart from the help context and the two credit measures, these numbers are string resource ids,
// and even the dialog template's name, the picture names and the font face are looked up through
// them.
constexpr UINT kAboutTemplateString = 99;
constexpr UINT kPictureString = 23128;       // "qel_256"
constexpr UINT kPlainPictureString = 31161;  // "Noctil"
constexpr UINT kFreeMemoryFormat = 22714;
constexpr UINT kStandardModeString = 22715;
constexpr UINT kEnhancedModeString = 22716;
constexpr UINT kFreeResourcesFormat = 22717;
constexpr UINT kModeFormat = 22736;
constexpr UINT kReadAccessString = 32008;
constexpr UINT kExclusiveString = 32009;
constexpr UINT kSharedString = 32010;
constexpr UINT kBytesString = 23031;
constexpr UINT kCreditFontString = 268;  // "Helv"
constexpr DWORD kAboutHelpContext = 8250;
constexpr int kCreditPoints = 10;
// The credits start over once they have moved up by more than this many line heights. With 26
// lines this leaves an empty pause on any picture less than 24 lines high.
constexpr int kCreditRestartLines = 50;

// The record outlives the box, so InitAboutBox resets the credit fields and DestroyAboutBox gives
// back the picture and the palette. While creditsRunning is true the timer is set; creditOffset
// counts pixels. The palette stays 0 when no picture was loaded.
struct AboutState {
  LockedBitmapResource picture;
  HPALETTE palette{};
  int creditOffset = 0;
  bool creditsRunning = false;
};
AboutState gAbout;

// The result is a temporary at most callers, so its c_str() is good only until the end of the
// calling statement.
std::string Text(UINT id) {
  char buffer[256];
  LoadText(id, buffer, sizeof buffer);
  return buffer;
}

// Writes at most size - 1 characters and always ends them with a 0: "Helv" into 4 bytes becomes
// "Hel". A null text or a size of 0 is left alone.
void CopyCut(LPSTR text, std::size_t size, const std::string& value) {
  if (!text || size == 0) return;
  std::size_t n = std::min(value.size(), size - 1);
  std::memcpy(text, value.data(), n);
  text[n] = 0;
}

// May be called when nothing runs; the timer is then not touched.
void StopCredits(HWND dialog) {
  if (gAbout.creditsRunning) KillTimer(dialog, kCreditsTimer);
  gAbout.creditsRunning = false;
  gAbout.creditOffset = 0;
}

// A click on the picture lands here. The running flag must be set before DrawCredits, which
// returns at once while it is false. At offset 0 the first line lies just below the button's edge,
// so text comes into view only with the timer steps.
void ToggleCredits(HWND dialog) {
  if (gAbout.creditsRunning) {
    StopCredits(dialog);
  } else {
    gAbout.creditOffset = 0;
    gAbout.creditsRunning = true;
    SetTimer(dialog, kCreditsTimer, kCreditsInterval, nullptr);
  }
  DrawCredits(dialog);
}

void InitAboutBox(HWND dialog) {
  CenterOverFrame(dialog, 0);
  gAbout.creditOffset = 0;
  gAbout.creditsRunning = false;
  char text[256];
  FormatFreeMemoryText(text, sizeof text);
  SetDlgItemText(dialog, kAboutMemory, text);
  FormatWindowsModeText(text, sizeof text);
  SetDlgItemText(dialog, kAboutWindowsMode, text);
  FormatFreeResourcesText(text, sizeof text);
  SetDlgItemText(dialog, kAboutResources, text);
  FormatShareModeText(text, sizeof text);
  SetDlgItemText(dialog, kAboutShareMode, text);
  FormatFileSizeText(text, sizeof text);
  SetDlgItemText(dialog, kAboutFileSize, text);

  HDC dc = GetDC(dialog);
  // Below 8 bits per pixel the picture is not loaded, and DrawAboutPicture then takes the plain
  // bitmap. The palette is made from the loaded picture, so loading comes first.
  bool deep = DisplayHasPalette(dc);
  ReleaseDC(dialog, dc);
  if (deep && gAbout.picture.Load(platform::ProgramInstance(), Text(kPictureString).c_str()))
    gAbout.palette = CreateDibPalette(gAbout.picture.Dib());
}

void DrawAboutPicture(const DRAWITEMSTRUCT& item) {
  if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return;
  // The face colour goes down first because the plain bitmap starts at 1,1 and may fail to load;
  // the uncovered part then shows the button face.
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(item.hDC, &item.rcItem, face);
  DeleteObject(face);
  if (gAbout.picture.Loaded()) {
    // The palette has to be selected and realized before the picture is drawn. The old one goes
    // back afterwards, so that ours is in no DC when DestroyAboutBox deletes it.
    HPALETTE old = gAbout.palette ? SelectPalette(item.hDC, gAbout.palette, FALSE) : HPALETTE();
    if (gAbout.palette) RealizePalette(item.hDC);
    DrawDib(item.hDC, gAbout.picture.Dib());
    if (old) SelectPalette(item.hDC, old, FALSE);
  } else {
    DrawPlainProductBitmap(item.hDC, item.rcItem);
  }
}

// Stops the timer while the dialog still exists; the result becomes the return value of DialogBox
// in ShowAboutBox.
void EndAboutBox(HWND dialog, int result) {
  StopCredits(dialog);
  EndDialog(dialog, result);
}

void DestroyAboutBox() {
  gAbout.picture.Release();
  if (gAbout.palette) DeleteObject(gAbout.palette);
  // Cleared so that the next box, which may load no picture, does not select a deleted palette.
  gAbout.palette = HPALETTE();
}

}  // namespace

int ShowAboutBox(HWND owner) {
  return DialogBox(platform::ProgramInstance(), Text(kAboutTemplateString).c_str(), owner,
                   ABOUTMSGPROC);
}

BOOL ABOUTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitAboutBox(dialog);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != kAboutPicture) return FALSE;
      DrawAboutPicture(*item);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case kAboutPicture:
          ToggleCredits(dialog);
          return TRUE;
        case IDOK:
          EndAboutBox(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndAboutBox(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_TIMER:
      if (wParam != kCreditsTimer) return FALSE;
      AdvanceCredits(dialog);
      return TRUE;
    case WM_CLOSE:
      // Closing takes the same way as Cancel, so the credits are stopped and the result is 0.
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case UM_HELP:
      WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kAboutHelpContext);
      return TRUE;
    case WM_DESTROY:
      DestroyAboutBox();
      return TRUE;
    default:
      return FALSE;
  }
}

void FormatFreeMemoryText(LPSTR text, std::size_t size) {
  // Whole KB, rounded down: 5,000,000 free bytes give 4882.
  std::snprintf(text, size, Text(kFreeMemoryFormat).c_str(),
                static_cast<unsigned>(GetFreeSpace(0) / 1024));
}

void FormatWindowsModeText(LPSTR text, std::size_t size) {
  UINT mode = (GetWinFlags() & WF_ENHANCED) ? kEnhancedModeString : kStandardModeString;
  std::snprintf(text, size, Text(kModeFormat).c_str(), Text(mode).c_str());
}

UINT GetFreeResourcesPercent() {
  return std::min(GetFreeSystemResources(GFSR_USERRESOURCES),
                  GetFreeSystemResources(GFSR_GDIRESOURCES));
}

void FormatFreeResourcesText(LPSTR text, std::size_t size) {
  // The format takes a signed int and at least two digits, so 7 percent shows as "07%".
  std::snprintf(text, size, Text(kFreeResourcesFormat).c_str(),
                static_cast<int>(GetFreeResourcesPercent()));
}

void FormatShareModeText(LPSTR text, std::size_t size) {
  std::string mode;
  if (DocFileHandle) {
    const std::string separator = ", ";
    // Modes 1 and 2 add the read access text to the share text, 4 and 5 show the share text alone.
    // Any other value, like no open file, leaves the text empty.
    switch (ActiveAccessMode) {
      case 1:
        mode = Text(kSharedString) + separator + Text(kReadAccessString);
        break;
      case 2:
        mode = Text(kExclusiveString) + separator + Text(kReadAccessString);
        break;
      case 4:
        mode = Text(kExclusiveString);
        break;
      case 5:
        mode = Text(kSharedString);
        break;
      default:
        break;
    }
  }
  CopyCut(text, size, mode);
}

void FormatFileSizeText(LPSTR text, std::size_t size) {
  // Without an open file the "0" stands. The buffer leaves room for the separators that
  // FormatWithThousands inserts in place.
  char number[32] = "0";
  if (DocFileHandle) {
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(NextRecordPos()));
    FormatWithThousands(number, sizeof number, 0);
  }
  CopyCut(text, size, number + Text(kBytesString));
}

// Paints straight onto the picture button's own DC, outside WM_DRAWITEM. Each call draws all the
// lines and leaves it to the clip region to drop those above or below the button.
void DrawCredits(HWND dialog) {
  if (!gAbout.creditsRunning) return;
  HWND button = GetDlgItem(dialog, kAboutPicture);
  if (!button) return;
  HDC dc = GetDC(button);
  RECT client;
  GetClientRect(button, &client);
  LOGFONT lf{};
  // A negative height asks for the character height without internal leading. 10 points at 96 dots
  // per inch give -13.
  lf.lfHeight = -MulDiv(kCreditPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
  CopyCut(lf.lfFaceName, sizeof lf.lfFaceName, Text(kCreditFontString));
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  HRGN clip = CreateRectRgnIndirect(&client);
  // The DC takes a copy of the region, so the region made here still has to be deleted below.
  SelectClipRgn(dc, clip);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // With the leading included, the line rectangles touch. After a step of one pixel each line's
  // opaque background thus wipes the bottom row that the line above it left behind.
  int h = tm.tmHeight + tm.tmExternalLeading;
  // With 16-pixel lines the offset runs to 800 and goes back to 0 at 801.
  if (kCreditRestartLines * h < gAbout.creditOffset) gAbout.creditOffset = 0;
  int y = client.bottom;
  for (int i = 0; i < kCreditLineCount; ++i) {
    DrawCreditLine(dc, client, y - gAbout.creditOffset, h,
                   Text(kFirstCreditString + static_cast<UINT>(i)).c_str());
    y += h;
  }
  // The font must be out of the DC before it is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectClipRgn(dc, HRGN());
  DeleteObject(clip);
  ReleaseDC(button, dc);
}

void AdvanceCredits(HWND dialog) {
  // A WM_TIMER already queued can still arrive after KillTimer; it must not move the offset that
  // StopCredits has reset.
  if (!gAbout.creditsRunning) return;
  ++gAbout.creditOffset;
  DrawCredits(dialog);
}

// Relies on DrawCredits having set centred, top-aligned text and the face colour as background: x
// is the middle of the button, and the opaque rectangle erases the earlier text.
void DrawCreditLine(HDC dc, const RECT& client, int y, int lineHeight, LPCSTR text) {
  RECT line{0, y, client.right, y + lineHeight};
  ExtTextOut(dc, client.right / 2, y, ETO_OPAQUE, &line, text,
             static_cast<UINT>(std::strlen(text)), nullptr);
}

void DrawPlainProductBitmap(HDC dc, const RECT& item) {
  char name[64];
  LoadText(kPlainPictureString, name, sizeof name);
  HBITMAP bitmap = LoadBitmap(platform::ProgramInstance(), name);
  if (!bitmap) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 1, 1, item.right, item.bottom, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before it can be deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

bool DisplayHasPalette(HDC dc) {
  // Displays with more than 8 bits pass too, though they usually have no palette.
  return GetDeviceCaps(dc, BITSPIXEL) >= 8;
}

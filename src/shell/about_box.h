// The about box: the modal dialog "ABOUT" of command 8250 with the product
// picture on an owner-drawn button, the free memory and system resources,
// the Windows mode, the share mode and size of the open document file, and
// the credits that scroll upwards over the picture while it is clicked on.
// Also the picture drawing that the splash dialog shares.
#pragma once

#include <cstddef>

#include "shell/packed_dib.h"
#include "windows.h"

// Control ids of the template "ABOUT".
constexpr int kAboutPicture = 101;
constexpr int kAboutMemory = 104;
constexpr int kAboutResources = 123;
constexpr int kAboutWindowsMode = 1234;
constexpr int kAboutShareLabel = 228;
constexpr int kAboutShareMode = 229;
constexpr int kAboutFileSize = 227;

// The credits' timer and its period.
constexpr UINT kCreditsTimer = 4321;
constexpr UINT kCreditsInterval = 100;
// The credits are the strings 32016 to 32041.
constexpr UINT kFirstCreditString = 32016;
constexpr int kCreditLineCount = 26;

// Command 8250: runs the about box modally, owned by `owner` (the frame).
// The result is the dialog's and is not used.
int ShowAboutBox(HWND owner);

BOOL ABOUTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The texts of the box, each written into `text` (cut at `size`):
// "%5u KB verfügbar" with the free global memory in KB;
void FormatFreeMemoryText(LPSTR text, std::size_t size);
// "386 Erweiterter Modus" in enhanced mode, else "286 Standard Modus";
void FormatWindowsModeText(LPSTR text, std::size_t size);
// "%2.2d%% verfügbar" with the smaller of the free USER and GDI resources;
void FormatFreeResourcesText(LPSTR text, std::size_t size);
// the share mode of the open document file (empty without one);
void FormatShareModeText(LPSTR text, std::size_t size);
// the open file's size (its end of data) grouped in thousands, + " Bytes".
void FormatFileSizeText(LPSTR text, std::size_t size);
// The smaller of the free USER and GDI resource percentages.
UINT GetFreeResourcesPercent();

// The scrolling credits of the box (nothing while they are stopped).
void DrawCredits(HWND dialog);
// One timer step: the credits move up by one pixel.
void AdvanceCredits(HWND dialog);
// One line of the credits at window y (the running offset already taken
// off), opaque over the button's width.
void DrawCreditLine(HDC dc, const RECT& client, int y, int lineHeight, LPCSTR text);

// The plain product bitmap "Noctil", for displays with fewer than 256
// colours: copied to 1,1 of the item with the item rectangle's right and
// bottom as width and height. Nothing when the bitmap cannot be loaded.
void DrawPlainProductBitmap(HDC dc, const RECT& item);
// True when the display of `dc` has at least 8 bits per pixel.
bool DisplayHasPalette(HDC dc);

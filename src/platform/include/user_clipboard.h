// The clipboard of the USER family, with the Win16 rules: one window at a
// time has it open (OpenClipboard fails while another window holds it);
// EmptyClipboard makes the opener the owner and sends WM_DESTROYCLIPBOARD
// to the previous owner before it returns; SetClipboardData hands the
// data handle to the clipboard, which frees it when the data is replaced
// or emptied; CloseClipboard ends the opening and tells the viewers.
//
// Data handles are global memory blocks (GlobalAlloc), except CF_BITMAP
// (an HBITMAP) and the formats without data (a 0 handle: rendered on
// demand with WM_RENDERFORMAT). Text put on the clipboard also goes to the
// system clipboard of the display backend.
#pragma once

#include <string>
#include <vector>

#include "user.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_PENDATA = 10;
constexpr UINT CF_RIFF = 11;
constexpr UINT CF_WAVE = 12;
constexpr UINT CF_OWNERDISPLAY = 0x0080;
constexpr UINT CF_DSPTEXT = 0x0081;
constexpr UINT CF_DSPBITMAP = 0x0082;
constexpr UINT CF_DSPMETAFILEPICT = 0x0083;
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT CF_PRIVATELAST = 0x02FF;
constexpr UINT CF_GDIOBJFIRST = 0x0300;
constexpr UINT CF_GDIOBJLAST = 0x03FF;

BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Returns `data`, or 0 when the clipboard is not open or the format is 0.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE SetClipboardData(UINT format, HBITMAP bitmap);
// The handle stays the clipboard's; 0 when the clipboard is not open or
// the format is not there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The format after `format` (0: the first), in the order they were set;
// 0 at the end or when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
// Registered formats are numbered from 0xC000; a name registered twice
// (compared without regard to case) keeps its number.
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR buffer, int maxCount);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// The viewer chain: the new viewer gets WM_DRAWCLIPBOARD whenever the
// contents change; SetClipboardViewer returns the next viewer, which the
// viewer passes messages on to.
HWND SetClipboardViewer(HWND hwnd);
HWND GetClipboardViewer();
BOOL ChangeClipboardChain(HWND remove, HWND next);

namespace platform {

// The window manager calls this while it destroys `hwnd`: an owner with
// formats still to render gets WM_RENDERALLFORMATS, an opening by the
// window ends, and the window leaves the viewer chain.
void ClipboardOnWindowDestroyed(HWND hwnd);

namespace testing {
// The bytes of a format held in global memory (for CF_TEXT up to its
// NUL); empty when the format is not there or has no data yet.
std::string ClipboardBytes(UINT format);
std::string ClipboardText();
// The formats in the order they were set.
std::vector<UINT> ClipboardFormats();
// Empties the clipboard without messages and forgets every registration,
// opening and viewer (between tests).
void ResetClipboard();
}  // namespace testing

}  // namespace platform

// Basic types of the platform layer: the integer types, handles and
// message-parameter packing that the system uses as a 16-bit Windows
// program does.
//
// Handles are 16-bit values, as in Win16, so that packing a window handle
// into one half of an lParam works. Each kind of handle is its own type, so
// that passing a brush where a window is expected does not compile. A
// handle converts explicitly from and to its 16-bit value:
//   HWND h = (HWND)LOWORD(lParam);   WORD w = (WORD)h;
// and compares with 0/NULL. GDI object kinds (pens, brushes, ...) convert
// implicitly to HGDIOBJ and explicitly back, as SelectObject needs; memory
// and resource handles likewise to HANDLE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using UINT = unsigned int;
using BOOL = int;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPINT = int*;
using ATOM = WORD;
using HFILE = int;

// wParam is 16 bits wide, as in Win16. lParam and results are
// pointer-sized, so that a "far pointer in lParam" is a native pointer;
// MAKELPARAM, LOWORD and HIWORD work on the low 32 bits.
using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define _far
#define _near
#define _huge
#define _export
#define EXPORT

constexpr HFILE HFILE_ERROR = -1;

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFFu); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFFu); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
  return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) { return static_cast<LRESULT>(MAKELONG(lo, hi)); }

// Handle kinds. A tag with a `Base` member type converts implicitly to the
// handle of its base tag.
struct HandleTag {};
struct GdiObjTag {};

// The base kind of a handle kind, or void for a kind without one.
template <typename Tag>
struct HandleBaseOf {
  using type = void;
};
template <typename Tag>
  requires requires { typename Tag::Base; }
struct HandleBaseOf<Tag> {
  using type = typename Tag::Base;
};

template <typename Tag>
class Handle {
 public:
  constexpr Handle() noexcept = default;
  constexpr Handle(std::nullptr_t) noexcept {}
  constexpr explicit Handle(WORD value) noexcept : value_(value) {}
  // From the base kind (HGDIOBJ to HPEN, HANDLE to HGLOBAL): explicit.
  template <typename B>
    requires std::is_same_v<B, typename HandleBaseOf<Tag>::type>
  constexpr explicit Handle(Handle<B> base) noexcept : value_(base.Value()) {}
  // To the base kind: implicit.
  template <typename B>
    requires std::is_same_v<B, typename HandleBaseOf<Tag>::type>
  constexpr operator Handle<B>() const noexcept {
    return Handle<B>(value_);
  }

  constexpr WORD Value() const noexcept { return value_; }
  constexpr explicit operator WORD() const noexcept { return value_; }
  constexpr explicit operator bool() const noexcept { return value_ != 0; }
  friend constexpr bool operator==(Handle a, Handle b) noexcept = default;

 private:
  WORD value_ = 0;
};

#define NOCTIL_HANDLE_KIND(name, base)  \
  struct name##Tag {                    \
    using Base = base;                  \
  };                                    \
  using name = Handle<name##Tag>
#define NOCTIL_HANDLE_ROOT(name) \
  struct name##Tag {};           \
  using name = Handle<name##Tag>

using HANDLE = Handle<HandleTag>;
using HGDIOBJ = Handle<GdiObjTag>;

NOCTIL_HANDLE_KIND(HGLOBAL, HandleTag);
NOCTIL_HANDLE_KIND(HLOCAL, HandleTag);
NOCTIL_HANDLE_KIND(HINSTANCE, HandleTag);
NOCTIL_HANDLE_KIND(HRSRC, HandleTag);
using HMODULE = HINSTANCE;
using GLOBALHANDLE = HGLOBAL;
using LOCALHANDLE = HLOCAL;

NOCTIL_HANDLE_ROOT(HWND);
NOCTIL_HANDLE_ROOT(HMENU);
NOCTIL_HANDLE_ROOT(HDC);
NOCTIL_HANDLE_ROOT(HACCEL);
NOCTIL_HANDLE_ROOT(HICON);
NOCTIL_HANDLE_ROOT(HCURSOR);
NOCTIL_HANDLE_ROOT(HHOOK);
NOCTIL_HANDLE_ROOT(HTASK);
NOCTIL_HANDLE_ROOT(HDRVR);
NOCTIL_HANDLE_ROOT(HMETAFILE);
NOCTIL_HANDLE_ROOT(HDROP);

NOCTIL_HANDLE_KIND(HPEN, GdiObjTag);
NOCTIL_HANDLE_KIND(HBRUSH, GdiObjTag);
NOCTIL_HANDLE_KIND(HFONT, GdiObjTag);
NOCTIL_HANDLE_KIND(HBITMAP, GdiObjTag);
NOCTIL_HANDLE_KIND(HRGN, GdiObjTag);
NOCTIL_HANDLE_KIND(HPALETTE, GdiObjTag);

static_assert(sizeof(HWND) == 2, "window handles are 16-bit values");

// Procedure types the layer hands back to the system.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = void (*)();
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

struct POINT {
  int x;
  int y;
};
using LPPOINT = POINT*;

struct SIZE {
  int cx;
  int cy;
};
using LPSIZE = SIZE*;

struct RECT {
  int left;
  int top;
  int right;
  int bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

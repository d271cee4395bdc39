// USER family of the platform layer: window classes and windows, the
// message queue, timers, painting, activation and focus, mouse and keyboard
// input, the caret, cursors, hooks, system metrics and colours.
//
// One window manager and one message queue, single-threaded, with Win16
// semantics: 16-bit window handles that are not reused during a run,
// Win16 message packing (a window handle in one half of lParam), extra
// window bytes addressed at any byte offset, and nested, re-entrant
// message loops. A call with a dead handle fails with the API's failure
// value and one line in the layer log.
//
// The menus, accelerators, message boxes and the clipboard have their own
// headers, included at the end, so that everything of USER comes through
// this header (and windows.h).
#pragma once

#include <cstdint>
#include <string>

#include "wintypes.h"

// Pointer-sized "long" of the window and class data. GetWindowLong and
// SetWindowLong carry it so that GWL_WNDPROC can hold a procedure; a value
// kept in the extra bytes is 4 bytes wide and reads back sign-extended.
using LONG_PTR = std::intptr_t;

// ---------------------------------------------------------------------------
// Messages (standard values)

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
// wParam holds one of the WA_ states below. In the Win16 packing lParam carries the other window's
// handle in its low half and the minimized flag in its high half, so code written for the Win32
// layout reads the wrong halves.
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
// Win16 has this one message for every kind of control: lParam holds the control's handle in its
// low half and the control type in its high half, and the answer is the background brush. Win32
// splits it into a separate message for each type.
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_QUEUESYNC = 0x0023;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SPOOLERSTATUS = 0x002A;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_COMPACTING = 0x0041;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_POWER = 0x0048;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The ten non-client mouse messages run in the same order as the client ones from WM_MOUSEMOVE on,
// 0x0160 lower: 0x00A1 + 0x0160 = 0x0201, WM_LBUTTONDOWN. They lie outside WM_MOUSEFIRST to
// WM_MOUSELAST, so a filter on that range misses them.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
// Equal to WM_KEYFIRST, which is a range bound for message filters and not a message of its own; a
// switch with a case for both does not compile.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
// An upper bound that no named message uses: the last key message here is WM_SYSDEADCHAR at
// 0x0107. A filter from WM_KEYFIRST to this value takes in all eight key messages.
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
// In the Win16 packing wParam is the menu item or control id, and lParam holds the control's
// handle in its low half and the notification code in its high half. Win32 puts the code in wParam
// instead.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
// Win16 packing again: wParam is the scroll code, and lParam holds the thumb position in its low
// half and the scroll bar control's handle in its high half. The position has 16 bits, which
// limits the range that thumb messages can report.
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_SYSTIMER = 0x0118;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
// The arguments depend on the receiver. Sent to the MDI client, wParam is the child to activate;
// sent on to a child in Win16 form, wParam tells whether it gains activation, and lParam packs the
// activated window low and the deactivated one high.
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_PAINTCLIPBOARD = 0x0309;
constexpr UINT WM_VSCROLLCLIPBOARD = 0x030A;
constexpr UINT WM_SIZECLIPBOARD = 0x030B;
constexpr UINT WM_ASKCBFORMATNAME = 0x030C;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;
constexpr UINT WM_HSCROLLCLIPBOARD = 0x030E;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTEISCHANGING = 0x0310;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// Numbers from here on are private to a window class. The standard Win16 controls number their own
// messages from this base too, so the same value means different things to an edit control and a
// list box; check the window's class before sending one.
constexpr UINT WM_USER = 0x0400;

// ---------------------------------------------------------------------------
// Window styles

constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be tested with a mask: an overlapped window is one that has
// neither this bit nor WS_CHILD.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Both bits of WS_BORDER and WS_DLGFRAME together: 0x00800000 | 0x00400000. A window with a plain
// border already gives a nonzero result for style & WS_CAPTION, so a test for a caption must
// compare the masked value with WS_CAPTION itself.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The bit means a caption
// button on a window with a frame and dialog navigation on a control, so look at the kind of
// window before reading it.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
// Comes to 0x00CF0000. WS_VISIBLE is not part of it, so a window created with this style alone
// stays hidden until ShowWindow.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;

// Class styles
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_KEYCVTWINDOW = 0x0004;
// Without this class style the second press of a double click arrives as another button-down
// message, and the WM_xBUTTONDBLCLK messages are not produced for the window.
constexpr UINT CS_DBLCLKS = 0x0008;
// A private device context keeps its selected objects and settings between uses, where an ordinary
// one comes back with defaults. Paint code that relies on kept settings breaks when this style is
// dropped.
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOKEYCVT = 0x0100;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Win16 keeps CW_USEDEFAULT in 16-bit ints, so its value survives being
// stored in a SHORT. 0x80000000 is accepted as well.
constexpr int CW_USEDEFAULT = -32768;

// ShowWindow
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// WM_SHOWWINDOW lParam
constexpr int SW_PARENTCLOSING = 1;
// The WM_SHOWWINDOW reasons reuse the numbers of SW_SHOWNORMAL and SW_SHOWMAXIMIZED, so they have
// meaning only in that message's lParam and must not be passed to ShowWindow.
constexpr int SW_PARENTOPENING = 3;

// SetWindowPos
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the call off, so zero means move, resize, reorder and activate.
// SWP_NOSIZE | SWP_NOMOVE (3) leaves the rectangle alone and makes the x, y, cx and cy arguments
// irrelevant.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Makes the window recompute its frame through WM_NCCALCSIZE even when its size stays the same. It
// is needed after a style change with SetWindowLong, which by itself leaves the old frame in
// place.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;

// The special insert-after values. The window table never hands out 1,
// 0xFFFE or 0xFFFF, so these never name a real window.
constexpr HWND HWND_TOP{WORD(0)};
constexpr HWND HWND_BOTTOM{WORD(1)};
// Has the same value as HWND_BROADCAST; the call decides the meaning. 0xFFFF is a z-order position
// for SetWindowPos and a set of receivers for SendMessage and PostMessage.
constexpr HWND HWND_TOPMOST{WORD(0xFFFF)};
constexpr HWND HWND_NOTOPMOST{WORD(0xFFFE)};
constexpr HWND HWND_BROADCAST{WORD(0xFFFF)};

// WM_SIZE wParam
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;
constexpr WPARAM SIZENORMAL = SIZE_RESTORED;
constexpr WPARAM SIZEICONIC = SIZE_MINIMIZED;
constexpr WPARAM SIZEFULLSCREEN = SIZE_MAXIMIZED;

// Get/SetWindowWord/Long
constexpr int GWL_WNDPROC = -4;
// Negative indexes select the built-in fields, while zero and up address the extra bytes of the
// window. GWW_ names belong to the Word functions and GWL_ names to the Long ones; a procedure
// read through a Word function would be cut to 16 bits.
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// Get/SetClassWord/Long
constexpr int GCL_MENUNAME = -8;
// Several class indexes equal window indexes: -12 is GCW_HCURSOR here and GWW_ID above, -16 is
// GCW_HMODULE and GWL_STYLE. The compiler cannot catch a mix-up, so pair GC names with the Class
// functions and GW names with the Window ones.
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCW_HICON = -14;
constexpr int GCW_HMODULE = -16;
constexpr int GCW_CBWNDEXTRA = -18;
constexpr int GCW_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCW_STYLE = -26;

// GetWindow
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
// Siblings are walked in z-order from the top down, so "next" is the window below. A loop that
// reorders or destroys windows on the way must fetch the next handle before it does so.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is zero, so test for this bit rather than for the other name. A WM_PAINT is not used
// up by removal: it comes back until the update region has been validated.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// WM_NCHITTEST results
constexpr int HTERROR = -2;
// Hands the hit on to the window beneath. This result and HTERROR are negative, so a WM_NCHITTEST
// answer must be kept in a signed type; widened from an unsigned 16-bit value, -1 would read as
// 65535.
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
constexpr int HTSIZE = HTGROWBOX;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTREDUCE = 8;
constexpr int HTMINBUTTON = HTREDUCE;
constexpr int HTZOOM = 9;
constexpr int HTMAXBUTTON = HTZOOM;
// The eight sizing parts run without a gap from here to HTBOTTOMRIGHT (10 to 17), so one range
// check finds them all. HTBORDER at 18 is outside it: that is the edge of a window that cannot be
// sized.
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;

// WM_MOUSEACTIVATE results, WM_ACTIVATE states
constexpr int MA_ACTIVATE = 1;
// Activates the window and drops the click that caused it, so the click does not also press what
// lies under the pointer. MA_ACTIVATE lets the click through.
constexpr int MA_ACTIVATEANDEAT = 2;
constexpr int MA_NOACTIVATE = 3;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// Mouse message wParam
constexpr WPARAM MK_LBUTTON = 0x0001;
// These are bits to be combined, unlike the VK_ codes, which are plain numbers with other values:
// 0x0004 is MK_SHIFT here but VK_MBUTTON there.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// WM_SYSCOMMAND
constexpr WPARAM SC_SIZE = 0xF000;
// The commands are 0x10 apart because the system uses the low four bits of wParam for itself. Mask
// before comparing: 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE, while a direct comparison would miss
// it.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_ARRANGE = 0xF110;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_HOTKEY = 0xF150;
constexpr WPARAM SC_ICON = SC_MINIMIZE;
constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;

// Hooks
constexpr int WH_MSGFILTER = -1;
// The kinds start at -1 with WH_MSGFILTER, so a table indexed by kind needs an offset of one:
// WH_MSGFILTER goes to slot 0, WH_SHELL to slot 11, and the table has 12 slots.
constexpr int WH_JOURNALRECORD = 0;
constexpr int WH_JOURNALPLAYBACK = 1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_SYSMSGFILTER = 6;
constexpr int WH_MOUSE = 7;
constexpr int WH_HARDWARE = 8;
constexpr int WH_DEBUG = 9;
constexpr int WH_SHELL = 10;
// A hook procedure acts on codes from zero up. A negative code must go straight to the next hook,
// through CallNextHookEx or DefHookProc, without being handled.
constexpr int HC_ACTION = 0;

// Message-filter codes of the modal loops
constexpr int MSGF_DIALOGBOX = 0;
// A modal loop passes one of these codes through CallMsgFilter to the message-filter hooks, which
// lets a hook tell which kind of loop fetched the message.
constexpr int MSGF_MESSAGEBOX = 1;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_MOVE = 3;
constexpr int MSGF_SIZE = 4;
constexpr int MSGF_SCROLLBAR = 5;
constexpr int MSGF_NEXTWINDOW = 6;

// ---------------------------------------------------------------------------
// Virtual keys

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
// The Alt key. With Alt held, keys arrive as WM_SYSKEYDOWN and WM_SYSCHAR rather than WM_KEYDOWN
// and WM_CHAR.
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// Digit and letter keys have no names in this list because their codes are the ASCII digits and
// capitals. Keypad codes overlap lower-case ASCII instead: VK_NUMPAD1 is 0x61, the character 'a',
// so a WM_KEYDOWN code must not be treated as a character. The digit is the code less VK_NUMPAD0:
// 0x67 - 0x60 = 7.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// ---------------------------------------------------------------------------
// System metrics and colours

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_PENWINDOWS = 41;
constexpr int SM_DBCSENABLED = 42;
// The number of indexes, one past SM_DBCSENABLED at 42. Indexes 24 to 27 have no name here, so a
// table of this size has gaps.
constexpr int SM_CMETRICS = 43;

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
// The last valid index and not a count, unlike SM_CMETRICS: a table of colours needs
// COLOR_ENDCOLORS + 1 = 21 entries, and a loop must include this value.
constexpr int COLOR_ENDCOLORS = COLOR_BTNHIGHLIGHT;

// ---------------------------------------------------------------------------
// Cursors and icons of the system (resource ids)

#define NOCTIL_INTRESOURCE(id) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)))
// The pointer's value is the id itself (32512), so it must not be read as a string; code that
// takes a name has to check for a small integer first. These stay macros because a
// reinterpret_cast is not allowed in a constant expression.
#define IDC_ARROW NOCTIL_INTRESOURCE(32512)
#define IDC_IBEAM NOCTIL_INTRESOURCE(32513)
#define IDC_WAIT NOCTIL_INTRESOURCE(32514)
#define IDC_CROSS NOCTIL_INTRESOURCE(32515)
#define IDC_UPARROW NOCTIL_INTRESOURCE(32516)
#define IDC_SIZE NOCTIL_INTRESOURCE(32640)
#define IDC_ICON NOCTIL_INTRESOURCE(32641)
#define IDC_SIZENWSE NOCTIL_INTRESOURCE(32642)
#define IDC_SIZENESW NOCTIL_INTRESOURCE(32643)
#define IDC_SIZEWE NOCTIL_INTRESOURCE(32644)
#define IDC_SIZENS NOCTIL_INTRESOURCE(32645)
// The same number as IDC_ARROW. The id does not say whether it names an icon or a cursor, so
// LoadIcon and LoadCursor must each get names from their own group.
#define IDI_APPLICATION NOCTIL_INTRESOURCE(32512)
#define IDI_HAND NOCTIL_INTRESOURCE(32513)
#define IDI_QUESTION NOCTIL_INTRESOURCE(32514)
#define IDI_EXCLAMATION NOCTIL_INTRESOURCE(32515)
#define IDI_ASTERISK NOCTIL_INTRESOURCE(32516)

// ---------------------------------------------------------------------------
// Structures and procedure types

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Bytes reserved in each window and reached with indexes from zero up. Eight bytes hold two
  // longs at offsets 0 and 4, or four words at 0, 2, 4 and 6. Longs kept here are 4 bytes wide, so
  // a 64-bit pointer does not survive the round trip.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // By Windows convention this is a brush handle or a system colour index plus one, so
  // COLOR_WINDOW is given as 6. The added one keeps COLOR_SCROLLBAR, index 0, apart from a null
  // brush, which leaves erasing to the window.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
using LPWNDCLASS = WNDCLASS*;

// What lParam points to in WM_NCCREATE and WM_CREATE. The fields run in the reverse order of the
// CreateWindowEx parameters, so height comes before width and y before x; filling it by position
// in parameter order would swap them.
struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Passed with WM_WINDOWPOSCHANGING, where the window may still change the fields, and with
// WM_WINDOWPOSCHANGED, where the move is done. A field counts only if flags lacks its SWP_NO bit,
// so a handler that sets cx must also clear SWP_NOSIZE.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

// Used for WM_NCCALCSIZE when wParam is TRUE; otherwise lParam points to a single RECT. On entry
// rgrc holds the new window rectangle, the old one and the old client area; on return rgrc[0] must
// hold the new client area.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct PAINTSTRUCT {
  HDC hdc;
  // Nonzero when the background is still to be erased, because WM_ERASEBKGND was answered with
  // zero; the paint code then has to fill it.
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// ---------------------------------------------------------------------------
// Window classes

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPSTR buffer, int size);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG_PTR GetClassLong(HWND hwnd, int index);
// A new GCL_WNDPROC reaches windows created afterwards, while existing ones keep their procedure.
// To change one existing window, use SetWindowLong with GWL_WNDPROC.
LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value);

// ---------------------------------------------------------------------------
// Windows

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// The window procedure runs before this returns, for WM_NCCREATE and WM_CREATE, so the caller's
// variable does not hold the handle yet; use the hwnd argument there. For a child window the menu
// argument carries the control id.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param);
BOOL DestroyWindow(HWND hwnd);
// Since handles are not reused during a run, a stale handle keeps failing this test and cannot
// come to name a newer window.
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LONG_PTR GetWindowLong(HWND hwnd, int index);
// Returns the previous value. When subclassing, keep the old procedure and pass unhandled messages
// to it through CallWindowProc, or the window loses its original behaviour.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);

// size counts the NUL, while GetWindowTextLength does not: a text of 5 characters needs a buffer
// of 6.
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// Every descendant, from a snapshot taken before the first call: windows
// destroyed during the walk are skipped.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);

HWND GetDesktopWindow();
// For a top-level popup this gives the owner, not a containing window, so a walk upwards with it
// can leave the window's own tree.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetNextWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);
HWND WindowFromPoint(POINT point);
// Takes the point in client coordinates of parent, where WindowFromPoint takes screen coordinates,
// and looks at direct children, including hidden and disabled ones. A point inside parent but on
// no child gives parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT point);
int GetDlgCtrlID(HWND hwnd);

// ---------------------------------------------------------------------------
// Position, size and z-order

BOOL ShowWindow(HWND hwnd, int command);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
// Gives screen coordinates, while GetClientRect gives client ones with left and top at 0. Neither
// returns a value, so the caller cannot learn of a dead handle from the call.
void GetWindowRect(HWND hwnd, LPRECT rect);
void GetClientRect(HWND hwnd, LPRECT rect);
void ClientToScreen(HWND hwnd, LPPOINT point);
void ScreenToClient(HWND hwnd, LPPOINT point);
// Turns a wanted client rectangle into the window rectangle around it, so left and top often
// become negative; take the size as right - left and bottom - top. Scroll bars are not added, and
// the menu counts as one row.
void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
// Minimizes the window; DestroyWindow is the call that ends it.
BOOL CloseWindow(HWND hwnd);
BOOL OpenIcon(HWND hwnd);

// ---------------------------------------------------------------------------
// Messages and the queue

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Returns FALSE on WM_QUIT, which ends the usual loop. Zero for both first and last means no
// filter.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Returns when a message is waiting. When nothing can ever arrive (a
// headless session with an empty queue, no invalid window and no timer)
// it returns at once and the layer log says so; under the test clock it
// moves the clock on to the next timer.
void WaitMessage();
BOOL InSendMessage();
UINT RegisterWindowMessage(LPCSTR name);
LONG GetMessageTime();
// x is in the low half and y in the high half, in screen coordinates. Read each as a signed 16-bit
// value, since points left of or above the origin are negative.
DWORD GetMessagePos();
BOOL ReplyMessage(LRESULT result);

// Timers
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);
// The count wraps after about 49.7 days. Compare times by unsigned subtraction, which survives the
// wrap: from 0xFFFFFFF0 to 0x00000010 gives 0x20, 32 ms.
DWORD GetTickCount();
DWORD GetCurrentTime();

// Hooks
HOOKPROC SetWindowsHook(int kind, HOOKPROC proc);
BOOL UnhookWindowsHook(int kind, HOOKPROC proc);
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next);
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE instance, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL CallMsgFilter(LPMSG msg, int code);

// ---------------------------------------------------------------------------
// Painting

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
// Call it before BeginPaint, which validates the update region and leaves nothing to report.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
void UpdateWindow(HWND hwnd);
// Validates the update region. A WM_PAINT handler that skips both this and ValidateRect gets the
// message again and again. Each call needs its EndPaint with the same structure.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
void ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect);
BOOL LockWindowUpdate(HWND hwnd);

// Rectangle helpers
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dest, LPCRECT src);
BOOL IsRectEmpty(LPCRECT rect);
// Left and top belong to the rectangle, right and bottom do not: in (0, 0, 10, 10) the point (9,
// 9) is inside and (10, 10) is outside.
BOOL PtInRect(LPCRECT rect, POINT point);
BOOL IntersectRect(LPRECT dest, LPCRECT a, LPCRECT b);
BOOL UnionRect(LPRECT dest, LPCRECT a, LPCRECT b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL EqualRect(LPCRECT a, LPCRECT b);

// ---------------------------------------------------------------------------
// Activation, focus, capture

HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
HWND GetLastActivePopup(HWND hwnd);

// ---------------------------------------------------------------------------
// Keyboard, mouse, cursors, caret

// Queue-synchronous: the state when the last input message was taken out
// of the queue. High bit = down, low bit = toggled (Caps Lock, Num Lock).
int GetKeyState(int virtualKey);
// The state now, as the input devices report it.
int GetAsyncKeyState(int virtualKey);
void GetCursorPos(LPPOINT point);
// Moves the pointer; a move to the current position still produces
// WM_SETCURSOR and WM_MOUSEMOVE, so the window below resets its cursor.
void SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT ms);
BOOL SwapMouseButton(BOOL swap);

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);  // NULL hides the pointer
// Changes a counter and returns the new count; the pointer shows while it is zero or more. Each
// hiding call needs a matching showing call.
int ShowCursor(BOOL show);
BOOL DestroyCursor(HCURSOR cursor);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);

// A new caret starts hidden; HideCaret counts; ShowCaret shows again only
// when the count is back at 0; only the focus window's caret is drawn.
void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
// There is one caret for the whole queue, so a window creates it on WM_SETFOCUS and destroys it on
// WM_KILLFOCUS.
void DestroyCaret();
void SetCaretPos(int x, int y);
void GetCaretPos(LPPOINT point);
void ShowCaret(HWND hwnd);
void HideCaret(HWND hwnd);
void SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime();

// ---------------------------------------------------------------------------
// Metrics and colours (Windows 3.1 defaults)

int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
// indexes and colors are parallel arrays of count entries: colors[i] goes to the element
// indexes[i].
void SetSysColors(int count, const int* indexes, const COLORREF* colors);

// ---------------------------------------------------------------------------
// The test clock of the layer. Tests use it so that timers, double clicks
// and the caret blink are deterministic.
namespace platform::testing {
// Switches GetTickCount and the timers to a clock that moves only when
// told to (true), or back to the real monotonic clock (false).
void UseManualClock(bool manual);
// The step is unsigned, so a negative argument becomes a huge jump forward. Switch to the manual
// clock first.
void AdvanceClock(DWORD ms);
}  // namespace platform::testing

#if __has_include("user_menu.h")
#include "user_menu.h"
#endif
#if __has_include("user_msgbox.h")
#include "user_msgbox.h"
#endif
#if __has_include("user_clipboard.h")
#include "user_clipboard.h"
#endif
#if __has_include("user_dialog.h")
#include "user_dialog.h"
#endif
#if __has_include("user_controls.h")
#include "user_controls.h"
#endif
#if __has_include("user_mdi.h")
#include "user_mdi.h"
#endif
#if __has_include("user_scroll.h")
#include "user_scroll.h"
#endif

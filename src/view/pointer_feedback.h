// The pointer over a document window without a pressed button, and the
// selection and sizing of pictures and OLE objects by the mouse.
//
// The hover tells the user what lies under the pointer: the left margin
// strip (the "REV_CUR" cursor; clicks there select lines), link text (the
// "HAND_CUR" cursor and, on the status line, where the link leads), OLE
// objects (the cursor stays), pictures (the arrow, and over the handles of
// the selected picture the sizing cursors), plain text (the I-beam). It
// records what it found in MarginHover, HoverObject and HoverPicture, which
// the next press reads.
//
// A selected picture or object shows eight handles of 6 x 6 pixels,
// numbered clockwise from the top right corner (1) to the top side (8):
// corners 1, 3, 5, 7 and side midpoints 2, 4, 6, 8. Dragging a handle draws
// a dotted tracking frame; the release repaints the window, which draws the
// picture or object at its stored size again (sizing changes nothing
// lasting).
#pragma once

#include "windows.h"

constexpr int kHandleSize = 6;
// A display rectangle counts as hit this far outside its edges.
constexpr int kObjectHitSlack = 3;
// Sizing keeps at least this distance between opposite edges.
constexpr int kMinObjectSize = 6;

// The handle grabbed by the last press on the selected picture and on the
// selected object (0 none).
extern BYTE PictureHandleHit;
extern BYTE ObjectHandleHit;

// The square of handle `handle` (1..8) of `rect`.
RECT HandleRect(const RECT& rect, int handle);
// The handle whose square contains `p` (tested in the order 7, 5, 1, 3, 6,
// 8, 4, 2, the last match winning), or 0.
int HandleAtPoint(const RECT& rect, POINT p);
// The cursor name of a handle of the selected picture.
LPCSTR HandleCursorName(int handle);
// The rectangle after moving handle `handle` to `p`; `ctrl` frees the
// corners from the diagonal.
RECT SizeByHandle(const RECT& rect, int handle, POINT p, bool ctrl);

// The hover of DocWndMouseMove without a pressed button.
void TrackPointer(HWND hwnd, POINT p);

// Inverts the eight handles of the selected object (picture) when `index`
// is the selected one; a second call restores the pixels.
void InvertObjectHandles(HWND hwnd, BYTE index);
void InvertPictureHandles(HWND hwnd, BYTE index);
// Inverts the handles of a rectangle on a device context.
void InvertHandlesOn(HDC dc, const RECT& rect);
// With R2_NOTXORPEN and a dotted black pen: the outline of `old` (when
// given, which removes an earlier frame there), then that of `now`.
void DrawTrackingFrame(HWND hwnd, const RECT* old, const RECT& now);

// The display rectangles the renderer recorded; false when the index names
// nothing that is shown.
bool PictureDisplayRect(BYTE index, RECT& rect);
bool ObjectDisplayRect(BYTE index, RECT& rect);
void SetPictureDisplayRect(BYTE index, const RECT& rect);
void SetObjectDisplayRect(BYTE index, const RECT& rect);

// The press on the object or picture under the pointer (HoverObject or
// HoverPicture set): selects it, grabs a handle or removes its handles
// from the screen. The caret goes to the press point.
void PressOnObject(HWND hwnd, POINT p, bool picture);
// A pressed-button move while the selected picture or object has a handle
// grabbed: sizes its display rectangle. True when it sized.
bool SizeSelectedObject(HWND hwnd, POINT p, bool ctrl);
// The end of a press: a grabbed handle is let go (handles inverted once
// more) and the window repainted; so is a window whose object selection a
// link jump ended. `hadSelection`: a picture or object was selected by the
// press.
void EndObjectPress(HWND hwnd, bool hadSelection);
// Deselects a selected picture or object (its handles inverted away).
void DeselectObjectsOf(HWND hwnd);
// A double click on an OLE object activates it with verb 0, unless the
// document is being edited at another station.
void DoubleClickOnObject(HWND hwnd);

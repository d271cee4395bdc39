// SHELL family of the platform layer: files dropped on windows
// (DragAcceptFiles, WM_DROPFILES and its HDROP) and the registration
// database under HKEY_CLASSES_ROOT, which here is a small table of OLE
// class names kept by the layer ("Package" and every class a loaded object
// names).
//
// A drop reaches a window as WM_DROPFILES with wParam the HDROP; the
// window asks for the file names and the drop point and ends the drop with
// DragFinish, which frees the HDROP. File names are ANSI (Windows-1252)
// paths, as every path inside the system.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFF: the number of files. With `buffer` null: the length of
// file `index`. Otherwise copies at most size - 1 characters and a NUL and
// returns the characters copied; 0 for a bad index or handle.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in client coordinates of the window the drop went to;
// TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

// Registration database
using HKEY = DWORD;
constexpr HKEY HKEY_CLASSES_ROOT = 1;
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_BADDB = 1;
constexpr LONG ERROR_BADKEY = 2;
constexpr LONG ERROR_CANTOPEN = 3;
constexpr LONG ERROR_CANTREAD = 4;
constexpr LONG ERROR_CANTWRITE = 5;
constexpr LONG ERROR_OUTOFMEMORY = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 7;
constexpr LONG ERROR_ACCESS_DENIED = 8;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr UINT REG_SZ = 1;

// `subKey` is a path of names separated by "\" below `key`; null or empty
// opens `key` again. Names compare without regard to case.
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
// The name of the index-th key below `key`, in the order of their names;
// ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR buffer, DWORD size);
// The value of `subKey` (null: `key` itself). `size` holds the buffer's
// size and receives the bytes copied with the NUL; a longer value is cut.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);

namespace platform {

// The display backend calls this for files dropped on `hwnd` (UTF-8 paths,
// the point in client coordinates of `hwnd`). The drop goes to `hwnd` or
// its nearest ancestor that accepts files, as WM_DROPFILES posted with a
// new HDROP; false (and nothing posted) when no such window accepts files
// or the list is empty.
bool PostDroppedFiles(HWND hwnd, const std::vector<std::string>& utf8Files, POINT clientPoint);
// The same for a drop the window system names by its top-level window and
// a screen point: the drop goes to the deepest window under the point (and
// from there to the nearest one that accepts files). The display backend's
// drop handler, installed when the first window accepts files.
bool PostDroppedFilesAt(HWND topLevel, POINT screen, const std::vector<std::string>& utf8Files);
// Whether a window asked for dropped files.
bool AcceptsDroppedFiles(HWND hwnd);

// Adds the class `name` (with its description) under HKEY_CLASSES_ROOT;
// the OLE library does so for every class a loaded object names.
void RegisterOleClass(LPCSTR name, LPCSTR description);

namespace testing {
// The number of drops not yet finished with DragFinish.
int OpenDropCount();
// Forgets the drops, the accepting windows, the open keys and the classes
// added since the start (between tests).
void ResetShell();
}  // namespace testing

}  // namespace platform

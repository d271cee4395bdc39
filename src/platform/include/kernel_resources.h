// Resources of the KERNEL family: the string table, FindResource and its
// companions, and the lookup by type and name that the USER and GDI
// families use for menus, accelerators, dialog templates, bitmaps and
// cursors.
//
// A resource is named by a number or by a text. As in Windows, a name
// "pointer" whose value is below 0x10000 is a number (MAKEINTRESOURCE), a
// text "#123" means the number 123, and texts are compared without regard
// to case. Strings are Windows-1252 bytes and may hold raw control bytes.
//
// The program's resources are compiled from res/noctil.rc into the program
// (tools/rc); platform::ProgramInstance() is the instance that holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "wintypes.h"

inline LPCSTR MAKEINTRESOURCE(std::uintptr_t id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  return reinterpret_cast<std::uintptr_t>(name) < 0x10000u;
}

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// Copies string `id` into `buffer`: at most size-1 bytes, then a NUL.
// Returns the number of bytes copied, or 0 when the instance has no such
// string (or its text is empty); the buffer then holds an empty text.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// The resource of the given name and type, or 0. The string table is read
// by LoadString only: FindResource(RT_STRING) finds nothing.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
// Loads the resource: returns a handle for LockResource, or 0. Loading one
// resource twice gives the same handle and needs two FreeResource calls.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
// A writable copy of the resource's bytes, valid until the last
// FreeResource; NULL for an unknown or freed handle.
void* LockResource(HGLOBAL loaded);
// Returns FALSE when the lock count has dropped to 0, TRUE while the
// resource is still locked (or when the handle is unknown).
BOOL UnlockResource(HGLOBAL loaded);
// Returns FALSE on success, TRUE for an unknown handle (Win16's convention).
BOOL FreeResource(HGLOBAL loaded);
// The resource's size in bytes, 0 for an unknown one.
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

namespace platform {

// The instance that holds the program's compiled resources (the hInstance
// WinMain receives).
HINSTANCE ProgramInstance();

// The bytes of a resource, for the layer's own loaders (LoadMenu,
// LoadAccelerators, dialogs, LoadBitmap, LoadCursor). The bytes belong to
// the instance and stay valid while it exists; resource_formats.h says how
// to read them. nullopt when the instance or the resource does not exist.
std::optional<std::span<const BYTE>> FindResourceData(HINSTANCE instance, LPCSTR type, LPCSTR name);

namespace testing {
// Installs a resource image (as tools/rc writes it with --image) as another
// instance; the bytes are copied. Returns 0 when the image is damaged.
HINSTANCE AddResourceModule(std::span<const BYTE> image);
void RemoveResourceModule(HINSTANCE instance);
// Replaces the program's own resources by an image until
// RestoreProgramResources; returns false (and changes nothing) when the
// image is damaged.
bool ReplaceProgramResources(std::span<const BYTE> image);
void RestoreProgramResources();
}  // namespace testing

}  // namespace platform

// CTL3D of the platform layer: the three-dimensional control look of
// Windows 3.1 is the layer's own look already, so every call answers
// success and changes nothing. The calls are recorded for tests.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

constexpr WORD CTL3D_BUTTONS = 0x0001;
constexpr WORD CTL3D_LISTBOXES = 0x0002;
constexpr WORD CTL3D_EDITS = 0x0004;
constexpr WORD CTL3D_COMBOS = 0x0008;
constexpr WORD CTL3D_STATICTEXTS = 0x0010;
constexpr WORD CTL3D_STATICFRAMES = 0x0020;
constexpr WORD CTL3D_ALL = 0xFFFF;

BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dUnregister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dColorChange();
BOOL Ctl3dSubclassCtl(HWND control);
BOOL Ctl3dSubclassDlg(HWND dialog, WORD types);

namespace platform::ctl3d {

// One call: the function's name, the handle passed (instance or window,
// 0 for Ctl3dColorChange) and the control types (Ctl3dSubclassDlg only).
struct Ctl3dCall {
  std::string function;
  WORD handle;
  WORD types;
};

namespace testing {
const std::vector<Ctl3dCall>& Calls();
void ResetCtl3d();
}  // namespace testing

}  // namespace platform::ctl3d

// The CTL3D stand-in: each call is recorded and answers success.
#include "ctl3d.h"

namespace {

// Every Ctl3d call goes through Record, which appends the function name, the handle value and the
// type flags to one shared vector and returns TRUE. The vector lives inside this function, so it
// exists before its first use. The testing functions read it in call order and empty it.
std::vector<platform::ctl3d::Ctl3dCall>& Calls() {
  static std::vector<platform::ctl3d::Ctl3dCall> calls;
  return calls;
}

BOOL Record(const char* function, WORD handle, WORD types = 0) {
  Calls().push_back({function, handle, types});
  return TRUE;
}

}  // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
  return Record("Ctl3dRegister", instance.Value());
}
BOOL Ctl3dUnregister(HINSTANCE instance) {
  return Record("Ctl3dUnregister", instance.Value());
}
BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
  return Record("Ctl3dAutoSubclass", instance.Value());
}
BOOL Ctl3dColorChange() {
  return Record("Ctl3dColorChange", 0);
}
BOOL Ctl3dSubclassCtl(HWND control) {
  return Record("Ctl3dSubclassCtl", control.Value());
}
BOOL Ctl3dSubclassDlg(HWND dialog, WORD types) {
  return Record("Ctl3dSubclassDlg", dialog.Value(), types);
}

namespace platform::ctl3d::testing {
const std::vector<Ctl3dCall>& Calls() {
  return ::Calls();
}
// Clears the shared vector in place, so a reference obtained earlier from Calls() shows the
// emptied log.
void ResetCtl3d() {
  ::Calls().clear();
}
}  // namespace platform::ctl3d::testing

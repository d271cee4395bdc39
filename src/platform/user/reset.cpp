// The test reset of the whole USER state (platform::testing).
#include "platform/gdi/gdi_internal.h"
#include "platform/user/user_input.h"
#include "platform/user/user_private.h"

void platform::testing::ResetUserState() {
  using namespace platform::user;
  ResetWindows();
  ResetFocus();
  ResetCaret();
  ResetQueue();
  ResetInput();
  platform::gdi::ResetGdi();
  SetMenuHooks(MenuHooks{});
}

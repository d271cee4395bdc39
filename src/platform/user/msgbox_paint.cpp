// Drawing of a message box: the icon, the text lines and the buttons, the
// default (focused) one with a heavier frame.
#include "msgbox_window.h"

namespace platform {

void DrawMessageBox(HDC, const MessageBoxLayout&, UINT, const std::vector<int>&, int) {}

}  // namespace platform

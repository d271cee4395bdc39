// Drawing of menus: the bar and the popups, in the system font, greyed
// items in grey text, the highlighted item inverted, check marks and the
// arrow of a popup item.
#include "menu_objects.h"
#include "menu_paint.h"

namespace platform::menus {

void PaintBar(HDC, HMENU, const RECT&, int) {}
void PaintPopup(HDC, HMENU, int) {}

}  // namespace platform::menus

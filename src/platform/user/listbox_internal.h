// Shared internals of the list box and the combo box: the directory
// listing of LB_DIR/CB_DIR and the class of a combo box's drop-down list.
#pragma once

#include "user.h"

namespace platform::user {

// The class of the list that a drop-down combo box shows below itself: a
// list box that never takes the activation.
inline constexpr const char* kComboListClass = "NoctilComboList";

// Names the combo box that a drop-down list reports to.
inline constexpr const char* kComboOwnerProp = "NoctilComboOwner";

LRESULT ListBoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Adds the names that `pattern` ("*.QEL", "C:\DATEN\*.*", a DOS or POSIX
// path with wildcards in its last part) matches, by the DDL_* flags in
// `attributes`, to the list box `hwnd` with LB_ADDSTRING. Returns the index
// of the last name added, or LB_ERR when the directory cannot be read.
LRESULT ListDirectory(HWND hwnd, UINT attributes, LPCSTR pattern);

}  // namespace platform::user

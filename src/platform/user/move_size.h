// Moving a window by its caption and sizing it by its frame: the tracking
// loop behind WM_SYSCOMMAND SC_MOVE and SC_SIZE.
#pragma once

#include "user.h"

namespace platform::user {

// Runs the move or size loop of `hwnd` for the system command `command`
// (SC_MOVE or SC_SIZE; its low four bits: 0 for the keyboard, otherwise
// HTCAPTION for a caption drag, or the WMSZ_ edge 1..8 of a frame drag).
// `screen` is where the pointer was pressed. A mouse drag runs only while
// the left button is down; it ends at the button's release, Enter or a
// lost capture, and Esc puts the window back where it was.
void TrackMoveSize(HWND hwnd, WPARAM command, POINT screen);

}  // namespace platform::user

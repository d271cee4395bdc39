// The frame window's program-wide state that other areas read: the frame
// and its MDI client, and the help mode. The frame window itself (its
// window procedure, layout, timers and menu help) is built with the frame;
// until then these are plain globals that start-up and tests set.
#pragma once

#include "windows.h"

// The MDI frame; none once it has been closed.
extern HWND FrameWindow;
// The frame's MDI client window, its first child.
extern HWND MdiClient;
// 1 while help mode is on: the next command, click or key asks for help.
extern WORD HelpMode;

// Program-wide state of the frame window (see frame.h).
#include "shell/frame.h"

HWND FrameWindow;
HWND MdiClient;
WORD HelpMode = 0;

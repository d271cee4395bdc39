// Program-wide state of the frame window (see frame.h).
#include "shell/frame.h"

HWND FrameWindow;
HWND MdiClient;
WORD HelpMode = 0;
WORD MenuHelpPending = 0;
WORD HighlightedMenuItem = 0;
WORD CommonDialogHelpContext = 0;
WORD QueryEditHadFocus = 0;
WORD AutoScrollActive = 0;
HGLOBAL ClipTextHandle;
HGLOBAL ClipRtfHandle;

// What freeing display lines does to the objects of the current document
// window: the pictures and OLE objects named by the runs of a deleted line,
// and the window's hyperlink, OLE object and picture tables when all lines
// go. The picture, OLE and hyperlink code fill these in; until the window
// holds such objects there is nothing to release.
#pragma once

#include "wintypes.h"

// A picture run (code 7) with this PictureTable index is deleted.
void ReleaseRunPicture(BYTE index);
// An OLE object run (code 8) with this OleObjectTable index is deleted.
void ReleaseRunOleObject(BYTE index);
// Every line of the window is freed: hyperlinks, OLE objects and pictures
// are released.
void FreeWindowObjects();

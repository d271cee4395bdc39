// The window holds no pictures, OLE objects or hyperlinks yet, so freeing
// lines has none to release.
#include "store/window_objects.h"

void ReleaseRunPicture(BYTE) {}
void ReleaseRunOleObject(BYTE) {}
void FreeWindowObjects() {}

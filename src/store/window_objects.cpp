// What freeing lines releases (see window_objects.h): the pictures and OLE
// objects the loader made from the file, and the window's hyperlink
// records and object directories.
#include "store/window_objects.h"

#include "store/link_entries.h"
#include "store/stored_objects.h"
#include "view/ole_client.h"

void ReleaseRunPicture(BYTE index) {
  ReleasePicture(index);
}

void ReleaseRunOleObject(BYTE index) {
  if (index >= kOleObjectSlots) return;
  OleClientObject*& record = OleObjectTable[index];
  if (!record) return;
  if (record->object) OleClose(record->object);
  FreeOleClientObject(record);
  record = nullptr;
}

void FreeWindowObjects() {
  FreeHyperlinkRecords();
  HyperlinkDirectory.Clear();
  ReleaseAllOleObjects();
  OleDirectory.Clear();
  ReleaseAllPictures();
  PictureDirectory.Clear();
}

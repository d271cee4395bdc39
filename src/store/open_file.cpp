// State of the open document file (see open_file.h).
#include "store/open_file.h"

#include "kernel.h"

HFILE DocFileHandle = 0;
char DocFilePath[kDocFilePathSize];
BOOL RecordCacheValid = 0;

void MarkRecordCacheEmpty() {
  RecordCacheValid = 0;
}

void CloseDocFile() {
  if (DocFileHandle > 0) _lclose(DocFileHandle);
  DocFileHandle = 0;
  RecordCacheValid = 0;
}

// State of the open document file (see open_file.h).
#include "store/open_file.h"

HFILE DocFileHandle = 0;
char DocFilePath[kDocFilePathSize];
BOOL RecordCacheValid = 0;
DWORD DocFileLength = 0;

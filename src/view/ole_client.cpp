// The OLE client's tables (see ole_client.h).
#include "view/ole_client.h"

LONG OleClientDocument = 0;

void RevokeOleClientDocument() {
  OleClientDocument = 0;
}

void FreeOleClient() {}

void FreeOleStream() {}

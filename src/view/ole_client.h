// The OLE 1 client as the shell's shutdown and the recovery call it: the
// client and stream tables made at start, and the registration of a
// results window as an OLE client document. The objects themselves come
// with the document view's OLE client; until then no object exists and
// the registration is only a kept value.
#pragma once

#include "wintypes.h"

// The OLE client document registered for the current results window; 0
// when none is registered.
extern LONG OleClientDocument;

// Revokes the current window's client document registration, if any.
void RevokeOleClientDocument();
// Frees the OLE client table and the stream table made at start.
void FreeOleClient();
void FreeOleStream();

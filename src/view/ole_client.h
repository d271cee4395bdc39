// The OLE 1 client as the shell's shutdown, the recovery and the loader call it: the
// client and stream tables made at start, and the registration of a
// results window as an OLE client document. The objects themselves come
// with the document view's OLE client; until then no object exists and
// the registration is only a kept value.
#pragma once

#include <array>
#include <cstddef>

#include "ole1.h"
#include "windows.h"

// The OLE client document registered for the current results window; 0
// when none is registered.
extern LONG OleClientDocument;

// Revokes the current window's client document registration, if any.
void RevokeOleClientDocument();
// Frees the OLE client table and the stream table made at start.
void FreeOleClient();
void FreeOleStream();

// --- Objects of the shown document ---------------------------------------------
// The OLE client objects come with the document view's OLE client; until
// then these are the least bodies the loader needs: a record per object,
// its setup and bounds, and the status check without the retry box.

// One object of the shown document. The record begins with the client
// table pointer, so the record itself is the LPOLECLIENT given to OLECLI.
struct OleClientObject {
  OLECLIENT client;
  LPOLEOBJECT object;
  DWORD type;  // OT_LINK, OT_EMBEDDED, OT_STATIC
  WORD linkUpdateOption;
  ATOM linkedDocument;
  RECT bounds;  // screen pixels, left and top 0
  RECT shown;
  BYTE saveState;  // 2 created since the load, 1 changed, 0 as stored
  LHCLIENTDOC clientDocument;
};

constexpr std::size_t kOleObjectSlots = 255;
// The objects of the current window by object index (null: free).
extern std::array<OleClientObject*, kOleObjectSlots> OleObjectTable;

// A new zero-filled record with the client table and save state 2; null
// when there is no memory.
OleClientObject* NewOleClientObject(LHCLIENTDOC clientDocument);
// The record gets the type, the object and its rectangle (the one given,
// else the object's own bounds in pixels). 1, or 0 (the record is freed
// then).
int SetupOleObject(LPOLEOBJECT object, DWORD type, const RECT* bounds, OleClientObject* record);
// Hands the record's pixel bounds to an embedded object; 1, or 0 when the
// object refused them.
int SetOleObjectBounds(OleClientObject* record);
// Releases the object when it is still held and frees the record.
void FreeOleClientObject(OleClientObject* record);
// The status a caller goes on with: 0 for OLE_OK and OLE_WAIT_FOR_RELEASE,
// else the status.
OLESTATUS CheckOleStatus(OLESTATUS status);

// The OLE 1 client of the document view: one record per object of the
// shown document in the window's OleObjectTable, the client callback, the
// setup of an object after it was loaded, bounds in HIMETRIC, activation,
// deletion and release, the link data, and the client document of the
// current window. Statuses go through CheckOleStatus (view/ole_busy.h).
#pragma once

#include <array>
#include <cstddef>

#include "ole1.h"
#include "windows.h"
#include "view/ole_busy.h"

// The OLE client document registered for the current window; 0 when none
// is registered.
extern LONG OleClientDocument;

// Revokes the current window's client document registration, if any.
void RevokeOleClientDocument();
// The client table lives for the program's run; at exit these release
// what start-up made (nothing is left to free: the table is static).
void FreeOleClient();
void FreeOleStream();

// One object of the shown document. The record begins with the client
// table pointer, so the record itself is the LPOLECLIENT given to OLECLI
// and comes back to the callback.
struct OleClientObject {
  OLECLIENT client;
  LPOLEOBJECT object;
  DWORD type;  // OT_LINK, OT_EMBEDDED, OT_STATIC
  WORD linkUpdateOption;
  ATOM linkedDocument;
  RECT bounds;  // screen pixels, left and top 0
  RECT shown;   // where the renderer last drew it (activation and hits)
  BYTE saveState;  // 2 created since the load, 1 changed, 0 as stored
  LHCLIENTDOC clientDocument;
};

constexpr std::size_t kOleObjectSlots = 255;
// The objects of the current window by object index (null: free).
extern std::array<OleClientObject*, kOleObjectSlots> OleObjectTable;

// The client callback: OLE_CHANGED and OLE_SAVED post UM_OLECHANGED to the
// frame with the record; the paint and retry queries go on; OLE_RELEASE
// closes an open retry box.
int OleClientCallback(LPOLECLIENT client, OLE_NOTIFICATION notification, LPOLEOBJECT object);

// A new zero-filled record with the client table, the client document and
// save state 2; null (after warning 31023) when there is no memory.
OleClientObject* NewOleClientObject(LHCLIENTDOC clientDocument);
// The record gets the type, the object and its rectangle (the one given,
// else the object's own bounds in pixels). Embedded objects get the host
// names, linked ones their update option and linked document. 1, or 0
// after warning 31011; the caller then frees the record and the object.
int SetupOleObject(LPOLEOBJECT object, DWORD type, const RECT* bounds, OleClientObject* record);
// Hands the record's pixel bounds in HIMETRIC to an embedded object; 1,
// or 0 when the object refused them (the bounds stay in pixels).
int SetOleObjectBounds(OleClientObject* record);
// A HIMETRIC rectangle becomes (0, 0, width, height) in screen pixels.
void HimetricToPixels(RECT* rect);
// Double-click on a selected object: a static object gets warning 31027;
// any other is activated with `verb` in its shown rectangle.
void ActivateOleObject(UINT verb, OleClientObject* record);
enum class OleDisposal { Release, Delete };
// Deletes or releases the object and frees the record; a refused call
// shows warning 31007 and keeps the record. 1 when the record was freed.
int DeleteOleObject(OleClientObject* record, OleDisposal disposal);
// Releases the object when it is still held, deletes the linked document
// atom and frees the record.
void FreeOleClientObject(OleClientObject* record);
// Asks for the release status while the server is busy, handling one
// message between the queries; the last status.
OLESTATUS WaitForOleRelease(OleClientObject* record);
// The object's link data ("ObjectLink" for a link, else "OwnerLink"):
// class, NUL, document, NUL, item, NUL, NUL, cut to `size` bytes. 1 or 0.
int GetOleLinkData(OleClientObject* record, LPSTR buffer, int size);

// The OLE 1 client of the document view: the system's client and stream
// tables, one record per object of the shown document in the window's
// OleObjectTable, the client callback, the setup of an object after it was
// loaded, bounds in HIMETRIC, activation, deletion and release, the link
// data, a file dropped on a document window, and the client document of
// the current window. Statuses go through CheckOleStatus (view/ole_busy.h).
#pragma once

#include <array>
#include <cstddef>

#include "ole1.h"
#include "shellapi.h"
#include "windows.h"
#include "view/ole_busy.h"

// The OLE client document registered for the current window; 0 when none
// is registered.
extern LONG OleClientDocument;

// Revokes the current window's client document registration, if any.
void RevokeOleClientDocument();

// The system's OLE stream: the table, then the file currently read or
// written. Whoever hands it to OLECLI puts its file handle in first.
struct OleFileStream {
  OLESTREAM base;
  HFILE file;
};
// The system's OLE client and stream, made at start (null when they could
// not be made; records then take the client table directly).
extern LPOLECLIENT OleClient;
extern OleFileStream* OleStream;
// Builds the client (its table holds the callback) and the stream (Get
// READSTREAM, Put WRITESTREAM) in global blocks and records the screen
// resolution; 1, or 0 after sending `window` WM_SYSCOMMAND SC_CLOSE when a
// block cannot be had. The blocks belong to the caller (FreeOleClient,
// FreeOleStream).
int CreateOleClientAndStream(HINSTANCE instance, HWND window, LPOLECLIENT* client,
                             OleFileStream** stream);
// At exit: free the system's client and stream; nothing when none.
void FreeOleClient();
void FreeOleStream();
// The stream procedures: `count` bytes from or to the stream's file, in
// pieces of 61,440 bytes from 65,536 on; the count moved (below the
// request when a piece came short).
DWORD READSTREAM(LPOLESTREAM stream, void* buffer, DWORD count);
DWORD WRITESTREAM(LPOLESTREAM stream, const void* buffer, DWORD count);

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
// UM_OLECHANGED of the frame, lParam the record: when the record still
// stands in the current window's table, its bounds become the object's
// own and a stored object counts as changed; the document window is
// repainted. A record that is gone is ignored.
void OnOleObjectChanged(LPARAM record);
// WM_DROPFILES of a document window: the first dropped file becomes an
// embedded "Package" object, named from the file's object counter, in the
// first free slot of the table; its placeholder goes in where the file was
// dropped. Failures show warning 31012.
void EmbedDroppedFile(HDROP drop, LHCLIENTDOC clientDocument, LPOLECLIENT client);
// Moves the caret of the current window to the client point: the line
// under it (empty lines are appended below the last one down to the
// point), the column whose character's middle lies first right of it.
void PlaceCaretAtPoint(HWND hwnd, POINT point);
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

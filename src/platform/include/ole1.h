// The OLE 1 client library of the platform layer, over inert objects.
//
// Objects are read from their OLE 1 streams through the program's
// OLESTREAM procedures, keep their class, document and item names, native
// data and stored presentation (a metafile, a DIB or a bitmap), draw that
// presentation into the rectangle they are given, and write themselves
// back through the stream byte for byte as they were read. There are no
// object servers on Linux: activating or updating an object answers
// OLE_ERROR_LAUNCH, the status of a server that cannot be started, and
// the program shows its own message for it. Every operation finishes
// before it returns, so no call answers OLE_WAIT_FOR_RELEASE, the release
// status is always OLE_OK and no OLE_RELEASE notification is ever due.
//
// A dropped file becomes an embedded "Package" object (OleCreateFromFile)
// whose native data hold the file's name and contents.
//
// The OLE 1 stream of an object, as read and written (little-endian; a
// string is a u32 length counting its NUL, then the bytes; length 0 is the
// empty string):
//
//   u32 version (0x0501), u32 format: 1 linked, 2 embedded, 3 static,
//   0 none
//   linked, embedded: string class, string document (topic), string item
//     embedded: u32 native size, native bytes
//     linked: string network name, u32 reserved, u32 link update option
//     then a presentation: u32 version, u32 format (0: none; 5: one
//     follows), string class, and for "METAFILEPICT", "DIB", "BITMAP"
//     the standard picture below; for any other class a u32 clipboard
//     format (0: a string format name follows), u32 size, the bytes
//   static: string class, then the standard picture
//   standard picture: i32 width, i32 height (HIMETRIC), u32 size, data:
//     METAFILEPICT: 8 bytes (mapping mode, x and y extents, reserved;
//       16 bits each), then the metafile bytes
//     DIB: a packed DIB
//     BITMAP: the Win16 BITMAP (type, width, height, width bytes: 16 bits;
//       planes, bits per pixel: bytes; 4 bytes unused), then the bits
//
// Every length in a stream is checked: strings hold at most
// kMaxOleStringBytes, native and presentation data at most
// kMaxOleDataBytes, and data are read in pieces as they arrive, so a
// length the stream does not back costs no memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wintypes.h"

// Statuses
enum OLESTATUS {
  OLE_OK = 0,
  OLE_WAIT_FOR_RELEASE = 1,
  OLE_BUSY = 2,
  OLE_ERROR_PROTECT_ONLY = 3,
  OLE_ERROR_MEMORY = 4,
  OLE_ERROR_STREAM = 5,
  OLE_ERROR_STATIC = 6,
  OLE_ERROR_BLANK = 7,
  OLE_ERROR_DRAW = 8,
  OLE_ERROR_METAFILE = 9,
  OLE_ERROR_ABORT = 10,
  OLE_ERROR_CLIPBOARD = 11,
  OLE_ERROR_FORMAT = 12,
  OLE_ERROR_OBJECT = 13,
  OLE_ERROR_OPTION = 14,
  OLE_ERROR_PROTOCOL = 15,
  OLE_ERROR_ADDRESS = 16,
  OLE_ERROR_NOT_EQUAL = 17,
  OLE_ERROR_HANDLE = 18,
  OLE_ERROR_GENERIC = 19,
  OLE_ERROR_CLASS = 20,
  OLE_ERROR_SYNTAX = 21,
  OLE_ERROR_DATATYPE = 22,
  OLE_ERROR_PALETTE = 23,
  OLE_ERROR_NOT_LINK = 24,
  OLE_ERROR_NOT_EMPTY = 25,
  OLE_ERROR_SIZE = 26,
  OLE_ERROR_DRIVE = 27,
  OLE_ERROR_NETWORK = 28,
  OLE_ERROR_NAME = 29,
  OLE_ERROR_TEMPLATE = 30,
  OLE_ERROR_NEW = 31,
  OLE_ERROR_EDIT = 32,
  OLE_ERROR_OPEN = 33,
  OLE_ERROR_NOT_OPEN = 34,
  OLE_ERROR_LAUNCH = 35,
  OLE_ERROR_COMM = 36,
  OLE_ERROR_TERMINATE = 37,
  OLE_ERROR_COMMAND = 38,
  OLE_ERROR_SHOW = 39,
  OLE_ERROR_DOVERB = 40,
  OLE_ERROR_ADVISE_NATIVE = 41,
  OLE_ERROR_ADVISE_PICT = 42,
  OLE_ERROR_ADVISE_RENAME = 43,
  OLE_ERROR_POKE_NATIVE = 44,
  OLE_ERROR_REQUEST_NATIVE = 45,
  OLE_ERROR_REQUEST_PICT = 46,
  OLE_ERROR_SERVER_BLOCKED = 47,
  OLE_ERROR_REGISTRATION = 48,
  OLE_ERROR_ALREADY_REGISTERED = 49,
  OLE_ERROR_TASK = 50,
  OLE_ERROR_OUTOFDATE = 51,
  OLE_ERROR_CANT_UPDATE_CLIENT = 52,
  OLE_ERROR_UPDATE = 53,
  OLE_ERROR_SETDATA_FORMAT = 54,
  OLE_ERROR_STATIC_FROM_OTHER_OS = 55,
  OLE_WARN_DELETE_DATA = 1000,
};

// Notifications to the client's CallBack
enum OLE_NOTIFICATION {
  OLE_CHANGED = 0,
  OLE_SAVED = 1,
  OLE_CLOSED = 2,
  OLE_RENAMED = 3,
  OLE_QUERY_PAINT = 4,
  OLE_RELEASE = 5,
  OLE_QUERY_RETRY = 6,
};

enum OLEOPT_UPDATE {
  oleupdate_always = 0,
  oleupdate_onsave = 1,
  oleupdate_oncall = 2,
  oleupdate_onclose = 3,
};

enum OLEOPT_RENDER {
  olerender_none = 0,
  olerender_draw = 1,
  olerender_format = 2,
};

constexpr LONG OT_LINK = 1;
constexpr LONG OT_EMBEDDED = 2;
constexpr LONG OT_STATIC = 3;

using OLECLIPFORMAT = WORD;
using LHCLIENTDOC = LONG;

struct OLEOBJECT;
using LPOLEOBJECT = OLEOBJECT*;

struct OLECLIENT;
using LPOLECLIENT = OLECLIENT*;
struct OLECLIENTVTBL {
  int (*CallBack)(LPOLECLIENT client, OLE_NOTIFICATION notification, LPOLEOBJECT object);
};
using LPOLECLIENTVTBL = OLECLIENTVTBL*;
struct OLECLIENT {
  LPOLECLIENTVTBL lpvtbl;
};

struct OLESTREAM;
using LPOLESTREAM = OLESTREAM*;
struct OLESTREAMVTBL {
  DWORD (*Get)(LPOLESTREAM stream, void* buffer, DWORD count);
  DWORD (*Put)(LPOLESTREAM stream, const void* buffer, DWORD count);
};
using LPOLESTREAMVTBL = OLESTREAMVTBL*;
struct OLESTREAM {
  LPOLESTREAMVTBL lpstbl;
};

// The caps on what a stream may declare.
constexpr std::size_t kMaxOleStringBytes = 4096;
constexpr std::size_t kMaxOleDataBytes = 64u * 1024u * 1024u;

// Client documents: registering always succeeds with a new handle.
OLESTATUS OleRegisterClientDoc(LPCSTR className, LPCSTR document, LONG reserved,
                               LHCLIENTDOC* clientDoc);
OLESTATUS OleRevokeClientDoc(LHCLIENTDOC clientDoc);

// Reading and writing objects. The protocol is "StdFileEditing" or
// "Static"; the object's kind comes from its stream.
OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR protocol, LPOLECLIENT client,
                            LHCLIENTDOC clientDoc, LPCSTR objectName, LPOLEOBJECT* object);
OLESTATUS OleSaveToStream(LPOLEOBJECT object, LPOLESTREAM stream);
// Only the "Package" class has a server here: the object's native data
// hold the file's name and contents. Other classes give OLE_ERROR_CLASS,
// a file that cannot be read OLE_ERROR_OPEN.
OLESTATUS OleCreateFromFile(LPCSTR protocol, LPOLECLIENT client, LPCSTR className, LPCSTR file,
                            LHCLIENTDOC clientDoc, LPCSTR objectName, LPOLEOBJECT* object,
                            OLEOPT_RENDER render, OLECLIPFORMAT format);
// Nothing on the clipboard can become an object: OLE_ERROR_FORMAT.
OLESTATUS OleQueryCreateFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format);
OLESTATUS OleQueryLinkFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format);

// Drawing and size. Bounds are HIMETRIC: (0, 0, width, -height).
OLESTATUS OleDraw(LPOLEOBJECT object, HDC dc, LPCRECT bounds, LPCRECT windowBounds, HDC formatDc);
OLESTATUS OleQueryBounds(LPOLEOBJECT object, LPRECT bounds);
OLESTATUS OleSetBounds(LPOLEOBJECT object, LPCRECT bounds);

// Names and kinds
OLESTATUS OleQueryName(LPOLEOBJECT object, LPSTR name, UINT* size);
OLESTATUS OleRename(LPOLEOBJECT object, LPCSTR name);
OLESTATUS OleQueryType(LPOLEOBJECT object, LONG* type);
OLESTATUS OleSetHostNames(LPOLEOBJECT object, LPCSTR client, LPCSTR clientObject);
OLESTATUS OleGetLinkUpdateOptions(LPOLEOBJECT object, OLEOPT_UPDATE* option);
OLESTATUS OleSetLinkUpdateOptions(LPOLEOBJECT object, OLEOPT_UPDATE option);

// Data. Formats: the registered "ObjectLink" (linked objects) and
// "OwnerLink" (the others): class, document, item, each NUL-ended, and a
// final NUL; "Native"; CF_DIB; CF_BITMAP and CF_METAFILEPICT when the
// presentation is of that kind and GDI can make it. Global blocks come
// with OLE_WARN_DELETE_DATA: the caller frees them.
OLESTATUS OleGetData(LPOLEOBJECT object, OLECLIPFORMAT format, HANDLE* data);
// Puts the object's formats on the clipboard, which the caller has opened.
OLESTATUS OleCopyToClipboard(LPOLEOBJECT object);

// Servers: there are none.
OLESTATUS OleActivate(LPOLEOBJECT object, UINT verb, BOOL show, BOOL takeFocus, HWND hwnd,
                      LPCRECT bounds);
OLESTATUS OleUpdate(LPOLEOBJECT object);
OLESTATUS OleReconnect(LPOLEOBJECT object);
OLESTATUS OleQueryOpen(LPOLEOBJECT object);

// Ending objects. OleClose keeps the object; OleRelease and OleDelete end
// it, and the pointer names nothing afterwards (calls with it answer
// OLE_ERROR_OBJECT).
OLESTATUS OleClose(LPOLEOBJECT object);
OLESTATUS OleRelease(LPOLEOBJECT object);
OLESTATUS OleDelete(LPOLEOBJECT object);
OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT object);

namespace platform::ole {

// What a test can see of an object.
struct ObjectInfo {
  LONG type = 0;
  std::string className;
  std::string document;
  std::string item;
  std::string name;
  std::vector<BYTE> native;
  std::string presentationClass;  // "METAFILEPICT", "DIB", "BITMAP", other, or empty
};
bool QueryObjectInfo(LPOLEOBJECT object, ObjectInfo& info);

// The native data of a "Package" object: the file's name and contents.
struct PackageContents {
  std::string label;
  std::string path;
  std::vector<BYTE> contents;
};
std::vector<BYTE> EncodePackage(const PackageContents& package);
bool DecodePackage(const std::vector<BYTE>& native, PackageContents& package);

namespace testing {
int LiveObjectCount();
int LiveClientDocCount();
// "class|document" of a registered client document; "" when none is.
std::string ClientDocName(LHCLIENTDOC clientDoc);
// Ends every object and client document (between tests).
void ResetOle();
}  // namespace testing

}  // namespace platform::ole

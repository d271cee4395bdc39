// The OLE 1 client calls over inert objects: client documents, loading and
// saving through the program's streams, drawing the stored presentation,
// bounds and names, data and the clipboard, the server calls (there are no
// servers) and the end of objects. Every LPOLEOBJECT the program passes is
// checked against the live objects first; an unknown one gets
// OLE_ERROR_OBJECT and one log line.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "imaging.h"
#include "kernel_memory.h"
#include "kernel_paths.h"
#include "layer_log.h"
#include "platform/ole/ole_internal.h"
#include "shellapi.h"
#include "user_clipboard.h"

using platform::ole::PictureKind;
using platform::ole::Presentation;

namespace {

// Answers the OLE client calls from one table of live objects and one of client documents. The
// object map is keyed by the raw pointer the program holds and owns the object, so a handle is
// looked up with Find before anything is read through it. Objects enter through Add, from a stream
// or a packaged file, and leave by OleRelease, OleDelete or a test reset. Drawing and data calls
// pick bytes out of the stored presentation and rely on the size checks the stream reader made.
struct OleState {
  std::map<OLEOBJECT*, std::unique_ptr<OLEOBJECT>> objects;
  std::map<LHCLIENTDOC, std::pair<std::string, std::string>> docs;
  LHCLIENTDOC nextDoc = 1;
};

OleState& State() {
  static OleState s;
  return s;
}

// Compares only the pointer's value with the map keys, so a released or made-up handle is refused
// without being dereferenced. Callers turn the null result into OLE_ERROR_OBJECT.
OLEOBJECT* Find(LPOLEOBJECT object, const char* caller) {
  auto it = State().objects.find(object);
  if (it == State().objects.end()) {
    platform::LayerLog("%s: no such OLE object", caller);
    return nullptr;
  }
  return it->second.get();
}

bool KnownProtocol(LPCSTR protocol) {
  return protocol &&
         (std::strcmp(protocol, "StdFileEditing") == 0 || std::strcmp(protocol, "Static") == 0);
}

// Drops the signs of the stored extents and then makes the bottom negative, because y grows
// upwards in HIMETRIC. A width of 2540 and a height of -1270 give {0, 0, 2540, -1270}, and so does
// a height of 1270.
RECT BoundsOf(const Presentation& p) {
  LONG w = p.width < 0 ? -p.width : p.width;
  LONG h = p.height < 0 ? -p.height : p.height;
  return RECT{0, 0, static_cast<int>(w), -static_cast<int>(h)};
}

LPOLEOBJECT Add(std::unique_ptr<OLEOBJECT> object) {
  // The pointer is taken before the move, which leaves the unique_ptr empty.
  LPOLEOBJECT p = object.get();
  State().objects[p] = std::move(object);
  return p;
}

// "class\0document\0item\0\0"
std::vector<BYTE> LinkData(const OLEOBJECT& o) {
  std::vector<BYTE> out;
  for (const std::string* s : {&o.data.className, &o.data.document, &o.data.item}) {
    out.insert(out.end(), s->begin(), s->end());
    out.push_back(0);
  }
  // This zero closes the whole list, after the one that ends the item. With an empty item the
  // block therefore ends in three zeros: the document's, the item's and this one.
  out.push_back(0);
  return out;
}

// Copies bytes into a new global block that the caller owns; a null handle means the allocation or
// the lock failed. Empty input still asks for one byte, so the caller gets a real block and does
// not take it for a memory failure.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE,
                          static_cast<DWORD>(std::max<std::size_t>(bytes.size(), 1)));
  if (!h) return h;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return HGLOBAL();
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// Reads a little-endian signed word: FF FF gives -1 and 08 00 gives 8. It does not check the
// range, so at + 1 must lie inside d. For metafiles and bitmaps the stream reader guarantees this
// by refusing data shorter than 8 or 14 bytes.
int Get16(const std::vector<BYTE>& d, std::size_t at) {
  return static_cast<SHORT>(d[at] | (d[at + 1] << 8));
}

// A frame with the object's label: what an object without a picture of
// its own shows, so that it can still be seen and selected.
void DrawPlaceholder(HDC dc, const RECT& r, const std::string& label) {
  FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  if (!label.empty()) {
    // Transparent text leaves the background behind the letters as it was. The old mode is put
    // back because the device context belongs to the caller.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOut(dc, r.left + 2, r.top + 2, label.c_str(), static_cast<int>(label.size()));
    SetBkMode(dc, oldMode);
  }
}

// Returns an empty string for any class but Package, which OleDraw takes as having no label to
// show. A package whose native data cannot be decoded still gets the class name, so it stays
// recognisable.
std::string PackageLabel(const OLEOBJECT& o) {
  if (o.data.className != "Package") return {};
  platform::ole::PackageContents package;
  if (!platform::ole::DecodePackage(o.data.native, package)) return "Package";
  return package.label;
}

}  // namespace

namespace platform::ole {

// Fills info with the object's current values; for an unknown object info is left untouched and
// the result is false.
bool QueryObjectInfo(LPOLEOBJECT object, ObjectInfo& info) {
  OLEOBJECT* o = Find(object, "QueryObjectInfo");
  if (!o) return false;
  info.type = o->data.type;
  info.className = o->data.className;
  info.document = o->data.document;
  info.item = o->data.item;
  info.name = o->name;
  info.native = o->data.native;
  info.presentationClass = o->data.presentation.className;
  return true;
}

namespace testing {
int LiveObjectCount() {
  return static_cast<int>(State().objects.size());
}
int LiveClientDocCount() {
  return static_cast<int>(State().docs.size());
}
// Joins class and document with a bar. A registered document with two empty names gives "|", which
// keeps it apart from the empty answer for an unknown handle.
std::string ClientDocName(LHCLIENTDOC clientDoc) {
  auto found = State().docs.find(clientDoc);
  if (found == State().docs.end()) return "";
  return found->second.first + "|" + found->second.second;
}
// Destroys every live object along with the documents. Pointers a test still holds are dead after
// this, and handle numbers start again at 1.
void ResetOle() {
  State().objects.clear();
  State().docs.clear();
  State().nextDoc = 1;
}
}  // namespace testing

}  // namespace platform::ole

// ---------------------------------------------------------------------------
// Client documents

OLESTATUS OleRegisterClientDoc(LPCSTR className, LPCSTR document, LONG, LHCLIENTDOC* clientDoc) {
  if (!clientDoc) return OLE_ERROR_ADDRESS;
  // Handles count up from 1, and revoking one does not lower the counter.
  LHCLIENTDOC handle = State().nextDoc++;
  State().docs[handle] = {className ? className : "", document ? document : ""};
  *clientDoc = handle;
  return OLE_OK;
}

// Removes only the document's entry. Objects created under it stay live and keep the old handle
// value until they are released themselves.
OLESTATUS OleRevokeClientDoc(LHCLIENTDOC clientDoc) {
  if (!State().docs.erase(clientDoc)) return OLE_ERROR_HANDLE;
  return OLE_OK;
}

// ---------------------------------------------------------------------------
// Streams

OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR protocol, LPOLECLIENT client,
                            LHCLIENTDOC clientDoc, LPCSTR objectName, LPOLEOBJECT* object) {
  // The result pointer is checked first and cleared next, so each later failure leaves the caller
  // with a null object.
  if (!object) return OLE_ERROR_ADDRESS;
  *object = nullptr;
  if (!KnownProtocol(protocol)) return OLE_ERROR_PROTOCOL;
  auto o = std::make_unique<OLEOBJECT>();
  OLESTATUS status = platform::ole::ReadStreamObject(stream, o->data, o->raw);
  // On failure the half-filled object is freed here with its unique_ptr; it has not been added to
  // the live objects yet.
  if (status != OLE_OK) return status;
  o->name = objectName ? objectName : "";
  o->client = client;
  o->clientDoc = clientDoc;
  // The starting bounds come from the picture's own extents. Without a picture they are all zero,
  // which OleQueryBounds reports as blank.
  o->bounds = BoundsOf(o->data.presentation);
  platform::RegisterOleClass(o->data.className.c_str(), o->data.className.c_str());
  *object = Add(std::move(o));
  return OLE_OK;
}

OLESTATUS OleSaveToStream(LPOLEOBJECT object, LPOLESTREAM stream) {
  OLEOBJECT* o = Find(object, "OleSaveToStream");
  if (!o) return OLE_ERROR_OBJECT;
  if (!stream || !stream->lpstbl || !stream->lpstbl->Put) return OLE_ERROR_STREAM;
  // An object read from a stream goes back out as the bytes that came in. One made here has an
  // empty raw and is encoded from its fields.
  std::vector<BYTE> bytes = o->raw.empty() ? platform::ole::EncodeStreamObject(o->data) : o->raw;
  DWORD put = stream->lpstbl->Put(stream, bytes.data(), static_cast<DWORD>(bytes.size()));
  // The bytes go out in a single Put call, and a count short of the full size is an error.
  return put == bytes.size() ? OLE_OK : OLE_ERROR_STREAM;
}

// Packs a file's contents into a new embedded object of class Package. The arguments are checked
// in the order protocol, class, file name, and only then is the file opened.
OLESTATUS OleCreateFromFile(LPCSTR protocol, LPOLECLIENT client, LPCSTR className, LPCSTR file,
                            LHCLIENTDOC clientDoc, LPCSTR objectName, LPOLEOBJECT* object,
                            OLEOPT_RENDER, OLECLIPFORMAT) {
  if (!object) return OLE_ERROR_ADDRESS;
  *object = nullptr;
  // Stricter than OleLoadFromStream, which also takes Static: the object made here is always an
  // embedded one.
  if (!protocol || std::strcmp(protocol, "StdFileEditing") != 0) return OLE_ERROR_PROTOCOL;
  if (!className || std::strcmp(className, "Package") != 0) return OLE_ERROR_CLASS;
  if (!file || !*file) return OLE_ERROR_NAME;
  std::ifstream in(platform::NativePath(file), std::ios::binary);
  if (!in) return OLE_ERROR_OPEN;
  // The length is found by seeking to the end; tellg gives -1 when that fails, hence the test for
  // a negative value before the cast to unsigned.
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length < 0) return OLE_ERROR_OPEN;
  // Half the cap leaves room for the label, the two copies of the path and the counts that
  // EncodePackage puts around the contents.
  if (static_cast<unsigned long long>(length) > kMaxOleDataBytes / 2) return OLE_ERROR_SIZE;
  in.seekg(0);
  platform::ole::PackageContents package;
  package.path = file;
  // The later of the two kinds of separator ends the folder part: C:\DOCS\A.TXT gets the label
  // A.TXT, and a bare name is used whole.
  const char* slash = std::max(std::strrchr(file, '/'), std::strrchr(file, '\\'));
  package.label = slash ? slash + 1 : file;
  package.contents.resize(static_cast<std::size_t>(length));
  // A file that became shorter since it was measured fails here, so no partly filled package is
  // created.
  if (!in.read(reinterpret_cast<char*>(package.contents.data()), length)) return OLE_ERROR_OPEN;

  auto o = std::make_unique<OLEOBJECT>();
  // No presentation and no raw bytes are set: OleDraw falls back to the label, OleQueryBounds
  // reports blank until bounds are set, and saving goes through the encoder.
  o->data.type = OT_EMBEDDED;
  o->data.className = "Package";
  o->data.document = package.label;
  o->data.native = platform::ole::EncodePackage(package);
  o->name = objectName ? objectName : "";
  o->client = client;
  o->clientDoc = clientDoc;
  *object = Add(std::move(o));
  return OLE_OK;
}

// Refuses every clipboard format, and OleQueryLinkFromClip does the same, so a program that asks
// first learns that it cannot paste an object.
OLESTATUS OleQueryCreateFromClip(LPCSTR, OLEOPT_RENDER, OLECLIPFORMAT) {
  return OLE_ERROR_FORMAT;
}
OLESTATUS OleQueryLinkFromClip(LPCSTR, OLEOPT_RENDER, OLECLIPFORMAT) {
  return OLE_ERROR_FORMAT;
}

// ---------------------------------------------------------------------------
// Drawing and size

OLESTATUS OleDraw(LPOLEOBJECT object, HDC dc, LPCRECT bounds, LPCRECT, HDC) {
  // Tries the stored picture first and falls back to a placeholder when there is none or it cannot
  // be drawn.
  OLEOBJECT* o = Find(object, "OleDraw");
  if (!o) return OLE_ERROR_OBJECT;
  if (!dc || !bounds) return OLE_ERROR_DRAW;
  const Presentation& p = o->data.presentation;
  const RECT& r = *bounds;
  bool drawn = false;
  switch (p.kind) {
    case PictureKind::Metafile:
      // The 8-byte head holds the mapping mode at 0 and the extents at 2 and 4; the metafile
      // starts at 8. The subtraction cannot wrap, because the reader refuses a metafile
      // presentation shorter than the head.
      drawn =
          platform::ole::PlayMetafileInto(dc, r, Get16(p.data, 0), Get16(p.data, 2),
                                          Get16(p.data, 4), p.data.data() + 8, p.data.size() - 8);
      break;
    case PictureKind::Dib:
      drawn = platform::imaging::DrawPackedDib(dc, p.data.data(), p.data.size(), r);
      break;
    case PictureKind::Bitmap:
      // The 14-byte Win16 bitmap head holds width, height and bytes per row at 2, 4 and 6, then
      // planes and bits per pixel as single bytes at 8 and 9. The pixels start at 14.
      drawn = platform::imaging::DrawBitmapBits(dc, Get16(p.data, 2), Get16(p.data, 4),
                                                Get16(p.data, 6), p.data[8], p.data[9],
                                                p.data.data() + 14, p.data.size() - 14, r);
      break;
    case PictureKind::None:
    case PictureKind::Other:
      break;
  }
  if (drawn) return OLE_OK;
  std::string label = PackageLabel(*o);
  DrawPlaceholder(dc, r, label);
  // A labelled placeholder counts as a successful drawing. With only a bare frame the caller gets
  // an error: blank if no picture was stored, a drawing error if one was but could not be shown.
  if (!label.empty()) return OLE_OK;
  return p.kind == PictureKind::None ? OLE_ERROR_BLANK : OLE_ERROR_DRAW;
}

OLESTATUS OleQueryBounds(LPOLEOBJECT object, LPRECT bounds) {
  OLEOBJECT* o = Find(object, "OleQueryBounds");
  if (!o) return OLE_ERROR_OBJECT;
  if (!bounds) return OLE_ERROR_ADDRESS;
  *bounds = o->bounds;
  // The bounds are written even when the answer is blank. Blank needs both sides to be zero; a
  // rectangle that is flat in one direction only is OK.
  if (o->bounds.right == o->bounds.left && o->bounds.top == o->bounds.bottom)
    return OLE_ERROR_BLANK;
  return OLE_OK;
}

// Stores the rectangle for OleQueryBounds to return. It does not affect OleDraw, which draws into
// the rectangle passed to it.
OLESTATUS OleSetBounds(LPOLEOBJECT object, LPCRECT bounds) {
  OLEOBJECT* o = Find(object, "OleSetBounds");
  if (!o) return OLE_ERROR_OBJECT;
  if (!bounds) return OLE_ERROR_ADDRESS;
  if (o->data.type == OT_STATIC) return OLE_ERROR_STATIC;
  o->bounds = *bounds;
  return OLE_OK;
}

// ---------------------------------------------------------------------------
// Names and kinds

OLESTATUS OleQueryName(LPOLEOBJECT object, LPSTR name, UINT* size) {
  OLEOBJECT* o = Find(object, "OleQueryName");
  if (!o) return OLE_ERROR_OBJECT;
  if (!name || !size || *size == 0) return OLE_ERROR_ADDRESS;
  // On entry *size is the buffer's capacity including the terminator; on return it is the number
  // of characters copied without it. The name "Object 12" with a size of 5 gives "Obje" and 4, and
  // the cut is still OLE_OK. A size of 0 was refused above, so the subtraction cannot wrap.
  std::size_t n = std::min<std::size_t>(o->name.size(), *size - 1);
  std::memcpy(name, o->name.data(), n);
  name[n] = '\0';
  *size = static_cast<UINT>(n);
  return OLE_OK;
}

// Names need not be unique, since objects are found by pointer.
OLESTATUS OleRename(LPOLEOBJECT object, LPCSTR name) {
  OLEOBJECT* o = Find(object, "OleRename");
  if (!o) return OLE_ERROR_OBJECT;
  if (!name) return OLE_ERROR_NAME;
  o->name = name;
  return OLE_OK;
}

OLESTATUS OleQueryType(LPOLEOBJECT object, LONG* type) {
  OLEOBJECT* o = Find(object, "OleQueryType");
  if (!o) return OLE_ERROR_OBJECT;
  if (!type) return OLE_ERROR_ADDRESS;
  *type = o->data.type;
  return OLE_OK;
}

OLESTATUS OleSetHostNames(LPOLEOBJECT object, LPCSTR client, LPCSTR clientObject) {
  OLEOBJECT* o = Find(object, "OleSetHostNames");
  if (!o) return OLE_ERROR_OBJECT;
  if (o->data.type == OT_STATIC) return OLE_ERROR_STATIC;
  o->hostClient = client ? client : "";
  o->hostObject = clientObject ? clientObject : "";
  return OLE_OK;
}

OLESTATUS OleGetLinkUpdateOptions(LPOLEOBJECT object, OLEOPT_UPDATE* option) {
  OLEOBJECT* o = Find(object, "OleGetLinkUpdateOptions");
  if (!o) return OLE_ERROR_OBJECT;
  // The kind is tested before the pointer, so an object that is not a link gets OLE_ERROR_NOT_LINK
  // even when option is null.
  if (o->data.type != OT_LINK) return OLE_ERROR_NOT_LINK;
  if (!option) return OLE_ERROR_ADDRESS;
  *option = static_cast<OLEOPT_UPDATE>(o->data.linkOption);
  return OLE_OK;
}

OLESTATUS OleSetLinkUpdateOptions(LPOLEOBJECT object, OLEOPT_UPDATE option) {
  OLEOBJECT* o = Find(object, "OleSetLinkUpdateOptions");
  if (!o) return OLE_ERROR_OBJECT;
  if (o->data.type != OT_LINK) return OLE_ERROR_NOT_LINK;
  // Keeps linkOption within the range the stream reader accepts, so a link encoded from its fields
  // can be read again.
  if (option < oleupdate_always || option > oleupdate_onclose) return OLE_ERROR_OPTION;
  o->data.linkOption = option;
  return OLE_OK;
}

// ---------------------------------------------------------------------------
// Data and the clipboard

OLESTATUS OleGetData(LPOLEOBJECT object, OLECLIPFORMAT format, HANDLE* data) {
  OLEOBJECT* o = Find(object, "OleGetData");
  if (!o) return OLE_ERROR_OBJECT;
  if (!data) return OLE_ERROR_ADDRESS;
  *data = HANDLE();
  const Presentation& p = o->data.presentation;
  HGLOBAL block;
  // The same link text goes out under two names: ObjectLink for a link, OwnerLink for an embedded
  // object. A static object offers neither.
  if (o->data.type != OT_STATIC &&
      ((format == RegisterClipboardFormat("ObjectLink") && o->data.type == OT_LINK) ||
       (format == RegisterClipboardFormat("OwnerLink") && o->data.type != OT_LINK))) {
    block = BlockOf(LinkData(*o));
  } else if (format == RegisterClipboardFormat("Native") && o->data.type == OT_EMBEDDED) {
    block = BlockOf(o->data.native);
  } else if (format == CF_DIB && p.kind == PictureKind::Dib) {
    block = BlockOf(p.data);
  } else if (format == CF_METAFILEPICT && p.kind == PictureKind::Metafile) {
    block = platform::ole::MetafilePictBlock(Get16(p.data, 0), Get16(p.data, 2), Get16(p.data, 4),
                                             p.data.data() + 8, p.data.size() - 8);
  } else if (format == CF_BITMAP && p.kind == PictureKind::Bitmap) {
    // A bitmap is a GDI object and not a global block, so it returns early and the caller must
    // free it with DeleteObject.
    HBITMAP bitmap = platform::ole::BitmapOfPresentation(p);
    if (!bitmap) return OLE_ERROR_BLANK;
    *data = HANDLE(bitmap.Value());
    return OLE_WARN_DELETE_DATA;
  } else {
    return OLE_ERROR_FORMAT;
  }
  if (!block) return OLE_ERROR_MEMORY;
  *data = block;
  return OLE_WARN_DELETE_DATA;
}

OLESTATUS OleCopyToClipboard(LPOLEOBJECT object) {
  OLEOBJECT* o = Find(object, "OleCopyToClipboard");
  if (!o) return OLE_ERROR_OBJECT;
  // The caller must already have the clipboard open; this function neither opens, empties nor
  // closes it.
  if (!GetOpenClipboardWindow()) return OLE_ERROR_CLIPBOARD;
  // Formats are set in list order, native data and links before plain pictures. The list may name
  // more than the object has, because OleGetData refuses the rest and the loop skips them.
  std::vector<OLECLIPFORMAT> formats;
  if (o->data.type == OT_EMBEDDED) formats.push_back(RegisterClipboardFormat("Native"));
  if (o->data.type == OT_LINK) formats.push_back(RegisterClipboardFormat("ObjectLink"));
  if (o->data.type != OT_STATIC) formats.push_back(RegisterClipboardFormat("OwnerLink"));
  formats.push_back(CF_METAFILEPICT);
  formats.push_back(CF_DIB);
  formats.push_back(CF_BITMAP);
  bool any = false;
  for (OLECLIPFORMAT format : formats) {
    HANDLE data;
    if (OleGetData(object, format, &data) != OLE_WARN_DELETE_DATA) continue;
    bool set = format == CF_BITMAP ? SetClipboardData(format, HBITMAP(data.Value())) != HANDLE()
                                   : SetClipboardData(format, data) != HANDLE();
    // The clipboard owns what it accepts, so a handle is freed here only after a refusal, and a
    // bitmap needs the GDI call.
    if (!set) {
      if (format == CF_BITMAP)
        DeleteObject(HBITMAP(data.Value()));
      else
        GlobalFree(HGLOBAL(data));
      continue;
    }
    any = true;
  }
  // One accepted format is enough for success.
  return any ? OLE_OK : OLE_ERROR_CLIPBOARD;
}

// ---------------------------------------------------------------------------
// Servers

namespace {
// The shared answer of the calls that would need a running server. Static objects are told apart
// first, since they have no server at all; other live objects get a launch error and a log line.
OLESTATUS NoServer(LPOLEOBJECT object, const char* caller) {
  OLEOBJECT* o = Find(object, caller);
  if (!o) return OLE_ERROR_OBJECT;
  if (o->data.type == OT_STATIC) return OLE_ERROR_STATIC;
  platform::LayerLog("%s: no server for class \"%s\"", caller, o->data.className.c_str());
  return OLE_ERROR_LAUNCH;
}
}  // namespace

OLESTATUS OleActivate(LPOLEOBJECT object, UINT, BOOL, BOOL, HWND, LPCRECT) {
  return NoServer(object, "OleActivate");
}
OLESTATUS OleUpdate(LPOLEOBJECT object) {
  return NoServer(object, "OleUpdate");
}
OLESTATUS OleReconnect(LPOLEOBJECT object) {
  return NoServer(object, "OleReconnect");
}

OLESTATUS OleQueryOpen(LPOLEOBJECT object) {
  if (!Find(object, "OleQueryOpen")) return OLE_ERROR_OBJECT;
  return OLE_ERROR_NOT_OPEN;
}

// ---------------------------------------------------------------------------
// Ending objects

OLESTATUS OleClose(LPOLEOBJECT object) {
  // There is no server to close, so the object stays live and still has to be released or deleted.
  if (!Find(object, "OleClose")) return OLE_ERROR_OBJECT;
  return OLE_OK;
}

OLESTATUS OleRelease(LPOLEOBJECT object) {
  if (!Find(object, "OleRelease")) return OLE_ERROR_OBJECT;
  // Erasing the map entry destroys the object, so the program's pointer is dead once this returns.
  State().objects.erase(object);
  return OLE_OK;
}

OLESTATUS OleDelete(LPOLEOBJECT object) {
  if (!Find(object, "OleDelete")) return OLE_ERROR_OBJECT;
  State().objects.erase(object);
  return OLE_OK;
}

// Release and delete finish before they return, so a live object is never busy and the program has
// nothing to wait for.
OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT object) {
  if (!Find(object, "OleQueryReleaseStatus")) return OLE_ERROR_OBJECT;
  return OLE_OK;
}

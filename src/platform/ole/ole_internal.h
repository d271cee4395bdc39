// Inside the OLE 1 client library: the object record, the stream reader
// and writer, and the GDI calls the objects draw with.
#pragma once

#include <string>
#include <vector>

#include "gdi.h"
#include "ole1.h"

namespace platform::ole {

enum class PictureKind { None, Metafile, Dib, Bitmap, Other };

struct Presentation {
  PictureKind kind = PictureKind::None;
  std::string className;
  LONG width = 0;   // HIMETRIC
  LONG height = 0;  // HIMETRIC
  DWORD clipFormat = 0;
  std::string formatName;
  std::vector<BYTE> data;  // METAFILEPICT: the 8-byte head, then the metafile
};

// What a stream says about an object.
struct StreamObject {
  LONG type = 0;
  std::string className;
  std::string document;
  std::string item;
  std::string networkName;
  DWORD linkOption = oleupdate_always;
  std::vector<BYTE> native;
  Presentation presentation;
};

// Reads an object through the stream's Get procedure; `raw` receives every
// byte read. OLE_OK, OLE_ERROR_STREAM (short or damaged) or
// OLE_ERROR_SIZE (a length beyond the caps).
OLESTATUS ReadStreamObject(LPOLESTREAM stream, StreamObject& object, std::vector<BYTE>& raw);
// The stream bytes of an object made here (not read from a stream).
std::vector<BYTE> EncodeStreamObject(const StreamObject& object);

// GDI bridge: plays metafile bytes (mapping mode, extents of the
// METAFILEPICT head) into `dest`; false when they were not drawn.
bool PlayMetafileInto(HDC dc, const RECT& dest, int mapMode, int xExt, int yExt, const BYTE* bytes,
                      std::size_t size);
// A CF_METAFILEPICT block for the clipboard, or 0.
HGLOBAL MetafilePictBlock(int mapMode, int xExt, int yExt, const BYTE* bytes, std::size_t size);
// A CF_BITMAP bitmap of the presentation's Win16 bitmap, or 0.
HBITMAP BitmapOfPresentation(const Presentation& presentation);

}  // namespace platform::ole

// The object behind an LPOLEOBJECT.
struct OLEOBJECT {
  platform::ole::StreamObject data;
  std::vector<BYTE> raw;  // the stream as read; empty for objects made here
  std::string name;
  LPOLECLIENT client = nullptr;
  LHCLIENTDOC clientDoc = 0;
  RECT bounds{0, 0, 0, 0};  // HIMETRIC
  std::string hostClient;
  std::string hostObject;
};

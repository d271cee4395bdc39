// libFuzzer entry point for OLE 1 object streams: the input is the stream
// of one object as a document file stores it, read through the stream
// procedures as the program reads it, then measured, drawn into a memory
// DC, written back to a stream and deleted. Damaged streams give an error
// status or an object, never a crash or an allocation a length field asks
// for beyond the library's caps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "ole1.h"

namespace {

struct InputStream {
  OLESTREAM stream;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  std::vector<BYTE> written;

  static DWORD Get(LPOLESTREAM s, void* buffer, DWORD count) {
    auto* in = reinterpret_cast<InputStream*>(s);
    std::size_t n = std::min<std::size_t>(count, in->size - in->pos);
    if (n) std::memcpy(buffer, in->data + in->pos, n);
    in->pos += n;
    return static_cast<DWORD>(n);
  }
  static DWORD Put(LPOLESTREAM s, const void* buffer, DWORD count) {
    auto* in = reinterpret_cast<InputStream*>(s);
    const BYTE* b = static_cast<const BYTE*>(buffer);
    in->written.insert(in->written.end(), b, b + count);
    return count;
  }
};

OLESTREAMVTBL gStreamProcs = {InputStream::Get, InputStream::Put};
OLECLIENTVTBL gClientProcs = {[](LPOLECLIENT, OLE_NOTIFICATION, LPOLEOBJECT) { return 0; }};
OLECLIENT gClient = {&gClientProcs};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static LHCLIENTDOC doc = 0;
  fuzz::StartSession();
  if (!doc) OleRegisterClientDoc("Noctil", "fuzz.qel", 0, &doc);
  InputStream in;
  in.stream.lpstbl = &gStreamProcs;
  in.data = data;
  in.size = size;
  LPOLEOBJECT object = nullptr;
  if (OleLoadFromStream(&in.stream, "StdFileEditing", &gClient, doc, "Noctil0001", &object) !=
          OLE_OK ||
      !object)
    return 0;
  RECT bounds{};
  if (OleQueryBounds(object, &bounds) == OLE_OK) {
    HDC dc = fuzz::DrawingDc();
    int saved = SaveDC(dc);
    RECT target{0, 0, fuzz::kDrawWidth, fuzz::kDrawHeight};
    OleDraw(object, dc, &target, nullptr, HDC());
    RestoreDC(dc, saved);
  }
  OleSaveToStream(object, &in.stream);
  OleDelete(object);
  return 0;
}

// OLE 1 object streams: the reader that pulls an object through the
// program's Get procedure, keeping every byte it read, and the writer for
// objects made here. The layout is described in ole1.h.
//
// Data are read in pieces of at most 61,440 bytes, as the program's stream
// procedures expect, and a buffer grows only with what actually arrived,
// so a damaged length costs a short read, not the memory it names.
#include <algorithm>
#include <cstring>

#include "layer_log.h"
#include "platform/ole/ole_internal.h"

namespace platform::ole {

namespace {

// Turns OLE 1 stream bytes into a StreamObject and back, and packs and unpacks the native data of
// Package objects. ReadStreamObject pulls the fields in order through a StreamReader whose first
// error sticks: later reads return zero or empty values without calling Get, so Ok is tested
// mainly where a value decides something. EncodeStreamObject writes the same order of fields, so a
// change on one side needs its match on the other.
constexpr DWORD kOleVersion = 0x0501;
constexpr DWORD kPresentationFormat = 5;
constexpr std::size_t kPiece = 61440;

// Keeps references to the stream and to the caller's raw buffer, so both must outlive it. Bytes
// are appended to raw, which is not cleared first.
class StreamReader {
 public:
  StreamReader(LPOLESTREAM stream, std::vector<BYTE>& raw) : stream_(stream), raw_(raw) {}

  OLESTATUS Status() const { return status_; }

  // Assembles a little-endian value. A failed read also gives 0, so a caller that acts on a zero
  // must check Ok first.
  DWORD U32() {
    BYTE b[4] = {};
    if (!Read(b, 4)) return 0;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
  }

  std::string String() {
    DWORD length = U32();
    if (!Ok() || length == 0) return {};
    // The cap is tested before the buffer is allocated, so a damaged length cannot ask for a huge
    // string.
    if (length > kMaxOleStringBytes) return Fail(OLE_ERROR_SIZE, "string length"), std::string();
    std::string text(length, '\0');
    if (!Read(reinterpret_cast<BYTE*>(text.data()), length)) return {};
    // The stored length counts the terminating NUL: "Package" arrives with length 8 and is cut to
    // 7 characters here. Anything after the first NUL is dropped from the text but remains in raw.
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  std::vector<BYTE> Data(DWORD length) {
    std::vector<BYTE> out;
    if (!Ok()) return out;
    if (length > kMaxOleDataBytes) return Fail(OLE_ERROR_SIZE, "data length"), out;
    // Grows by one piece at a time: 100,000 bytes arrive as 61,440 and then 38,560. After a failed
    // piece the loop ends and the result still includes that piece's space, so it must not be used
    // unless Ok holds.
    while (out.size() < length && Ok()) {
      std::size_t take = std::min<std::size_t>(kPiece, length - out.size());
      std::size_t at = out.size();
      out.resize(at + take);
      Read(out.data() + at, take);
    }
    return out;
  }

  bool Ok() const { return status_ == OLE_OK; }

  void Fail(OLESTATUS status, const char* what) {
    // Logs before the status changes, since both lines depend on Ok; only the first failure is
    // logged and kept.
    if (Ok()) LayerLog("OleLoadFromStream: bad %s", what);
    if (Ok()) status_ = status;
  }

 private:
  bool Read(BYTE* buffer, std::size_t count) {
    if (!Ok()) return false;
    DWORD got = stream_->lpstbl->Get(stream_, buffer, static_cast<DWORD>(count));
    if (got != count) {
      Fail(OLE_ERROR_STREAM, "stream: it ended early");
      return false;
    }
    // Only complete reads reach raw, so it holds exactly the bytes the fields were taken from.
    raw_.insert(raw_.end(), buffer, buffer + count);
    return true;
  }

  LPOLESTREAM stream_;
  std::vector<BYTE>& raw_;
  OLESTATUS status_ = OLE_OK;
};

PictureKind KindOfClass(const std::string& name) {
  if (name == "METAFILEPICT") return PictureKind::Metafile;
  if (name == "DIB") return PictureKind::Dib;
  if (name == "BITMAP") return PictureKind::Bitmap;
  return PictureKind::Other;
}

void ReadStandardPicture(StreamReader& in, Presentation& p) {
  p.width = static_cast<LONG>(in.U32());
  p.height = static_cast<LONG>(in.U32());
  DWORD size = in.U32();
  p.data = in.Data(size);
  if (!in.Ok()) return;
  // The drawing code reads the 8-byte metafile head and the 14-byte bitmap head without checking
  // and subtracts their sizes. These minimums are what keep that within the data.
  if (p.kind == PictureKind::Metafile && p.data.size() < 8) in.Fail(OLE_ERROR_STREAM, "metafile");
  if (p.kind == PictureKind::Bitmap && p.data.size() < 14) in.Fail(OLE_ERROR_STREAM, "bitmap");
}

void ReadPresentation(StreamReader& in, Presentation& p) {
  // The version word is read to move past it, and its value is ignored.
  in.U32();
  DWORD format = in.U32();
  // Format 0 means that no presentation follows, and kind stays None.
  if (!in.Ok() || format == 0) return;
  if (format != kPresentationFormat) return in.Fail(OLE_ERROR_STREAM, "presentation format");
  p.className = in.String();
  p.kind = KindOfClass(p.className);
  if (p.kind != PictureKind::Other) return ReadStandardPicture(in, p);
  p.clipFormat = in.U32();
  // A clipboard format of 0 means that the format is given by name, and the name comes next.
  if (in.Ok() && p.clipFormat == 0) p.formatName = in.String();
  DWORD size = in.U32();
  p.data = in.Data(size);
}

void Put32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// An empty string is a bare zero count without a NUL. Otherwise the count includes the NUL:
// "Package" is written as 8, seven letters and a zero, which is what StreamReader::String expects.
void PutString(std::vector<BYTE>& out, const std::string& s) {
  if (s.empty()) return Put32(out, 0);
  Put32(out, static_cast<DWORD>(s.size() + 1));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}
void PutBytes(std::vector<BYTE>& out, const std::vector<BYTE>& bytes) {
  Put32(out, static_cast<DWORD>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void PutStandardPicture(std::vector<BYTE>& out, const Presentation& p) {
  Put32(out, static_cast<DWORD>(p.width));
  Put32(out, static_cast<DWORD>(p.height));
  PutBytes(out, p.data);
}

}  // namespace

// Fills object and raw as it goes, so after an error both may be partly filled and should be
// discarded.
OLESTATUS ReadStreamObject(LPOLESTREAM stream, StreamObject& object, std::vector<BYTE>& raw) {
  if (!stream || !stream->lpstbl || !stream->lpstbl->Get) return OLE_ERROR_STREAM;
  StreamReader in(stream, raw);
  in.U32();
  DWORD format = in.U32();
  if (!in.Ok()) return in.Status();
  object.type = static_cast<LONG>(format);
  if (format == OT_LINK || format == OT_EMBEDDED) {
    object.className = in.String();
    object.document = in.String();
    object.item = in.String();
    if (format == OT_EMBEDDED) {
      DWORD size = in.U32();
      object.native = in.Data(size);
    } else {
      object.networkName = in.String();
      // A reserved word that the writer fills with 0.
      in.U32();
      object.linkOption = in.U32();
      if (in.Ok() && object.linkOption > oleupdate_onclose)
        in.Fail(OLE_ERROR_STREAM, "link update option");
    }
    ReadPresentation(in, object.presentation);
  } else if (format == OT_STATIC) {
    object.className = in.String();
    // A static object has no server class; its class name is the picture's format, so it is kept
    // in both places and must be one of the three standard kinds.
    object.presentation.className = object.className;
    object.presentation.kind = KindOfClass(object.className);
    if (in.Ok() && object.presentation.kind == PictureKind::Other)
      in.Fail(OLE_ERROR_STREAM, "static picture class");
    ReadStandardPicture(in, object.presentation);
  } else {
    in.Fail(OLE_ERROR_STREAM, "object format");
  }
  if (in.Ok() && object.className.empty()) in.Fail(OLE_ERROR_STREAM, "class name");
  return in.Status();
}

std::vector<BYTE> EncodeStreamObject(const StreamObject& object) {
  std::vector<BYTE> out;
  Put32(out, kOleVersion);
  Put32(out, static_cast<DWORD>(object.type));
  const Presentation& p = object.presentation;
  // A static object is only its picture: the class name, the extents and the data, without a
  // second version and format.
  if (object.type == OT_STATIC) {
    PutString(out, p.className);
    PutStandardPicture(out, p);
    return out;
  }
  PutString(out, object.className);
  PutString(out, object.document);
  PutString(out, object.item);
  if (object.type == OT_EMBEDDED) {
    PutBytes(out, object.native);
  } else {
    PutString(out, object.networkName);
    Put32(out, 0);
    Put32(out, object.linkOption);
  }
  Put32(out, kOleVersion);
  // Without a picture, format 0 ends the stream, and ReadPresentation stops there.
  if (p.kind == PictureKind::None) {
    Put32(out, 0);
    return out;
  }
  Put32(out, kPresentationFormat);
  PutString(out, p.className);
  if (p.kind != PictureKind::Other) {
    PutStandardPicture(out, p);
  } else {
    Put32(out, p.clipFormat);
    if (p.clipFormat == 0) PutString(out, p.formatName);
    PutBytes(out, p.data);
  }
  return out;
}

std::vector<BYTE> EncodePackage(const PackageContents& package) {
  // signature 2, the label and the path (NUL-ended), two words 0 and 3, a
  // u32-counted temporary path (the path again), the u32-counted contents.
  std::vector<BYTE> out = {2, 0};
  out.insert(out.end(), package.label.begin(), package.label.end());
  out.push_back(0);
  out.insert(out.end(), package.path.begin(), package.path.end());
  out.push_back(0);
  for (BYTE b : {0, 0, 3, 0}) out.push_back(b);
  // The count includes the NUL. A label "A", a path "A" and no contents give 20 bytes: 2 + 2 + 2 +
  // 4 + 4 + 2 + 4.
  Put32(out, static_cast<DWORD>(package.path.size() + 1));
  out.insert(out.end(), package.path.begin(), package.path.end());
  out.push_back(0);
  PutBytes(out, package.contents);
  return out;
}

// Reverses EncodePackage. On failure package may already hold the label or the path, so use it
// only when the result is true.
bool DecodePackage(const std::vector<BYTE>& native, PackageContents& package) {
  std::size_t pos = 0;
  auto text = [&](std::string& out) {
    auto end = std::find(native.begin() + pos, native.end(), BYTE{0});
    if (end == native.end()) return false;
    out.assign(native.begin() + pos, end);
    pos = static_cast<std::size_t>(end - native.begin()) + 1;
    return true;
  };
  auto u32 = [&](DWORD& v) {
    // Lengths are compared with the bytes that remain, not added to pos, so a huge count cannot
    // overflow. pos never passes the end, so the subtraction cannot wrap.
    if (native.size() - pos < 4) return false;
    v = native[pos] | (native[pos + 1] << 8) | (native[pos + 2] << 16) |
        (static_cast<DWORD>(native[pos + 3]) << 24);
    pos += 4;
    return true;
  };
  if (native.size() < 2 || native[0] != 2 || native[1] != 0) return false;
  pos = 2;
  DWORD tempLength = 0, size = 0;
  if (!text(package.label) || !text(package.path) || native.size() - pos < 4) return false;
  // Skips the two fixed words without looking at their values.
  pos += 4;
  if (!u32(tempLength) || tempLength > native.size() - pos) return false;
  pos += tempLength;
  // The contents may end before the native data do; extra bytes after them are ignored.
  if (!u32(size) || size > native.size() - pos) return false;
  package.contents.assign(native.begin() + pos, native.begin() + pos + size);
  return true;
}

}  // namespace platform::ole

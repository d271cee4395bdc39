// The OLE 1 objects stored in a document file (see stored_objects.h): the
// entry head, the block decompression of compressed objects into a
// temporary "qel" file, and loading the object through the OLE library
// from the program's stream over the document file or that temporary file.
#include <algorithm>
#include <cstring>

#include "kernel_memory.h"
#include "byte_reader.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "view/ole_client.h"

// Loads an OLE object by its index in OleDirectory and puts its record into the same slot of
// OleObjectTable. LoadOleObject decodes the entry head, then points a FileStream at the document
// file or, for a compressed entry, at a temporary file that ExpandFrom fills block by block. The
// library pulls the bytes from that stream through StreamGet. ObjectLoadScope holds the temporary
// file and the work blocks, so both outlive the library's reading.
UINT OleLoadMessageId = 0;
BOOL OleLoadInProgress = 0;

namespace {

// The most an expanded object may declare: what the OLE library reads of
// one object at most, and a little room for its headers.
constexpr DWORD kMaxExpandedObject = static_cast<DWORD>(kMaxOleDataBytes) + 65536;

// The program's OLE stream: the file the library reads an object from,
// with the position for the unscrambling of a scrambled document file.
// The library never reads past `end`.
struct FileStream {
  OLESTREAM base;
  HFILE file;
  // Must match the file's real offset: StreamGet reads where the file stands and uses this number
  // for the unscrambling and the end test.
  DWORD position;
  DWORD end;
  bool scrambled;
};
// StreamGet casts the library's stream pointer back to a FileStream, which needs the base at
// offset 0.
static_assert(offsetof(FileStream, base) == 0);

DWORD StreamGet(LPOLESTREAM stream, void* buffer, DWORD count) {
  auto* s = reinterpret_cast<FileStream*>(stream);
  DWORD room = s->end > s->position ? s->end - s->position : 0;
  DWORD want = std::min(count, room);
  auto* out = static_cast<BYTE*>(buffer);
  DWORD total = 0;
  while (total < want) {
    // Pieces fit a 16-bit UINT and stay clear of the error value -1: 100000 bytes are read as
    // 61440 and 38560.
    UINT piece = static_cast<UINT>(std::min<DWORD>(want - total, 61440));
    UINT got = _lread(s->file, out + total, piece);
    if (got == static_cast<UINT>(-1) || got == 0) break;
    // The position still names the first byte just read, so it is advanced after the unscrambling.
    if (s->scrambled) UnscrambleFileBytes(std::span<BYTE>(out + total, got), s->position);
    s->position += got;
    total += got;
    if (got < piece) break;
  }
  return total;
}

DWORD StreamPut(LPOLESTREAM, const void*, DWORD) {
  return 0;  // the program never writes an object back to a file
}

OLESTREAMVTBL gStreamTable{StreamGet, StreamPut};

// Reads from the document file at a running position, unscrambled.
class DocFileCursor {
 public:
  explicit DocFileCursor(DWORD pos) : pos_(pos) {}
  // Moves on only when all n bytes arrived; after a failure the position is unchanged.
  bool Read(BYTE* out, std::size_t n) {
    if (n == 0) return true;
    int got = ReadDocFileAt(pos_, out, static_cast<int>(n));
    if (got < 0 || static_cast<std::size_t>(got) != n) return false;
    pos_ += static_cast<DWORD>(n);
    return true;
  }
  DWORD Position() const { return pos_; }

 private:
  DWORD pos_;
};

// Closes and deletes the temporary file, frees the work blocks and clears
// the load flag on every way out.
class ObjectLoadScope {
 public:
  ObjectLoadScope() { OleLoadInProgress = 1; }
  ~ObjectLoadScope() {
    // The file is open for exclusive use, so it is closed before it is deleted. The name is tested
    // separately because GetTempFileName creates the file even if opening it fails later.
    if (tempFile > 0) _lclose(tempFile);
    if (tempName[0]) _unlink(tempName);
    for (HGLOBAL& b : blocks) {
      if (b) {
        GlobalUnlock(b);
        GlobalFree(b);
      }
    }
    OleLoadInProgress = 0;
  }
  ObjectLoadScope(const ObjectLoadScope&) = delete;
  ObjectLoadScope& operator=(const ObjectLoadScope&) = delete;

  HFILE tempFile = 0;
  char tempName[144] = {};
  HGLOBAL blocks[2] = {};
};

// The block at most one expansion fills.
BYTE* AllocWorkBlock(HGLOBAL& block) {
  block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kOleBlockSize);
  if (!block) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    block = HGLOBAL();
  }
  return p;
}

// Each block starts with a signed 16-bit length, low byte first: positive for compressed bytes,
// negative for plain bytes, zero for the end. F0 FF is -16, so 16 bytes are written unchanged. A
// failure can leave the temporary file partly filled.
int ExpandFrom(DocFileCursor& cursor, HFILE temp, std::span<BYTE> in, std::span<BYTE> out,
               DWORD limit) {
  if (in.size() < kOleBlockSize || out.size() < kOleBlockSize) return 0;
  if (_llseek(temp, 0, 0) != 0) return 0;
  DWORD written = 0;
  // Every block takes at least three bytes of the file, so the walk ends
  // with the file; the declared length bounds what is written.
  for (;;) {
    BYTE lengthBytes[2];
    if (!cursor.Read(lengthBytes, 2)) return 0;
    auto n = static_cast<SHORT>(lengthBytes[0] | (lengthBytes[1] << 8));
    if (n == 0) return 1;
    std::size_t size = static_cast<std::size_t>(n < 0 ? -static_cast<int>(n) : n);
    if (size > kOleBlockSize) return 0;
    std::size_t produced = 0;
    if (n < 0) {
      if (!cursor.Read(out.data(), size)) return 0;
      produced = size;
    } else {
      if (!cursor.Read(in.data(), size)) return 0;
      produced = ExpandBlock(in.first(size), out.first(kOleBlockSize));
      if (produced == 0) return 0;
    }
    // The bytes written never exceed the limit, so the subtraction cannot wrap.
    if (produced > limit - written) return 0;
    if (_lwrite(temp, out.data(), static_cast<UINT>(produced)) != produced) return 0;
    written += static_cast<DWORD>(produced);
  }
}

}  // namespace

// Each group is a 16-bit control word, low byte first, and up to 16 items, whose bits are taken
// from the top: 0 for a plain byte, 1 for a code. The bytes 00 10 41 42 43 60 00 give ABC, then
// bit 0x1000 marks a copy of 6 bytes from 3 back: ABCABCABC, result 9. Damaged input, output that
// does not fit and empty input give 0.
std::size_t ExpandBlock(std::span<const BYTE> in, std::span<BYTE> out) {
  const std::size_t cap = std::min(out.size(), kOleBlockSize);
  std::size_t ip = 0, op = 0;
  auto fill = [&](std::size_t count, BYTE v) {
    if (count > cap - op) return false;
    std::memset(out.data() + op, v, count);
    op += count;
    return true;
  };
  auto copy = [&](std::size_t count, std::size_t distance) {
    if (distance > op || count > cap - op) return false;
    // Byte by byte from the front: an overlapping copy repeats a pattern.
    for (std::size_t k = 0; k < count; ++k, ++op) out[op] = out[op - distance];
    return true;
  };
  while (ip < in.size()) {
    if (in.size() - ip < 2) return 0;
    WORD control = static_cast<WORD>(in[ip] | (in[ip + 1] << 8));
    ip += 2;
    for (int item = 0; item < 16 && ip < in.size(); ++item) {
      bool coded = (control & (0x8000u >> item)) != 0;
      BYTE first = in[ip++];
      if (!coded) {
        if (op >= cap) return 0;
        out[op++] = first;
        continue;
      }
      std::size_t high = first >> 4, low = first & 0x0F;
      // Short run of 3 to 18 bytes: 05 20 writes eight spaces.
      if (high == 0) {
        if (ip >= in.size()) return 0;
        if (!fill(low + 3, in[ip++])) return 0;
      } else if (high == 1) {
        if (in.size() - ip < 2) return 0;
        // Long run of 19 to 4114 bytes: 12 01 2A writes 2 + 16 + 19 = 37 bytes of 2A.
        std::size_t h = in[ip];
        BYTE v = in[ip + 1];
        ip += 2;
        if (!fill(low + 16 * h + 19, v)) return 0;
      } else if (high == 2) {
        if (in.size() - ip < 2) return 0;
        // Long copy of 16 to 271 bytes: 21 02 04 copies 20 bytes from 1 + 32 + 3 = 36 back.
        std::size_t h = in[ip], k = in[ip + 1];
        ip += 2;
        if (!copy(k + 16, low + 16 * h + 3)) return 0;
      } else {
        if (ip >= in.size()) return 0;
        // Short copy: the high digit itself, 3 to 15, is the count.
        std::size_t h = in[ip++];
        if (!copy(high, low + 16 * h + 3)) return 0;
      }
    }
  }
  return op;
}

int ExpandCompressedBlocks(HFILE temp, std::span<BYTE> in, std::span<BYTE> out) {
  // A seek by 0 from the current place reports the position. The file must already stand at the
  // first block's length word, past the declared size.
  LONG here = _llseek(DocFileHandle, 0, 1);
  if (here < 0) return 0;
  DocFileCursor cursor(static_cast<DWORD>(here));
  return ExpandFrom(cursor, temp, in, out, kMaxExpandedObject);
}

// The record is completed before the table is touched, so a failed load leaves the slot's former
// object in place.
OleClientObject* LoadOleObject(int index) {
  if (index < 0 || index >= static_cast<int>(kOleObjectSlots)) return nullptr;
  const DWORD pos = OleDirectory.Position(static_cast<std::size_t>(index));
  if (pos <= kChainHeadPos || pos >= ChainEndOfData()) return nullptr;
  BYTE headBytes[kOleEntryHeadSize] = {};
  int got = ReadDocFileAt(pos, headBytes, static_cast<int>(kOleEntryHeadSize));
  if (got != static_cast<int>(kOleEntryHeadSize)) {
    OleLoadMessageId = kMsgOleTrailerUnreadable;
    return nullptr;
  }
  ByteReader r(headBytes);
  r.U32();
  const WORD storage = r.U16();
  const DWORD type = r.U32();
  char objectName[15] = {};
  auto nameBytes = r.Bytes(14);
  std::memcpy(objectName, nameBytes.data(), nameBytes.size());
  char protocol[16] = {};
  auto protocolBytes = r.Bytes(15);
  std::memcpy(protocol, protocolBytes.data(), protocolBytes.size());
  // Cuts the name at its first blank. Both text buffers are one byte longer than their fields, so
  // a full field still ends in zero.
  if (char* blank = std::strchr(protocol, ' ')) *blank = 0;
  RECT bounds{};
  bounds.left = r.I16();
  bounds.top = r.I16();
  bounds.right = r.I16();
  bounds.bottom = r.I16();

  ObjectLoadScope scope;
  FileStream stream{{&gStreamTable}, DocFileHandle, pos + static_cast<DWORD>(kOleEntryHeadSize),
                    ChainEndOfData(), HeaderByte(header_field::kScrambled) != 0};
  // StreamGet reads from the file's own position, so an uncompressed object needs the file just
  // behind the entry head.
  SeekDocFile(stream.position);

  if (storage == kOleStorageCompressed) {
    OFSTRUCT of{};
    if (GetTempFileName(0, "qel", 0, scope.tempName) == 0) {
      OleLoadMessageId = kMsgOleCannotExpand;
      return nullptr;
    }
    scope.tempFile = OpenFile(scope.tempName, &of, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    if (scope.tempFile <= 0) {
      scope.tempFile = 0;
      OleLoadMessageId = kMsgOleCannotExpand;
      return nullptr;
    }
    DocFileCursor cursor(stream.position);
    BYTE lengthBytes[4] = {};
    if (!cursor.Read(lengthBytes, 4)) {
      OleLoadMessageId = kMsgOleCannotExpand;
      return nullptr;
    }
    ByteReader lr(lengthBytes);
    const DWORD expanded = lr.U32();
    if (expanded == 0 || expanded > kMaxExpandedObject) {
      OleLoadMessageId = kMsgOleCannotExpand;
      return nullptr;
    }
    BYTE* in = AllocWorkBlock(scope.blocks[0]);
    BYTE* out = in ? AllocWorkBlock(scope.blocks[1]) : nullptr;
    if (!in || !out) {
      OleLoadMessageId = kMsgOleNoMemory;
      return nullptr;
    }
    if (!ExpandFrom(cursor, scope.tempFile, std::span<BYTE>(in, kOleBlockSize),
                    std::span<BYTE>(out, kOleBlockSize), expanded)) {
      OleLoadMessageId = kMsgOleCannotExpand;
      return nullptr;
    }
    LONG length = _llseek(scope.tempFile, 0, 2);
    // ExpandFrom left the file at its end, and the new stream starts at 0. Its bytes were
    // unscrambled while expanding, so its scrambled flag is false.
    _llseek(scope.tempFile, 0, 0);
    stream = FileStream{{&gStreamTable}, scope.tempFile, 0,
                        length > 0 ? static_cast<DWORD>(length) : 0, false};
  }

  // The library is given the address of the record's client part, so the record must exist before
  // the load and be freed after the object is released.
  OleClientObject* record = NewOleClientObject(OleClientDocument);
  if (!record) return nullptr;
  LPOLEOBJECT object = nullptr;
  OLESTATUS status = CheckOleStatus(OleLoadFromStream(&stream.base, protocol, &record->client,
                                                      OleClientDocument, objectName, &object));
  if (status != OLE_OK || !object) {
    if (object) OleRelease(object);
    FreeOleClientObject(record);
    return nullptr;
  }
  record->type = type;
  record->bounds = bounds;
  if (!SetupOleObject(object, type, &bounds, record)) {
    OleRelease(object);
    record->object = nullptr;
    FreeOleClientObject(record);
    return nullptr;
  }
  SetOleObjectBounds(record);
  record->saveState = 0;
  FreeOleClientObject(OleObjectTable[static_cast<std::size_t>(index)]);
  OleObjectTable[static_cast<std::size_t>(index)] = record;
  return record;
}

void ReleaseAllOleObjects() {
  // The loop variable refers to the table slot itself, so setting it to null clears the table.
  for (OleClientObject*& record : OleObjectTable) {
    if (!record) continue;
    if (record->object) OleClose(record->object);
    FreeOleClientObject(record);
    record = nullptr;
  }
}

// Reading the stored hyperlink entries into the window's HyperlinkTable and
// walking the bookmark chain (see link_entries.h). Both are read raw, as
// they are stored plain in every file.
#include "store/link_entries.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "shell/command_table.h"
#include "shell/file_errors.h"
#include "byte_reader.h"
#include "shell/startup_tables.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"

std::array<HyperlinkRecord*, kHyperlinkSlots> HyperlinkTable{};

namespace {

// The largest entry: kind, two length bytes and two fields of 255 bytes.
constexpr std::size_t kMaxEntryBytes = 1 + 2 * (1 + 255);

// Copies a stored field of `n` bytes into a NUL-terminated field, cut at
// its size.
template <std::size_t N>
void CopyField(ByteReader& r, BYTE n, std::array<char, N>& field) {
  auto bytes = r.Bytes(std::min<std::size_t>(n, r.Remaining()));
  std::size_t keep = std::min(bytes.size(), N - 1);
  std::memcpy(field.data(), bytes.data(), keep);
  field[keep] = 0;
}

// Files of version 300 and older store an old command number: its command
// becomes the index of the first CommandTable entry that holds it. A
// number without a command stays as read.
DWORD CommandIndexOfLegacy(DWORD number) {
  if (number >= LegacyCommandTable.size()) return number;
  const WORD id = LegacyCommandTable[number];
  for (std::size_t i = 0; i < CommandTable.size(); ++i) {
    if (CommandTable[i].id == id && id != 0) return static_cast<DWORD>(i);
  }
  return number;
}

}  // namespace

int ReadHyperlinkEntry(int, int index) {
  if (index < 0 || index > kLastHyperlinkIndex) return 0;
  DWORD pos = HyperlinkDirectory.Position(static_cast<std::size_t>(index));
  if (pos <= kChainHeadPos || pos >= ChainEndOfData()) return 0;
  BYTE bytes[kMaxEntryBytes] = {};
  int got = ReadDocFileRawAt(pos, bytes, static_cast<int>(std::min<DWORD>(
                                            kMaxEntryBytes, ChainEndOfData() - pos)));
  if (got <= 0) return 0;
  // A short read leaves the rest of the record zero.
  ByteReader r(std::span<const BYTE>(bytes, static_cast<std::size_t>(got)));
  auto kind = static_cast<HyperlinkKind>(r.U8());
  auto record = new HyperlinkRecord;
  record->kind = kind;
  switch (kind) {
    case HyperlinkKind::Anchor:
    case HyperlinkKind::Bookmark: {
      BYTE n = r.U8();
      if (n > kMaxStoredLinkName) {
        // A name longer than its field is a damaged entry: skipped.
        delete record;
        return 0;
      }
      std::array<char, kLinkNameSize> name{};
      CopyField(r, n, name);
      std::memcpy(record->first.data(), name.data(), name.size());
      break;
    }
    case HyperlinkKind::Report:
    case HyperlinkKind::Url:
      CopyField(r, r.U8(), record->first);
      break;
    case HyperlinkKind::OtherFileBookmark:
    case HyperlinkKind::OtherFileReport:
    case HyperlinkKind::Program: {
      CopyField(r, r.U8(), record->first);
      if (kind == HyperlinkKind::OtherFileBookmark) record->first[kLinkNameSize - 1] = 0;
      CopyField(r, r.U8(), record->second);
      break;
    }
    case HyperlinkKind::MenuCommand:
      record->command = r.U32();
      if (DocVersion() < kCurrentDocVersion) record->command = CommandIndexOfLegacy(record->command);
      break;
    default:
      delete record;
      FileErrorAbort();
      return 0;
  }
  delete HyperlinkTable[static_cast<std::size_t>(index)];
  HyperlinkTable[static_cast<std::size_t>(index)] = record;
  return 1;
}

void FreeHyperlinkRecords() {
  for (HyperlinkRecord*& record : HyperlinkTable) {
    delete record;
    record = nullptr;
  }
}

int ReadBookmark(DWORD position, BookmarkRecord& out) {
  out = BookmarkRecord{};
  BYTE bytes[kBookmarkRecordSize] = {};
  int got = ReadDocFileRawAt(position, bytes, static_cast<int>(kBookmarkRecordSize));
  ByteReader r(std::span<const BYTE>(bytes, kBookmarkRecordSize));
  out.target = r.U32();
  out.next = r.U32();
  out.kind = r.U8();
  auto name = r.Bytes(kLinkNameSize);
  std::memcpy(out.name.data(), name.data(), name.size());
  out.name[kLinkNameSize - 1] = 0;
  return got;
}

DWORD FindBookmarkTarget(LPCSTR name) {
  if (!name) return 0;
  // At most 32 bytes take part in the comparison.
  std::array<char, kLinkNameSize + 1> sought{};
  std::strncpy(sought.data(), name, kLinkNameSize);
  const DWORD end = ChainEndOfData();
  DWORD pos = HeaderDword(145);
  const DWORD steps = ChainWalkLimit();
  for (DWORD step = 0; pos != 0 && step < steps; ++step) {
    if (pos <= kChainHeadPos || pos + kBookmarkRecordSize > end) return 0;
    BookmarkRecord record;
    ReadBookmark(pos, record);
    if (lstrcmpi(record.name.data(), sought.data()) == 0) return record.target;
    if (record.next == pos) return 0;
    pos = record.next;
  }
  return 0;
}

// The stored hyperlink entries and bookmarks of a document file, as the
// loader and the link code read them: the window's HyperlinkTable of
// records read from the entries, ReadHyperlinkEntry, and the bookmark
// chain with its 41-byte records. Both kinds of entry are stored plain
// (never scrambled, also in scrambled files) and are read raw.
//
// HyperlinkEntry (at the position a hyperlink-start format entry names)
//   off size field
//   0   1    kind (HyperlinkKind)
//   kinds 1, 2, 4, 8: 1 length n, then n bytes of the name or URL
//   kinds 3, 5, 7:    1 length, the first field; 1 length, the second field
//   kind 6:           4 command number (CommandTable index in version 301)
//
// BookmarkRecord (41 bytes, a chain headed by header offset 145)
//   off size field
//   0   4    target: first record of the document
//   4   4    next bookmark record, 0 at the end
//   8   1    kind: 1 hidden
//   9   32   name, NUL-terminated, at most 31 characters
#pragma once

#include <array>
#include <cstddef>

#include "wintypes.h"

enum class HyperlinkKind : BYTE {
  Anchor = 1,
  Bookmark = 2,
  OtherFileBookmark = 3,
  Report = 4,
  OtherFileReport = 5,
  MenuCommand = 6,
  Program = 7,
  Url = 8,
};

constexpr std::size_t kLinkNameSize = 32;   // anchor and bookmark names
constexpr std::size_t kLinkFieldSize = 256;  // the other string fields
constexpr std::size_t kHyperlinkSlots = 256;  // indexes 1..254 are used
constexpr BYTE kLastHyperlinkIndex = 254;
// A stored name length above this is a damaged entry (kinds 1 and 2).
constexpr BYTE kMaxStoredLinkName = 34;

// One link of the shown document, read from its entry. The fields that
// its kind uses are filled, NUL-terminated and cut at their size; the
// others stay zero.
struct HyperlinkRecord {
  HyperlinkKind kind{};
  BYTE changed = 0;  // 0 in every record read from a file
  // Kinds 1, 2, 3: the anchor or bookmark name. Kinds 4, 5: the report
  // name. Kind 7: the parameters. Kind 8: the URL.
  std::array<char, kLinkFieldSize> first{};
  // Kinds 3, 5: the file path. Kind 7: the program path.
  std::array<char, kLinkFieldSize> second{};
  DWORD command = 0;  // kind 6
};

// The links of the current document window by link index (current
// document value; null for a free slot). FreeHyperlinkRecords empties it.
extern std::array<HyperlinkRecord*, kHyperlinkSlots> HyperlinkTable;

// Reads the entry at the position the hyperlink directory holds for
// `index` into a new record in that slot of the HyperlinkTable. 1, or 0
// when nothing could be read or the entry is damaged: a name length above
// 34 and an unknown kind are the damaged-file error (FileErrorAbort).
// `mode` is 1 for the loader's reads.
int ReadHyperlinkEntry(int mode, int index);
// Frees every record of the table.
void FreeHyperlinkRecords();

struct BookmarkRecord {
  DWORD target = 0;
  DWORD next = 0;
  BYTE kind = 0;
  std::array<char, kLinkNameSize> name{};
};
constexpr std::size_t kBookmarkRecordSize = 41;

// Zeroes `out`, reads the 41 bytes at `position` and decodes them (the
// name always ends inside its field). Returns the count read.
int ReadBookmark(DWORD position, BookmarkRecord& out);
// The target of the first bookmark of the chain whose name equals `name`
// without regard to case (at most 32 bytes compared), or 0. The walk ends
// at a link to 0, into the header area, to itself or past the end of data,
// and after as many steps as records fit into the file.
DWORD FindBookmarkTarget(LPCSTR name);

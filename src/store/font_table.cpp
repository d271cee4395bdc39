// The file's font table mapped onto the program's font list, and the text
// of the "^" codes of document text (see stored_objects.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kernel_files.h"
#include "shell/fonts.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "store/charutil.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"

// Translates font numbers stored in a document into indexes of the program's font list, and
// produces the text for special codes. LoadFontTable reads the table into FontTableBlock and
// overwrites byte 0 of each entry with the matching program index, so later lookups need just that
// one byte. FontTableLast ties the functions together: it stays -1 until a complete read, and
// lookups then pass file indexes through unchanged. ExpandSpecialCode is independent of the table
// and works from header fields, one of which it also updates.
HGLOBAL FontTableBlock;
int FontTableLast = -1;

namespace {

constexpr std::size_t kFaceOffset = 2;  // of a font list entry
constexpr std::size_t kFaceSize = 32;
constexpr std::size_t kFontTableSizeField = 81;
constexpr std::size_t kFontTablePosField = 77;
constexpr std::size_t kRunningNumberField = 85;
constexpr std::size_t kDateCodeField = 37;
constexpr std::size_t kDateTimeFlagsField = 15;
constexpr UINT kStrTime24 = 130;
constexpr UINT kStrTimeSeconds12 = 131;
constexpr UINT kStrTimeMinutes12 = 132;
constexpr UINT kStrCodeBlank = 22711;

// The face name of a font list entry, NUL-terminated in a local copy.
void FaceOf(const BYTE* entry, char (&face)[kFaceSize + 1]) {
  // A stored face may fill all 32 bytes without a NUL, hence the extra byte in the copy.
  std::memcpy(face, entry + kFaceOffset, kFaceSize);
  face[kFaceSize] = 0;
}

}  // namespace

// Returns the first entry whose face equals the configured one, ignoring case. Index 0 also stands
// for "no match" and "no list", so callers cannot tell these apart.
int DefaultProgramFontIndex() {
  if (!FaceTable) return 0;
  auto* list = static_cast<const BYTE*>(GlobalLock(FaceTable));
  if (!list) return 0;
  int found = 0;
  for (DWORD i = 0; i < kFaceTableEntries; ++i) {
    char face[kFaceSize + 1];
    FaceOf(list + i * kFaceTableEntrySize, face);
    if (face[0] && lstrcmpi(face, gSettings.fontIndexFace) == 0) {
      found = static_cast<int>(i);
      break;
    }
  }
  GlobalUnlock(FaceTable);
  return found;
}

// Needs FontTableBlock to be allocated beforehand, since it is only resized here. Any early return
// leaves FontTableLast at -1, which disables the mapping.
void LoadFontTable() {
  const DWORD size = HeaderDword(kFontTableSizeField);
  const DWORD pos = HeaderDword(kFontTablePosField);
  FontTableLast = -1;
  if (!FontTableBlock || size == 0) return;
  // The table must lie inside the file's data and hold whole entries; the
  // program font index is one byte, so at most 255 entries count.
  const DWORD entries = std::min<DWORD>(size / kFontTableEntrySize, 255);
  // Testing pos against the end first keeps the subtraction from wrapping below zero. A size of 80
  // gives 2 entries, so 70 bytes must fit and the odd 10 are ignored.
  if (entries == 0 || pos <= kChainHeadPos || pos >= ChainEndOfData() ||
      entries * kFontTableEntrySize > ChainEndOfData() - pos) {
    return;
  }
  const DWORD bytes = entries * static_cast<DWORD>(kFontTableEntrySize);
  HGLOBAL resized = GlobalReAlloc(FontTableBlock, bytes, GMEM_MOVEABLE);
  if (!resized) return;
  FontTableBlock = resized;
  auto* table = static_cast<BYTE*>(GlobalLock(FontTableBlock));
  if (!table) return;
  // The read moves the shared file position, so it is remembered here and put back afterwards.
  const LONG remembered = _llseek(DocFileHandle, 0, 1);
  int got = ReadDocFileAt(pos, table, static_cast<int>(bytes));
  if (got == static_cast<int>(bytes)) {
    FontTableLast = static_cast<int>(entries) - 1;
    const BYTE* list = FaceTable ? static_cast<const BYTE*>(GlobalLock(FaceTable)) : nullptr;
    const int fallback = DefaultProgramFontIndex();
    for (int e = 0; e <= FontTableLast; ++e) {
      BYTE* entry = table + static_cast<std::size_t>(e) * kFontTableEntrySize;
      char stored[kFaceSize + 1];
      std::memcpy(stored, entry + 1, kFaceSize);
      stored[kFaceSize] = 0;
      int match = -1;
      // There is no early exit, so the last of several equal fonts wins.
      for (DWORD i = 0; list && i < kFaceTableEntries; ++i) {
        const BYTE* candidate = list + i * kFaceTableEntrySize;
        char face[kFaceSize + 1];
        FaceOf(candidate, face);
        // The two attribute bytes are in opposite order: list bytes 0 and 1 correspond to file
        // bytes 34 and 33.
        if (candidate[0] == entry[34] && candidate[1] == entry[33] && face[0] &&
            lstrcmpi(face, stored) == 0) {
          match = static_cast<int>(i);
        }
      }
      if (match >= 0) {
        entry[0] = static_cast<BYTE>(match);
      } else {
        // No font of the list matches: the entry takes the default font.
        entry[0] = static_cast<BYTE>(fallback);
        if (list) {
          const BYTE* def = list + static_cast<DWORD>(fallback) * kFaceTableEntrySize;
          std::memcpy(entry + 1, def + kFaceOffset, kFaceSize);
          entry[kFaceSize] = 0;
          entry[33] = def[1];
          entry[34] = def[0];
        }
      }
    }
    if (list) GlobalUnlock(FaceTable);
  }
  if (remembered >= 0) _llseek(DocFileHandle, remembered, 0);
  GlobalUnlock(FontTableBlock);
}

// An index outside the loaded table comes back as given, not as an error.
int ProgramFontFromFileIndex(int fileIndex) {
  if (fileIndex < 0 || fileIndex > FontTableLast || !FontTableBlock) return fileIndex;
  // Guards against a block smaller than FontTableLast implies; a last index of 2 needs 105 bytes.
  if (GlobalSize(FontTableBlock) <
      static_cast<DWORD>(FontTableLast + 1) * kFontTableEntrySize) {
    return fileIndex;
  }
  auto* table = static_cast<const BYTE*>(GlobalLock(FontTableBlock));
  if (!table) return fileIndex;
  int result = table[static_cast<std::size_t>(fileIndex) * kFontTableEntrySize];
  GlobalUnlock(FontTableBlock);
  return result;
}

// Gives -1 rather than 0 without a table, the value with which FormatTrailerReader skips its font
// index check.
int FontTableCount() {
  return FontTableLast >= 0 ? FontTableLast + 1 : -1;
}

// Returns the length actually placed in `out`, after any cut to its size; unknown letters give 0.
int ExpandSpecialCode(BYTE letter, std::span<char> out) {
  if (out.empty()) return 0;
  out[0] = 0;
  if (letter != 'f') letter = static_cast<BYTE>(UpperChar(letter));
  char text[kSpecialCodeTextSize] = {};
  const BYTE flags = HeaderByte(kDateTimeFlagsField);
  switch (letter) {
    case 'D':
      FormatTodayDate(static_cast<char>(HeaderByte(kDateCodeField)));
      lstrcpyn(text, DateText, sizeof text);
      break;
    case 'W':
      FormatTodayDate((flags & kLongDayFormat) ? 'D' : 'C');
      lstrcpyn(text, DateText, sizeof text);
      break;
    case 'T': {
      // The first-format bit takes precedence, so flags of 0x06 select string 131.
      UINT id = (flags & kTimeStampFirstFormat)    ? kStrTimeSeconds12
                : (flags & kTimeStampSecondFormat) ? kStrTimeMinutes12
                                                   : kStrTime24;
      char pattern[32] = {};
      LoadText(id, pattern, sizeof pattern);
      std::tm now = platform::LocalTime(platform::CurrentTime());
      // The limit is two below the buffer size, leaving room for the blank appended at `n`.
      std::size_t n = std::strftime(text, sizeof text - 2, pattern, &now);
      char blank[8] = {};
      LoadText(kStrCodeBlank, blank, sizeof blank);
      lstrcpyn(text + n, blank[0] ? blank : " ", static_cast<int>(sizeof text - n));
      break;
    }
    case 'N': {
      // Each expansion advances the header's running number, so expanding the same code twice
      // gives two numbers: 41 stored yields "42 ", then "43 ".
      DWORD number = HeaderDword(kRunningNumberField) + 1;
      SetHeaderDword(kRunningNumberField, number);
      std::snprintf(text, sizeof text, "%lu ", static_cast<unsigned long>(number));
      break;
    }
    case 'F':
    case 'f':
      text[0] = ' ';
      break;
    default:
      // "^^" and the letters without text give an empty text.
      break;
  }
  lstrcpyn(out.data(), text, static_cast<int>(out.size()));
  return static_cast<int>(std::strlen(out.data()));
}

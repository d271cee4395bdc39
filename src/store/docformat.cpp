// Decoders of the document file: header, signature, records, old records,
// record text, format trailers, chains, date codes, passwords, scrambling.
// The byte layouts are documented in docformat.h.
#include "store/docformat.h"

#include <algorithm>
#include <cstring>

#include "byte_reader.h"
#include "store/charutil.h"

// Turns the raw bytes of a document file into structs and back, and reports damage as a check plus
// a file position instead of stopping the program. Bytes of a scrambled file have to be
// unscrambled by file position before a record is decoded; the decoded record then hands its
// trailer to a reader that yields one format entry per call. Text and trailer results are views
// into the caller's bytes, so that buffer must outlive them. Only the trailer reader keeps state
// between calls; the other functions work on their arguments alone.
const char* FormatCheckText(FormatCheck check) {
  switch (check) {
    case FormatCheck::None:
      return "no damage";
    case FormatCheck::HeaderTooShort:
      return "header shorter than 246 bytes";
    case FormatCheck::RecordIncomplete:
      return "record does not end inside the bytes read";
    case FormatCheck::RecordDataTooLong:
      return "record data longer than 1620 bytes";
    case FormatCheck::TrailerLengthInvalid:
      return "two-byte trailer length of 127 or less";
    case FormatCheck::EntryPastTrailer:
      return "format entry beyond the end of its trailer";
    case FormatCheck::DirectoryTooLarge:
      return "directory count above the trailer length";
    case FormatCheck::FontIndexOutOfRange:
      return "font index beyond the font table";
    case FormatCheck::ChainLinkInvalid:
      return "chain link outside the records";
    case FormatCheck::ChainTooLong:
      return "chain longer than the file";
  }
  // The switch has no default, so a compiler that checks enum switches can point out a missing
  // case; a value outside the enum ends here.
  return "unknown check";
}

// --- Header -------------------------------------------------------------------

FileSettings DefaultFileSettings() {
  // The values come from the struct itself, so a changed default belongs in FileSettings.
  return FileSettings{};
}

namespace {

// Reads header bytes 10 to 40 strictly in file order. No offsets are given, so a field's place
// follows from the sizes before it: the version must land on bytes 32 and 33, where
// CheckSignatureBytes reads it directly.
void ReadSettings(ByteReader& r, FileSettings& s) {
  s.exportOptions = r.U8();
  s.reserved11 = r.U8();
  s.hitColours = r.U8();
  s.reserved13 = r.U8();
  s.optionBits = r.U8();
  s.dateTimeFlags = r.U8();
  r.Copy(s.reserved16);
  s.showAll = r.U8();
  s.reserved21 = r.U8();
  s.reserved22 = r.U8();
  s.reportTabWidth = r.U8();
  s.outputOption = r.U8();
  s.reserved25 = r.U8();
  s.reserved26 = r.U8();
  s.recordSeparator = r.U8();
  s.separatorChar = r.U8();
  s.pageFlag = r.U8();
  s.fieldNameOption = r.U8();
  s.caseOption = r.U8();
  s.version = r.I16();
  s.keyWidth = r.U8();
  s.dateSeparator = r.U8();
  s.dateOrder = r.U8();
  s.dateCode = r.U8();
  s.reserved38 = r.U8();
  s.reportLeftMargin = r.U8();
  s.reportRightMargin = r.U8();
}

// Must mirror ReadSettings field by field. The reserved bytes are written too, so what was read
// from them survives a decode and encode.
void WriteSettings(ByteWriter& w, const FileSettings& s) {
  w.U8(s.exportOptions);
  w.U8(s.reserved11);
  w.U8(s.hitColours);
  w.U8(s.reserved13);
  w.U8(s.optionBits);
  w.U8(s.dateTimeFlags);
  w.Bytes(s.reserved16);
  w.U8(s.showAll);
  w.U8(s.reserved21);
  w.U8(s.reserved22);
  w.U8(s.reportTabWidth);
  w.U8(s.outputOption);
  w.U8(s.reserved25);
  w.U8(s.reserved26);
  w.U8(s.recordSeparator);
  w.U8(s.separatorChar);
  w.U8(s.pageFlag);
  w.U8(s.fieldNameOption);
  w.U8(s.caseOption);
  w.I16(s.version);
  w.U8(s.keyWidth);
  w.U8(s.dateSeparator);
  w.U8(s.dateOrder);
  w.U8(s.dateCode);
  w.U8(s.reserved38);
  w.U8(s.reportLeftMargin);
  w.U8(s.reportRightMargin);
}

}  // namespace

// Bytes after the header are ignored. The password fields come out as stored; XorPasswordFields is
// a separate step for the caller.
FormatDamage DecodeDocFileHeader(std::span<const BYTE> bytes, DocFileHeader& out) {
  if (bytes.size() < kDocHeaderSize) return {FormatCheck::HeaderTooShort, 0};
  ByteReader r(bytes.first(kDocHeaderSize));
  // Decoding goes into a local copy, so `out` keeps its old content when the header is refused.
  DocFileHeader h;
  r.Copy(h.signature);
  h.signatureEnd = r.U8();
  h.accessPasswordFlag = r.U8();
  h.changePasswordFlag = r.U8();
  h.scrambledFlag = r.U8();
  ReadSettings(r, h.settings);
  r.Copy(h.changePassword);
  r.Copy(h.accessPassword);
  h.calculationValue = r.F64();
  h.reportChain = r.U32();
  h.templateChain = r.U32();
  h.pictureCount = r.U32();
  h.fontTablePos = r.U32();
  h.fontTableSize = r.U32();
  h.runningNumber = r.U32();
  h.markedDocNumber = r.U32();
  h.oleObjectCount = r.U32();
  h.oleNameCounter = r.U32();
  h.pageHeaderTextPos = r.U32();
  h.pageFooterTextPos = r.U32();
  h.pageHeaderTextLength = r.I16();
  h.pageFooterTextLength = r.I16();
  r.Copy(h.defaultFaceName);
  h.bookmarkChain = r.U32();
  h.exportSeparatorTextPos = r.U32();
  h.dataEntryDefault = r.U8();
  h.fieldChar = r.U8();
  h.secondSpecialChar = r.U8();
  h.updateLinksAtLoad = r.U8();
  r.Copy(h.pageMargins);
  h.addMode = r.U8();
  h.fileWidePage = r.U8();
  h.defaultStyle = r.U8();
  h.defaultPointSize = r.U8();
  r.Copy(h.reserved165);
  h.indexTableOffset = r.U32();
  h.docStartCount = r.U32();
  h.entryFormTextPos = r.U32();
  r.Copy(h.reserved181);
  h.entryFormTextLength = r.U16();
  h.supersededBytes = r.U32();
  h.indexStamp = r.U32();
  h.noiseWordListPos = r.U32();
  h.separatorListPos = r.U32();
  h.leftMargin = r.U8();
  h.firstLineIndent = r.U8();
  h.rightMargin = r.U8();
  h.fuzzyDefault = r.U8();
  r.Copy(h.reserved205);
  r.Copy(h.exportSettings);
  h.indexFlags = r.U8();
  h.currentRecordPos = r.U32();
  r.Copy(h.reserved217);
  h.markedDocPos = r.U32();
  h.docCount = r.U32();
  h.reserved233 = r.U32();
  h.lastRecordPos = r.U32();
  h.nextRecordPos = r.U32();
  h.reserved245 = r.U8();
  // The reads above are not checked one by one; the reader's failure state is asked once here.
  // AtEnd also catches a field list that no longer adds up to the header size.
  if (r.Failed() || !r.AtEnd()) return {FormatCheck::HeaderTooShort, 0};
  out = h;
  return {};
}

// Writes the fields in exactly the order DecodeDocFileHeader reads them; a change to one list
// needs the same change in the other.
std::array<BYTE, kDocHeaderSize> EncodeDocFileHeader(const DocFileHeader& h) {
  ByteWriter w;
  w.Bytes(h.signature);
  w.U8(h.signatureEnd);
  w.U8(h.accessPasswordFlag);
  w.U8(h.changePasswordFlag);
  w.U8(h.scrambledFlag);
  WriteSettings(w, h.settings);
  w.Bytes(h.changePassword);
  w.Bytes(h.accessPassword);
  w.F64(h.calculationValue);
  w.U32(h.reportChain);
  w.U32(h.templateChain);
  w.U32(h.pictureCount);
  w.U32(h.fontTablePos);
  w.U32(h.fontTableSize);
  w.U32(h.runningNumber);
  w.U32(h.markedDocNumber);
  w.U32(h.oleObjectCount);
  w.U32(h.oleNameCounter);
  w.U32(h.pageHeaderTextPos);
  w.U32(h.pageFooterTextPos);
  w.I16(h.pageHeaderTextLength);
  w.I16(h.pageFooterTextLength);
  w.Bytes(h.defaultFaceName);
  w.U32(h.bookmarkChain);
  w.U32(h.exportSeparatorTextPos);
  w.U8(h.dataEntryDefault);
  w.U8(h.fieldChar);
  w.U8(h.secondSpecialChar);
  w.U8(h.updateLinksAtLoad);
  w.Bytes(h.pageMargins);
  w.U8(h.addMode);
  w.U8(h.fileWidePage);
  w.U8(h.defaultStyle);
  w.U8(h.defaultPointSize);
  w.Bytes(h.reserved165);
  w.U32(h.indexTableOffset);
  w.U32(h.docStartCount);
  w.U32(h.entryFormTextPos);
  w.Bytes(h.reserved181);
  w.U16(h.entryFormTextLength);
  w.U32(h.supersededBytes);
  w.U32(h.indexStamp);
  w.U32(h.noiseWordListPos);
  w.U32(h.separatorListPos);
  w.U8(h.leftMargin);
  w.U8(h.firstLineIndent);
  w.U8(h.rightMargin);
  w.U8(h.fuzzyDefault);
  w.Bytes(h.reserved205);
  w.Bytes(h.exportSettings);
  w.U8(h.indexFlags);
  w.U32(h.currentRecordPos);
  w.Bytes(h.reserved217);
  w.U32(h.markedDocPos);
  w.U32(h.docCount);
  w.U32(h.reserved233);
  w.U32(h.lastRecordPos);
  w.U32(h.nextRecordPos);
  w.U8(h.reserved245);
  std::array<BYTE, kDocHeaderSize> out{};
  // The copy takes its length from the writer, not from the array, so the fields written must
  // never total more than kDocHeaderSize. New fields have to take the place of reserved bytes of
  // the same size.
  std::copy(w.Data().begin(), w.Data().end(), out.begin());
  return out;
}

// A header that matches no signature returns the untouched default info. The DOS and old Windows
// kinds get a fixed version, and only the newer Windows kind reads its version from the file.
SignatureInfo CheckSignatureBytes(std::span<const BYTE> header) {
  SignatureInfo info;
  // The version occupies bytes 32 and 33, so 34 bytes are the least that can be judged.
  if (header.size() < 34) return info;
  static constexpr BYTE kDos[7] = {'N', 'o', 'c', 't', 'i', 'l', 0};
  // The comparison covers seven bytes, so the terminating zero after the name has to match as
  // well.
  if (std::memcmp(header.data(), kDos, sizeof kDos) == 0) {
    info.kind = DocFileKind::Dos;
    info.version = kDosVersion;
    return info;
  }
  BYTE third = header[3];
  if (header[0] != 'q' || header[1] != 'e' || header[2] != 'l' || (third != 'W' && third != 'w') ||
      header[4] != 'i') {
    return info;
  }
  if (header[5] == 'n') {
    info.kind = DocFileKind::OldWindows;
    info.version = kOldWindowsVersion;
  } else if (header[5] == 'S') {
    info.kind = DocFileKind::Windows;
    // Low byte first: bytes 0x2C and 0x01 give 0x012C, which is 300.
    info.version = static_cast<SHORT>(header[32] | (header[33] << 8));
    info.tooNew = info.version > kCurrentDocVersion;
  }
  return info;
}

// Works on raw header bytes, so it has to run before DecodeDocFileHeader to have an effect on the
// struct. Both ends of a range are included, and a shorter span is cleared only as far as it
// reaches.
void ClearDosHeaderBytes(std::span<BYTE> header) {
  auto clear = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to && i < header.size(); ++i) header[i] = 0;
  };
  clear(27, 27);
  // From the report chain to the default point size. This also zeroes the field character at byte
  // 154, which EffectiveFieldChar then reads as '['.
  clear(65, 164);
  // The left margin and the first line indent; the right margin at 203 is kept.
  clear(201, 202);
}

// A stored 0 means that no character was chosen and stands for '['.
BYTE EffectiveFieldChar(BYTE fieldChar) {
  return fieldChar == 0 ? BYTE{'['} : fieldChar;
}

// Keeps the two special characters distinct: a field character of '=' gives ':', any other,
// including 0, gives '='.
BYTE SecondSpecialChar(BYTE fieldChar) {
  return EffectiveFieldChar(fieldChar) == '=' ? BYTE{':'} : BYTE{'='};
}

// Fills in the date settings when the order or the code is missing. A code without an order is
// looked up in the table: 'B' becomes separator '/', order 1 and code 'N'. As the order is then
// set, a second call changes nothing.
void NormaliseDateCode(FileSettings& s, const DateDefaults& d) {
  if (s.dateOrder != 0 && s.dateCode != 0) return;
  struct Rule {
    BYTE code, separator, order;
    bool keepCode;
  };
  static constexpr Rule kRules[] = {
      {'A', '/', 2, false}, {'B', '/', 1, false}, {'F', 0, 2, false},  {'G', 0, 1, false},
      {'H', ' ', 2, false}, {'I', ' ', 1, false}, {'N', '-', 2, true}, {'R', '-', 1, false},
  };
  // Without a code the stored separator and order are dropped too, so the three values come from
  // one source and fit together.
  if (s.dateCode == 0) {
    s.dateCode = d.code;
    s.dateSeparator = d.separator;
    s.dateOrder = d.order;
    return;
  }
  for (const Rule& rule : kRules) {
    if (rule.code == s.dateCode) {
      s.dateSeparator = rule.separator;
      s.dateOrder = rule.order;
      if (!rule.keepCode) s.dateCode = 'N';
      return;
    }
  }
  // A code that is not in the table stays as it is; only its separator and order come from the
  // defaults.
  s.dateSeparator = d.separator;
  s.dateOrder = d.order;
}

// --- Passwords --------------------------------------------------------------

PasswordField StoredPasswordForm(std::string_view typed, SHORT version) {
  // Starts as zeros, which are the padding for newer versions. For "abc" the result is five zeros
  // followed by "cba"; the old format repeats the text to "abcabcab" first and stores "bacbacba".
  PasswordField plain{};
  // Characters after the eighth are ignored, so longer inputs with the same first eight give the
  // same stored form.
  std::size_t n = std::min(typed.size(), kPasswordSize);
  for (std::size_t i = 0; i < kPasswordSize; ++i) {
    if (i < n) {
      plain[i] = static_cast<BYTE>(typed[i]);
    } else if (UsesOldRecordFormat(version) && n > 0) {
      plain[i] = static_cast<BYTE>(typed[i % n]);
    }
  }
  std::reverse(plain.begin(), plain.end());
  return plain;
}

namespace {
// The program's own key. The settings code may replace it with the value of
// the [Noctil] section of ZADEVOZ.INI; the file builder of the tests uses
// this same default.
constexpr PasswordFieldKey kDefaultPasswordFieldKey = {
    0x5A, 0xC3, 0x17, 0x8E, 0x41, 0xF2, 0x3B, 0x96, 0xD4, 0x0F, 0x6C, 0xA7, 0x29, 0xE5, 0x70, 0xB8};
}  // namespace

const PasswordFieldKey& GetPasswordFieldKey() {
  // The reference is to a constant that lives as long as the program, so a caller may keep it. A
  // replacement key has to be held by the caller and passed to XorPasswordFields.
  return kDefaultPasswordFieldKey;
}

// XOR is its own inverse: the same call decodes and encodes the fields, and a second call by
// mistake undoes the first. One set flag is enough for both fields to be changed. The first half
// of the key belongs to the change password, the second half to the access password, as they
// follow each other in the header.
void XorPasswordFields(DocFileHeader& h, const PasswordFieldKey& key) {
  if (h.accessPasswordFlag == 0 && h.changePasswordFlag == 0) return;
  for (std::size_t i = 0; i < kPasswordSize; ++i) {
    h.changePassword[i] ^= key[i];
    h.accessPassword[i] ^= key[kPasswordSize + i];
  }
}

// --- Scrambling -----------------------------------------------------------------

void UnscrambleFileBytes(std::span<BYTE> bytes, DWORD filePos) {
  std::size_t skip = 0;
  // The header itself is not scrambled. For the 256 bytes read from position 0, the first 246 are
  // skipped and the last 10 are processed. The minimum turns a buffer that ends inside the header
  // into an empty remainder.
  if (filePos < kChainHeadPos) skip = std::min<std::size_t>(kChainHeadPos - filePos, bytes.size());
  // The position moves on with the skip, so that it still names the first byte handed over.
  XorScramble(bytes.subspan(skip), filePos + static_cast<DWORD>(skip));
}

// --- Records ----------------------------------------------------------------

FormatDamage DecodeTrailerLength(std::span<const BYTE> trailer, TrailerLengthField& out) {
  if (trailer.empty()) return {FormatCheck::RecordIncomplete, 0};
  BYTE b0 = trailer[0];
  if (b0 < 128) {
    // The length counts its own field, so a trailer without entries has length 1; a stored 0 is
    // read as the same.
    out.length = b0 == 0 ? 1 : b0;
    out.fieldSize = 1;
    return {};
  }
  if (trailer.size() < 2) return {FormatCheck::RecordIncomplete, 0};
  BYTE b1 = trailer[1];
  WORD w = static_cast<WORD>(b0 + 256 * b1);
  // With the top bit set in the second byte, the top bits of both bytes are dropped: 0x90, 0x01
  // gives 0x0190 (400), but 0x90, 0x81 gives 0x0110 (272). A second byte of 0x80 leaves at most
  // 127, which is the case refused below.
  if (b1 >= 128) w &= 0x7F7F;
  // A two-byte field whose length reads 127 or less would put the entries
  // after its first byte and read the second byte as an entry: it is
  // self-contradictory and counts as damage.
  if (w <= 127) return {FormatCheck::TrailerLengthInvalid, 0};
  out.length = w;
  out.fieldSize = 2;
  return {};
}

// filePos serves to recognise the chain head and to locate damage. After an error `out` may be
// partly filled: the links and flags are set once the head was readable, and an overlong record
// also has its text and lengths.
FormatDamage DecodeDocRecord(std::span<const BYTE> bytes, DWORD filePos, DocRecord& out) {
  out = DocRecord{};
  ByteReader r(bytes);
  out.head.next = r.U32();
  out.head.previous = r.U32();
  out.head.flags = r.U8();
  if (r.Failed()) return {FormatCheck::RecordIncomplete, filePos};
  // The chain head record has only links and flags, so no text or trailer is searched for behind
  // it.
  if (filePos == kChainHeadPos) {
    out.dataLength = 1;
    return {};
  }
  auto rest = bytes.subspan(kRecordHeadSize);
  auto nul = std::find(rest.begin(), rest.end(), BYTE{0});
  if (nul == rest.end()) return {FormatCheck::RecordIncomplete, filePos};
  std::size_t textLength = static_cast<std::size_t>(nul - rest.begin());
  auto trailerBytes = rest.subspan(textLength + 1);
  TrailerLengthField field;
  // A text that is already over the limit is refused below anyway; its trailer is not decoded, so
  // the length error is not hidden by a trailer error.
  if (textLength <= kMaxRecordData) {
    FormatDamage d = DecodeTrailerLength(trailerBytes, field);
    if (d) return {d.check, filePos};
  }
  // Text, its zero byte and the trailer: ten characters with an empty trailer make 12.
  std::size_t data = textLength + 1 + field.length;
  // Clamped, because a plain cast to 16 bits would wrap and make a huge record look short.
  out.textLength = static_cast<WORD>(std::min(textLength, std::size_t{0xFFFF}));
  out.trailerLength = field.length;
  out.dataLength = static_cast<WORD>(std::min(data, std::size_t{0xFFFF}));
  out.text = rest.first(textLength);
  // Tested before the trailer's extent, so a record with both problems is reported as too long,
  // not as incomplete.
  if (data > kMaxRecordData) return {FormatCheck::RecordDataTooLong, filePos};
  if (field.length > trailerBytes.size()) return {FormatCheck::RecordIncomplete, filePos};
  out.trailer = trailerBytes.first(field.length);
  return {};
}

// Rewrites an old record as head, text, zero byte and empty trailer, the form DecodeDocRecord
// reads. outLength stays 0 on every failure, and `out` is not written before the checks have
// passed.
FormatDamage ConvertOldRecord(std::span<const BYTE> bytes, DWORD filePos, std::span<BYTE> out,
                              std::size_t& outLength) {
  outLength = 0;
  if (bytes.size() < kRecordHeadSize) return {FormatCheck::RecordIncomplete, filePos};
  auto rest = bytes.subspan(kRecordHeadSize);
  auto nul = std::find(rest.begin(), rest.end(), BYTE{0});
  if (nul == rest.end()) return {FormatCheck::RecordIncomplete, filePos};
  std::size_t textStart = 0;
  std::size_t textLength = static_cast<std::size_t>(nul - rest.begin());
  BYTE flags = kOneRecordDocument;
  // A leading 27 followed by a value below 27 carries the record flags, not blanks: 27, 5, "ab"
  // gives flags 5 and the text "ab". The prefix has to go, or DecodeRecordText would show it as
  // five blanks.
  if (textLength >= 2 && rest[0] == 27 && rest[1] < 27) {
    flags = rest[1];
    textStart = 2;
    textLength -= 2;
  } else if (textLength >= 1 && rest[0] == ':') {
    // The colon stays part of the text; only the flag is added.
    flags |= kRecordOldColon;
  }
  // Text, terminator and the empty trailer must fit the record limit and
  // the caller's buffer.
  std::size_t need = kRecordHeadSize + textLength + 2;
  if (textLength + 2 > kMaxRecordData) return {FormatCheck::RecordDataTooLong, filePos};
  if (need > out.size()) return {FormatCheck::RecordDataTooLong, filePos};
  // The links are taken over and byte 8 is replaced by the flags found above. `out` may start at
  // the same address as `bytes`: the text then stays in place or moves two bytes to the left,
  // which memmove allows.
  std::memmove(out.data(), bytes.data(), 8);
  out[8] = flags;
  std::memmove(out.data() + kRecordHeadSize, rest.data() + textStart, textLength);
  out[kRecordHeadSize + textLength] = 0;
  // DecodeTrailerLength reads this 0 as length 1, a trailer without entries.
  out[kRecordHeadSize + textLength + 1] = 0;
  outLength = need;
  return {};
}

// Expands the packed blanks and line breaks and returns the number of characters without the final
// zero. Output that does not fit is cut off without a sign to the caller. An empty buffer gets no
// terminator.
std::size_t DecodeRecordText(std::span<const BYTE> text, std::span<char> out) {
  if (out.empty()) return 0;
  const std::size_t limit = out.size() - 1;
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n < limit) out[n++] = c;
  };
  for (std::size_t i = 0; i < text.size() && n < limit; ++i) {
    BYTE b = text[i];
    if (b == 0 || b == 1) break;
    if (b == 27) {
      if (i + 1 >= text.size()) break;
      // The byte after 27 is the number of blanks. Advancing the index here keeps that count from
      // being read as a character of its own.
      for (BYTE k = text[++i]; k > 0 && n < limit; --k) put(' ');
    } else if (b == 28) {
      put('\r');
      put('\n');
    } else if (b < 32) {
      // The remaining control values are themselves a count of blanks: a byte of 5 gives five.
      for (BYTE k = b; k > 0 && n < limit; --k) put(' ');
    } else {
      put(static_cast<char>(b));
    }
  }
  out[n] = 0;
  return n;
}

// --- Format trailer -------------------------------------------------------------

DWORD EntryDirectory::Position(std::size_t i) const {
  // An index out of range returns 0, which a caller cannot tell from a stored 0. The second test
  // covers a view shorter than the count claims.
  if (i >= count || 4 * i + 4 > positions.size()) return 0;
  ByteReader r(positions.subspan(4 * i, 4));
  return r.U32();
}

// A negative fontCount turns the font index check off. Damage found here is kept in the reader,
// and the first Next then returns false.
FormatTrailerReader::FormatTrailerReader(std::span<const BYTE> trailer, int fontCount,
                                         DWORD recordPos)
    : fontCount_(fontCount), recordPos_(recordPos) {
  if (trailer.empty()) {
    done_ = true;
    return;
  }
  FormatDamage d = DecodeTrailerLength(trailer, field_);
  if (d) {
    Fail(d.check);
    return;
  }
  if (field_.length > trailer.size()) {
    Fail(FormatCheck::EntryPastTrailer);
    return;
  }
  // The view keeps the length field at its start, so entry offsets count from the beginning of the
  // trailer.
  entries_ = trailer.first(field_.length);
  pos_ = field_.fieldSize;
}

bool FormatTrailerReader::Fail(FormatCheck check) {
  damage_ = {check, recordPos_};
  done_ = true;
  // Returns false so that Next can record damage and end in one statement.
  return false;
}

// Reads one entry: a flag byte, then the values whose bits are set, in fixed order and without
// tags, so one value skipped or read in the wrong order shifts the rest. False means the end or
// damage; the damage state tells them apart.
bool FormatTrailerReader::Next(FormatEntry& e) {
  if (done_ || pos_ >= entries_.size()) return false;
  e = FormatEntry{};
  e.offset = static_cast<WORD>(pos_);
  ByteReader r(entries_.subspan(pos_));
  namespace b = entry_bits;
  auto opt = [&](BYTE bits, BYTE bit, std::optional<BYTE>& v) {
    if (bits & bit) v = r.U8();
  };
  auto directory = [&](std::optional<EntryDirectory>& dir) {
    EntryDirectory d;
    d.count = r.U8();
    // The count byte and four bytes per position must fit the trailer: a count of 3 needs 13 bytes
    // and is refused in a trailer of 12.
    if (4u * d.count + 1u > field_.length) return false;
    d.positions = r.Bytes(4u * d.count);
    dir = d;
    return true;
  };
  auto text = [&](std::optional<std::span<const BYTE>>& v) {
    std::size_t start = r.Position();
    // The failure test ends the loop when the terminating zero is missing.
    while (!r.Failed() && r.U8() != 0) {
    }
    if (r.Failed()) return;
    // The reader counts from the entry's start, hence the added pos_; the final 1 leaves out the
    // zero byte.
    v = entries_.subspan(pos_ + start, r.Position() - start - 1);
  };

  e.flags = r.U8();
  opt(e.flags, b::kLine, e.line);
  opt(e.flags, b::kColumn, e.column);
  opt(e.flags, b::kStyle, e.style);
  opt(e.flags, b::kFont, e.font);
  opt(e.flags, b::kSize, e.size);
  opt(e.flags, b::kColour, e.colour);
  opt(e.flags, b::kTab, e.tab);
  if (e.flags & b::kExtension) {
    e.ext1 = r.U8();
    opt(e.ext1, b::kLeftMargin, e.leftMargin);
    opt(e.ext1, b::kRightMargin, e.rightMargin);
    opt(e.ext1, b::kAlignSpacing, e.alignSpacing);
    if (e.ext1 & b::kTabList) {
      e.tabCount = r.U8();
      e.tabStops = r.Bytes(2u * *e.tabCount);
    }
    opt(e.ext1, b::kLineFlags, e.lineFlags);
    if ((e.ext1 & b::kPictureDirectory) && !directory(e.pictureDirectory)) {
      return Fail(FormatCheck::DirectoryTooLarge);
    }
    opt(e.ext1, b::kPicture, e.picture);
    // The lowest bit of an extension byte announces the next one, here and again for the third.
    if (e.ext1 & 0x01) {
      e.ext2 = r.U8();
      opt(e.ext2, b::kPageLeft, e.pageLeft);
      opt(e.ext2, b::kPageRight, e.pageRight);
      opt(e.ext2, b::kPageTop, e.pageTop);
      opt(e.ext2, b::kPageBottom, e.pageBottom);
      opt(e.ext2, b::kOrientation, e.orientation);
      if ((e.ext2 & b::kOleDirectory) && !directory(e.oleDirectory)) {
        return Fail(FormatCheck::DirectoryTooLarge);
      }
      opt(e.ext2, b::kOleObject, e.oleObject);
      if (e.ext2 & 0x01) {
        e.ext3 = r.U8();
        if (e.ext3 & b::kPageHeaderText) text(e.pageHeaderText);
        if (e.ext3 & b::kPageFooterText) text(e.pageFooterText);
        opt(e.ext3, b::kFirstLineMargin, e.firstLineMargin);
        if (e.ext3 & b::kAnchorName) text(e.anchorName);
        opt(e.ext3, b::kBackground, e.background);
        if (e.ext3 & b::kHyperlinkStart) e.hyperlinkStart = r.U32();
        // This bit has no value bytes, so nothing is read for it.
        e.hyperlinkEnd = (e.ext3 & b::kHyperlinkEnd) != 0;
      }
    }
  }
  // Checked before pos_ moves on, so an entry that runs past the trailer is never handed out as
  // good.
  if (r.Failed()) return Fail(FormatCheck::EntryPastTrailer);
  // An index equal to the font count is still accepted; only a higher one is damage.
  if (e.font && fontCount_ >= 0 && *e.font > fontCount_) {
    return Fail(FormatCheck::FontIndexOutOfRange);
  }

  if (first_) {
    e.appliesLine = e.line.value_or(0);
    e.appliesColumn = e.column.value_or(0);
  } else if (e.line) {
    e.appliesLine = *e.line;
    e.appliesColumn = e.column.value_or(0);
  } else if (e.column) {
    e.appliesLine = lastLine_;
    e.appliesColumn = *e.column;
  } else if (lastColumn_ == 0) {
    e.appliesLine = lastLine_;
    e.appliesColumn = 0;
  } else {
    // An entry without position after one at a column above 0: the
    // readers apply no further entry of this trailer.
    done_ = true;
    return false;
  }
  first_ = false;
  lastLine_ = e.appliesLine;
  lastColumn_ = e.appliesColumn;
  // The bytes read are the entry's length, as entries carry no length of their own.
  pos_ += r.Position();
  return true;
}

// --- Chains ---------------------------------------------------------------

DWORD MaxChainSteps(DWORD endOfData) {
  // Also keeps the unsigned subtraction below from wrapping round.
  if (endOfData <= kFirstDataPos) return 1;
  // The smallest record takes 11 bytes: 9 for the head, a zero byte and a one-byte trailer. With
  // 110 bytes of data a chain can take at most 11 steps by this count; a walk that needs more must
  // be going in a circle.
  return (endOfData - kFirstDataPos) / (kRecordHeadSize + 2) + 1;
}

// Judges a single link, where 0 is the valid end of the chain. A link to its own record is caught
// here, but a circle over several records is not; a walk needs the limit from MaxChainSteps as
// well.
FormatCheck CheckChainLink(DWORD from, DWORD to, DWORD endOfData) {
  if (to == 0) return FormatCheck::None;
  if (to <= kChainHeadPos || to == from || to >= endOfData) return FormatCheck::ChainLinkInvalid;
  return FormatCheck::None;
}

// Decoders of the document file (".QEL"): the file header with its
// settings, the records of the chains with their text and format trailer,
// the old record format of DOS-era files, date-code normalisation, the
// stored form of passwords and scrambling.
//
// Everything here works on spans of bytes that the caller has read; nothing
// reads a file. Every decoder checks what it reads and reports damage
// through one path: a FormatDamage naming the check that failed and the
// file position concerned. The loader turns it into the program's
// damaged-file error and its log line.
//
// All integers are little-endian; 32-bit positions are absolute file
// offsets, 0 meaning none.
//
// File layout
//   position        content
//   0..245          DocFileHeader (246 bytes); the reader reads 256 bytes from 0,
//                   so its buffer also holds the first 10 bytes at 246
//   246             ChainHeadRecord: an empty record heading the document chain;
//                   its next link is the first record of the first document
//   256 ...         records of the chains, pictures, OLE objects, hyperlink
//                   entries, the font table, page texts, noise-word and separator
//                   lists, bookmark records, in any order
//   NextRecordPos   end of data (equals the file length in a sound file)
//
// DocFileHeader (246 bytes)
//   off size field
//   0   6    signature "qelWiS" (Windows), "qelWin" (older Windows), "Noctil" (DOS)
//   6   1    signature end, 0
//   7   1    access-password flag
//   8   1    change-password flag
//   9   1    scrambled flag: every byte from position 246 on is scrambled
//   10  31   FileSettings (below)
//   41  8    change password, stored form XORed with the key
//   49  8    access password, stored form XORed with the key
//   57  8    calculation value, 64-bit float
//   65  4    report chain head
//   69  4    template chain head
//   73  4    picture count (at most 32,766)
//   77  4    font table position
//   81  4    font table size in bytes (35 per entry)
//   85  4    running number
//   89  4    marked document number
//   93  4    OLE object count (at most 32,766)
//   97  4    OLE name counter
//   101 4    file page header text position
//   105 4    file page footer text position
//   109 2    page header text length (signed, at most 1,620)
//   111 2    page footer text length (signed, at most 1,620)
//   113 32   default face name, NUL-terminated
//   145 4    bookmark chain head
//   149 4    export separator text position
//   153 1    data-entry default
//   154 1    FieldChar (0 is read as "[")
//   155 1    second special character (recomputed on every read)
//   156 1    update links at load
//   157 4    page margins top, bottom, left, right (1/16 inch)
//   161 1    add mode
//   162 1    FileWidePage
//   163 1    default style
//   164 1    default point size
//   165 4    reserved
//   169 4    IndexTableOffset
//   173 4    document start count
//   177 4    entry-form text position
//   181 2    reserved
//   183 2    entry-form text length
//   185 4    superseded bytes
//   189 4    IndexStamp
//   193 4    noise-word list position (1,600 bytes)
//   197 4    separator list position (75 bytes)
//   201 1    default left margin
//   202 1    default first-line indent
//   203 1    default right margin (0 is read as 96)
//   204 1    fuzzy default of the query bar
//   205 3    reserved
//   208 4    export settings
//   212 1    index flags
//   213 4    CurrentRecordPos (run-time state)
//   217 8    reserved
//   225 4    marked document position
//   229 4    DocCount
//   233 4    reserved
//   237 4    last record of the document chain
//   241 4    NextRecordPos
//   245 1    reserved
//
// FileSettings (31 bytes, header offsets)
//   10 export option bits      11 reserved (7)        12 hit colours
//   13 reserved (1)            14 option bits         15 date and time flags
//   16..19 reserved (1,0,0,0)  20 show-all option     21, 22 reserved (1, 0)
//   23 report tab width        24 output option       25, 26 reserved (55, 3)
//   27 record separator        28 separator char      29 page flag
//   30 field-name option       31 case option         32 version (16-bit signed)
//   34 key width               35 date separator      36 date order (1 DMY, 2 MDY, 3 YMD)
//   37 date code               38 reserved            39 report left margin
//   40 report right margin
//
// DocRecord
//   off    size field
//   0      4    next record of the chain (0 after the last)
//   4      4    previous record (246 for the first of the document chain)
//   8      1    RecordFlags
//   9      n    RecordText, ended by byte 0
//   9+n    1    0
//   10+n   m    FormatTrailer (m at least 1)
//   text, its terminator and the trailer together are at most 1,620 bytes.
//   The ChainHeadRecord at 246 counts as text 0, trailer 0, data 1.
//
// Old record format (versions below 100): the two links, byte 8 unused,
// text from byte 9, no trailer. A text beginning with 27 and a byte below
// 27 carries the flags in that byte and begins two bytes later; otherwise
// the flags are 10, plus bit 4 when the text begins with ":".
//
// RecordText
//   0 or 1       end of the text
//   2..26, 29..31 that many blanks
//   27 n         n blanks
//   28           line break
//   32..255      the character itself (OEM in files below version 100)
//
// FormatTrailer: a length field, then FormatEntry items up to its end.
//   b0 = 0: length 1; b0 1..127: length b0; b0 >= 128: two bytes,
//   w = b0 + 256 b1, with bits 7 and 15 cleared when b1 >= 128. The length
//   counts the field and all entries; the entries start after two bytes
//   when the length is above 127 and after one byte otherwise.
//
// FormatEntry: flags F, then in this order the parts F announces:
//   F7 line, F6 column, F5 style, F4 font, F3 size, F2 colour, F1 tab
//   position, F0 extension byte E1 and its parts:
//   E1: 7 left margin, 6 right margin, 5 alignment/spacing, 4 tab list
//       (n, then n position/type pairs), 3 line flags, 2 picture directory
//       (n, then n 32-bit positions), 1 picture index, 0 extension byte E2
//   E2: 7 page left, 6 page right, 5 page top, 4 page bottom margin,
//       3 page orientation, 2 OLE directory (n, then n 32-bit positions),
//       1 OLE object index, 0 extension byte E3
//   E3: 7 page header text, 6 page footer text (RecordText ended by 0),
//       5 first-line margin, 4 anchor name (RecordText ended by 0),
//       3 background colour, 2 hyperlink start (32-bit position of the
//       hyperlink entry), 1 hyperlink end (no bytes), 0 unused
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "wintypes.h"

// --- Sizes and limits -----------------------------------------------------

constexpr std::size_t kDocHeaderSize = 246;
constexpr std::size_t kDocHeaderReadSize = 256;
constexpr DWORD kChainHeadPos = 246;
constexpr std::size_t kChainHeadSize = 10;
constexpr DWORD kFirstDataPos = 256;
constexpr std::size_t kRecordHeadSize = 9;
constexpr std::size_t kMaxRecordData = 1620;
constexpr std::size_t kMaxRecordSize = kRecordHeadSize + kMaxRecordData;
constexpr std::size_t kSingleRecordBufferSize = 1631;
constexpr SHORT kCurrentDocVersion = 301;
constexpr SHORT kOldWindowsVersion = 200;
constexpr SHORT kDosVersion = 51;
constexpr SHORT kOldRecordFormatBelow = 100;
constexpr DWORD kMaxStoredObjects = 32766;
constexpr std::size_t kFontTableEntrySize = 35;
constexpr std::size_t kNoiseWordListSize = 1600;
constexpr std::size_t kSeparatorListSize = 75;
constexpr std::size_t kPasswordSize = 8;

// --- The one damage report --------------------------------------------------

// Which check a decoder found broken.
enum class FormatCheck : BYTE {
  None = 0,
  HeaderTooShort,        // fewer than 246 header bytes
  RecordIncomplete,      // the record does not end inside the bytes given
  RecordDataTooLong,     // text, terminator and trailer above 1,620 bytes
  TrailerLengthInvalid,  // a two-byte length field giving 127 or less
  EntryPastTrailer,      // a format entry part beyond the trailer's end
  DirectoryTooLarge,     // a directory count n with 4n + 1 above the trailer length
  FontIndexOutOfRange,   // a font index above the number of font-table entries
  ChainLinkInvalid,      // a chain link to the header area, past the end of data or to itself
  ChainTooLong,          // a chain walk that did not end within the file's size
};

struct FormatDamage {
  FormatCheck check = FormatCheck::None;
  DWORD filePos = 0;  // the record or structure concerned

  explicit operator bool() const { return check != FormatCheck::None; }
  friend bool operator==(const FormatDamage&, const FormatDamage&) = default;
};

// A short English description of the check, for the log line.
const char* FormatCheckText(FormatCheck check);

// --- Header -------------------------------------------------------------------

struct FileSettings {
  BYTE exportOptions = 0;  // 10
  BYTE reserved11 = 7;
  BYTE hitColours = 15;
  BYTE reserved13 = 1;
  BYTE optionBits = 0;     // 14
  BYTE dateTimeFlags = 0;  // 15
  std::array<BYTE, 4> reserved16{1, 0, 0, 0};
  BYTE showAll = 0;  // 20
  BYTE reserved21 = 1;
  BYTE reserved22 = 0;
  BYTE reportTabWidth = 5;  // 23
  BYTE outputOption = 1;    // 24
  BYTE reserved25 = 55;
  BYTE reserved26 = 3;
  BYTE recordSeparator = 0;  // 27
  BYTE separatorChar = 0;    // 28
  BYTE pageFlag = 0;         // 29
  BYTE fieldNameOption = 0;  // 30
  BYTE caseOption = 1;       // 31
  SHORT version = 0;         // 32
  BYTE keyWidth = 50;        // 34
  BYTE dateSeparator = 0;    // 35
  BYTE dateOrder = 0;        // 36
  BYTE dateCode = 0;         // 37
  BYTE reserved38 = 0;
  BYTE reportLeftMargin = 0;     // 39
  BYTE reportRightMargin = 160;  // 40

  friend bool operator==(const FileSettings&, const FileSettings&) = default;
};

// Bits of FileSettings::dateTimeFlags.
constexpr BYTE kTimeStampFirstFormat = 0x02;
constexpr BYTE kTimeStampSecondFormat = 0x04;
constexpr BYTE kLongDayFormat = 0x08;

struct DocFileHeader {
  std::array<BYTE, 6> signature{'q', 'e', 'l', 'W', 'i', 'S'};
  BYTE signatureEnd = 0;
  BYTE accessPasswordFlag = 0;
  BYTE changePasswordFlag = 0;
  BYTE scrambledFlag = 0;
  FileSettings settings;
  std::array<BYTE, kPasswordSize> changePassword{};
  std::array<BYTE, kPasswordSize> accessPassword{};
  double calculationValue = 0.0;
  DWORD reportChain = 0;
  DWORD templateChain = 0;
  DWORD pictureCount = 0;
  DWORD fontTablePos = 0;
  DWORD fontTableSize = 0;
  DWORD runningNumber = 0;
  DWORD markedDocNumber = 0;
  DWORD oleObjectCount = 0;
  DWORD oleNameCounter = 0;
  DWORD pageHeaderTextPos = 0;
  DWORD pageFooterTextPos = 0;
  SHORT pageHeaderTextLength = 0;
  SHORT pageFooterTextLength = 0;
  std::array<BYTE, 32> defaultFaceName{};
  DWORD bookmarkChain = 0;
  DWORD exportSeparatorTextPos = 0;
  BYTE dataEntryDefault = 0;
  BYTE fieldChar = 0;
  BYTE secondSpecialChar = 0;
  BYTE updateLinksAtLoad = 0;
  std::array<BYTE, 4> pageMargins{};  // top, bottom, left, right
  BYTE addMode = 0;
  BYTE fileWidePage = 0;
  BYTE defaultStyle = 0;
  BYTE defaultPointSize = 0;
  std::array<BYTE, 4> reserved165{};
  DWORD indexTableOffset = 0;
  DWORD docStartCount = 0;
  DWORD entryFormTextPos = 0;
  std::array<BYTE, 2> reserved181{};
  WORD entryFormTextLength = 0;
  DWORD supersededBytes = 0;
  DWORD indexStamp = 0;
  DWORD noiseWordListPos = 0;
  DWORD separatorListPos = 0;
  BYTE leftMargin = 0;
  BYTE firstLineIndent = 0;
  BYTE rightMargin = 0;
  BYTE fuzzyDefault = 0;
  std::array<BYTE, 3> reserved205{};
  std::array<BYTE, 4> exportSettings{};
  BYTE indexFlags = 0;
  DWORD currentRecordPos = 0;
  std::array<BYTE, 8> reserved217{};
  DWORD markedDocPos = 0;
  DWORD docCount = 0;
  DWORD reserved233 = 0;
  DWORD lastRecordPos = 0;
  DWORD nextRecordPos = 0;
  BYTE reserved245 = 0;

  friend bool operator==(const DocFileHeader&, const DocFileHeader&) = default;
};

// The FileSettings block of a header the program builds itself (version 0:
// the caller sets it).
FileSettings DefaultFileSettings();

// Decodes the first 246 bytes. Fewer bytes: HeaderTooShort and `out` is
// left as it was.
FormatDamage DecodeDocFileHeader(std::span<const BYTE> bytes, DocFileHeader& out);
// The exact mirror of the decoder: every byte is carried.
std::array<BYTE, kDocHeaderSize> EncodeDocFileHeader(const DocFileHeader& header);

enum class DocFileKind : BYTE { NotDocFile, Windows, OldWindows, Dos };

struct SignatureInfo {
  DocFileKind kind = DocFileKind::NotDocFile;
  SHORT version = 0;    // the version the readers use
  bool tooNew = false;  // a Windows file above the current version
};

// Looks at bytes 0 to 6 and the version word. Byte 3 of the Windows
// signatures is compared without regard to case; the DOS signature is
// compared exactly, terminating 0 included.
SignatureInfo CheckSignatureBytes(std::span<const BYTE> header);

// A DOS header (byte 3 "t") carries fields that mean nothing to this
// reader: byte 27, the block from 65 to 164 (report and template chains,
// counts, font table, page texts, face name, ...) and bytes 163, 201 and
// 202 are read as 0. Every reader of a header clears them the same way.
constexpr BYTE kDosHeaderMark = 't';
void ClearDosHeaderBytes(std::span<BYTE> header);

// Below version 100 records use the old format and OEM text.
inline bool UsesOldRecordFormat(SHORT version) {
  return version < kOldRecordFormatBelow;
}

// FieldChar as the readers use it (0 is read as "["), and the second
// special character derived from it.
BYTE EffectiveFieldChar(BYTE fieldChar);
BYTE SecondSpecialChar(BYTE fieldChar);

// The program's date defaults that a header's date settings fall back to.
struct DateDefaults {
  BYTE code = 'N';
  BYTE separator = '.';
  BYTE order = 1;
};

// Normalises the date code, separator and order of the settings. Only a
// header whose order byte or code byte is 0 is changed.
void NormaliseDateCode(FileSettings& settings, const DateDefaults& defaults);

// --- Passwords ------------------------------------------------------------------

using PasswordField = std::array<BYTE, kPasswordSize>;
using PasswordFieldKey = std::array<BYTE, 2 * kPasswordSize>;

// The stored form of a typed password (at most 8 characters are used): the
// text in an 8-byte field padded with zeros (below version 100 the text is
// repeated cyclically instead), then the 8 bytes in reverse order. It is
// not yet XORed with the key.
PasswordField StoredPasswordForm(std::string_view typed, SHORT version);

// The 16-byte key applied to the two password fields. It is a setting whose
// default is the program's own value; it is never logged or shown.
const PasswordFieldKey& GetPasswordFieldKey();

// XORs the change and access password fields with the key when the file has
// either password (flag 7 or 8); applying it twice restores the fields.
void XorPasswordFields(DocFileHeader& header, const PasswordFieldKey& key);

// --- Scrambling ------------------------------------------------------------------

// Scrambles or unscrambles bytes read from file position `filePos`: each
// byte at a position of 246 or above is XORed with the low 8 bits of its
// position; header bytes stay as they are.
void UnscrambleFileBytes(std::span<BYTE> bytes, DWORD filePos);

// --- Records ----------------------------------------------------------------

// RecordFlags bits.
constexpr BYTE kRecordDeleted = 0x01;
constexpr BYTE kRecordFirst = 0x02;
constexpr BYTE kRecordEditedElsewhere = 0x04;
constexpr BYTE kRecordLast = 0x08;
constexpr BYTE kRecordOldColon = 0x10;
constexpr BYTE kOneRecordDocument = kRecordFirst | kRecordLast;

struct RecordHead {
  DWORD next = 0;
  DWORD previous = 0;
  BYTE flags = 0;
};

struct DocRecord {
  RecordHead head;
  std::span<const BYTE> text;     // without its terminator
  std::span<const BYTE> trailer;  // the whole trailer, length field included
  WORD textLength = 0;
  WORD trailerLength = 0;
  WORD dataLength = 0;  // text + terminator + trailer

  bool IsEmptyRecord() const { return !text.empty() && text[0] == 1; }
};

// Measures and decodes the current-form record whose bytes start `bytes`
// (as many as the caller has; the rest of the record must be among them).
// `filePos` is its position; the ChainHeadRecord at 246 is measured as
// text 0, trailer 0, data 1. On RecordDataTooLong the lengths are filled
// in all the same, so that a caller can go on with a cut record.
FormatDamage DecodeDocRecord(std::span<const BYTE> bytes, DWORD filePos, DocRecord& out);

// Converts an old-format record (bytes from its start) into the current
// form in `out` (at least 1,631 bytes): links, flags, text, terminator and
// an empty trailer. `outLength` receives the bytes written.
FormatDamage ConvertOldRecord(std::span<const BYTE> bytes, DWORD filePos, std::span<BYTE> out,
                              std::size_t& outLength);

// Expands a RecordText into plain text: blank codes become blanks, a line
// break CR LF. Stops at byte 0 or 1 or the end of the span. Writes at most
// out.size() - 1 characters and a NUL (nothing when out is empty); returns
// the length written.
std::size_t DecodeRecordText(std::span<const BYTE> text, std::span<char> out);

// --- Format trailer -------------------------------------------------------------

struct TrailerLengthField {
  WORD length = 1;     // the whole trailer, this field included
  BYTE fieldSize = 1;  // where the entries start
};

// Decodes the length field at the start of `trailer`. RecordIncomplete when
// its bytes are not all there, TrailerLengthInvalid for a two-byte field
// that gives a length of 127 or less.
FormatDamage DecodeTrailerLength(std::span<const BYTE> trailer, TrailerLengthField& out);

// A directory of 32-bit file positions inside a trailer: its count and the
// 4n bytes after it.
struct EntryDirectory {
  BYTE count = 0;
  std::span<const BYTE> positions;
  DWORD Position(std::size_t i) const;
};

// Bits of the flags byte F and the extension bytes E1, E2, E3.
namespace entry_bits {
constexpr BYTE kLine = 0x80, kColumn = 0x40, kStyle = 0x20, kFont = 0x10, kSize = 0x08,
               kColour = 0x04, kTab = 0x02, kExtension = 0x01;
constexpr BYTE kLeftMargin = 0x80, kRightMargin = 0x40, kAlignSpacing = 0x20, kTabList = 0x10,
               kLineFlags = 0x08, kPictureDirectory = 0x04, kPicture = 0x02;
constexpr BYTE kPageLeft = 0x80, kPageRight = 0x40, kPageTop = 0x20, kPageBottom = 0x10,
               kOrientation = 0x08, kOleDirectory = 0x04, kOleObject = 0x02;
constexpr BYTE kPageHeaderText = 0x80, kPageFooterText = 0x40, kFirstLineMargin = 0x20,
               kAnchorName = 0x10, kBackground = 0x08, kHyperlinkStart = 0x04, kHyperlinkEnd = 0x02;
}  // namespace entry_bits

// Style bits of the style part.
constexpr BYTE kStyleBold = 0x01, kStyleItalic = 0x02, kStyleUnderline = 0x04,
               kStyleStrikeOut = 0x08, kStyleScript2 = 0x10, kStyleScript1 = 0x20;
constexpr BYTE kStyleAllOff = 64;

struct FormatEntry {
  BYTE flags = 0;
  BYTE ext1 = 0, ext2 = 0, ext3 = 0;  // 0 when absent
  std::optional<BYTE> line, column, style, font, size, colour, tab;
  // E1
  std::optional<BYTE> leftMargin, rightMargin, alignSpacing;
  std::optional<BYTE> tabCount;
  std::span<const BYTE> tabStops;  // tabCount position/type pairs
  std::optional<BYTE> lineFlags;
  std::optional<EntryDirectory> pictureDirectory;
  std::optional<BYTE> picture;
  // E2
  std::optional<BYTE> pageLeft, pageRight, pageTop, pageBottom, orientation;
  std::optional<EntryDirectory> oleDirectory;
  std::optional<BYTE> oleObject;
  // E3: texts without their terminator
  std::optional<std::span<const BYTE>> pageHeaderText, pageFooterText, anchorName;
  std::optional<BYTE> firstLineMargin, background;
  std::optional<DWORD> hyperlinkStart;
  bool hyperlinkEnd = false;

  // Where the entry applies: the record's line and the column of that line.
  BYTE appliesLine = 0;
  BYTE appliesColumn = 0;
  WORD offset = 0;  // of its flags byte within the trailer
};

// Walks the entries of one trailer. The parts that hold only at column 0
// (margins, tab list, line flags, directories, page settings, page texts,
// anchor name, first-line margin) are always read whole, so the walk stays
// in step; a consumer honours them only when the entry applies at column 0.
class FormatTrailerReader {
 public:
  // `trailer`: the trailer bytes (DocRecord::trailer). `fontCount`: the
  // number of font-table entries, or -1 when the font index is not checked.
  explicit FormatTrailerReader(std::span<const BYTE> trailer, int fontCount = -1,
                               DWORD recordPos = 0);

  // The next entry; false at the end of the trailer, after an entry without
  // position that follows one at a column above 0 (no further entry
  // applies), and on damage (see Damage()).
  bool Next(FormatEntry& entry);

  const FormatDamage& Damage() const { return damage_; }
  WORD TrailerLength() const { return field_.length; }

 private:
  bool Fail(FormatCheck check);

  std::span<const BYTE> entries_;  // the trailer up to its length
  TrailerLengthField field_;
  std::size_t pos_ = 0;
  int fontCount_;
  DWORD recordPos_;
  bool first_ = true;
  bool done_ = false;
  BYTE lastLine_ = 0;
  BYTE lastColumn_ = 0;
  FormatDamage damage_;
};

// --- Chains ---------------------------------------------------------------

// The most steps a chain walk can take in a file whose data end at
// `endOfData` (the number of records that fit).
DWORD MaxChainSteps(DWORD endOfData);

// Checks a chain link read from the record at `from`: 0 ends the chain and
// is sound; a link into the header area, to the chain head, to `from`
// itself or not below `endOfData` is ChainLinkInvalid.
FormatCheck CheckChainLink(DWORD from, DWORD to, DWORD endOfData);

// What a document file stores outside its record chains and the loader
// turns into the window's objects: pictures (BitmapEntry), OLE 1 objects
// (OleObjectEntry, plain or block-compressed), the file's font table; the
// object directories of the shown document; and the text of the "^" codes
// in document text.
//
// BitmapEntry (at the position the picture directory names)
//   off  size    field
//   0    4       L: length of what follows
//   4    95      PictureHead (below)
//   99   L - 95  picture data: kind 5 image data for the imaging library;
//                kinds 6..12 none used; other kinds the bitmap bits,
//                planes x height x bytes-per-row bytes
//
// PictureHead (95 bytes)
//   off size field                off size field
//   0   2    bitmap type          11  2    display width (points)
//   2   2    width (pixels)       13  2    display height (points)
//   4   2    height (pixels)      15  1    carried
//   6   2    bytes per row        16  1    kind: 5 imaging library; 6..12
//   8   1    colour planes                 the program's bitmaps; other GDI
//   9   1    bits per pixel       17  78   carried
//   10  1    carried
//
// OleObjectEntry (at the position the OLE directory names)
//   off size field
//   0   4    size of the whole entry (not used)
//   4   2    storage: 101 plain, 202 compressed
//   6   4    object type: 1 linked, 2 embedded, 3 static
//   10  14   object name, NUL-terminated
//   24  15   protocol name padded with blanks ("StdFileEditing", "Static")
//   39  8    bounds: left, top, right, bottom (i16 each)
//   47  ...  storage 101: the OLE stream data; storage 202: u32 length of
//            the expanded stream (never 0), then compressed blocks
//
// Compressed blocks: i16 n, then n > 0 bytes of compressed data (at most
// 16,384 bytes expanded), n < 0 -n bytes stored as they are, n = 0 the end.
// Compressed data: a u16 control word before each group of 16 items, bit
// 15 for the first item; a clear bit is a literal byte, a set bit a coded
// item whose first byte has the high nibble N and the low nibble L:
//   N 0:     V          L + 3 copies of V
//   N 1:     H V        L + 16 H + 19 copies of V
//   N 2:     H K        K + 16 bytes copied from L + 16 H + 3 bytes back
//   N 3..15: H          N bytes copied from L + 16 H + 3 bytes back
//
// FontTableEntry (35 bytes; the table at header 77 with the size at 81)
//   0 program font index (filled when loaded)   1..32 face name
//   33 pitch and family                           34 character set
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "windows.h"

struct OleClientObject;

// A count and 255 file positions: entry k names object k, 0 none.
struct ObjectDirectory {
  BYTE count = 0;
  std::array<DWORD, 255> position{};

  DWORD Position(std::size_t k) const { return k < position.size() ? position[k] : 0; }
  void Clear() { *this = ObjectDirectory{}; }
};

// The directories of the shown document (current-document values).
extern ObjectDirectory PictureDirectory;
extern ObjectDirectory OleDirectory;
extern ObjectDirectory HyperlinkDirectory;

// --- Pictures -----------------------------------------------------------------

constexpr std::size_t kPictureHeadSize = 95;
constexpr std::size_t kPictureSlots = 256;  // indexes 0..254 in use
constexpr BYTE kPictureKindImaging = 5;
constexpr BYTE kPictureKindFirstBuiltIn = 6;
constexpr BYTE kPictureKindLastBuiltIn = 12;
// The room LoadBitmapData allocates beyond the stored length.
constexpr DWORD kPictureSlack = 12000;

struct PictureHead {
  SHORT bitmapType = 0;
  SHORT width = 0;
  SHORT height = 0;
  SHORT bytesPerRow = 0;
  BYTE planes = 0;
  BYTE bitsPerPixel = 0;
  BYTE byte10 = 0;
  WORD displayWidth = 0;
  WORD displayHeight = 0;
  BYTE byte15 = 0;
  BYTE kind = 0;
  std::array<BYTE, 78> carried{};
};
PictureHead DecodePictureHead(std::span<const BYTE> bytes);

// One entry of the window's PictureTable: the stored head and what the
// program keeps beside it.
struct PictureRecord {
  PictureHead head;
  SHORT left = 0, top = 0, right = 0, bottom = 0;  // where it was last drawn
  WORD handle = 0;  // imaging-library image (kind 5) or GDI bitmap; 0 none
  BYTE state = 0;   // 0 as loaded, 2 turned into an imaging-library image
};

// The PictureTable of the current window lives in WindowPictureTable;
// null when the window has none (or it is too small).
PictureRecord* LockPictureTable();
void UnlockPictureTable();

// Reads entry `index` of the picture directory: a moveable block of L +
// 12,000 bytes holding the L bytes after the length (head and data), or 0
// when the entry cannot be read: position 0 or past the file, L below the
// head size or beyond the file, a failed allocation or a short read.
HGLOBAL LoadBitmapData(int index);
// Reads n bytes in pieces of at most 32,767; 1 when all were read.
BOOL HugeRead(HFILE file, void* buffer, DWORD n);
// Makes the pictures of every nonzero entry of the picture directory into
// the free slots of the PictureTable (the loader's step for a picture
// directory item). A picture whose data cannot be read or do not fit the
// head is skipped and its slot stays free.
void MakeDirectoryPictures();
// Frees the image or bitmap of slot `index` and empties the slot.
void ReleasePicture(BYTE index);
void ReleaseAllPictures();

// The built-in bitmaps of the kinds 6 to 12.
LPCSTR BuiltInPictureName(BYTE kind);

// --- OLE objects ----------------------------------------------------------------

constexpr std::size_t kOleEntryHeadSize = 47;
constexpr WORD kOleStoragePlain = 101;
constexpr WORD kOleStorageCompressed = 202;
constexpr std::size_t kOleBlockSize = 16384;

// Message ids the object reader leaves for the loader (0 none; the last
// one set wins). The loader shows it once at the end of the load.
constexpr UINT kMsgOleTrailerUnreadable = 25099;
constexpr UINT kMsgOleCannotExpand = 25199;
constexpr UINT kMsgOleNoMemory = 25096;
extern UINT OleLoadMessageId;
// Set while objects are read from the file (the frame does not repaint on
// object changes then).
extern BOOL OleLoadInProgress;

// Reads object `index` of the OLE directory into a new OleClientObject,
// which also goes into that slot of the OleObjectTable. Null on failure
// (OleLoadMessageId says why). No temporary file is left behind.
OleClientObject* LoadOleObject(int index);
// Expands one compressed block of `in` into `out` (16,384 bytes); the
// expanded length, or 0 for a damaged block.
std::size_t ExpandBlock(std::span<const BYTE> in, std::span<BYTE> out);
// Reads the block sequence from the document file's current position and
// writes the expanded stream to `temp` (from its start). 1, or 0 for a
// short read, a damaged block, a block over 16,384 bytes or a short write.
// `in` and `out` are the two 16,384-byte work blocks.
int ExpandCompressedBlocks(HFILE temp, std::span<BYTE> in, std::span<BYTE> out);
// Releases every object of the OleObjectTable.
void ReleaseAllOleObjects();

// --- Font table -------------------------------------------------------------------

// The font table of the current window: a moveable block holding the
// entries as stored, 35 bytes each, with byte 0 mapped to the program's
// font list; FontTableLast is the index of the last entry (-1 none).
extern HGLOBAL FontTableBlock;
extern int FontTableLast;

// Reads the open file's font table into FontTableBlock (which the window
// made) and maps each entry onto the program's font list. Nothing when
// there is no block or the stored size is 0.
void LoadFontTable();
// Byte 0 of the entry when `fileIndex` lies in 0..FontTableLast, else the
// index itself.
int ProgramFontFromFileIndex(int fileIndex);
// The number of entries of the loaded table, or -1 when none is loaded.
int FontTableCount();
// The program font list's index of the default font ("Font Index"); 0
// when the list does not hold it.
int DefaultProgramFontIndex();

// --- "^" codes ----------------------------------------------------------------------

constexpr std::size_t kSpecialCodeTextSize = 80;

// The text that "^" + `letter` stands for, into `out` (NUL-terminated, cut
// at its size); returns the length. Empty for the letters without text.
int ExpandSpecialCode(BYTE letter, std::span<char> out);

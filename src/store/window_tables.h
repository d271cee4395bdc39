// The per-window blocks of the current document window, each zero-filled
// when the window is made and freed when it closes. They belong to the
// current-document globals: the document window context swaps them with
// the window. 0 means none.
//
// | block                | size                                        |
// |----------------------|---------------------------------------------|
// | context              | sizeof(DocWindowContext)                    |
// | header copy          | 259 bytes, the window's header area         |
// | picture table        | 256 PictureRecord entries of 110 bytes      |
// | OLE object table     | 255 object slots of 4 bytes                 |
// | object directory     | a count and 255 file positions (1,021 bytes)|
// | hyperlink table      | 256 record slots of 4 bytes                 |
// | default format       | DefaultFormat (6 bytes)                     |
// | document record      | 9 bytes; the shown document's block         |
#pragma once

#include "wintypes.h"

constexpr DWORD kPictureTableSize = 256 * 110;
constexpr DWORD kOleObjectTableSize = 255 * 4;
constexpr DWORD kObjectDirectorySize = 1021;
constexpr DWORD kHyperlinkTableSize = 256 * 4;
constexpr DWORD kDocumentRecordSize = 9;

// The format of new text in a window: from the file's header for a
// Windows-format file, else from the settings.
struct DefaultFormat {
  BYTE size;       // points
  BYTE font;       // index into the program's font list
  BYTE bold;
  BYTE underline;
  BYTE italic;
  BYTE strikeOut;
};
static_assert(sizeof(DefaultFormat) == 6);

extern HGLOBAL WindowContextBlock;
extern HGLOBAL WindowHeaderCopy;
extern HGLOBAL WindowPictureTable;
extern HGLOBAL WindowOleObjectTable;
extern HGLOBAL WindowObjectDirectory;
extern HGLOBAL WindowHyperlinkTable;
extern HGLOBAL WindowDefaultFormat;
extern HGLOBAL WindowDocumentRecord;

// Allocates the window's tables after the context, in the order the window
// makes them (document record, header copy, picture table, OLE object
// table, object directory, default format, hyperlink table). FALSE when
// one fails; every table obtained is freed again then.
BOOL AllocateWindowTables();
// Frees every table of the current window (not the context) and sets the
// handles to 0.
void FreeWindowTables();
// The default format of the current window; zero when it has none.
DefaultFormat CurrentDefaultFormat();
void SetCurrentDefaultFormat(const DefaultFormat& format);

// The per-window blocks of the current document window, each zero-filled
// when the window is made and freed when it closes. They belong to the
// current-document globals: the document window context swaps them with
// the window. 0 means none.
//
// | block                | size                                        |
// |----------------------|---------------------------------------------|
// | context              | sizeof(DocWindowContext)                    |
// | header copy          | 259 bytes, the window's header area         |
// | picture table        | 256 PictureRecord entries                   |
// | font table           | one 35-byte entry, grown as the file needs  |
// | default format       | DefaultFormat (6 bytes)                     |
// | document record      | 9 bytes; the shown document's block         |
//
// The OLE object table, the hyperlink table and the object directories
// are fixed arrays of the current-document globals (stored_objects.h,
// link_entries.h, ole_client.h); the context carries them whole.
#pragma once

#include "wintypes.h"

constexpr DWORD kDocumentRecordSize = 9;
constexpr DWORD kFontTableBlockSize = 35;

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
extern HGLOBAL WindowDefaultFormat;
extern HGLOBAL WindowDocumentRecord;

// Allocates the window's tables after the context, in the order the window
// makes them (document record, header copy, font table, picture table,
// default format). FALSE when one fails; every table obtained is freed
// again then.
BOOL AllocateWindowTables();
// Frees every table of the current window (not the context) and sets the
// handles to 0.
void FreeWindowTables();
// The default format of the current window; zero when it has none.
DefaultFormat CurrentDefaultFormat();
void SetCurrentDefaultFormat(const DefaultFormat& format);

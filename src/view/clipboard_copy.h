// Copying the selection of the active document window to the clipboard
// (command 2200): a selected OLE object through its server, a selected
// picture as a bitmap, selected text as "Rich Text Format" (the RTF
// writer) and as plain text. Nothing is ever read from the clipboard.
// CopySelectionToClipboard itself is declared in view/view_commands.h.
#pragma once

#include "windows.h"

// The RTF of the output buffer as one zeroed movable block: the spilled
// file's bytes (when the buffer spilled), then what is still in the
// buffer, then the closing brace. The spill file is closed and
// `spillPath` deleted either way. 0 when the block cannot be had.
HGLOBAL TakeClipboardRtf(LPCSTR spillPath);
// The plain text of the selection: the characters of a one-line selection,
// or the lines of a longer one with CR LF after each line that is not
// soft-wrapped. 0 for an empty selection; `failed` is set when the block
// could not be had.
HGLOBAL MakeSelectionText(int firstLine, int lastLine, BYTE firstColumn, BYTE lastColumn,
                          bool* failed);

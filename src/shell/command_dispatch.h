// The frame's WM_COMMAND: the ordered checks that can take a command over
// before it runs (the next file of a search over several files, help mode,
// F1 on a menu item, closing the result navigator, the find box), then one
// handler per command id. Most handlers call an operation of another area;
// the ones with their own logic live here: help, the navigation
// bookkeeping, the export scope, the report run, close-all, the recount of
// the document number, the exact-search and fuzzy toggles, the focus
// switch and the navigator's close.
#pragma once

#include "windows.h"
#include "shell/command_table.h"

// 1 while a navigation, recount or multi-file step runs; the document
// window then ignores the mouse.
extern WORD CommandBusy;
// 1 while command 1906 exports the marked text.
extern BYTE MarkedTextExport;
// 1 while command 1904 exports the selected documents.
extern BYTE SelectedDocsExport;

// The export scope bits of header byte 14 (in memory only, never written).
constexpr std::size_t kExportScopeByte = 14;
constexpr BYTE kExportCurrentBit = 0x20;
constexpr BYTE kExportMarkedBit = 0x40;

// The frame's WM_COMMAND; the result is 0 unless the command says
// otherwise (6543: 1 or 0; 18200: 15 when a window refused; the window
// commands and the ids sent on: the default frame result).
LRESULT DispatchFrameCommand(HWND frame, WPARAM wParam, LPARAM lParam);

// With the result navigator open: closes it (command 19999) first unless
// `id` is one of the commands that work beside it.
void CloseRetrieveBeforeCommand(WPARAM id);
// Gives CurrentDocNumber its true value by counting the documents up to
// the shown one. A damaged chain ends in FileErrorAbort.
void RecountDocuments();
// Runs the document window's mouse-move handling once for the cursor's
// position, so that cursor shape and link texts fit the new document.
void RefreshHoverAtCursor();

// What the dispatcher does with a command id: it runs the id's handler,
// or the id has none and goes on to the active document window and to
// DefFrameProc.
enum class CommandRoute { Handler, NoHandler };
CommandRoute RouteOfCommand(CommandId id);

// The contents of an export file for the plain-text and the comma-separated
// types: a document's display lines as text (or, for RTF, through the RTF
// writer), the query output page after each document a query pass returns
// (how comma-separated values reach the file), and the collection of the
// file's field names that turns a comma-separated export into a query.
//
// Plain text: the display lines of the range with every place-holder byte
// 0x1F removed, in CP850 unless "ANSI Format" is 1, joined by CR LF with
// none after the last line; then the separator. Comma-separated values:
// one row per document, every value in double quotes (quotes inside
// doubled), separated by commas, a missing field an empty value in its
// place, CR LF after the row.
#pragma once

#include "windows.h"

// One document: the current one (its start is CurrentRecordPos) is loaded
// quietly and written over the range; without the marked-text export the
// range runs to its last line whatever `lastLine` says.
void ExportDocument(int firstLine, int firstColumn, int lastLine, int lastColumn);
// The same for the lines the window holds, without loading (a results
// window's lines are its output).
void WriteLoadedDocument(int firstLine, int firstColumn, int lastLine, int lastColumn);
// The query output page after a document of a query pass, and the gap
// the file's settings put after a document.
void WriteExportPageBuffer();
// Appends the field names of the file's first entry form to QueryText,
// each as an optional field term, so that every document gives one row.
// Without an entry form: "Keine Felder definiert" and StopRequested.
void CollectFieldNames(HWND owner);
// Writes to the export file through the disk budget; for RTF what the
// output buffer holds goes first, so that the order is kept.
void ExportWrite(const void* data, DWORD length);
void ExportWriteText(LPCSTR text);

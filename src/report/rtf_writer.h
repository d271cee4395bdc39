// The RTF writer: turns display lines of the current document into RTF 1
// in the output buffer (report/output_buffer.h). The clipboard copy writes
// a header and the selection's body; the export writes one header, then a
// body per document. A soft-wrapped display line continues its paragraph;
// any other line ends one. Text from the document is escaped ("\" before
// "\", "{" and "}", "-" as a non-breaking hyphen, bytes above 127 as hex).
#pragma once

#include <array>

#include "windows.h"

enum class RtfTarget { File, Clipboard };

// Entry n: the program font (face table index) that \fn stands for; 255
// ends the list. Built by the font table of the last header.
constexpr int kUsedFontSlots = 250;
extern std::array<BYTE, kUsedFontSlots> UsedFontList;
// The fonts of the last clipboard selection (255 ends the list).
extern std::array<BYTE, 256> RangeFontList;

// "{\rtf1\ansi \deff0", the font table and the colour table; for a file
// also the paper size and the margins.
void WriteRtfHeader(RtfTarget target);
void WriteRtfFontTable(BOOL write);
void WriteRtfColorTable();
// The lines first..last; on the first line from firstColumn, on the last
// line up to lastColumn (exclusive) for a selection. The RTF group stays
// open: the caller appends the closing brace.
void WriteRtfBody(int firstLine, int firstColumn, int lastLine, int lastColumn, RtfTarget target);
// The RTF font number of a program font in the list of the last header
// (its last position; 0 when it is not listed).
int RtfFontNumberOf(BYTE font);
// The export's own separator text as RTF, written to the export file: a
// carriage return (and the byte after it) becomes a paragraph mark.
void WriteSeparatorTextRtf();
// Rebuilds RangeFontList from the line-start fonts and the font runs of
// the range.
void CollectFontsInRange(int firstLine, int firstColumn, int lastLine, int lastColumn);
// A picture run (code 7) or an OLE object run (code 8) at the column of
// the line becomes the selected picture or object.
void SelectObjectAtColumn(int line, int column);
// The family word of a pitch-and-family byte ("froman", "fswiss", ...).
LPCSTR LoadRtfFontFamily(BYTE pitchAndFamily);
// Two upper-case hexadecimal digits per byte of `src` into `dst`, no
// terminator.
void HexEncode(const BYTE* src, char* dst, int n);

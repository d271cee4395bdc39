// The document loader: turns the records of the current document into the
// display lines of the current window. Each record's text is decoded
// (blank codes, line breaks, "^" codes, the placeholders of tabs, pictures
// and objects), its format trailer becomes the lines' attributes and
// format runs, the document's pictures, OLE objects and hyperlink entries
// are read, and the search hits of the document are recorded. The same
// entry decoder lays out the page header and footer lines of a report
// template.
//
// Limits: a line holds at most 255 characters (the rest of the record is
// not shown), 60 format runs and 12 tab stops; a document keeps at most
// 15,999 lines (the further lines are dropped without a message).
#pragma once

#include <array>

#include "store/linestore.h"
#include "windows.h"

constexpr int kMaxLoadedLines = 15999;
constexpr int kMaxLineCharacters = 255;
constexpr int kAnchorNameLength = 31;

// --- Flags that callers set around a load ---------------------------------------

// No message pump, no progressive drawing, no display-load counter change
// (printing, export, the report reload).
extern BOOL QuietLoad;
// Place the view at the first search hit after the load (search, navigator).
extern BOOL PositionAtFirstHit;
// No status text, wait cursor, link question or ready text (the search,
// printing and export around their own loops).
extern BOOL OwnProgress;
// Place the view at the line with this AnchorName (a jump); cleared by the
// load.
extern std::array<char, kAnchorNameLength + 1> PendingAnchorName;
// The first line of the document is skipped and the load ends at "^."
// (report code).
extern BOOL ReportLayoutMode;

// --- What a load leaves --------------------------------------------------------------

// Where the document after the loaded one begins (the next link of its last
// record); the search goes on from there.
extern DWORD NextDocumentPosition;

// The document's own page settings (1/16 inch), 16 each and portrait at the
// start of every load; printing reads them when FileWidePage is 0.
struct DocPageSettings {
  BYTE left = 16, right = 16, top = 16, bottom = 16;
  BYTE landscape = 0;
};
extern DocPageSettings DocPage;
// The document's own page header and footer texts (decoded, NUL-ended);
// 0 when it has none. Freed at the start of every load.
extern HGLOBAL DocPageHeaderText;
extern HGLOBAL DocPageFooterText;
void FreeDocPageTexts();
// Set when a line-flags part asked for the document's own first-line
// margins.
extern BOOL OwnFirstLineMargins;

// The view position the last load took: the line that became the top and
// caret line (-1 none: the view stays at the top), the caret column, and
// whether it is the first search hit.
struct LoadPlacement {
  int line = -1;
  BYTE column = 0;
  BOOL hit = 0;
};
extern LoadPlacement LoadTarget;

// Loads the document whose first record is current into the current
// window; the caller has freed the lines. Leaves LastLine at the last line
// (0 for none). Returns 1 when lines were made, 0 otherwise. May leave
// through the recovery point: -1 for a damaged file, -2 at the end of a
// load after a logged file error.
int LoadDocument();

// The loader's format state from the window's defaults and the header's
// margins; tab list and run list empty.
void ResetLoaderFormat();
// Starts the entries of the current record: the column of the first entry
// (0 when none or at column 0).
int LocateFormatTrailer();
// Applies the entries due at the display column `column`; returns the
// column of the next entry of this line, 0 when none.
int DecodeFormatTrailer(int column);
// Moves the format state into `line` and starts the next line's state.
void FinishLoadedLine(LineBuffer& line);

// Section lines of a report template (the template's record current): up
// to `count` page header lines from the second line of the template.
void LayoutHeaderLines(int count);
// The page footer lines: the template's lines after the line that begins
// with "^E", up to a line that begins with "^.". The lines before it are
// passed over with their formats, so the footer starts in the formats in
// force at the "^E" line. A template without a "^E" line has no footer.
void LayoutFooterLines();

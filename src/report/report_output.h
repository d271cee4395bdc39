// Report output: the text style of query and report output (TextStyle and
// its three copies), the output cursor's pixel state, and the routines
// that write output text into the display lines of a results window. Text
// is measured in the report font through the font cache, positioned at
// columns with tab stops (or blanks), wrapped at the report margin, and
// its font, size, colour, background and style changes are recorded as
// line attributes and format runs.
//
// While the report output flag is set, new lines get the report font,
// size 10 and the margins NewLineLeftMargin and NewLineRightMargin (1/16
// inch).
#pragma once

#include "wintypes.h"

struct LineBuffer;

extern BYTE ReportOutputFlag;
extern BYTE NewLineLeftMargin;
extern BYTE NewLineRightMargin;

// The attributes of output text (12 bytes).
struct TextStyle {
  BYTE font = 0;         // program font index (face-name table)
  BYTE size = 10;        // points
  BYTE colour = 1;       // ColourIndex of the text
  BYTE background = 16;  // ColourIndex of the background
  BYTE bold = 0;
  BYTE italic = 0;
  BYTE underline = 0;
  BYTE strikeOut = 0;
  BYTE script = 0;  // 0 none, 1 superscript (SP), 2 subscript (SU)
  BYTE normal = 0;  // 1 when a stored format reset the styles
  BYTE leftMargin = 0;    // 1/16 inch
  BYTE rightMargin = 96;  // 1/16 inch
};
static_assert(sizeof(TextStyle) == 12);

// In force for the next output and for measuring; the saved copy; the
// defaults that each new line starts from.
extern TextStyle CurrentTextStyle;
extern TextStyle SavedTextStyle;
extern TextStyle DefaultTextStyle;

// The pixel side of the output cursor (OutputColumn, OutputRow, ColumnMode
// and JustifyNext are the interpreter's).
extern int OutputX;            // x in pixels reached on the current line
extern BYTE ColumnsByBlanks;   // columns are reached with blanks, not tab stops
extern int BlankWidth;         // a blank's width in the report font, pixels
extern int LockedOutputLine;   // the output line locked for writing; -1 none
extern int ReportPixelsPerInch;  // the screen's vertical pixels per inch
// Set by the document loop when a document's output begins: the first
// line written then gets the report-output line flag.
extern BYTE DocumentOutputStart;
// The document position that group results (TALLY, TOTAL, BREAK without
// DET) give their lines in place of the current document's; 0 none.
extern DWORD GroupResultSourcePos;

// fromDefaults: builds DefaultTextStyle from the active window's default
// format and the settings ("Font Color", "Font Bk Color", "Line
// Leftmargin", "Line RightMargin"). Always: takes the pixels per inch of
// the active document window and makes the defaults current.
void InitTextStyle(BOOL fromDefaults);
void SaveTextStyle();     // Saved := Current
void RestoreTextStyle();  // Current := Saved
void ResetTextStyle();    // Current := Default
// Makes the font of CurrentTextStyle current in the font cache and sets
// BlankWidth; the cache slot.
int SelectReportFont();
// The width in pixels of `length` characters in the current report font.
int MeasureReportText(LPCSTR text, int length);
// Pixels and 1/16 inch at the screen's resolution.
int SixteenthsToPixels(int sixteenths);
int PixelsToSixteenths(int pixels);

// Appends one empty output line; FALSE when the line table is full or
// memory fails.
BOOL AppendReportLine();
// Writes text into the output lines and returns OutputColumn. With
// endPosition 0 the text is the `length` characters at `text`; otherwise
// it starts at `text` in the current record and ends at character number
// `length` of the record at file position endPosition, following the
// document's record chain.
int AppendReportText(LPCSTR text, int length, DWORD endPosition);
// Ends the output to the locked line (writes it back); the output stays
// at OutputRow.
void ReleaseOutputLine();

// The style of a piece of output in the line being written: at position 0
// it becomes the line's attributes, elsewhere format runs for what differs
// from the defaults (all nine at position 1). Close adds the runs that set
// the differing fields back to the defaults.
void StartLineAttributes(LineBuffer* line, int position);
void CloseLineAttributes(LineBuffer* line, int position);
// The format runs of a line in use, and one appended at `column` (nothing
// when the line's list is full).
int CountLineRuns(const LineBuffer* line);
void AppendLineRun(LineBuffer* line, int column, BYTE code, BYTE value);
// Switches on the style an upper-case letter names in a TextStyle or a
// line's attributes: B bold, I italic, U underline. False for any other
// letter.
template <class Style>
bool SwitchOnStyleLetter(char letter, Style& style) {
  switch (letter) {
    case 'B':
      style.bold = 1;
      return true;
    case 'I':
      style.italic = 1;
      return true;
    case 'U':
      style.underline = 1;
      return true;
    default:
      return false;
  }
}
// A colour number of the settings ("Font Color", "Font Bk Color"): 1 to
// 16, else the fallback.
BYTE SettingColour(int value, BYTE fallback);
// Whether the code after the current item (at ScanPos) is "SPA 0".
BOOL IsNextCodeSpaceZero();

// The style commands of the report code, run by the brace-command
// interpreter with ScanPos at the command word, as its handlers are: FON, SIZ, HUE and BG
// read a number of at most 255, STY its letters (one group, or a list in
// brackets). The plain forms apply in a document pass, the G forms (GFO,
// GSI, GHU, GBG, GST) in a group-end pass.
enum class StyleField : BYTE { Font, Size, Colour, Background };
void StyleValueCommand(StyleField field, BOOL groupForm);
void StyleLettersCommand(BOOL groupForm);
// Applies style letters (N, B, I, U, ST, SU, S + other letter; a bracketed
// list up to "]") to a style; the position after them.
LPCSTR ApplyStyleLetters(LPCSTR p, TextStyle& style);

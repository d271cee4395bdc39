// Painting of a document window: the visible display lines through the
// renderer, the area below the document with the end mark, the caret, the
// selection and the handles of a selected object; the selection shown by
// inversion, in full after a paint and by difference after a caret or
// mouse move; the context menu; and the small status and mode functions
// that the navigation, the search and printing call.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// The selection as it was drawn before the last change; SaveSelection
// copies the current anchor and extent into it.
struct SelectionEnds {
  int anchorLine = 0;
  BYTE anchorColumn = 0;
  int extentLine = 0;
  BYTE extentColumn = 0;
};
extern SelectionEnds PrevSelection;

// A selection in document order.
struct SelectionSpan {
  int firstLine;
  BYTE firstColumn;
  int lastLine;
  BYTE lastColumn;
  bool Empty() const { return firstLine == lastLine && firstColumn == lastColumn; }
};
SelectionSpan OrderedSelection(const SelectionEnds& ends);
// The current selection (anchor and extent of the window state) and the
// previous one, ordered.
SelectionEnds CurrentSelectionEnds();
SelectionSpan GetPrevSelectionBounds();

// The WM_PAINT handler of a document window. It may run for a window that
// is not CurrentDocWindow; that window's state is swapped in around the
// paint.
void PaintDocWindow(HWND hwnd);

void SaveSelection();
// Inverts the whole current selection on the visible lines.
void DrawSelection(HWND hwnd, HDC dc);
void DrawSelectionOwnDC(HWND hwnd);
// Inverts only what changed between PrevSelection and the current
// selection; afterwards the window shows the current selection exactly as
// a full DrawSelection would. Then saves the selection.
void UpdateSelectionHighlight(HWND hwnd);
// Redraws the lines touched by the previous and the current selection and
// inverts the selection again.
void RedrawSelectionLines(HWND hwnd);

// The right button's context menu "NXPopup" at a client point (lParam).
void ShowDocContextMenu(HWND hwnd, LPARAM lParam);

// After navigation, loading and searching: EditMode follows the window
// kind, unless the shown record is flagged deleted.
void RefreshEditMode();
// On every mouse move: the status message says whether another station
// edits the shown document or it is deleted, else "Fertig...".
void ShowDocStatusMode();
// Low word: the pixel width of the text between the columns; high word:
// the usable width between the line's margins. Also stores the margins as
// the program's current ones.
DWORD MeasureRunAndLineWidth(HWND hwnd, LineBuffer* buffer, int from, int to, int index);
// The current left and right margins (1/16 inch) MeasureRunAndLineWidth
// last took.
extern int CurrentLeftMargin;
extern int CurrentRightMargin;
// MessageBeep(0) when "Stop Sound" is on.
void BeepIfSoundOn(HWND hwnd);

// Format-run maintenance: keeping a line's FormatRun list right when
// characters are put into or taken out of its text, and bringing the list
// into its canonical form: sorted by column, without deleted, duplicate or
// redundant entries, every tab, picture or object run followed by its
// second half (code 9).
//
// A run is marked deleted by setting its column, code and value to 0xFF;
// an empty entry has code 0 and the list ends at the first of them. The
// insertion and deletion point is CaretColumn, which callers set first.
#pragma once

#include "store/linestore.h"

constexpr BYTE kDeletedRunByte = 0xFF;

// Marks runs[index] deleted.
void MarkRunDeleted(LineBuffer* buffer, int index);

// After n characters were inserted at CaretColumn: moves the runs behind
// the insertion point n columns right (a code-9 run standing exactly at
// the point stays with the placeholder before it). 0 for no buffer or n = 0.
BOOL ShiftFormatRuns(LineBuffer* buffer, int n);
// For n characters taken out at CaretColumn (read from the text as it
// stands): removes the runs of removed tabs and placeholders, releases
// their pictures and objects, moves the later runs left and normalises.
// TRUE when a picture or an OLE object was released.
BOOL DeleteFormatRunsAtCaret(LineBuffer* buffer, int n);
// Brings the runs into canonical form; returns the new RunCount (also
// stored in the buffer); 0 for no buffer or an empty list (then nothing
// changes).
int NormaliseFormatRuns(LineBuffer* buffer);

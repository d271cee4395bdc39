// Paging through the documents of the open file: the first, last, next
// and previous document commands, the walks over deleted documents with
// their document numbers, positioning on a record or on a document's
// start, skipping empty records, and the view of a file without documents.
//
// Every walk over the document chain is bounded: it stops at a link to 0,
// and a link into the header area, to itself, past the end of data (the
// header's or the file's, whichever is smaller), a next step back to the
// document on screen, or a walk longer than the records that fit into the
// file is a damaged file.
#pragma once

#include "windows.h"

// Set by ResetDocumentView: the next previous step starts at the current
// record and the next load expands "^" codes.
extern BOOL ExpansionFlag;

// Frame commands 2630, 2640, 2610, 2620.
void CmdFirstDocument();
void CmdLastDocument();
void CmdNextDocument();
void CmdPreviousDocument();

BOOL GoToFirstDocument();
BOOL GoToLastDocument();
BOOL GoToNextDocument();
BOOL GoToPreviousDocument();

// Positions on the record at `pos` and returns its pointer; the document
// start becomes its document's first record.
BYTE* GoToRecord(DWORD pos);
void GoToDocumentStart();
void GoToCurrentRecordChecked();
void SkipEmptyRecords();
void ResetDocumentView();
void ResetHitList();

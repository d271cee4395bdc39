// The reports stored in a document file: the documents of the report
// chain (its head is the u32 at header offset 65). Each report document is
// read as lines separated by byte 28, across its records in chain order:
//
//   line 1              the report's name ("~m" first: a mail-merge report,
//                       left out of the report list)
//   lines 2 up to "^."  the layout template
//   the "^." line       the stored command text (brace-command options)
//   after it            the selection, one search-list clause per line,
//                       ended by an empty line or the end of the document
//
// Walking the chain moves the file engine's current record and document;
// every operation here puts them back, so the window keeps its document.
#pragma once

#include <array>
#include <cstddef>

#include "querydlg/clause_model.h"
#include "windows.h"

constexpr std::size_t kReportChainHeadOffset = 65;
constexpr std::size_t kReportNameSize = 256;
constexpr std::size_t kReportCommandTextSize = 50;
constexpr std::size_t kTemplateLineSize = 256;  // 255 characters and the NUL
constexpr int kReportListCombo = 430;

extern char CurrentReportName[kReportNameSize];
extern DWORD CurrentReportPos;  // first record of the selected report; 0 none
extern char ReportCommandText[kReportCommandTextSize];
extern DWORD ListReturnPos;   // the document shown before the chain was walked
extern DWORD RunReturnPos;    // the document shown when a report run started
extern WORD ReportRunApproved;
extern WORD ReportPrintRequested;
extern WORD ReportRunMode;

// The expanded template line: blank-run bytes become blanks, at most 255
// characters, NUL-terminated.
extern char TemplateLine[kTemplateLineSize];
extern int TemplateLineLength;

// A reader over the lines of one report document.
struct TemplateReader {
  DWORD recordPos = 0;  // the record being read
  WORD offset = 0;      // the next byte of its text
  bool done = false;
  DWORD steps = 0;
  // The line just read: its record and its index among the record's lines.
  DWORD lineRecord = 0;
  int line = -1;
};
// Starts a reader at the report whose first record is at `pos`.
TemplateReader TemplateReaderAt(DWORD pos);
// Expands the next line into TemplateLine; false (TemplateLine empty) at
// the end of the document. A record's text ends a line; a byte 28 that
// ends a record's text is stepped over. The current record is the one the
// line was read from.
bool ReadTemplateLine(TemplateReader& reader);
// The next line as stored (not expanded), at most size - 1 bytes.
bool ReadStoredLine(TemplateReader& reader, char* out, std::size_t size);

// Adds the name of every listed report (not "~m") to combo box 430 of the
// dialog, in chain order.
void FillReportList(HWND dialog);
// Finds the report named CurrentReportName (byte for byte, with case). 1
// and CurrentReportPos set when found (a "~m" prefix is then removed from
// CurrentReportName), else 0.
int SelectReportByName();
// From the report at CurrentReportPos: the stored command text into
// ReportCommandText and the selection lines into `list` (at most 20; the
// rest of the list is cleared).
void LoadReportSelection(SearchListTable& list);
// Makes the document at `pos` the current record and document again (after
// a walk or a run that did not show a result); nothing for 0.
void ReturnToDocument(DWORD pos);
// Runs ReportCommandText as brace commands (its options set the file's
// search options in the header buffer).
void RunReportCommandLine();

// The bounded walk over the report chain: calls `visit` with each record's
// position and head until it returns false; stops at a link to 0, to the
// record itself (taken as the end) or after the records that fit into the
// file. A link into the header area or past the data is a damaged file.
// Puts the current record and document back.
struct ReportChainRecord {
  DWORD pos;
  BYTE flags;
  const BYTE* text;  // the record's text (valid during the call)
  WORD textLength;
};
template <typename Visit>
void WalkReportChain(Visit visit);
void WalkReportChainRecords(bool (*visit)(const ReportChainRecord&, void*), void* context);
template <typename Visit>
void WalkReportChain(Visit visit) {
  WalkReportChainRecords(
      [](const ReportChainRecord& r, void* c) { return (*static_cast<Visit*>(c))(r); }, &visit);
}

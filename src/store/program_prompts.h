// Run-time prompts in stored query texts. A stored query (the clauses of a
// combined query, a report's selection, the query of the search over
// several files, a report template) may ask the user for a value each time
// it runs: two equal quote characters ("" or ''), the prompt text, and a
// closing quote of the same kind (or a line break 28, or the end of the
// text at a byte 0 or 1). While such a text is copied into QueryText, each
// prompt is shown in the dialog DISPLAYEDIT and replaced by the answer.
//
// The prompt text is a question, then "]" and a proposed answer, which
// loses one pair of enclosing square brackets; without "]" it is all
// question and the proposal is empty. Blank codes in it (RecordText coding)
// stand for blanks. A prompt whose text begins with a double quote (three
// double quotes) asks nothing and uses the last answer again.
//
// Answers are appended at the end of QueryText and cut at its area.
#pragma once

#include <cstddef>

#include "windows.h"

constexpr std::size_t kProgramAnswerSize = 256;

// The last answer (or, after Cancel, the proposal that was shown); kept
// between prompts.
extern char ProgramAnswer[kProgramAnswerSize];
// Set to 1 when the user cancels a prompt; the caller then gives the query
// up. Only the callers clear it, before they start joining a query.
extern BYTE ProgramPromptError;
// Set by the report compiler while it collects a template: then an answer
// with a blank that stands inside other text is put in square brackets,
// so that it reads as one field name or phrase.
extern BOOL TemplateCollecting;

// Appends `text` up to a byte 0 or 1 to QueryText, replacing every prompt
// by its answer. QueryText stays NUL-terminated.
void CollectProgramText(LPCSTR text);

// `scan` stands on the second quote of a prompt. Asks it (unless it reuses
// the last answer), appends the answer to QueryText (nothing on Cancel,
// which sets ProgramPromptError and repaints the document window) and
// returns the scan position behind the prompt's closing quote, or on the
// line break or end that closed it.
LPCSTR PromptProgramValue(LPCSTR scan);

// The dialog procedure of DISPLAYEDIT: control 102 shows the question, 101
// the proposal; OK takes 101's text (at most 255 characters) as the answer
// and ends with 1, Cancel keeps the proposal and ends with 0.
BOOL DISPLAYEDITMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

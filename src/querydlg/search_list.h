// The search list of the active document window and the dialog-side steps
// over it: taking an entry apart, its display line in a list box, handing
// an entry back to the dialog that made it, and writing the list's run form
// into QueryText (asking its run-time prompts). The text rules themselves
// are the clause model's (clause_model.h).
#pragma once

#include <cstddef>

#include "querydlg/clause_model.h"
#include "windows.h"

// The 20 entries of the combined query, its clauses and at most one
// option entry after them.
extern SearchListTable SearchList;
// The entry a command works on.
extern WORD SearchListIndex;
// The two halves of the entry SplitClauseConnector took apart.
constexpr int kConnectorBufferSize = 13;
constexpr int kClauseBodySize = 256;
extern char ConnectorBuffer[kConnectorBufferSize];
extern char ClauseBodyBuffer[kClauseBodySize];
// The display line FormatClauseForList built.
extern char ClauseDisplayText[kSearchClauseSize];
// Check box 454 of the combined query (count the selected documents).
constexpr int kCountSelectedBox = 454;

// Builds the display line of `clause` into ClauseDisplayText; a "{TALLY}"
// entry checks box 454 of `dialog` instead and leaves the text empty.
void FormatClauseForList(HWND dialog, const char* clause);
// Appends the connector words of `*clause` to ClauseDisplayText and steps
// `*clause` past the prefix.
void FormatConnectorPrefix(const char** clause);
// Takes entry SearchListIndex apart into ConnectorBuffer and
// ClauseBodyBuffer.
void SplitClauseConnector();
// Hands the body in ClauseBodyBuffer to the dialog that made it, as the
// values it shows when it next opens (option entries included).
void LoadClauseIntoDialogs(HWND dialog);

// Writes the run form of SearchList into QueryText: the entries separated
// by byte 28, each run-time prompt asked and replaced by its answer (a
// cancelled prompt adds nothing for its entry). False when QueryText has
// no room for the list.
bool WriteSearchListRunForm();

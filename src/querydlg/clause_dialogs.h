// The dialog procedures of the numeric, word, count-words and show
// dialogs. Each builds its clause into its buffer of query_common.h and
// reopens from it; the commands of query_dialogs.h and the combined query
// run them.
#pragma once

#include "windows.h"

// NUMERIC: 1 after OK (the clause is in NumericQueryClause), 0 after Cancel.
BOOL NUMERICMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// QUERY2 (the word dialog); its parameter is 1 to start with fuzzy on.
// 1 after OK (the clause is in WordQueryClause), 0 after Cancel.
BOOL WORDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// COUNT_WORD: ends with 1 or 0 and sets CountWordsOkFlag likewise.
BOOL CountWordsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern WORD CountWordsOkFlag;
// SHOW: ends with 1 or 0 and sets ShowOkFlag likewise.
BOOL SHOWMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern WORD ShowOkFlag;

// Runs the word dialog modally over `owner` (fuzzy 1: "Fu&zzy" starts
// checked); its result (1 OK, 0 Cancel, -1 not created).
int RunWordDialog(HWND owner, int fuzzy);
// How the "Wortliste" buttons pick a word: the index word list in its
// picking mode (PickIndexWord); 1 with the chosen word in `word`.
extern int (*ChooseIndexWord)(HWND owner, char* word, int size);

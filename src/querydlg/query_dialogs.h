// The query dialogs as the frame's command dispatcher calls them: one
// launcher per query command, each with the frame as owner, and the search
// over several files that steps from file to file through command 32123
// (its flag is the search engine's MultiFileSearch).
#pragma once

#include "windows.h"

void CmdBooleanSearch(HWND owner);
void CmdFieldOutput(HWND owner);
void CmdFieldSearch(HWND owner);
void CmdNumericSearch(HWND owner);
void CmdShowSearch(HWND owner);
void CmdVicinitySearch(HWND owner);
void CmdDateSearchRange(HWND owner);
void CmdDateCompare(HWND owner);
void CmdDateSearchSingle(HWND owner);
void CmdCountWords(HWND owner);
void CmdSort(HWND owner);
void CmdCombinedQuery(HWND owner);
void CmdSearchAllFiles(HWND owner);
// The word list of the file's word index.
void CmdIndexWordList(HWND owner);

// Opens the next file of a search over several files and runs the query
// there; 0 when no file is left.
int SearchNextFile();
// Frees what a search over several files holds (its list of files, its
// query, the names of the add-files dialog) and forgets the window it
// opened. Whoever ends the search clears MultiFileSearch and calls it.
void EndMultiFileSearch();

// The query dialog launchers (see query_dialogs.h): entry points that do
// nothing until the dialogs are built.
#include "querydlg/query_dialogs.h"

void CmdBooleanSearch(HWND) {}
void CmdFieldOutput(HWND) {}
void CmdFieldSearch(HWND) {}
void CmdNumericSearch(HWND) {}
void CmdShowSearch(HWND) {}
void CmdVicinitySearch(HWND) {}
void CmdDateSearchRange(HWND) {}
void CmdDateCompare(HWND) {}
void CmdDateSearchSingle(HWND) {}
void CmdCountWords(HWND) {}
void CmdSort(HWND) {}
void CmdCombinedQuery(HWND) {}
void CmdSearchAllFiles(HWND) {}
void CmdIndexWordList(HWND) {}

int SearchNextFile() { return 0; }
void EndMultiFileSearch() {}

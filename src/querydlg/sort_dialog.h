// The sort dialog SORT (" Sortieren "): a list of up to ten sort keys,
// each a field name and the option letters of the SORT command, turned
// into one "{SORT ...}" clause of at most 179 characters. The menu's sort
// command, the combined query and the report dialog open it; the keys
// (SortKeyList, query_common.h) stay from one opening to the next. The key
// list is reordered by dragging (list_drag.h).
#pragma once

#include <string>
#include <string_view>

#include "querydlg/clause_model.h"
#include "querydlg/list_drag.h"
#include "windows.h"

// The settings of one key as the controls show them.
struct SortKeySettings {
  int sortBy = 0;    // 0 the whole field, 1 its first word, 2 the document's first word
  int type = 0;      // 0 text, 1 date, 2 number
  std::string width;  // the number's width (at most 2 digits; "9" when empty)
  bool descending = false;
  bool matchCase = false;
  bool articles = false;
  bool lastWord = false;
};

// The option letters of a key, in this order: A (first word of the field),
// D, U, I, L, R and the width (number), C (date), F (first word of the
// document), [ (the whole field). At most 11 characters.
std::string BuildSortOptions(const SortKeySettings& settings);
// The settings an option text selects (a key chosen in the list).
SortKeySettings ParseSortOptions(std::string_view options);
// The key's line in the list: its options, a tab and the field name, or
// "(Erstes Wort)" for the document's first word.
std::string SortKeyListLine(const SortKeyText& key);

constexpr std::size_t kSortClauseLimit = 179;
struct SortClauseText {
  std::string text;
  int keysWritten = 0;
  bool cut = false;  // a key would have gone beyond the limit: it and the rest are left out
};
// "{SORT", then per key " :" and its options (left out when they are empty
// and the name ends with the field character), a blank and the field name
// (in brackets and followed by a blank when it holds a blank; none for a
// key with "F"); then "}".
SortClauseText BuildSortClause(const SortKeyText* keys, int count, char fieldChar);

// The dialog procedure; the dialog parameter is the help context. The
// clause is left in SelectionSortClause; SortDialogOk is 1 after OK with a
// sort given, 0 after Cancel or an empty sort.
BOOL SORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern WORD SortDialogOk;
// The key list's subclass procedure: a press of the left button starts a
// drag, WM_CANCELMODE cancels one.
LRESULT SortListDragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// The drag's drop mark of the key list.
void DrawSortListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight);

// Runs SORT owned by `owner` with the help context `context`; 1 after OK
// with a clause in SelectionSortClause, else 0.
int RunSortDialog(HWND owner, DWORD context);

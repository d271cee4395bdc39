// The boolean list QUERY: up to 10 words or phrases, each with its prefix
// words, kept for the whole program run and turned into one clause of at
// most 179 characters.
#pragma once

#include <array>

#include "querydlg/clause_model.h"
#include "querydlg/list_drag.h"
#include "windows.h"

// The rows; the list ends at the first row whose text is empty.
extern std::array<BooleanRow, kBooleanRows> BooleanTermList;
// The clause built on OK.
extern char BooleanQueryClause[kBooleanClauseLimit];

// 1 after OK (the clause is in BooleanQueryClause), 0 after Cancel.
BOOL QUERYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The subclass procedure of list box 311: dragging a row to another place
// moves it in BooleanTermList as well.
LRESULT QueryListDragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// Draws (or, drawn again, erases) the drop mark of list box 311.
void DrawQueryListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight);

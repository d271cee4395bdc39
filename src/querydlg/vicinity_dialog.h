// The vicinity dialog VICINITY ("Umgebungssuche"): documents in which a
// first word or phrase stands within a number of words, lines, sentences
// or paragraphs before, after or on either side of a second one, or in the
// first such unit of the document. It writes a {VIC} clause. Its values
// stay from one opening to the next in gVicinityDialogState.values and its
// clause in VicinityQueryClause (query_common.h); Cancel puts back the
// unit, output and direction it opened with.
#pragma once

#include <string>

#include "querydlg/clause_model.h"
#include "windows.h"

// A word as a clause writes it: "[" + text + "]" when it is longer than one
// character and holds a blank.
std::string BracketVicinityWord(const std::string& word);
// The clause of OK: ["{FUZZY} "] first " {VIC :" distance unit, then for
// the first unit "O"? "}", else direction, "O"?, "Z"?, a blank, the second
// word and "}".
std::string BuildVicinityClause(const VicinityReloadValues& values);
// The estimate's query: the first word unless it is fuzzy, then unless the
// second is fuzzy a blank and the second word; empty when both words are
// empty and the type is not the first unit.
std::string BuildVicinityCountQuery(const VicinityReloadValues& values);
// The unit word of a unit letter: " Wort ", " Zeile ", " Satz ", " Absatz ".
const char* VicinityUnitWord(char unit);
// The texts of the buttons that follow the unit: 382 "1." + unit word; 397
// "Beides &in: " + unit word (the words unit keeps "&Im gleichen Wort");
// 384 "Aus&gewählt:" + the unit word without its trailing blank, + "s "
// when `plural`.
std::string FirstUnitButtonText(char unit);
std::string SameUnitButtonText(char unit);
std::string SelectedUnitButtonText(char unit, bool plural);

BOOL VICINITYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 1 after OK, 0 after Cancel.
extern WORD VicinityDialogOk;

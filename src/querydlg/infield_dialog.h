// The in-field dialog INFIELD ("Suche im Feld "): a word or phrase inside
// one field of the documents ({VIC} with a field as its context), or the
// documents whose field is empty or not empty ({COU}). The clause stays in
// InFieldQueryClause (query_common.h), from which the next opening sets the
// controls again.
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

struct FieldSearchValues {
  std::string word;
  std::string field;
  bool fuzzy = false;
  bool empty = false;     // "&Leer"
  bool notEmpty = false;  // "&Nicht Leer"
  bool multiLine = false; // "&Mehrzeiliges Feld"
};

// The three clause forms: "{COU} " field " = 0"; "{COU} " field " > 0";
// ["{FUZZY} "] word " {VIC " [":T] "] field "}". The word is bracketed when
// it is longer than one character and holds a blank.
std::string BuildFieldSearchClause(const FieldSearchValues& values);
// The controls a clause of an earlier OK sets.
FieldSearchValues ParseFieldSearchClause(std::string_view clause);
// The estimate's query: the word (bracketed) unless fuzzy; empty when the
// word is empty and neither "&Leer" nor "&Nicht Leer" is ticked, or when
// the field name is empty.
std::string BuildFieldSearchCountQuery(const FieldSearchValues& values);

BOOL INFIELDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

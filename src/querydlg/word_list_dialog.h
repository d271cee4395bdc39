// The word list of the current file's word index ("INDEX_SEARCH_DLG"):
// the index words in key order with their document counts, as a virtual
// list that reads the neighbouring words from the index tree at every
// scroll step. Typing in the edit field moves the list to the typed
// beginning; "&Gehe zu" takes the selected word.
#pragma once

#include "windows.h"

// The dialog's control ids and private messages.
namespace word_list {
constexpr int kEdit = 120, kList = 121, kHelp = 122;
constexpr UINT kFirstPage = 2630, kWordBack = 2631, kWordOn = 2632, kLastPage = 2633;
constexpr UINT kResetScroll = 2635, kJump = 2636, kMeasure = 2637, kHelpRequest = 1026;
constexpr DWORD kHelpContext = 3650;
}  // namespace word_list

// The word the list starts at when it opens next (the last word chosen);
// "A" after the index files were opened again.
extern char WordListStartWord[61];

// Runs the dialog modally over `owner`. 1 when a word was chosen ("&Gehe
// zu" or a double click): `word` then holds it (cut at `size`), with "*"
// appended when it ends with the file's field character. 0 when the
// dialog was closed, the index could not be opened or locked, or a read
// failed. The query dialogs pick words for their fields with it.
int PickIndexWord(HWND owner, LPSTR word, int size);

// The command "Wort&liste...": the chosen word becomes the query and runs
// in the active document window; the window gets the focus unless the
// result navigator is open.
void RunIndexWordListCommand(HWND owner);

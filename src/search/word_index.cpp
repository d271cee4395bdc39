// Closing the word index (see word_index.h). The index reader itself is
// not built yet: no index is ever opened, and closing forgets the open
// state and the word-separator set, so that the next query loads the
// separators of the file then current.
#include "search/word_index.h"

#include "search/engine_internal.h"

BOOL IndexFilesOpen = 0;

void CloseIndexFiles() {
  SeparatorSet[0] = 0;
  IndexFilesOpen = 0;
}

void CloseIndexIfOpen() {
  if (IndexFilesOpen) CloseIndexFiles();
}

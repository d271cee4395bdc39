// Closing the word index (see word_index.h).
#include "search/word_index.h"

BOOL IndexFilesOpen = 0;

void CloseIndexFiles() {
  IndexFilesOpen = 0;
}

void CloseIndexIfOpen() {
  if (IndexFilesOpen) CloseIndexFiles();
}

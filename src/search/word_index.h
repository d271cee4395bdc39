// The word index of the current document file (the "idx" tree file and
// the "dta" postings file) as the shell and the document view close it.
// The index reader itself comes with the search engine; until then no
// index is ever opened and closing it only forgets the open state.
#pragma once

#include "wintypes.h"

// 1 while the index files of the current file are open.
extern BOOL IndexFilesOpen;

// Closes both index files when they are open, drops the node cache and
// the cached document positions, forgets the index state and clears the
// word-separator set.
void CloseIndexFiles();
// CloseIndexFiles when the index files are open, otherwise nothing.
void CloseIndexIfOpen();

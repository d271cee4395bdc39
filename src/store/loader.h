// The document loader: turns the current document's records into the
// window's display lines. The full loader (format runs, pictures, objects,
// hits, the message pump) comes with its own work; until then LoadDocument
// reads the records of the current document as plain text, one display
// line per line of text.
#pragma once

#include "windows.h"

// Loads the document whose first record is current: its records up to the
// one with the last-record flag. Frees nothing first (the caller has
// freed the lines). Returns 1, or 0 when no line could be made.
int LoadDocument();

// The document window context: every document window keeps its own copy of
// the current-document globals (open file, header area, line table, caret
// and selection, hit list, object tables, document position, network
// state) in a DocWindowContext block. Making a window current copies its
// context into the globals (ActivateDocWindow); leaving it copies the
// globals back (DeactivateDocWindow). SaveDocContext and RestoreDocContext
// work on the block CurrentContext names, which is the spare block made at
// start except while a window is being switched.
//
// The block's handle is kept in the window's extra bytes at offset 1
// (store/window_tables.h says what a window allocates). The window's copy
// of the 259-byte header area is a block of its own, named in the context.
#pragma once

#include <array>

#include "querydlg/clause_model.h"
#include "search/doc_history.h"
#include "store/docfile.h"
#include "store/link_entries.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/open_file.h"
#include "store/stored_objects.h"
#include "view/ole_client.h"
#include "windows.h"

struct DocWindowContext {
  // View
  HWND window;
  HWND topStrip;  // no window makes one: both stay 0
  int topStripHeight;
  HGLOBAL lineTable;
  int caretLine;
  BYTE caretColumn;
  int selAnchorLine;
  BYTE selAnchorColumn;
  int selExtentLine;
  BYTE selExtentColumn;
  int topLine;
  int lastLine;
  WORD readOnlyWindow;
  int caretHeight;
  // File
  HFILE fileHandle;
  std::array<char, kDocFilePathSize> filePath;
  WORD documentChanged;
  WORD resultsWindow;
  // Search hits of the shown document
  HitListTable hitList;
  // The window's own combined query (SearchList)
  SearchListTable searchList;
  // Objects and tables
  HGLOBAL contextBlock;
  HGLOBAL headerCopy;
  HGLOBAL pictureTable;
  ObjectDirectory pictureDirectory;
  ObjectDirectory oleDirectory;
  ObjectDirectory hyperlinkDirectory;
  std::array<OleClientObject*, kOleObjectSlots> oleObjectTable;
  std::array<HyperlinkRecord*, kHyperlinkSlots> hyperlinkTable;
  HGLOBAL fontTable;
  int fontTableLast;
  HGLOBAL defaultFormat;
  HGLOBAL documentRecord;
  LONG oleClientDocument;
  HGLOBAL filePageHeaderText;
  HGLOBAL filePageFooterText;
  HGLOBAL docPageHeaderText;
  HGLOBAL docPageFooterText;
  DocPageSettings docPage;
  DWORD nextDocumentPosition;
  std::array<SectionLineTable*, kSectionTableCount> sectionTables;
  std::array<int, kSectionTableCount> sectionCounts;
  NewLineDefaults newLineDefaults;
  // Document position
  WORD editMode;
  WORD newDocumentShown;
  DWORD currentDocNumber;
  BOOL docNumberKnown;
  DWORD documentStartPos;
  DWORD documentStartOrdinal;
  DWORD cacheWindowStart;
  DWORD fileLength;  // DocFileLength: with the header it bounds the walks
  // Network state (multi-user mode is always on)
  int chosenAccessMode;
  int activeAccessMode;
  int readOnlyState;
  BOOL networkLocking;
  BOOL documentBusyElsewhere;
  // Selection of objects and the window code's own flags
  BYTE pictureSelected;
  BYTE selectedPicture;
  BYTE objectSelected;
  BYTE selectedObject;
  WORD mouseState;
  WORD dragPending;
};

// The block SaveDocContext and RestoreDocContext work on; the spare block
// (made at start) except during a switch. Null before start-up made it.
extern DocWindowContext* CurrentContext;
// The spare context and header-area blocks made at start; 0 before.
extern HGLOBAL SpareContextBlock;
extern HGLOBAL SpareHeaderBlock;

// Makes the spare context and header-area blocks (zero-filled) and points
// CurrentContext at the spare context. FALSE when one cannot be made
// (nothing of the two is kept then).
BOOL CreateSpareContext();
// Frees both spare blocks; CurrentContext becomes null.
void FreeSpareContext();

// Copies the globals into *CurrentContext; nothing when it is null.
void SaveDocContext();
// Copies *CurrentContext into the globals; nothing when it is null.
void RestoreDocContext();
// Makes hwnd's context the globals. Returns the caret line's text length,
// or 0 when hwnd is not a window (nothing changes then).
int ActivateDocWindow(HWND hwnd);
// Saves the globals into hwnd's context. 0 when hwnd is not a window.
int DeactivateDocWindow(HWND hwnd);

// The handle of hwnd's context block (from its extra bytes); 0 for none.
HGLOBAL DocWindowContextBlock(HWND hwnd);
// The text length of a display line of the current window; 0 when it
// cannot be opened.
BYTE DisplayLineLength(int line);

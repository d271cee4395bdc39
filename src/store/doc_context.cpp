// The document window context (see doc_context.h). Save and restore are a
// copy of each value plus the few special steps: the busy-probe timer 4 is
// stopped on a save, the access mode chosen for the window is applied
// again on a restore, and the caret line's length is measured afresh.
#include "store/doc_context.h"

#include <cstring>

#include "querydlg/search_list.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/record_cache.h"
#include "store/window_tables.h"
#include "view/docwindow.h"
#include "view/ole_client.h"

// Swaps the current-document globals between windows by copying them to and from a
// DocWindowContext block. ActivateDocWindow and DeactivateDocWindow lock a window's block, point
// CurrentContext at it for one copy and then put the old pointer back, so the same save and
// restore code serves the spare block too. The copies are shallow: handles and pointers move, not
// what they name. Activation overwrites the globals without saving them, so the window being left
// must be deactivated first.
DocWindowContext* CurrentContext = nullptr;
HGLOBAL SpareContextBlock;
HGLOBAL SpareHeaderBlock;

namespace {

// A context block is locked only for the length of one copy.
class LockedContext {
 public:
  // get() gives null for a zero handle, a failed lock or a block smaller than the struct, so
  // callers need one test before copying. The short block is unlocked here and the pointer nulled,
  // which keeps the destructor from unlocking it a second time.
  explicit LockedContext(HGLOBAL block)
      : block_(block), context_(block ? static_cast<DocWindowContext*>(GlobalLock(block)) : nullptr) {
    if (context_ && GlobalSize(block) < sizeof(DocWindowContext)) {
      GlobalUnlock(block_);
      context_ = nullptr;
    }
  }
  ~LockedContext() {
    if (context_) GlobalUnlock(block_);
  }
  // A copy would unlock the same block twice, so copying is ruled out.
  LockedContext(const LockedContext&) = delete;
  LockedContext& operator=(const LockedContext&) = delete;
  DocWindowContext* get() const { return context_; }

 private:
  HGLOBAL block_;
  DocWindowContext* context_;
};

// Takes the handle by reference so that it reads 0 afterwards; freeing it again then does nothing.
void FreeHandle(HGLOBAL& block) {
  if (block) GlobalFree(block);
  block = HGLOBAL();
}

// Copies between the header area and a window's 259-byte copy of it.
void CopyHeaderArea(HGLOBAL copy, bool toWindow) {
  // With no copy, or one that is too short, neither side changes.
  if (!copy || GlobalSize(copy) < kHeaderAreaSize) return;
  BYTE* p = static_cast<BYTE*>(GlobalLock(copy));
  if (!p) return;
  if (toWindow)
    std::memcpy(p, HeaderArea.data(), kHeaderAreaSize);
  else
    std::memcpy(HeaderArea.data(), p, kHeaderAreaSize);
  GlobalUnlock(copy);
}

// The globals keep their values after a save, so until another context is restored both the
// context and the globals name the same memory blocks. Nothing is freed or duplicated here.
void SaveInto(DocWindowContext& c) {
  c.topStrip = HWND();
  c.topStripHeight = 0;
  c.lineTable = gLineTableBlock;
  c.caretLine = CaretLine;
  c.caretColumn = CaretColumn;
  c.selAnchorLine = SelAnchorLine;
  c.selAnchorColumn = SelAnchorColumn;
  c.selExtentLine = SelExtentLine;
  c.selExtentColumn = SelExtentColumn;
  c.topLine = TopLine;
  c.lastLine = LastLine;
  c.readOnlyWindow = ReadOnlyWindow;
  c.caretHeight = CaretHeight;

  c.fileHandle = DocFileHandle;
  // The whole buffer is copied, not just the text up to its terminator.
  std::memcpy(c.filePath.data(), DocFilePath, kDocFilePathSize);
  c.resultsWindow = ResultsWindowFlag;
  c.hitList = HitList;
  c.searchList = SearchList;

  c.contextBlock = WindowContextBlock;
  c.headerCopy = WindowHeaderCopy;
  c.pictureTable = WindowPictureTable;
  c.pictureDirectory = PictureDirectory;
  c.oleDirectory = OleDirectory;
  c.hyperlinkDirectory = HyperlinkDirectory;
  c.oleObjectTable = OleObjectTable;
  c.hyperlinkTable = HyperlinkTable;
  c.fontTable = FontTableBlock;
  c.fontTableLast = FontTableLast;
  c.defaultFormat = WindowDefaultFormat;
  c.documentRecord = WindowDocumentRecord;
  c.oleClientDocument = OleClientDocument;
  c.filePageHeaderText = FilePageHeaderText;
  c.filePageFooterText = FilePageFooterText;
  c.docPageHeaderText = DocPageHeaderText;
  c.docPageFooterText = DocPageFooterText;
  c.docPage = DocPage;
  c.nextDocumentPosition = NextDocumentPosition;
  for (int i = 0; i < kSectionTableCount; ++i) {
    c.sectionTables[i] = gSectionTables[i];
    c.sectionCounts[i] = gSectionCounts[i];
  }
  c.newLineDefaults = gNewLineDefaults;

  c.editMode = EditMode;
  c.newDocumentShown = NewDocumentShown;
  c.currentDocNumber = CurrentDocNumber;
  c.docNumberKnown = DocNumberKnown;
  c.documentStartPos = DocumentStartPos;
  c.documentStartOrdinal = DocumentStartOrdinal;
  // Of the record cache only the start position goes into the context; the cached bytes do not.
  c.cacheWindowStart = RecordCache.windowStart;
  c.fileLength = DocFileLength;

  c.chosenAccessMode = ChosenAccessMode;
  c.activeAccessMode = ActiveAccessMode;
  c.readOnlyState = ReadOnlyState;
  c.networkLocking = NetworkLocking;
  c.documentBusyElsewhere = DocumentBusyElsewhere;

  c.pictureSelected = PictureSelected;
  c.selectedPicture = SelectedPicture;
  c.objectSelected = ObjectSelected;
  c.selectedObject = SelectedObject;
  c.mouseState = MouseState;
  c.dragPending = DragPending;
}

// Replaces handles without freeing the old ones, since they still belong to the context they were
// saved in. A global handle that was not saved anywhere is lost here.
void RestoreFrom(const DocWindowContext& c) {
  gLineTableBlock = c.lineTable;
  CaretLine = c.caretLine;
  CaretColumn = c.caretColumn;
  SelAnchorLine = c.selAnchorLine;
  SelAnchorColumn = c.selAnchorColumn;
  SelExtentLine = c.selExtentLine;
  SelExtentColumn = c.selExtentColumn;
  TopLine = c.topLine;
  LastLine = c.lastLine;
  ReadOnlyWindow = c.readOnlyWindow;
  CaretHeight = c.caretHeight;

  DocFileHandle = c.fileHandle;
  std::memcpy(DocFilePath, c.filePath.data(), kDocFilePathSize);
  // Forces a terminator, so a path that filled the whole buffer loses its last character rather
  // than running on.
  DocFilePath[kDocFilePathSize - 1] = 0;
  ResultsWindowFlag = c.resultsWindow;
  HitList = c.hitList;
  // Only the upper limit is enforced; a smaller count passes unchanged.
  if (HitList.count > kMaxSearchHits) HitList.count = kMaxSearchHits;
  SearchList = c.searchList;

  WindowContextBlock = c.contextBlock;
  // ActivateDocWindow reads this handle right after the restore to fetch the header area, so it
  // has to be set by then.
  WindowHeaderCopy = c.headerCopy;
  WindowPictureTable = c.pictureTable;
  PictureDirectory = c.pictureDirectory;
  OleDirectory = c.oleDirectory;
  HyperlinkDirectory = c.hyperlinkDirectory;
  OleObjectTable = c.oleObjectTable;
  HyperlinkTable = c.hyperlinkTable;
  FontTableBlock = c.fontTable;
  FontTableLast = c.fontTableLast;
  WindowDefaultFormat = c.defaultFormat;
  WindowDocumentRecord = c.documentRecord;
  OleClientDocument = c.oleClientDocument;
  FilePageHeaderText = c.filePageHeaderText;
  FilePageFooterText = c.filePageFooterText;
  DocPageHeaderText = c.docPageHeaderText;
  DocPageFooterText = c.docPageFooterText;
  DocPage = c.docPage;
  NextDocumentPosition = c.nextDocumentPosition;
  for (int i = 0; i < kSectionTableCount; ++i) {
    gSectionTables[i] = c.sectionTables[i];
    gSectionCounts[i] = c.sectionCounts[i];
  }
  gNewLineDefaults = c.newLineDefaults;

  EditMode = c.editMode;
  NewDocumentShown = c.newDocumentShown;
  CurrentDocNumber = c.currentDocNumber;
  DocNumberKnown = c.docNumberKnown;
  DocumentStartPos = c.documentStartPos;
  DocumentStartOrdinal = c.documentStartOrdinal;
  RecordCache.windowStart = c.cacheWindowStart;
  DocFileLength = c.fileLength;

  // The window's own choice of access becomes the active one again; every
  // open file is read-only with sharing allowed.
  ChosenAccessMode = c.chosenAccessMode;
  // A nonzero choice wins over the saved active mode: chosen 1 with active 4 comes back as active
  // 1, while chosen 0 leaves active 4.
  ActiveAccessMode = c.chosenAccessMode ? c.chosenAccessMode : c.activeAccessMode;
  ReadOnlyState = c.readOnlyState;
  NetworkLocking = c.networkLocking;
  DocumentBusyElsewhere = c.documentBusyElsewhere;

  PictureSelected = c.pictureSelected;
  SelectedPicture = c.selectedPicture;
  ObjectSelected = c.objectSelected;
  SelectedObject = c.selectedObject;
  MouseState = c.mouseState;
  DragPending = c.dragPending;
}

}  // namespace

BOOL CreateSpareContext() {
  // Zero filling means that a restore before the first save yields null handles and zero counts
  // instead of garbage.
  SpareContextBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DocWindowContext));
  SpareHeaderBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kHeaderAreaSize);
  if (!SpareContextBlock || !SpareHeaderBlock) {
    // Either block may be the missing one; FreeSpareContext skips zero handles, so it cleans up
    // whichever was made.
    FreeSpareContext();
    return FALSE;
  }
  // This lock is held until FreeSpareContext, because CurrentContext keeps the pointer between
  // calls.
  CurrentContext = static_cast<DocWindowContext*>(GlobalLock(SpareContextBlock));
  return TRUE;
}

void FreeSpareContext() {
  if (CurrentContext && SpareContextBlock) GlobalUnlock(SpareContextBlock);
  CurrentContext = nullptr;
  FreeHandle(SpareContextBlock);
  FreeHandle(SpareHeaderBlock);
}

void SaveDocContext() {
  if (!CurrentContext) return;
  // The timer belongs to the frame window, not to the document window, so it would go on firing
  // after a switch. RestoreDocContext does not start it again.
  if (NetworkMode && FrameWindow) KillTimer(FrameWindow, kNetworkTimer4);
  SaveInto(*CurrentContext);
}

void RestoreDocContext() {
  if (!CurrentContext) return;
  RestoreFrom(*CurrentContext);
  // The length is not stored in the context. It depends on both CaretLine and the line table, so
  // it can be measured only after both are restored.
  CaretLineLength = DisplayLineLength(CaretLine);
}

HGLOBAL DocWindowContextBlock(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return HGLOBAL();
  // Only the low 16 bits of the long are the handle: a stored value of 0x12345678 gives 0x5678.
  return HGLOBAL(static_cast<WORD>(GetWindowLong(hwnd, kDocWindowContextOffset)));
}

// A result of 0 can also mean an empty or unreadable caret line, so it does not prove that hwnd
// was invalid.
int ActivateDocWindow(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return 0;
  LockedContext context(DocWindowContextBlock(hwnd));
  if (context.get()) {
    DocWindowContext* previous = CurrentContext;
    CurrentContext = context.get();
    RestoreDocContext();
    // The pointer must go back before the lock on the window's block ends, or CurrentContext would
    // name an unlocked block.
    CurrentContext = previous;
    // The order matters: the restore supplies WindowHeaderCopy, the copy fills the header area,
    // and the date settings are then read from that header.
    CopyHeaderArea(WindowHeaderCopy, false);
    ApplyFileDateSettings();
  }
  CaretLineLength = DisplayLineLength(CaretLine);
  return CaretLineLength;
}

// The globals must still hold hwnd's own document, since they are written into its block
// unchecked. A window without a usable context also returns 1, with nothing saved.
int DeactivateDocWindow(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return 0;
  LockedContext context(DocWindowContextBlock(hwnd));
  if (!context.get()) return 1;
  DocWindowContext* previous = CurrentContext;
  CurrentContext = context.get();
  // WindowHeaderCopy is still the global of the document being left, so its header goes into its
  // own block.
  CopyHeaderArea(WindowHeaderCopy, true);
  SaveDocContext();
  CurrentContext = previous;
  return 1;
}

BYTE DisplayLineLength(int line) {
  if (line < 0 || line > kLastLineIndex || !gLineTableBlock) return 0;
  // A line without a record handle is answered here and never locked.
  if (LineRecordHandle(line) == 0) return 0;
  LineBuffer* buffer = LockLine(line);
  if (!buffer) return 0;
  // The length is taken while the line is locked, since the buffer pointer is used only between
  // LockLine and UnlockLine.
  BYTE length = buffer->textLength;
  UnlockLine(line);
  return length;
}

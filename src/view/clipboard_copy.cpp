// The clipboard copy (see clipboard_copy.h).
#include "view/clipboard_copy.h"

#include <algorithm>
#include <cstring>

#include "imaging.h"
#include "ole1.h"
#include "report/output_buffer.h"
#include "report/rtf_writer.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/stored_objects.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/ole_client.h"
#include "view/view_commands.h"

namespace {

// Puts the selection on the clipboard as exactly one of an OLE object, a bitmap, or text in two
// formats. CopySelectionToClipboard fetches the bounds, settles which kind is selected and hands
// over to one of three helpers; the object and picture helpers also clear their selection flag.
// Text passes through the shared OutputBuffer: the RTF writer fills it, perhaps spilling to a
// temporary file, and TakeClipboardRtf must then drain and release it. The clipboard is held open
// only around the calls that empty or fill it, not while the blocks are built.
constexpr UINT kProductNameString = 8;
constexpr UINT kNoMemoryString = 4;
constexpr UINT kTooLargeString = 38;
constexpr UINT kTempPrefixString = 9055;
constexpr UINT kRtfCloseString = 16032;
// The most ReadWhole asks of _lread at once: 70000 bytes are read as 32767, 32767 and 4466.
constexpr UINT kReadPiece = 32767;

// Registering the same name again returns the same format number, so the number need not be kept.
UINT RtfFormat() { return RegisterClipboardFormat("Rich Text Format"); }

// The wait cursor for the duration of the copy, put back on every way out.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

void PutOnClipboard(HWND owner, UINT format, HANDLE data) {
  if (!OpenClipboard(owner)) return;
  // Emptying drops the formats of the earlier copy and makes `owner` the clipboard owner, so it
  // has to come between opening and setting. Once SetClipboardData has succeeded the system owns
  // the handle, and the caller must not delete it.
  EmptyClipboard();
  SetClipboardData(format, data);
  CloseClipboard();
}

void CopyObject(HWND owner) {
  // An index beyond the table gives a null record, and nothing is then copied.
  OleClientObject* record = SelectedObject < OleObjectTable.size() ? OleObjectTable[SelectedObject] : nullptr;
  if (record && record->object && OpenClipboard(owner)) {
    EmptyClipboard();
    OleCopyToClipboard(record->object);
    CloseClipboard();
  }
  // The object is deselected on every path, even when the clipboard could not be opened.
  ObjectSelected = 0;
}

// A copy of the picture's bitmap for the clipboard, or 0.
HBITMAP PictureBitmap(const PictureRecord& picture) {
  if (!picture.handle) return HBITMAP();
  // For this kind the handle is an HIMAGE that the imaging library turns into a bitmap; for the
  // others it is used as a bitmap handle directly.
  if (picture.head.kind == kPictureKindImaging) {
    const HIMAGE image = static_cast<HIMAGE>(picture.handle);
    int width = 0, height = 0, bits = 0;
    if (!ImageGetDib(image, &width, &height, &bits) || width <= 0 || height <= 0) return HBITMAP();
    return ImageCreateBitmap(image, width, height);
  }
  HBITMAP source(picture.handle);
  // Negative heights and row sizes count as 0, so the size becomes 0 and the function gives up
  // instead of asking for a huge unsigned amount. One plane of 100 rows at 40 bytes needs 4000
  // bytes.
  const DWORD planes = picture.head.planes, height = static_cast<DWORD>(std::max<SHORT>(picture.head.height, 0));
  const DWORD rowBytes = static_cast<DWORD>(std::max<SHORT>(picture.head.bytesPerRow, 0));
  const DWORD size = planes * height * rowBytes;
  if (size == 0) return HBITMAP();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return HBITMAP();
  void* bits = GlobalLock(block);
  HBITMAP copy;
  if (bits) {
    GetBitmapBits(source, static_cast<LONG>(size), bits);
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = picture.head.width;
    bm.bmHeight = picture.head.height;
    bm.bmWidthBytes = picture.head.bytesPerRow;
    bm.bmPlanes = picture.head.planes;
    bm.bmBitsPixel = picture.head.bitsPerPixel;
    // The new bitmap takes its bits from the locked block while it is created, so the block may be
    // unlocked and freed only afterwards.
    bm.bmBits = bits;
    copy = CreateBitmapIndirect(&bm);
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return copy;
}

void CopyPicture(HWND owner) {
  HBITMAP bitmap;
  if (PictureRecord* table = LockPictureTable()) {
    // The record lies inside the locked table, so the copy is finished before the table is
    // unlocked.
    bitmap = PictureBitmap(table[SelectedPicture]);
    UnlockPictureTable();
  }
  if (bitmap) {
    PutOnClipboard(owner, CF_BITMAP, HANDLE(bitmap.Value()));
  } else {
    // Every failure to make the bitmap ends in this one message, whatever its cause.
    char caption[15], text[128];
    LoadText(kProductNameString, caption, sizeof caption);
    LoadText(kTooLargeString, text, sizeof text);
    MessageBox(FrameWindow, text, caption, MB_OKCANCEL);
  }
  PictureSelected = 0;
}

bool ReadWhole(HFILE file, char* into, DWORD n) {
  while (n > 0) {
    const UINT piece = static_cast<UINT>(std::min<DWORD>(n, kReadPiece));
    // A short read counts as failure, since the caller has already measured the file and expects
    // all its bytes.
    if (_lread(file, into, piece) != piece) return false;
    into += piece;
    n -= piece;
  }
  return true;
}

void CopyText(HWND owner, int first, int last, BYTE firstColumn, BYTE lastColumn) {
  // Emptying frees the blocks of the previous copy, so the two remembered handles are cleared
  // right after it and name no freed memory.
  if (OpenClipboard(owner)) {
    EmptyClipboard();
    CloseClipboard();
  }
  ClipRtfHandle = HGLOBAL();
  ClipTextHandle = HGLOBAL();
  char prefix[8];
  LoadText(kTempPrefixString, prefix, sizeof prefix);
  char spillPath[kOutputSpillPathSize];
  GetTempFileName(0, prefix, 0, OutputSpillPath);
  // A zero unique number makes GetTempFileName create the file as well as name it. The path is
  // copied from the shared variable so that this call can delete the file itself.
  std::memcpy(spillPath, OutputSpillPath, sizeof spillPath);
  if (ResultsWindowFlag) CollectFontsInRange(first, firstColumn, last, lastColumn);
  HGLOBAL rtf;
  if (OutputInit(kOutputBufferStep)) {
    WriteRtfHeader(RtfTarget::Clipboard);
    WriteRtfBody(first, firstColumn, last, lastColumn, RtfTarget::Clipboard);
    rtf = TakeClipboardRtf(spillPath);
  } else {
    // The temporary file already exists although nothing was written to it, so it is removed here;
    // otherwise TakeClipboardRtf does that.
    _unlink(spillPath);
  }
  bool failed = false;
  HGLOBAL text = MakeSelectionText(first, last, firstColumn, lastColumn, &failed);
  // Only a failed allocation ends the copy here. An empty selection gives a null block with
  // `failed` false, and the code goes on. The RTF block has not reached the clipboard yet, so it
  // must be freed.
  if (failed) {
    if (rtf) GlobalFree(rtf);
    char caption[15], message[64];
    LoadText(kProductNameString, caption, sizeof caption);
    LoadText(kNoMemoryString, message, sizeof message);
    MessageBoxPrintf(caption, "%s", message);
    return;
  }
  if (!OpenClipboard(owner)) {
    if (rtf) GlobalFree(rtf);
    if (text) GlobalFree(text);
    return;
  }
  if (rtf) {
    // From SetClipboardData on the block belongs to the clipboard; only the handle is remembered,
    // and nothing here frees it.
    ClipRtfHandle = rtf;
    SetClipboardData(RtfFormat(), rtf);
  }
  if (text) {
    ClipTextHandle = text;
    SetClipboardData(CF_TEXT, text);
  }
  CloseClipboard();
}

}  // namespace

HGLOBAL TakeClipboardRtf(LPCSTR spillPath) {
  char close[4];
  LoadText(kRtfCloseString, close, sizeof close);
  const DWORD closeLength = static_cast<DWORD>(std::strlen(close));
  DWORD fileLength = 0;
  const HFILE file = OutputBuffer.spillFile;
  if (file) {
    // Seeking to the end yields the length, with an error counted as 0; the second seek rewinds
    // for reading. With 8192 bytes spilled, 300 still buffered and a one-byte close, the block is
    // 8493 bytes.
    const LONG end = _llseek(file, 0, 2);
    fileLength = end > 0 ? static_cast<DWORD>(end) : 0;
    _llseek(file, 0, 0);
  }
  const DWORD size = fileLength + OutputBuffer.length + closeLength;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  char* data = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  bool whole = data != nullptr && !OutputBuffer.spillFailed;
  if (data) {
    if (file && !ReadWhole(file, data, fileLength)) whole = false;
    if (OutputBuffer.length) std::memcpy(data + fileLength, OutputBuffer.data, OutputBuffer.length);
    std::memcpy(data + fileLength + OutputBuffer.length, close, closeLength);
    GlobalUnlock(block);
  }
  // The spill file is closed before it is deleted, and the buffer is freed only after its bytes
  // were copied. These three calls also run when no block could be had.
  OutputCloseSpill();
  _unlink(spillPath);
  OutputFree();
  // RTF with a hole in it is no RTF: the clipboard then gets the text alone.
  if (block && !whole) {
    GlobalFree(block);
    return HGLOBAL();
  }
  return block;
}

HGLOBAL MakeSelectionText(int first, int last, BYTE firstColumn, BYTE lastColumn, bool* failed) {
  *failed = false;
  if (first == last && firstColumn == lastColumn) return HGLOBAL();
  if (first == last) {
    // Columns 3 to 8 need five characters and a closing zero, six bytes. The bounds must come in
    // order, since the difference is made unsigned.
    const DWORD size = static_cast<DWORD>(lastColumn - firstColumn) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    char* data = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!data) {
      if (block) GlobalFree(block);
      *failed = true;
      return HGLOBAL();
    }
    if (LineBuffer* b = LockLine(first)) {
      // Columns beyond the text are cut to its length: 3 to 8 on a line of six characters copies
      // three. The zeroed block supplies the terminator, and a line that cannot be opened leaves
      // an empty string.
      const int from = std::min<int>(firstColumn, b->textLength);
      const int to = std::min<int>(lastColumn, b->textLength);
      std::memcpy(data, b->text + from, static_cast<std::size_t>(to - from));
      UnlockLineDiscard(first);
    }
    GlobalUnlock(block);
    return block;
  }
  // Every line is counted whole with room for CR LF, and two bytes are added at the end. Lines of
  // 10, 0 and 5 characters give 2 + 12 + 2 + 7 = 23, an upper limit, because the first and last
  // lines may be cut.
  DWORD size = 2;
  for (int line = first; line <= last; ++line) size += static_cast<DWORD>(GetLineLength(line)) + 2;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  char* data = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    *failed = true;
    return HGLOBAL();
  }
  DWORD at = 0;
  for (int line = first; line <= last; ++line) {
    LineBuffer* b = LockLine(line);
    if (!b) continue;
    const int from = line == first ? std::min<int>(firstColumn, b->textLength) : 0;
    const int to = line == last ? std::clamp<int>(lastColumn, from, b->textLength) : b->textLength;
    const DWORD n = static_cast<DWORD>(to - from);
    // The strict comparison leaves a byte for the final zero even after CR LF has been added.
    if (at + n + 2 < size) {
      std::memcpy(data + at, b->text + from, n);
      at += n;
      // A soft-wrapped line runs straight into the next, so a wrapped paragraph stays one line of
      // text. The last line gets CR LF too, even if the selection stops inside it: "abc" and "de"
      // selected from column 1 to column 1 give "bc", CR LF, "d", CR LF.
      if (!(b->attributes.flags & kLineSoftWrap)) {
        data[at++] = '\r';
        data[at++] = '\n';
      }
    }
    UnlockLineDiscard(line);
  }
  data[at] = 0;
  GlobalUnlock(block);
  return block;
}

void CopySelectionToClipboard(HWND frame, WORD) {
  if (!CurrentDocWindow) return;
  WaitCursor wait;
  int first = 0, last = 0;
  BYTE firstColumn = 0, lastColumn = 0;
  GetSelectionBounds(&first, &last, &firstColumn, &lastColumn);
  // A selection one column wide may cover an embedded object, so this must run before the flags
  // below are tested. An object is preferred to a picture if both flags are set.
  if (first == last && lastColumn == firstColumn + 1) SelectObjectAtColumn(first, firstColumn);
  if (ObjectSelected) {
    CopyObject(frame);
  } else if (PictureSelected) {
    CopyPicture(frame);
  } else {
    CopyText(frame, first, last, firstColumn, lastColumn);
  }
}

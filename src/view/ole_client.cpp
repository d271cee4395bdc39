// The OLE client objects (see ole_client.h).
#include "view/ole_client.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "shell/frame.h"
#include "shell/startup.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "view/doc_mouse.h"
#include "view/docwindow.h"
#include "view/format_runs.h"
#include "view/line_layout.h"

// Keeps the program's side of the OLE 1 protocol: the client and stream tables given to the
// library, and one heap record per object. A record's address doubles as its LPOLECLIENT, so the
// callback can post it to the frame, and OnOleObjectChanged looks it up in OleObjectTable before
// touching it. Library calls may finish later, so their status goes through CheckOleStatus and
// WaitForOleRelease then pumps messages until the object is free. A dropped file runs the full
// course: name, creation, caret, table slot, placeholder in the line, setup.
LONG OleClientDocument = 0;
std::array<OleClientObject*, kOleObjectSlots> OleObjectTable{};
LPOLECLIENT OleClient = nullptr;
OleFileStream* OleStream = nullptr;

namespace {

constexpr int kHimetricPerInch = 2540;
constexpr UINT kNoMemoryWarning = 31023;
constexpr UINT kLinkOptionWarning = 31011;
constexpr UINT kDeleteWarning = 31007;
constexpr UINT kStaticWarning = 31027;
constexpr UINT kDropWarning = 31012;
// The file's counter of object names (u32).
constexpr std::size_t kOleNameCounterOffset = 97;
constexpr int kDroppedNameSize = 250;
// A transfer from this size on goes in pieces of kStreamPiece bytes.
constexpr DWORD kSingleTransferLimit = 65536;
constexpr DWORD kStreamPiece = 61440;
// Room for the longest generated name: "Noctil" and five digits are 11 characters, plus the NUL.
constexpr int kObjectNameSize = 14;
constexpr int kLinkDataSize = 400;
// A server that never becomes free must not hold the program for ever.
constexpr int kMaxReleaseWaits = 100000;

OLECLIENTVTBL gClientTable{OleClientCallback};
OLESTREAMVTBL gStreamTable{READSTREAM, WRITESTREAM};

// The block that holds a table record, for freeing it at exit.
HGLOBAL gClientBlock;
HGLOBAL gStreamBlock;

struct PixelsPerInch {
  int x = 96, y = 96;
};

// Measured once, on the first call, and cached. The lower limit of 1 keeps MulDiv from dividing by
// zero, and 96 stands in when no screen DC can be had.
PixelsPerInch ScreenResolution() {
  static PixelsPerInch resolution = [] {
    PixelsPerInch r;
    if (HDC dc = GetDC(HWND())) {
      r.x = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
      r.y = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
      ReleaseDC(HWND(), dc);
    }
    return r;
  }();
  return resolution;
}

UINT LinkFormat(DWORD type) {
  return RegisterClipboardFormat(type == static_cast<DWORD>(OT_LINK) ? "ObjectLink" : "OwnerLink");
}

}  // namespace

void RevokeOleClientDocument() {
  if (OleClientDocument) OleRevokeClientDoc(OleClientDocument);
  // Zero makes a second call do nothing.
  OleClientDocument = 0;
}

// The two results go out through the pointers, while the block handles stay in gClientBlock and
// gStreamBlock. Both blocks remain locked from here until the Free functions, because the returned
// addresses are valid only while the lock holds.
int CreateOleClientAndStream(HINSTANCE, HWND window, LPOLECLIENT* client, OleFileStream** stream) {
  if (client) *client = nullptr;
  if (stream) *stream = nullptr;
  // Called for its side effect: the resolution is cached now, before the first conversion needs
  // it.
  ScreenResolution();
  HGLOBAL clientBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(OLECLIENT));
  HGLOBAL streamBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(OleFileStream));
  auto* c = clientBlock ? static_cast<OLECLIENT*>(GlobalLock(clientBlock)) : nullptr;
  auto* s = streamBlock ? static_cast<OleFileStream*>(GlobalLock(streamBlock)) : nullptr;
  if (!c || !s) {
    // One of the two may have succeeded, so each is unlocked and freed according to how far it
    // got.
    if (c) GlobalUnlock(clientBlock);
    if (s) GlobalUnlock(streamBlock);
    if (clientBlock) GlobalFree(clientBlock);
    if (streamBlock) GlobalFree(streamBlock);
    if (window) SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  c->lpvtbl = &gClientTable;
  s->base.lpstbl = &gStreamTable;
  // Until a real handle is put in, READSTREAM and WRITESTREAM move nothing and return 0.
  s->file = HFILE_ERROR;
  gClientBlock = clientBlock;
  gStreamBlock = streamBlock;
  if (client) *client = c;
  if (stream) *stream = s;
  return 1;
}

void FreeOleClient() {
  if (gClientBlock) {
    // Undoes the lock held since creation; the pointer in OleClient dies with the block and is
    // cleared below.
    GlobalUnlock(gClientBlock);
    GlobalFree(gClientBlock);
  }
  gClientBlock = HGLOBAL();
  OleClient = nullptr;
}

void FreeOleStream() {
  if (gStreamBlock) {
    GlobalUnlock(gStreamBlock);
    GlobalFree(gStreamBlock);
  }
  gStreamBlock = HGLOBAL();
  OleStream = nullptr;
}

namespace {

// One transfer in the pieces the stream procedures use; `move` reads or
// writes one piece and answers the bytes it moved.
template <typename Move>
DWORD Transfer(DWORD count, Move move) {
  // 65,535 bytes still go in one call. 130,000 bytes go as 61,440, 61,440 and 7,120.
  if (count < kSingleTransferLimit) return move(0, count);
  DWORD done = 0;
  while (count - done > kStreamPiece) {
    const DWORD got = move(done, kStreamPiece);
    done += got;
    // A short piece ends the transfer, and the total so far tells the library that the request was
    // not met.
    if (got < kStreamPiece) return done;
  }
  return done + move(done, count - done);
}

HFILE StreamFile(LPOLESTREAM stream) {
  // The cast works because the OLESTREAM is the first member of OleFileStream.
  return stream ? reinterpret_cast<OleFileStream*>(stream)->file : HFILE_ERROR;
}

}  // namespace

DWORD READSTREAM(LPOLESTREAM stream, void* buffer, DWORD count) {
  const HFILE file = StreamFile(stream);
  if (file == HFILE_ERROR || !buffer) return 0;
  auto* bytes = static_cast<BYTE*>(buffer);
  return Transfer(count, [&](DWORD at, DWORD n) -> DWORD {
    const UINT got = _lread(file, bytes + at, static_cast<UINT>(n));
    // The file call reports failure as -1. Counted as 0 it becomes a short piece, instead of a
    // huge byte count in the total.
    return got == static_cast<UINT>(-1) ? 0 : got;
  });
}

DWORD WRITESTREAM(LPOLESTREAM stream, const void* buffer, DWORD count) {
  const HFILE file = StreamFile(stream);
  if (file == HFILE_ERROR || !buffer) return 0;
  const auto* bytes = static_cast<const BYTE*>(buffer);
  return Transfer(count, [&](DWORD at, DWORD n) -> DWORD {
    const UINT put = _lwrite(file, bytes + at, static_cast<UINT>(n));
    return put == static_cast<UINT>(-1) ? 0 : put;
  });
}

int OleClientCallback(LPOLECLIENT client, OLE_NOTIFICATION notification, LPOLEOBJECT) {
  switch (notification) {
    case OLE_CHANGED:
    case OLE_SAVED:
      // Posted, not handled here, so that the frame does its work after the library's callback has
      // returned. By then the record may be gone, which is why the receiver searches the table
      // first.
      if (FrameWindow) PostMessage(FrameWindow, UM_OLECHANGED, 0, reinterpret_cast<LPARAM>(client));
      return 0;
    case OLE_QUERY_PAINT:
    case OLE_QUERY_RETRY:
      return 1;
    case OLE_RELEASE:
      // The server is free again, so an open retry box is closed as if Cancel had been pressed.
      if (OleRetryBox) PostMessage(OleRetryBox, WM_COMMAND, IDCANCEL, 0);
      return 0;
    default:
      return 0;
  }
}

OleClientObject* NewOleClientObject(LHCLIENTDOC clientDocument) {
  auto* record = new (std::nothrow) OleClientObject{};
  if (!record) {
    ShowOleWarning(kNoMemoryWarning);
    return nullptr;
  }
  // Both choices lead to the same callback table; the static one serves when the shared client
  // could not be made.
  record->client.lpvtbl = OleClient ? OleClient->lpvtbl : &gClientTable;
  record->clientDocument = clientDocument;
  record->saveState = 2;
  return record;
}

// HIMETRIC y grows upwards, hence top minus bottom for the height. At 96 pixels per inch {0, 0,
// 2540, -1270} becomes {0, 0, 96, 48}.
void HimetricToPixels(RECT* rect) {
  const PixelsPerInch r = ScreenResolution();
  const int width = MulDiv(r.x, rect->right - rect->left, kHimetricPerInch);
  const int height = MulDiv(r.y, rect->top - rect->bottom, kHimetricPerInch);
  *rect = RECT{0, 0, width, height};
}

// Given bounds are taken as pixels without conversion; the object's own are HIMETRIC and are
// converted. If neither is to be had, the rectangle is empty. The record holds the object from
// here on, so freeing the record also releases it.
int SetupOleObject(LPOLEOBJECT object, DWORD type, const RECT* bounds, OleClientObject* record) {
  if (!record) return 0;
  RECT rect{};
  if (bounds) {
    rect = *bounds;
  } else if (object && OleQueryBounds(object, &rect) == OLE_OK) {
    HimetricToPixels(&rect);
  } else {
    rect = RECT{};
  }
  record->type = type;
  record->object = object;
  record->bounds = rect;
  if (!object) return 1;
  if (type == static_cast<DWORD>(OT_EMBEDDED)) {
    char name[kObjectNameSize] = "";
    UINT size = sizeof name;
    if (OleQueryName(object, name, &size) != OLE_OK) name[0] = 0;
    name[kObjectNameSize - 1] = 0;
    // Waiting on both sides keeps the calls apart: the object must be free before the host names
    // are set, and free again before the caller uses it.
    WaitForOleRelease(record);
    CheckOleStatus(OleSetHostNames(object, "Noctil", name));
    WaitForOleRelease(record);
    return 1;
  }
  if (type == static_cast<DWORD>(OT_LINK)) {
    OLEOPT_UPDATE option = oleupdate_always;
    if (CheckOleStatus(OleGetLinkUpdateOptions(object, &option)) != OLE_OK) {
      ShowOleWarning(kLinkOptionWarning);
      return 0;
    }
    record->linkUpdateOption = static_cast<WORD>(option);
    char data[kLinkDataSize];
    if (GetOleLinkData(record, data, sizeof data)) {
      // The document is the second string. With "Class", NUL, "A.DOC" the first length is 5, so
      // the document starts at offset 6.
      const char* document = data + strnlen(data, sizeof data - 1) + 1;
      // The record owns this atom until FreeOleClientObject deletes it.
      if (document < data + sizeof data && *document) record->linkedDocument = GlobalAddAtom(document);
    }
    WaitForOleRelease(record);
    return 1;
  }
  return 1;
}

// The height is negated because HIMETRIC y points up: at 96 pixels per inch, 96 by 48 pixels
// become right 2540 and bottom -1270. Converting back afterwards leaves the record's bounds in
// pixels with the left and top at 0, whether or not the object took them.
int SetOleObjectBounds(OleClientObject* record) {
  if (!record) return 0;
  const PixelsPerInch r = ScreenResolution();
  RECT himetric{0, 0, MulDiv(record->bounds.right - record->bounds.left, kHimetricPerInch, r.x),
                -MulDiv(record->bounds.bottom - record->bounds.top, kHimetricPerInch, r.y)};
  OLESTATUS status = OLE_OK;
  if (record->type == static_cast<DWORD>(OT_EMBEDDED) && record->object)
    status = CheckOleStatus(OleSetBounds(record->object, &himetric));
  HimetricToPixels(&himetric);
  record->bounds = himetric;
  WaitForOleRelease(record);
  return status == OLE_OK ? 1 : 0;
}

void ActivateOleObject(UINT verb, OleClientObject* record) {
  if (!record || !record->object) return;
  if (record->type == static_cast<DWORD>(OT_STATIC)) {
    ShowOleWarning(kStaticWarning);
    return;
  }
  // The call may still be running when the status is OLE_OK, since CheckOleStatus maps
  // wait-for-release to it; hence the wait.
  if (CheckOleStatus(OleActivate(record->object, verb, TRUE, TRUE, FrameWindow, &record->shown)) == OLE_OK)
    WaitForOleRelease(record);
}

int DeleteOleObject(OleClientObject* record, OleDisposal disposal) {
  if (!record) return 0;
  if (record->object) {
    const OLESTATUS status = CheckOleStatus(disposal == OleDisposal::Delete ? OleDelete(record->object)
                                                                            : OleRelease(record->object));
    if (status != OLE_OK) {
      ShowOleWarning(kDeleteWarning);
      return 0;
    }
    // The wait needs the object pointer and so comes before it is cleared. The record must outlive
    // the wait too, as the library may call back with its address.
    WaitForOleRelease(record);
    // Cleared so that FreeOleClientObject does not release the object a second time.
    // OleObjectTable is not touched here; the slot is the caller's to clear.
    record->object = nullptr;
  }
  FreeOleClientObject(record);
  return 1;
}

void FreeOleClientObject(OleClientObject* record) {
  if (!record) return;
  if (record->object) OleRelease(record->object);
  if (record->linkedDocument) GlobalDeleteAtom(record->linkedDocument);
  delete record;
}

OLESTATUS WaitForOleRelease(OleClientObject* record) {
  // With no object there is nothing to wait for, and the busy cursor is left as it is.
  if (!record || !record->object) return OLE_OK;
  OLESTATUS status = OleQueryReleaseStatus(record->object);
  // The server's release arrives as a message, so the loop must dispatch while it waits. Other
  // window procedures can therefore run during this call and change shared state. The limit counts
  // messages, not time.
  for (int i = 0; status == OLE_BUSY && i < kMaxReleaseWaits; ++i) {
    MSG msg;
    if (GetMessage(&msg, HWND(), 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    status = OleQueryReleaseStatus(record->object);
  }
  // The wait is over: the busy cursor a wait-for-release put on goes.
  while (BusyCursorDepth() > 0) SetBusyCursor(BusyCursor::Off);
  return status;
}

int GetOleLinkData(OleClientObject* record, LPSTR buffer, int size) {
  if (!record || !record->object || !buffer || size <= 0) return 0;
  HANDLE data;
  const OLESTATUS status = OleGetData(record->object, static_cast<OLECLIPFORMAT>(LinkFormat(record->type)), &data);
  // OLE_WARN_DELETE_DATA is a success too: it says that the returned block belongs to the caller,
  // who must free it.
  if (status != OLE_OK && status != OLE_WARN_DELETE_DATA) {
    CheckOleStatus(status);
    return 0;
  }
  HGLOBAL block(data.Value());
  const char* text = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!text) {
    if (status == OLE_WARN_DELETE_DATA && block) GlobalFree(block);
    return 0;
  }
  const DWORD available = static_cast<DWORD>(GlobalSize(block));
  DWORD n = 0;
  // Steps over three strings with their NULs; the closing NUL is added below. For "A", "B", "C" n
  // goes 2, 4, 6 and then 7. The block's size stops the scan when strings are missing.
  for (int strings = 0; strings < 3 && n < available; ++strings) {
    while (n < available && text[n]) ++n;
    ++n;
  }
  n = std::min<DWORD>(n + 1, available);
  const DWORD copied = std::min<DWORD>(n, static_cast<DWORD>(size));
  std::memcpy(buffer, text, copied);
  // Ends a cut copy properly; when nothing was cut, this byte is already the closing NUL if the
  // data is complete.
  buffer[copied - 1] = 0;
  GlobalUnlock(block);
  if (status == OLE_WARN_DELETE_DATA) GlobalFree(block);
  return 1;
}

void OnOleObjectChanged(LPARAM value) {
  auto* record = reinterpret_cast<OleClientObject*>(value);
  if (!record) return;
  // Compares the address without reading through it, because the record may have been deleted
  // while the message was queued.
  if (std::find(OleObjectTable.begin(), OleObjectTable.end(), record) == OleObjectTable.end()) return;
  RECT bounds{};
  if (record->object && OleQueryBounds(record->object, &bounds) == OLE_OK) {
    HimetricToPixels(&bounds);
    record->bounds = bounds;
  }
  // A new object stays at 2, while a stored one goes from 0 to 1.
  if (record->saveState != 2) record->saveState = 1;
  if (CurrentDocWindow && IsWindow(CurrentDocWindow)) InvalidateDocWindow(nullptr);
}

namespace {

// The object's name from the file's counter, which counts on by one in
// memory. The counter's low 16 bits are a signed number; from 32,768 on
// the name carries the unsigned value, so that no name holds a minus sign.
void NextDroppedObjectName(char* name, std::size_t size) {
  const DWORD counter = HeaderDword(kOleNameCounterOffset);
  const int number = static_cast<std::int16_t>(counter & 0xFFFF);
  platform::FormatBounded(name, size, "Noctil%04d", number >= 0 ? number : int(counter & 0xFFFF));
  SetHeaderDword(kOleNameCounterOffset, counter + 1);
}

// The run entries in use (the list ends at the first code 0).
int UsedRuns(const LineBuffer* b) {
  int n = 0;
  while (n < kMaxRuns && b->runs[n].code != static_cast<BYTE>(FormatCode::End)) ++n;
  return n;
}

// Puts the placeholder of object `slot` at the caret of the caret line,
// when the line has room for one more character and two runs.
void InsertObjectPlaceholder(int slot) {
  LineBuffer* b = LockLine(CaretLine);
  if (!b) return;
  // Keeps one byte for the closing NUL and two run entries for the pair, checked before anything
  // in the line is changed.
  if (b->textLength >= kLineTextSize - 1 || UsedRuns(b) > kMaxRuns - 2) {
    UnlockLineDiscard(CaretLine);
    return;
  }
  if (CaretColumn > b->textLength) CaretColumn = b->textLength;
  const int column = CaretColumn;
  // The existing runs are shifted before the new pair is added, so the pair keeps the columns it
  // is given.
  ShiftFormatRuns(b, 1);
  int n = UsedRuns(b);
  // The pair goes to the end of the list whatever its column, and NormaliseFormatRuns is called on
  // the result before the line is unlocked. The run's value is the table slot, which is how
  // painting and hit testing find the object.
  b->runs[n++] = FormatRun{BYTE(column), static_cast<BYTE>(FormatCode::OleObject), BYTE(slot)};
  b->runs[n++] = FormatRun{BYTE(column + 1), static_cast<BYTE>(FormatCode::PairSecond), 3};
  if (n < kMaxRuns) b->runs[n] = FormatRun{};
  // The tail moves without its NUL, which is written anew below. In "abcd" at column 2, "cd" moves
  // to 3, the placeholder takes 2 and the NUL lands at 5.
  std::memmove(b->text + column + 1, b->text + column, std::size_t(b->textLength - column));
  b->text[column] = 0x1F;
  ++b->textLength;
  b->text[b->textLength] = 0;
  ++CaretColumn;
  NormaliseFormatRuns(b);
  UnlockLine(CaretLine);
}

}  // namespace

void PlaceCaretAtPoint(HWND hwnd, POINT point) {
  int line = TopLine;
  HDC dc = GetDC(hwnd);
  int height = LineHeightOf(dc, line);
  // Adds line heights from the top of the window until they reach the point. With 20-pixel lines,
  // no top strip and y 50 the sums are 20, 40, 60, so the third visible line is taken.
  while (height + TopStripHeight < point.y && line <= LastLine) {
    if (line == LastLine) {
      // LastLine is raised before AppendLine is called and taken back if that fails, so the count
      // matches the lines that exist.
      ++LastLine;
      if (!AppendLine()) {
        --LastLine;
        break;
      }
    }
    ++line;
    height += LineHeightOf(dc, line);
  }
  ReleaseDC(hwnd, dc);
  CaretLine = std::min(line, LastLine);
  if (CaretLine < 0) CaretLine = 0;
  // Tests that the line can be had before its column is computed; if not, CaretColumn keeps its
  // old value.
  if (!LockLine(CaretLine)) return;
  UnlockLineDiscard(CaretLine);
  CaretColumn = static_cast<BYTE>(HitTestLineColumn(hwnd, CaretLine, point.x));
}

void EmbedDroppedFile(HDROP drop, LHCLIENTDOC clientDocument, LPOLECLIENT) {
  if (!drop) return;
  POINT point{};
  DragQueryPoint(drop, &point);
  char file[kDroppedNameSize] = "";
  DragQueryFile(drop, 0, file, sizeof file);
  // Frees the drop's memory, so the point and name are read first. It stands before the checks
  // below so that early returns free it as well.
  DragFinish(drop);
  HWND window = CurrentDocWindow;
  if (!window || !file[0]) return;

  RECT bounds{0, 0, GetSystemMetrics(SM_CXICON) / 2, GetSystemMetrics(SM_CYICON) / 2};
  OleClientObject* record = NewOleClientObject(clientDocument);
  if (!record) return;
  char name[kObjectNameSize] = "";
  // The number is used up even if the creation below fails.
  NextDroppedObjectName(name, sizeof name);
  LPOLEOBJECT object = nullptr;
  if (CheckOleStatus(OleCreateFromFile("StdFileEditing", &record->client, "Package", file, clientDocument,
                                       name, &object, olerender_draw, 0)) != OLE_OK ||
      !object) {
    ShowOleWarning(kDropWarning);
    // SetupOleObject has not run, so the record does not hold the object yet. It must be released
    // separately, and FreeOleClientObject will not release it again.
    if (object) OleRelease(object);
    FreeOleClientObject(record);
    return;
  }
  PlaceCaretAtPoint(window, point);
  auto free = std::find(OleObjectTable.begin(), OleObjectTable.end(), nullptr);
  if (free == OleObjectTable.end()) {
    ShowOleWarning(kDropWarning);
    OleRelease(object);
    FreeOleClientObject(record);
    return;
  }
  *free = record;
  record->saveState = 2;
  // The placeholder carries the slot's index, so the slot is filled before this call.
  InsertObjectPlaceholder(static_cast<int>(free - OleObjectTable.begin()));
  SetupOleObject(object, OT_EMBEDDED, &bounds, record);
  InvalidateDocWindow(nullptr);
}

// The OLE client objects (see ole_client.h).
#include "view/ole_client.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "shell/frame.h"
#include "shell/startup.h"
#include "view/docwindow.h"

LONG OleClientDocument = 0;
std::array<OleClientObject*, kOleObjectSlots> OleObjectTable{};

namespace {

constexpr int kHimetricPerInch = 2540;
constexpr UINT kNoMemoryWarning = 31023;
constexpr UINT kLinkOptionWarning = 31011;
constexpr UINT kDeleteWarning = 31007;
constexpr UINT kStaticWarning = 31027;
constexpr int kObjectNameSize = 14;
constexpr int kLinkDataSize = 400;
// A server that never becomes free must not hold the program for ever.
constexpr int kMaxReleaseWaits = 100000;

OLECLIENTVTBL gClientTable{OleClientCallback};

struct PixelsPerInch {
  int x = 96, y = 96;
};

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
  OleClientDocument = 0;
}

void FreeOleClient() {}

void FreeOleStream() {}

int OleClientCallback(LPOLECLIENT client, OLE_NOTIFICATION notification, LPOLEOBJECT) {
  switch (notification) {
    case OLE_CHANGED:
    case OLE_SAVED:
      if (FrameWindow) PostMessage(FrameWindow, UM_OLECHANGED, 0, reinterpret_cast<LPARAM>(client));
      return 0;
    case OLE_QUERY_PAINT:
    case OLE_QUERY_RETRY:
      return 1;
    case OLE_RELEASE:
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
  record->client.lpvtbl = &gClientTable;
  record->clientDocument = clientDocument;
  record->saveState = 2;
  return record;
}

void HimetricToPixels(RECT* rect) {
  const PixelsPerInch r = ScreenResolution();
  const int width = MulDiv(r.x, rect->right - rect->left, kHimetricPerInch);
  const int height = MulDiv(r.y, rect->top - rect->bottom, kHimetricPerInch);
  *rect = RECT{0, 0, width, height};
}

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
      const char* document = data + strnlen(data, sizeof data - 1) + 1;
      if (document < data + sizeof data && *document) record->linkedDocument = GlobalAddAtom(document);
    }
    WaitForOleRelease(record);
    return 1;
  }
  return 1;
}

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
    WaitForOleRelease(record);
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
  if (!record || !record->object) return OLE_OK;
  OLESTATUS status = OleQueryReleaseStatus(record->object);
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
  for (int strings = 0; strings < 3 && n < available; ++strings) {
    while (n < available && text[n]) ++n;
    ++n;
  }
  n = std::min<DWORD>(n + 1, available);
  const DWORD copied = std::min<DWORD>(n, static_cast<DWORD>(size));
  std::memcpy(buffer, text, copied);
  buffer[copied - 1] = 0;
  GlobalUnlock(block);
  if (status == OLE_WARN_DELETE_DATA) GlobalFree(block);
  return 1;
}

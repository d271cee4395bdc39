// The OLE client's tables and the least bodies of the object records (see
// ole_client.h).
#include "view/ole_client.h"

#include <new>

LONG OleClientDocument = 0;
std::array<OleClientObject*, kOleObjectSlots> OleObjectTable{};

namespace {

int ClientCallBack(LPOLECLIENT, OLE_NOTIFICATION, LPOLEOBJECT) {
  return 1;
}
OLECLIENTVTBL gClientTable{ClientCallBack};

}  // namespace

void RevokeOleClientDocument() {
  OleClientDocument = 0;
}

void FreeOleClient() {}

void FreeOleStream() {}

OleClientObject* NewOleClientObject(LHCLIENTDOC clientDocument) {
  auto* record = new (std::nothrow) OleClientObject{};
  if (!record) return nullptr;
  record->client.lpvtbl = &gClientTable;
  record->clientDocument = clientDocument;
  record->saveState = 2;
  return record;
}

int SetupOleObject(LPOLEOBJECT object, DWORD type, const RECT* bounds, OleClientObject* record) {
  if (!record) return 0;
  record->type = type;
  record->object = object;
  if (type == static_cast<DWORD>(OT_LINK)) {
    OLEOPT_UPDATE option = oleupdate_always;
    if (OleGetLinkUpdateOptions(object, &option) == OLE_OK) {
      record->linkUpdateOption = static_cast<WORD>(option);
    }
  }
  if (bounds) {
    record->bounds = *bounds;
  } else {
    RECT own{};
    if (OleQueryBounds(object, &own) == OLE_OK) {
      record->bounds = RECT{0, 0, own.right - own.left, own.top - own.bottom};
    }
  }
  return 1;
}

int SetOleObjectBounds(OleClientObject* record) {
  if (!record || !record->object) return 0;
  if (record->type != static_cast<DWORD>(OT_EMBEDDED)) return 1;
  RECT himetric{0, 0, record->bounds.right - record->bounds.left,
                -(record->bounds.bottom - record->bounds.top)};
  return CheckOleStatus(OleSetBounds(record->object, &himetric)) == OLE_OK ? 1 : 0;
}

void FreeOleClientObject(OleClientObject* record) {
  if (!record) return;
  if (record->object) OleRelease(record->object);
  delete record;
}

OLESTATUS CheckOleStatus(OLESTATUS status) {
  return status == OLE_WAIT_FOR_RELEASE ? OLE_OK : status;
}

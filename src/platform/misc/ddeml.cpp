// The DDEML stand-in: client-only instances without conversations. The
// program only initialises one at start and ends it at exit.
#include "ddeml.h"

#include <set>

#include "layer_log.h"

namespace {

// Hands out instance ids, remembers which are live and logs each initialise and uninitialise call
// with its result, refused ones included. All of it sits in one function-local state that the
// testing functions read or reset.
struct DdeState {
  std::set<DWORD> instances;
  DWORD next = 1;
  std::vector<platform::dde::DdeCall> calls;
};

DdeState& State() {
  static DdeState s;
  return s;
}

}  // namespace

// A zero *instance asks for a new id: the first caller gets 1, the next 2. A nonzero one must
// still be live; it is accepted without a second entry, so a single DdeUninitialize ends it.
UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD) {
  UINT result = DMLERR_NO_ERROR;
  if (!instance || !callback) {
    result = DMLERR_INVALIDPARAMETER;
  } else if (*instance == 0) {
    *instance = State().next++;
    State().instances.insert(*instance);
  } else if (!State().instances.count(*instance)) {
    result = DMLERR_INVALIDPARAMETER;
  }
  State().calls.push_back({true, instance ? *instance : 0, command, result});
  if (result != DMLERR_NO_ERROR) platform::LayerLog("DdeInitialize: refused (0x%X)", result);
  return result;
}

BOOL DdeUninitialize(DWORD instance) {
  bool known = State().instances.erase(instance) != 0;
  State().calls.push_back({false, instance, 0, known ? DMLERR_NO_ERROR : DMLERR_INVALIDPARAMETER});
  return known ? TRUE : FALSE;
}

namespace platform::dde::testing {
const std::vector<DdeCall>& Calls() {
  return State().calls;
}
int LiveInstanceCount() {
  return static_cast<int>(State().instances.size());
}
void ResetDde() {
  State() = DdeState{};
}
}  // namespace platform::dde::testing

// DDEML of the platform layer: a client-only instance that never opens a
// conversation. DdeInitialize hands out an instance and DdeUninitialize
// ends it; the calls are recorded for tests.
#pragma once

#include <vector>

#include "wintypes.h"

using HCONV = DWORD;
using HSZ = DWORD;
using HDDEDATA = DWORD;
using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, DWORD data1, DWORD data2);

constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr DWORD APPCMD_FILTERINITS = 0x00000020;
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;

// *instance 0: a new instance (its id goes there); an instance id already
// given: its flags change. An unknown id gives DMLERR_INVALIDPARAMETER.
UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);

namespace platform::dde {

struct DdeCall {
  bool initialize;  // false: DdeUninitialize
  DWORD instance;
  DWORD command;
  UINT result;
};

namespace testing {
const std::vector<DdeCall>& Calls();
int LiveInstanceCount();
void ResetDde();
}  // namespace testing

}  // namespace platform::dde

// The least working query-bar services (see querybar.h).
#include "shell/querybar.h"

#include <map>

HWND QueryBarWindow;
BYTE FuzzyToggle = 0;

namespace {
std::map<WORD, WORD>& States() {
  static std::map<WORD, WORD> states;
  return states;
}
BOOL gSearchRunButtonEnabled = FALSE;

HWND FindEdit(HWND parent) {
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[32];
    GetClassName(w, name, sizeof name);
    if (lstrcmpi(name, "edit") == 0) return w;
    if (HWND inner = FindEdit(w)) return inner;
  }
  return HWND();
}
}  // namespace

void SetSearchButtonState(WORD id, WORD state) {
  States()[id] = state;
}

WORD SearchButtonState(WORD id) {
  auto it = States().find(id);
  return it == States().end() ? 0 : it->second;
}

void ResetSearchButtonStates() {
  States().clear();
  gSearchRunButtonEnabled = FALSE;
}

HWND QueryBarEditField() {
  if (!QueryBarWindow || !IsWindow(QueryBarWindow)) return HWND();
  return FindEdit(QueryBarWindow);
}

void EnableSearchRunButton(BOOL enable) {
  gSearchRunButtonEnabled = enable ? TRUE : FALSE;
}

BOOL SearchRunButtonEnabled() {
  return gSearchRunButtonEnabled;
}

LRESULT CO_LINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

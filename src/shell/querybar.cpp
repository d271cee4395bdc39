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

void EnableSearchRunButton(BOOL enable) {
  gSearchRunButtonEnabled = enable ? TRUE : FALSE;
}

BOOL SearchRunButtonEnabled() {
  return gSearchRunButtonEnabled;
}

LRESULT CO_LINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

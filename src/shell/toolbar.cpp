// The least working toolbar services (see toolbar.h): button states are
// remembered per command, strips are not loaded yet, and the layout is
// left to the toolbar.
#include "shell/toolbar.h"

#include <map>

namespace {
std::map<WORD, WORD>& States() {
  static std::map<WORD, WORD> states;
  return states;
}
}  // namespace

void SetToolbarButtonState(WORD id, WORD state) {
  States()[id] = state;
}

WORD ToolbarButtonState(WORD id) {
  auto it = States().find(id);
  return it == States().end() ? 0 : it->second;
}

void ResetToolbarButtonStates() {
  States().clear();
}

HBITMAP LoadGlyphStrip(HINSTANCE, LPCSTR) {
  return HBITMAP();
}

void ReadToolbarLayout() {}

LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

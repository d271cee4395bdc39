// The interactive display backend over SDL2, and the choice the program
// makes at start-up between it and nothing: the program shows real
// windows when a display is there and ends with a clear message when none
// is (tests always stay on the headless backend).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"

namespace platform::display {

// An SDL backend, or null (with the reason in `error`) when no display can
// be opened.
std::unique_ptr<Backend> CreateSdlBackend(std::string* error);

// Installs the SDL backend for the program. Returns false after writing
// why to stderr when there is no display; the program then exits non-zero.
// NOCTIL_DISPLAY=headless in the environment keeps the headless backend.
bool ChooseDisplayBackend();

// Files dropped on a top-level window (UTF-8 paths, the drop point in
// screen coordinates). The shell family installs the handler that turns
// them into WM_DROPFILES with an HDROP for DragQueryFile; until then drops
// are logged and ignored.
using FileDropHandler =
    std::function<void(HWND topLevel, POINT screen, const std::vector<std::string>& utf8Paths)>;
void SetFileDropHandler(FileDropHandler handler);

}  // namespace platform::display

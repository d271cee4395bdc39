// The process entry point: chooses the display, joins the arguments into
// the command line and calls the system's WinMain.
//
// The program shows its windows on the desktop through the display
// layer's backend; when there is no display the layer says so and the
// program ends with a non-zero status. NOCTIL_DISPLAY=headless runs it
// without a display: the windows exist but are not shown, and once nothing
// more can happen the frame is closed as by the user, so the program ends
// as at a normal exit (settings written, end logged).
//
// A fatal error before WinMain has marked its recovery point (during
// start-up) has shown its box already; the throw ends here, and the
// program ends with a non-zero status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/sdl_backend.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/modal_loop.h"
#include "platform/user/user_input.h"
#include "shell/frame.h"
#include "shell/winmain.h"
#include "windows.h"

namespace {

// In a headless run nothing arrives from outside: when the queue has run
// dry the frame gets WM_CLOSE, and without a frame the loop is ended.
void EndWhenIdle() {
  if (FrameWindow && IsWindow(FrameWindow))
    PostMessage(FrameWindow, WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}

// A periodic timer (the busy probe of an open file) keeps the queue from
// ever running dry; a timer of this program's own comes up only once no
// message is waiting, so when it fires outside every modal loop nothing
// more can happen either.
void EndWhenOnlyTimersRemain(HWND, UINT, UINT id, DWORD) {
  if (platform::user::ModalDepth() > 0 || !FrameWindow || !IsWindow(FrameWindow)) return;
  KillTimer(HWND(), id);
  EndWhenIdle();
}

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (!platform::display::ChooseDisplayBackend()) return EXIT_FAILURE;
  if (!platform::display::CurrentBackend().CanReceiveInput()) {
    platform::user::SetStarvationHandler(EndWhenIdle);
    SetTimer(HWND(), 0, 50, EndWhenOnlyTimersRemain);
  }
  // The layer's own window classes ("MDICLIENT", list and combo boxes,
  // scroll bars) are registered before the program makes its windows.
  platform::user::RegisterListAndMdiClasses();
  std::string commandLine = JoinArguments(argc, argv);
  try {
    int result =
        WinMain(platform::ProgramInstance(), HINSTANCE(), commandLine.data(), SW_SHOWNORMAL);
    return result == -1 ? EXIT_FAILURE : result;
  } catch (const platform::ThrowSignal&) {
    return EXIT_FAILURE;
  }
}

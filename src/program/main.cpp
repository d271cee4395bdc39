// The process entry point: chooses the display, joins the arguments into
// the command line and calls the system's WinMain.
//
// The program shows its windows on the desktop. When there is none (no
// DISPLAY and no WAYLAND_DISPLAY), or when this build has no backend for
// it, it says so and ends with a non-zero status. NOCTIL_DISPLAY=headless
// runs it without a display: the windows exist but are not shown, and
// once nothing more can happen the frame is closed as by the user, so the
// program ends as at a normal exit (settings written, end logged).
//
// A fatal error before WinMain has marked its recovery point (during
// start-up) has shown its box already; the throw ends here, and the
// program ends with a non-zero status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/mdi_controls.h"
#include "platform/user/user_input.h"
#include "shell/frame.h"
#include "shell/winmain.h"
#include "windows.h"

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool HeadlessRequested() {
  const char* value = std::getenv("NOCTIL_DISPLAY");
  return value && std::strcmp(value, "headless") == 0;
}

// In a headless run nothing arrives from outside: when the queue has run
// dry the frame gets WM_CLOSE, and without a frame the loop is ended.
void EndWhenIdle() {
  if (FrameWindow && IsWindow(FrameWindow))
    PostMessage(FrameWindow, WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}

// True when the program can show its windows; otherwise says why.
bool ChooseDisplay() {
  if (HeadlessRequested()) {
    platform::user::SetStarvationHandler(EndWhenIdle);
    return true;
  }
  if (!EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    std::fputs(
        "Noctil: Keine Anzeige vorhanden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n"
        "Noctil braucht eine grafische Arbeitsoberfläche; NOCTIL_DISPLAY=headless startet es "
        "ohne Anzeige.\n",
        stderr);
    return false;
  }
  std::fputs(
      "Noctil: Diese Ausgabe des Programms kann noch keine Fenster auf der Arbeitsoberfläche "
      "zeigen.\nNOCTIL_DISPLAY=headless startet es ohne Anzeige.\n",
      stderr);
  return false;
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
  if (!ChooseDisplay()) return EXIT_FAILURE;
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

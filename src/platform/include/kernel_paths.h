// Where the program's files live, and the conversions at the file-system
// edge: paths inside the system are Windows-1252 ("ANSI") bytes, possibly in
// DOS form ("C:\DATEN\ADRESSEN.QEL"); the file system wants UTF-8 POSIX paths.
#pragma once

#include <string>
#include <string_view>

#include "wintypes.h"

// The "Windows directory": settings files, WIN.INI, the log. It is
// $XDG_CONFIG_HOME/noctil (default ~/.config/noctil) and is created on
// first use. Returns the length copied (without the NUL), or the size
// needed when `size` is too small.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

namespace platform {

// The Windows directory as an ANSI path without a trailing slash.
std::string WindowsDirectory();

// The program directory: where the program's shared files (settings
// template, help file, bitmaps) are installed. NOCTIL_PROGRAM_DIR in the
// environment overrides it; in the build tree it is the source res/ folder.
std::string ProgramDirectory();

// Windows-1252 bytes to UTF-8 and back. Characters that Windows-1252 lacks
// become '?' on the way back; the five undefined bytes map to U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). Plain ASCII is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// The one path function: turns a path as the system holds it (ANSI, POSIX
// or DOS form) into a native UTF-8 path. Backslashes become slashes, a
// drive letter is mapped through the [Drives] section of the settings file
// ("C=/home/me/dos") or else dropped, and a component that does not exist
// as written is looked up without regard to case.
std::string NativePath(std::string_view ansiPath);

namespace testing {
// Point the Windows and program directories somewhere else (tests use
// temporary directories); an empty string restores the default.
void SetWindowsDirectory(const std::string& dir);
void SetProgramDirectory(const std::string& dir);
}  // namespace testing

}  // namespace platform

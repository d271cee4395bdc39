// Start-up: InitApplication runs once, called by WinMain before the
// message loop, and returns 1 when the program may run or -1 when it must
// end (it has shown its own box then). It hands a second start over to the
// running instance, registers the window classes, finds the settings
// directory and creates the settings file from its template on the first
// start, allocates the program-wide blocks, reads the settings, creates the
// menus and the frame, opens the file named on the command line, and last
// reads the tables of the search engine (startup_tables.h).
#pragma once

#include <array>

#include "windows.h"

// The program instance WinMain was given.
extern HINSTANCE ProgramInstanceHandle;
// 1 from the start to the end: every part takes its network branch.
extern WORD NetworkMode;
// The current directory at start (and after each open).
extern char LastDirectory[260];
// The context menu "NXPopup" (loaded even when the menu bar is turned
// off) and the two accelerator tables "Noctil" and "Noctil_ret".
extern HMENU ContextMenu;
extern HACCEL FrameAccelerators;
extern HACCEL NavigatorAccelerators;
// Objects made at start and freed at shutdown: the frame's white brush,
// the "NX_TABS" bitmap, the query bar's font and the "REV_CUR" cursor.
extern HBRUSH FrameWhiteBrush;
extern HBITMAP TabsBitmap;
extern HFONT QueryBarFont;
extern HCURSOR ReverseCursor;
// The cursors loaded once at start, in this order: "REV_CUR", the I-beam,
// "HELP_CUR", the arrow, "PIC_V_H", "PIC_V", "PIC_H", "COPY_CUR",
// "MOVE_CUR", "HAND_CUR", the hourglass.
constexpr int kProgramCursorCount = 11;
extern std::array<HCURSOR, kProgramCursorCount> ProgramCursors;
// The glyph strip "IDB_STANDARDIMAGES".
extern HBITMAP GlyphStripBitmap;
// The clipboard formats "ObjectLink", "Native", "OwnerLink", "Rich Text
// Format", registered at start.
extern std::array<UINT, 4> ProgramClipboardFormats;
// The window messages registered at start.
extern UINT FileNameOkMessage;
extern UINT CardMessage;
extern UINT CommDlgHelpMessage;
// [Noctil] "Intro Dialog" of the settings template: 1 the splash "NX_INTRO",
// another value "INTRO2".
extern WORD IntroDialogSetting;
// 1 when the frame was maximized as it closed; written back as "Main
// Window Maximized".
extern WORD FrameWasMaximized;

int InitApplication(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                    int showCommand);
// Registers the program's window classes: 0, or -1 as soon as one fails.
int RegisterFrameClasses();
// Unregisters every class the program may have registered.
void UnregisterFrameClasses();
// Called from the frame's WM_CREATE: the frame's children, the message
// hook and the white brush.
void CreateFrameChildren(HWND frame);
// Step 35 of start-up: the file named first on the command line, with the
// access word after it ("RS", "R", "RE", "E", "S"). A missing file, a name
// without extension or an empty line opens nothing and says nothing.
void OpenCommandLineFile(HWND frame, LPCSTR commandLine);
// Frees the libraries loaded at run time.
void FreeDlls();

// Start-up: InitApplication runs once, called by WinMain before the
// message loop, and returns 1 when the program may run or -1 when it must
// end (it has shown its own box then). This is the start-up's first form:
// it hands a second start over to the first, registers the frame class,
// finds the settings directory, opens the log, allocates the program-wide
// blocks, sets up the swap memory manager and the file engine, reads the
// settings, loads the menus and accelerators, creates and shows the frame.
// The rest (the other window classes, the settings file's creation from
// its template, the splash, the clipboard formats and registered
// messages, the cursors, the command line, the default font, the tables of
// the search engine) comes with start-up's own work.
#pragma once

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
// the "NX_TABS" bitmap, the query bar's font, the "REV_CUR" cursor, the
// spare context block (3,943 bytes) and the header-area block (259 bytes).
extern HBRUSH FrameWhiteBrush;
extern HBITMAP TabsBitmap;
extern HFONT QueryBarFont;
extern HCURSOR ReverseCursor;
extern HGLOBAL SpareContextBlock;
extern HGLOBAL SpareHeaderBlock;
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
// Frees the libraries loaded at run time.
void FreeDlls();

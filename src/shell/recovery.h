// The program's one recovery point and what happens after a fatal error
// returns to it.
//
// Fatal errors of file access, of a damaged file and of the swap memory
// manager show their message and Throw to RecoveryPoint with -1; WinMain
// catches the throw around its message loop, runs RecoverFromThrow and
// goes on with the next message. With an active document window the
// recovery closes it and everything that belongs to it (see
// RecoverFromThrow). A load that ends while a file error of its file is
// logged throws -2, which closes nothing.
#pragma once

#include "windows.h"

// Marked once by WinMain; handed to the swap memory manager at start.
extern CATCHBUF RecoveryPoint;
// 1 while a document window is being destroyed; the document window skips
// its activation work while it is set.
extern BOOL ClosingWindow;

// What the message loop does after a throw reached the recovery point with
// `value`: with -1 and an existing CurrentDocWindow, in this order: close
// the word index, clear BusyFlag; destroy the progress window; close the
// result navigator (command 19999 to the frame); enable the frame, clear
// ClosingWindow, mark the record cache empty; close the document file
// (the drive retry box while the close fails); delete a results window's
// temporary file; free the window's blocks, its OLE registration and its
// object tables; unless the swap memory manager failed, free its display
// lines and line table; destroy the window through the MDI client. Any
// other value, or no document window, does nothing.
void RecoverFromThrow(int value);

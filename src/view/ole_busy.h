// Busy OLE servers: the one reaction routine for the statuses of OLE
// calls, the retry box "RetryBox" with its switch to the task list, the
// busy cursor and the warning box of all OLE code.
#pragma once

#include "ole1.h"
#include "windows.h"

// 0 for OLE_OK and OLE_WAIT_FOR_RELEASE (the busy cursor goes on), else
// the status; OLE_BUSY shows the retry box, OLE_ERROR_STATIC warning
// 31027. The call that got OLE_BUSY is not repeated.
OLESTATUS CheckOleStatus(OLESTATUS status);
// An OK box with the exclamation icon, caption "Noctil", owned by the
// active document window.
void ShowOleWarning(UINT stringId);
enum class RetryCancel { NotAllowed, Allowed };
// The modal retry box for a busy server, owned by the frame.
void ShowRetryBox(RetryCancel cancel);
// The retry box while it is open, else 0.
extern HWND OleRetryBox;
// The retry box's dialog procedure.
BOOL RETRYBOXPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
enum class BusyCursor { Off, On };
// Nested on and off: the first on shows the wait cursor and keeps the one
// it replaced; the last off puts that back.
void SetBusyCursor(BusyCursor state);
// The nesting count of the busy cursor.
int BusyCursorDepth();

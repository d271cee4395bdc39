// The shared pieces of the program's messages: the message text buffer,
// the error and result boxes, the command error of the query and report
// language, the box for common-dialog errors, the retry box for a drive
// that cannot be reached, and the user-break flag of long operations.
//
// Every box here except MessageBoxPrintf first removes the splash dialog,
// so that it does not hide the box. The helpers do not look at the "Stop
// Sound" setting: BeepAndShowError, ShowCommDlgError and DriveRetryBox
// always beep, ShowErrorBox and ShowResultBox never do.
#pragma once

#include <cstddef>

#include "windows.h"

constexpr std::size_t kMessageTextSize = 256;

// The one program-wide message buffer: code that builds a message appends
// to it, the error and result boxes show it and empty it. Every copy into
// it is cut at its size.
extern char MessageText[kMessageTextSize];
// Set by the Cancel buttons of long operations; cleared when a search
// starts.
extern WORD UserBreak;
// While clear, the drive retry box is not shown. Set at start and again by
// the recovery after a fatal error; cleared by Cancel in the box.
extern BOOL DriveRetryArmed;

// The program's string `id` into `buffer`; empty when there is none.
void LoadText(UINT id, LPSTR buffer, int size);
// The same, with `fallback` when the string has no text.
void LoadTextOr(UINT id, LPSTR buffer, int size, LPCSTR fallback);
// Appends as much of `text` as fits into `buffer` of `size` bytes.
void AppendBounded(LPSTR buffer, int size, LPCSTR text);

void SetMessageText(LPCSTR text);
void ClearMessageText();
// Appends as much of `text` as fits after the text already there.
void AppendMessageText(LPCSTR text);

// A box with the text, caption "Fehler", the stop icon and OK, owned by
// the frame; MessageText is empty afterwards. Returns 65.
int ShowErrorBox(LPCSTR text);
// A beep, then ShowErrorBox.
void BeepAndShowError(LPCSTR text);
void Beep();
// A box with the text, caption "Ergebnis", the information icon and OK,
// owned by the frame; MessageText is empty afterwards.
void ShowResultBox(LPCSTR text);
BOOL IsUserBreak();

// Appends the rest of the command text from the interpreter's position up
// to the first byte 0, 1 or 28 to MessageText, shows it in the error box
// and sets the interpreter's three command-error flags. Returns 65.
int ReportCommandErrorAt();
// The command error of the interpreter: "Befehls-Fehler bei: " (unless
// MessageText already holds a text) and the rest of the command; then the
// interpreter's position moves to the end of the current brace command
// and is returned. While UserBreak is set nothing is shown and the
// position is returned unchanged.
LPCSTR CommandSyntaxError();

// Formats into a 262-byte buffer (cut to fit) and shows it in an OK box
// with `caption`, owned by the active window. Returns the box's result.
int MessageBoxPrintf(LPCSTR caption, LPCSTR format, ...);

// The box for a common-dialog error code (as CommDlgExtendedError gives
// it): nothing for 0 and for codes the program has no text for; otherwise
// a beep and an OK box captioned "Noctil".
void ShowCommDlgError(DWORD code);
// The text of a common-dialog error, or null for a code without one.
LPCSTR CommDlgErrorText(DWORD code, LPSTR buffer, int size);

// The retry box for a drive that cannot be reached; `drive` points at the
// drive letter (the first character of a path). 0 at once while
// DriveRetryArmed is clear; otherwise IDRETRY for Retry, and 0 for Cancel,
// which also clears DriveRetryArmed.
int DriveRetryBox(LPCSTR drive);

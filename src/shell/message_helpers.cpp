// The message buffer and the common boxes (see message_helpers.h).
#include "shell/message_helpers.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "search/interpreter.h"
#include "shell/frame.h"
#include "shell/splash.h"

// Builds the texts of the program's message boxes and shows them. Callers collect text in the
// shared MessageText buffer through PutMessageText, which cuts it at the buffer's size;
// ShowTextBox then removes the splash, shows the text over the frame and empties the buffer. That
// emptying matters to CommandSyntaxError, which takes a non-empty buffer for a message already
// prepared by a caller. The common-dialog and drive boxes use local buffers instead and leave
// MessageText alone.
char MessageText[kMessageTextSize];
WORD UserBreak = 0;
BOOL DriveRetryArmed = 1;

namespace {

constexpr UINT kProductNameString = 8;
constexpr UINT kCommandErrorString = 22702;
constexpr UINT kErrorCaptionString = 22703;
constexpr UINT kResultCaptionString = 25193;
constexpr UINT kRemovableDriveString = 22935;
constexpr UINT kRemoteDriveString = 22936;
constexpr UINT kDiskErrorString = 23146;
constexpr std::size_t kPrintfBufferSize = 262;
constexpr int kStringSize = 256;

struct CommDlgError {
  DWORD code;
  UINT stringId;
};

// The codes CommDlgExtendedError gives and the string of each.
constexpr CommDlgError kCommDlgErrors[] = {
    {0xFFFF, 15500}, {1, 15501},      {2, 15502},      {3, 15503},      {4, 15504},
    {5, 15505},      {6, 15506},      {7, 15507},      {8, 15508},      {9, 15509},
    {10, 15510},     {11, 15511},     {0x1001, 15512}, {0x1002, 15513}, {0x1003, 15514},
    {0x1004, 15515}, {0x1005, 15516}, {0x1006, 15517}, {0x1007, 15518}, {0x1008, 15519},
    {0x1009, 15520}, {0x100A, 15521}, {0x100B, 15522}, {0x2001, 15523}, {0x3001, 15524},
    {0x3002, 15525}, {0x3003, 15526},
};

// Copies into MessageText from `offset` on; `text` may lie inside
// MessageText itself.
void PutMessageText(std::size_t offset, LPCSTR text) {
  if (offset >= kMessageTextSize) return;
  if (!text) text = "";
  // One byte stays reserved for the NUL: offset 250 leaves room for 5 characters, so the NUL lands
  // at index 255 at the latest.
  std::size_t room = kMessageTextSize - 1 - offset;
  std::size_t length = strnlen(text, room);
  // The length is measured before any byte moves and memmove allows overlap, so
  // ShowErrorBox(MessageText) can copy the buffer onto itself.
  std::memmove(MessageText + offset, text, length);
  MessageText[offset + length] = 0;
}

int ShowTextBox(LPCSTR text, UINT captionId, UINT style) {
  RemoveSplash();
  SetMessageText(text);
  char caption[kStringSize];
  LoadText(captionId, caption, sizeof caption);
  int result = MessageBox(FrameWindow, MessageText, caption, style);
  ClearMessageText();
  return result;
}

}  // namespace

void LoadText(UINT id, LPSTR buffer, int size) {
  // Emptied before the load, so that LoadTextOr can tell a missing string by its first byte.
  // `size` must be at least 1.
  buffer[0] = 0;
  LoadString(platform::ProgramInstance(), id, buffer, size);
}

void LoadTextOr(UINT id, LPSTR buffer, int size, LPCSTR fallback) {
  LoadText(id, buffer, size);
  if (!buffer[0]) lstrcpyn(buffer, fallback, size);
}

void AppendBounded(LPSTR buffer, int size, LPCSTR text) {
  // `buffer` must already hold a terminated text. lstrcpyn counts the NUL: with size 10 and 7 used
  // it gets 3 and adds at most 2 characters; a full buffer is left as it is.
  int used = lstrlen(buffer);
  if (used < size - 1) lstrcpyn(buffer + used, text, size - used);
}

void SetMessageText(LPCSTR text) {
  PutMessageText(0, text);
}

void ClearMessageText() {
  MessageText[0] = 0;
}

void AppendMessageText(LPCSTR text) {
  PutMessageText(strnlen(MessageText, kMessageTextSize - 1), text);
}

int ShowErrorBox(LPCSTR text) {
  ShowTextBox(text, kErrorCaptionString, MB_ICONSTOP | MB_OK);
  return 65;
}

void BeepAndShowError(LPCSTR text) {
  MessageBeep(0);
  ShowErrorBox(text);
}

void Beep() {
  MessageBeep(0);
}

void ShowResultBox(LPCSTR text) {
  ShowTextBox(text, kResultCaptionString, MB_ICONINFORMATION | MB_OK);
}

BOOL IsUserBreak() {
  return UserBreak;
}

int ReportCommandErrorAt() {
  if (CommandTextPos) {
    std::size_t offset = strnlen(MessageText, kMessageTextSize - 1);
    std::size_t room = kMessageTextSize - 1 - offset;
    std::size_t n = 0;
    while (n < room) {
      BYTE c = static_cast<BYTE>(CommandTextPos[n]);
      // The stop byte itself is not copied; a command longer than the remaining room is cut there.
      if (c == 0 || c == 1 || c == 28) break;
      MessageText[offset + n] = static_cast<char>(c);
      ++n;
    }
    MessageText[offset + n] = 0;
  }
  ShowErrorBox(MessageText);
  // Set once the box is closed, and also when CommandTextPos is null and nothing was appended.
  for (BYTE& flag : CommandErrorFlags) flag = 1;
  return 65;
}

LPCSTR CommandSyntaxError() {
  // Reset even after a user break, which returns on the next line.
  ShowVicinityCount = 0;
  if (UserBreak) return CommandTextPos;
  if (MessageText[0] == 0) {
    char text[kStringSize];
    LoadText(kCommandErrorString, text, sizeof text);
    SetMessageText(text);
  }
  ReportCommandErrorAt();
  // Moved only after the report, because ReportCommandErrorAt copies the command from the old
  // position.
  CommandTextPos = SkipToCommandEnd(CommandTextPos);
  return CommandTextPos;
}

int MessageBoxPrintf(LPCSTR caption, LPCSTR format, ...) {
  char text[kPrintfBufferSize];
  va_list args;
  va_start(args, format);
  platform::FormatBoundedV(text, sizeof text, format ? format : "", args);
  va_end(args);
  return MessageBox(GetActiveWindow(), text, caption, MB_OK);
}

LPCSTR CommDlgErrorText(DWORD code, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return nullptr;
  for (const CommDlgError& e : kCommDlgErrors) {
    if (e.code != code) continue;
    // A listed code whose string is missing yields an empty text, not null.
    LoadText(e.stringId, buffer, size);
    return buffer;
  }
  return nullptr;
}

// The box belongs to the splash while it exists, else to the frame; as
// before every box here the splash is removed first, so in practice the
// frame owns it.
void ShowCommDlgError(DWORD code) {
  char text[kStringSize];
  // Looked up before the splash is removed, so a code without a text leaves the splash standing.
  if (code == 0 || !CommDlgErrorText(code, text, sizeof text)) return;
  RemoveSplash();
  MessageBeep(0);
  char caption[kStringSize];
  LoadText(kProductNameString, caption, sizeof caption);
  HWND owner = SplashWindow && IsWindow(SplashWindow) ? SplashWindow : FrameWindow;
  MessageBox(owner, text, caption, MB_OK);
}

int DriveRetryBox(LPCSTR drive) {
  if (!DriveRetryArmed) return 0;
  RemoveSplash();
  // Drive numbers count from A = 0: "c:" becomes 'C' and asks for drive 2. A null path or a
  // character that is no letter gets type 0 and with it the general disk error text.
  char letter = drive ? static_cast<char>(std::toupper(static_cast<BYTE>(drive[0]))) : 0;
  UINT kind = letter >= 'A' && letter <= 'Z' ? GetDriveType(letter - 'A') : 0;
  UINT textId = kind == DRIVE_REMOVABLE ? kRemovableDriveString
                : kind == DRIVE_REMOTE  ? kRemoteDriveString
                                        : kDiskErrorString;
  char pattern[kStringSize];
  LoadText(textId, pattern, sizeof pattern);
  char text[kStringSize + 8];
  platform::FormatBounded(text, sizeof text, pattern, letter);
  MessageBeep(MB_ICONEXCLAMATION);
  char caption[kStringSize];
  LoadText(kProductNameString, caption, sizeof caption);
  int answer = MessageBox(FrameWindow, text, caption, MB_ICONEXCLAMATION | MB_RETRYCANCEL);
  if (answer == IDRETRY) return IDRETRY;
  // An answer other than Retry disarms the box, so later calls return 0 at once until the flag is
  // set again.
  DriveRetryArmed = 0;
  return 0;
}
